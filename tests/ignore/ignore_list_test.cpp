// The ignore list: finding GXIGNORE.DAT, reading it, and the ordered extension test.
#include "ignore/ignore_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/dos_services.h"
#include "ignore/packed_string_list.h"
#include "platform/posix/posix_dos.h"
#include "support/ignore_knobs.h"
#include "support/memory_dos_host.h"
#include "support/temp_tree.h"

namespace gx {
namespace {

// Files held in memory under their DOS names, served in blocks, with chosen failures;
// every FileExists is recorded.
using FakeHost = testing::MemoryDosHost;

class IgnoreListTest : public ::testing::Test {
protected:
    // Loads contents as the file found under its own name.
    IgnoreListOutcome LoadFile(const std::string& contents) {
        host.Files = {{"GXIGNORE.DAT", contents}};
        return LoadIgnoreList();
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        for (int n = 1; n <= 255 && !IgnoreEntry(static_cast<std::uint8_t>(n)).Empty(); ++n)
            entries.emplace_back(IgnoreEntry(static_cast<std::uint8_t>(n)).View());
        return entries;
    }

    FakeHost host;
    testing::ScopedDosHost inForce{host};
    testing::ScopedPackedMemoryGate gate{nullptr};
};

// The outcome's fields in one text, for comparing and for reading a failure.
std::string Described(const IgnoreListOutcome& outcome) {
    std::string text = std::to_string(static_cast<int>(outcome.Result)) + " " + std::to_string(outcome.Code);
    for (const Text& path : outcome.PassedOver) text += " passed over " + std::string(path.View());
    return text;
}

struct OrderCase {
    std::string file;       // the file's contents
    std::string ignored;    // extensions (blank-separated) the list skips
    std::string searched;   // extensions it lets through ("-" for the empty extension)
};

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start) == "-" ? "" : text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::string Sorted100() {
    std::string file;
    for (int i = 0; i < 100; ++i) file += "E" + std::string(1, static_cast<char>('0' + i / 10)) + std::string(1, static_cast<char>('0' + i % 10)) + "\r\n";
    return file;
}

TEST_F(IgnoreListTest, SkipsListedExtensionsByItsOrderedScan) {
    const OrderCase cases[] = {
        // The scan stops at the first entry greater than the extension.
        {"COM\r\nEXE\r\nOBJ\r\n", "COM EXE OBJ exe Exe", "ME TXT Z -"},
        {"EXE\r\nCOM\r\n", "EXE", "COM"},
        // An entry after a smaller one is still reached; one after a greater is not.
        {"EXE\r\nCOM\r\nEXE\r\nOBJ\r\nBAK\r\nZIP\r\n", "EXE OBJ ZIP", "COM BAK"},
        // Entries are taken as written: lower case and dots never match, and a
        // lower-case entry hides every entry after it.
        {"com\r\nEXE\r\n", "", "COM com EXE"},
        {".EXE\r\nZIP\r\n", "ZIP", "EXE"},
        // Trimmed; comments passed over; lines empty after trimming passed over too,
        // so files without an extension are still searched.
        {"  BAK  \r\n\t EXE\x01\r\n*COM\r\n   * OBJ\r\nZIP", "BAK EXE ZIP", "COM OBJ"},
        {"\r\n   \r\n\r\nEXE\r\n\r\n", "EXE", "- COM"},
        {"* nothing but a comment\r\n", "", "- EXE"},
        {"", "", "- EXE"},
        // Ctrl-Z ends the file; the text before it on its line still counts.
        {"COM\r\nEXE\x1AOBJ\r\nZIP\r\n", "COM EXE", "OBJ ZIP"},
        // Lines end at CR: LF alone is part of a line, and only 255 bytes of it count.
        {"COM\nEXE\nOBJ\n", "", "COM EXE OBJ"},
        {std::string(300, 'A') + "\r\nEXE\r\n", "EXE", "A"},
        // Every entry is consulted, the sixtieth and after as well.
        {Sorted100(), "E00 E58 E59 E99", "E9 F00 -"},
    };
    for (const OrderCase& c : cases) {
        for (std::uint16_t delivery : {0, 1}) {  // whole blocks, and one byte per read
            SCOPED_TRACE("file: " + c.file.substr(0, 40) + " delivered in " + std::to_string(delivery));
            host.Deliveries = {delivery};
            EXPECT_EQ(LoadFile(c.file).Result, IgnoreListResult::Done);
            for (const std::string& e : Words(c.ignored)) EXPECT_TRUE(IsIgnoredExtension(e)) << e;
            for (const std::string& e : Words(c.searched)) EXPECT_FALSE(IsIgnoredExtension(e)) << "'" << e << "'";
        }
    }
}

TEST_F(IgnoreListTest, KeepsEntriesAsTrimmedTextsInFileOrder) {
    EXPECT_EQ(LoadFile("EXE\r\n\n  com \r\r\n* note\r\n" + std::string(300, 'A') + "\r\nLF\nINSIDE\x1A" "DROPPED").Result,
              IgnoreListResult::Done);
    const std::vector<std::string> expected{"EXE", "com", std::string(255, 'A'), "LF\nINSIDE"};
    EXPECT_EQ(Entries(), expected);
    EXPECT_TRUE(IgnoreEntry(0).Empty());
    EXPECT_EQ(IgnoreSlots, DefaultIgnoreSlots);
    EXPECT_EQ(IgnoreFilePath.View(), "GXIGNORE.DAT");
}

TEST_F(IgnoreListTest, SaysSoAndSearchesEverythingWhenTheFileIsMissing) {
    EXPECT_EQ(LoadIgnoreList().Result, IgnoreListResult::Missing);
    EXPECT_EQ(IgnoreSlots, 0);
    EXPECT_EQ(IgnoreFilePath.View(), "GXIGNORE.DAT");
    EXPECT_FALSE(IsIgnoredExtension(""));
    EXPECT_FALSE(IsIgnoredExtension("EXE"));
}

TEST_F(IgnoreListTest, LooksAsNamedThenBesideTheProgramThenAlongPathThenInSharedData) {
    host.Environment["PATH"] = "C:\\DOS;;C:\\UTIL\\;D:";
    Text found("unchanged");
    EXPECT_FALSE(FindOnPath("GXIGNORE.DAT", found));
    // Last, share\gx beside the program's directory, where an installed list lies.
    const std::vector<std::string> everywhere{"GXIGNORE.DAT", "C:\\GX\\GXIGNORE.DAT",
                                              "C:\\DOS\\GXIGNORE.DAT", "C:\\UTIL\\GXIGNORE.DAT",
                                              "D:GXIGNORE.DAT", "C:\\share\\gx\\GXIGNORE.DAT"};
    EXPECT_EQ(host.Probes, everywhere);
    EXPECT_EQ(found.View(), "GXIGNORE.DAT");

    host.Probes.clear();
    host.Files = {{"C:\\DOS\\GXIGNORE.DAT", ""}, {"D:GXIGNORE.DAT", ""}};
    EXPECT_TRUE(FindOnPath("GXIGNORE.DAT", found));
    EXPECT_EQ(found.View(), "C:\\DOS\\GXIGNORE.DAT");
    EXPECT_EQ(host.Probes.size(), 3u);

    host.Program = "C:\\USR\\BIN\\GX";
    host.Files = {{"C:\\USR\\share\\gx\\GXIGNORE.DAT", ""}};
    EXPECT_TRUE(FindOnPath("GXIGNORE.DAT", found));
    EXPECT_EQ(found.View(), "C:\\USR\\share\\gx\\GXIGNORE.DAT");

    // A program in a root directory (no shared data beside it); before DOS 3 its
    // directory is not known at all.
    host.Files.clear();
    host.Environment.clear();
    host.Program = "C:\\GX.EXE";
    host.Probes.clear();
    FindOnPath("GXIGNORE.DAT", found);
    EXPECT_EQ(host.Probes, (std::vector<std::string>{"GXIGNORE.DAT", "C:\\GXIGNORE.DAT"}));
    host.Version = {2, 11};
    host.Probes.clear();
    FindOnPath("GXIGNORE.DAT", found);
    EXPECT_EQ(host.Probes, std::vector<std::string>{"GXIGNORE.DAT"});

    // An empty name is looked for nowhere; a candidate longer than a text is not tried,
    // since cut short it would name another file.
    host.Probes.clear();
    found = "unchanged";
    EXPECT_FALSE(FindOnPath("", found));
    EXPECT_TRUE(host.Probes.empty());
    EXPECT_EQ(found.View(), "unchanged");
    host.Environment["PATH"] = "C:\\" + std::string(245, 'D') + ";C:\\BIN";  // 255 in all
    FindOnPath("GXIGNORE.DAT", found);
    EXPECT_EQ(host.Probes, (std::vector<std::string>{"GXIGNORE.DAT", "C:\\BIN\\GXIGNORE.DAT"}));
}

TEST_F(IgnoreListTest, ReportsAListThatCannotBeStoredWithTheStoresStatus) {
    std::string tooLarge;
    for (int i = 0; i < 20000; ++i) tooLarge += "EXE\r\n";  // 80,000 bytes of entries
    EXPECT_EQ(Described(LoadFile(tooLarge)), Described({IgnoreListResult::EntryNotStored, 0, {}}));

    SetPackedMemoryGate([](std::size_t) { return false; });
    EXPECT_EQ(Described(LoadFile("EXE\r\n")),
              Described({IgnoreListResult::ListNotCreated, PackedStatusNoMemory, {}}));
}

// A list that cannot be opened, read through or closed is passed over whole, as if it
// were missing, and the next place is tried; the loader names each one passed over.
TEST_F(IgnoreListTest, PassesOverAListThatCannotBeReadForTheNextPlace) {
    // Its first block holds an entry, its third is the one that fails.
    const std::string unreadable = "BAK\r\n*" + std::string(1200, 'x') + "\r\nCOM\r\n";
    host.Environment["PATH"] = "C:\\DOS;C:\\UTIL";
    host.Files = {{"GXIGNORE.DAT", unreadable}, {"C:\\DOS\\GXIGNORE.DAT", "EXE\r\n"}};
    const struct {
        std::uint16_t FakeHost::*failure;
        std::uint16_t code;
        int failingRead;
    } cases[] = {
        {&FakeHost::OpenError, DosAccessDenied, 0},
        {&FakeHost::ReadError, DosReadFault, 0},
        {&FakeHost::ReadError, DosReadFault, 2},  // after some blocks were read
        {&FakeHost::CloseError, DosInvalidHandle, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("failure " + std::to_string(c.code) + " at read " + std::to_string(c.failingRead));
        FakeHost failing = host;
        failing.*c.failure = c.code;
        failing.FailingRead = c.failingRead;
        failing.FailingFile = "GXIGNORE.DAT";
        UseDosHost(&failing);
        EXPECT_EQ(Described(LoadIgnoreList()), Described({IgnoreListResult::Done, 0, {Text("GXIGNORE.DAT")}}));
        EXPECT_EQ(IgnoreFilePath.View(), "C:\\DOS\\GXIGNORE.DAT");
        EXPECT_EQ(Entries(), std::vector<std::string>{"EXE"});  // nothing of the list passed over
        EXPECT_EQ(failing.OpenHandles, 0);

        // No place gives a readable list: missing, after each one was named.
        failing.FailingFile.clear();
        failing.Files = {{"GXIGNORE.DAT", unreadable},
                         {"C:\\DOS\\GXIGNORE.DAT", unreadable},
                         {"C:\\UTIL\\GXIGNORE.DAT", unreadable}};
        EXPECT_EQ(Described(LoadIgnoreList()),
                  Described({IgnoreListResult::Missing, 0,
                             {Text("GXIGNORE.DAT"), Text("C:\\DOS\\GXIGNORE.DAT"), Text("C:\\UTIL\\GXIGNORE.DAT")}}));
        EXPECT_EQ(IgnoreSlots, 0);
        EXPECT_EQ(IgnoreFilePath.View(), "GXIGNORE.DAT");
        EXPECT_FALSE(IsIgnoredExtension("BAK"));
        EXPECT_FALSE(IsIgnoredExtension("EXE"));
        EXPECT_EQ(failing.OpenHandles, 0);
    }

    // A list too large to store still stops the load, a failing close after it or not.
    std::string tooLarge;
    for (int i = 0; i < 20000; ++i) tooLarge += "EXE\r\n";  // 80,000 bytes of entries
    host.Files = {{"GXIGNORE.DAT", tooLarge}};
    host.CloseError = DosInvalidHandle;
    UseDosHost(&host);
    EXPECT_EQ(LoadIgnoreList().Result, IgnoreListResult::EntryNotStored);
}

// The real host: a directory bearing the name is not the file.
TEST(IgnoreListOnHost, PassesOverADirectoryOfThatName) {
    testing::TempTree tree;
    tree.MakeDir("first/GXIGNORE.DAT");
    tree.Write("second/GXIGNORE.DAT", "EXE\r\n");
    testing::ScopedWorkingDirectory asNamed(tree.Path("first"));  // as named, it is the directory
    testing::ScopedEnvironmentVariable path("PATH", tree.Path("first") + "::" + tree.Path("second"));

    IgnoreListOutcome loaded;
    {
        testing::ScopedDosHost inForce(PosixDos());
        loaded = LoadIgnoreList();
    }
    EXPECT_EQ(IgnoreFilePath, DosPathOf(tree.Path("second/GXIGNORE.DAT")));
    EXPECT_TRUE(IsIgnoredExtension("exe"));
    EXPECT_EQ(loaded.Result, IgnoreListResult::Done);
}

// The real host: a list that fails to read (a file of the kernel's whose read fails,
// and, unless root reads it anyway, one of mode 000) is passed over for the next.
TEST(IgnoreListOnHost, PassesOverAListThatCannotBeRead) {
    testing::TempTree tree;
    tree.MakeDir("failing");
    ASSERT_EQ(symlink("/proc/self/mem", tree.Path("failing/GXIGNORE.DAT").c_str()), 0);  // its read fails
    tree.Write("denied/GXIGNORE.DAT", "COM\r\n", 0);
    tree.Write("good/GXIGNORE.DAT", "EXE\r\n");
    testing::ScopedWorkingDirectory inTree(tree.Path());
    const bool root = geteuid() == 0;  // reads a file of mode 000 all the same
    testing::ScopedEnvironmentVariable path(
        "PATH", tree.Path("failing") + (root ? "" : ":" + tree.Path("denied")) + ":" + tree.Path("good"));

    IgnoreListOutcome loaded;
    {
        testing::ScopedDosHost inForce(PosixDos());
        loaded = LoadIgnoreList();
    }
    std::vector<Text> passedOver{DosPathOf(tree.Path("failing/GXIGNORE.DAT"))};
    if (!root) passedOver.push_back(DosPathOf(tree.Path("denied/GXIGNORE.DAT")));
    EXPECT_EQ(Described(loaded), Described({IgnoreListResult::Done, 0, passedOver}));
    EXPECT_EQ(IgnoreFilePath, DosPathOf(tree.Path("good/GXIGNORE.DAT")));
    EXPECT_TRUE(IsIgnoredExtension("EXE"));
    EXPECT_FALSE(IsIgnoredExtension("COM"));
}

// The real host: PATH is read to its last element, however far past 255 characters
// its DOS form runs.
TEST(IgnoreListOnHost, ReadsEveryElementOfALongPath) {
    testing::TempTree tree;
    std::string path;
    for (int i = 0; i < 12; ++i) {  // 12 elements of about 40 characters each
        const std::string element = std::string(30, 'e') + std::to_string(i);
        tree.MakeDir(element);
        path += (i == 0 ? "" : ":") + tree.Path(element);
    }
    const std::string last = std::string(30, 'e') + "11/GXIGNORE.DAT";
    tree.Write(last, "EXE\r\n");
    testing::ScopedWorkingDirectory inTree(tree.Path());
    testing::ScopedEnvironmentVariable longPath("PATH", path);

    IgnoreListOutcome loaded;
    {
        testing::ScopedDosHost inForce(PosixDos());
        loaded = LoadIgnoreList();
    }
    EXPECT_EQ(IgnoreFilePath.View(), DosPathOf(tree.Path(last)).View());
    EXPECT_TRUE(IsIgnoredExtension("EXE"));
    EXPECT_EQ(loaded.Result, IgnoreListResult::Done);
}

}  // namespace
}  // namespace gx
