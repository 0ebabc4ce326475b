// The ignore list: finding GXIGNORE.DAT, reading it, and the ordered extension test.
#include "ignore/ignore_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ignore/packed_string_list.h"
#include "base/dos_services.h"
#include "platform/posix_dos.h"

namespace gx {
namespace {

// Files held in memory under their DOS names, served in blocks of at most Delivery
// bytes (0: as many as asked), with chosen failures; every FileExists is recorded.
class FakeHost : public DosHost {
public:
    std::map<std::string, std::string> Files;
    std::vector<std::string> Probes;
    std::string Path;
    std::string Program = "C:\\GX\\GX.EXE";
    DosVersionNumber Version{5, 0};
    std::uint16_t Delivery = 0;
    std::uint16_t OpenError = 0;
    std::uint16_t ReadError = 0;   // answered by every read from FailingRead on
    int FailingRead = 0;
    std::uint16_t CloseError = 0;

    bool FileExists(const Text& name) override {
        Probes.emplace_back(name.View());
        return Files.count(std::string(name.View())) != 0;
    }
    std::uint16_t OpenFileRead(const Text& name, FileHandle& handle) override {
        if (OpenError != 0) return OpenError;
        const auto file = Files.find(std::string(name.View()));
        if (file == Files.end()) return DosFileNotFound;
        open_ = &file->second;
        offset_ = 0;
        reads_ = 0;
        handle = 5;
        return 0;
    }
    std::uint16_t ReadBlock(FileHandle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        delivered = 0;
        if (ReadError != 0 && reads_++ >= FailingRead) return ReadError;
        std::size_t take = std::min<std::size_t>(size, open_->size() - offset_);
        if (Delivery != 0) take = std::min<std::size_t>(take, Delivery);
        std::memcpy(buffer, open_->data() + offset_, take);
        offset_ += take;
        delivered = static_cast<std::uint16_t>(take);
        return 0;
    }
    std::uint16_t CloseFile(FileHandle) override { return CloseError; }
    Text EnvironmentValue(const Text& variable) override {
        return variable == "PATH" ? Text(Path) : Text();
    }
    Text ProgramPath() override { return Text(Program); }
    DosVersionNumber DosVersion() override { return Version; }

    std::uint16_t FindFirst(const Text&, std::uint8_t, SearchRecord&) override { return DosNoMoreFiles; }
    std::uint16_t FindNext(SearchRecord&) override { return DosNoMoreFiles; }
    void SetSearchRecord(SearchRecord&) override {}
    void EndSearch(SearchRecord& record) override { record.HostSlot = -1; }
    std::int32_t TimeOfDayMs() override { return 0; }
    std::uint8_t CurrentDrive() override { return DriveC; }
    bool CurrentDirectory(std::uint8_t, Text&) override { return false; }

private:
    const std::string* open_ = nullptr;
    std::size_t offset_ = 0;
    int reads_ = 0;
};

class IgnoreListTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseDosHost(&host);
    }
    void TearDown() override {
        SetPackedMemoryGate(nullptr);
        UseDosHost(nullptr);
    }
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
};

// The outcome's fields in one text, for comparing and for reading a failure.
std::string Described(const IgnoreListOutcome& outcome) {
    return std::to_string(static_cast<int>(outcome.Result)) + " " + std::to_string(outcome.Code) + " " +
           std::string(outcome.Place);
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
            host.Delivery = delivery;
            EXPECT_EQ(LoadFile(c.file).Result, IgnoreListResult::Done);
            for (const std::string& e : Words(c.ignored)) EXPECT_TRUE(IsIgnoredExtension(Text(e))) << e;
            for (const std::string& e : Words(c.searched)) EXPECT_FALSE(IsIgnoredExtension(Text(e))) << "'" << e << "'";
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

TEST_F(IgnoreListTest, LooksAsNamedThenBesideTheProgramThenAlongPath) {
    host.Path = "C:\\DOS;;C:\\UTIL\\;D:";
    Text found("unchanged");
    EXPECT_FALSE(FindOnPath("GXIGNORE.DAT", found));
    const std::vector<std::string> everywhere{"GXIGNORE.DAT", "C:\\GX\\GXIGNORE.DAT",
                                              "C:\\DOS\\GXIGNORE.DAT", "C:\\UTIL\\GXIGNORE.DAT",
                                              "D:GXIGNORE.DAT"};
    EXPECT_EQ(host.Probes, everywhere);
    EXPECT_EQ(found.View(), "GXIGNORE.DAT");

    host.Probes.clear();
    host.Files = {{"C:\\DOS\\GXIGNORE.DAT", ""}, {"D:GXIGNORE.DAT", ""}};
    EXPECT_TRUE(FindOnPath("GXIGNORE.DAT", found));
    EXPECT_EQ(found.View(), "C:\\DOS\\GXIGNORE.DAT");
    EXPECT_EQ(host.Probes.size(), 3u);

    // A program in a root directory; before DOS 3 its directory is not known at all.
    host.Files.clear();
    host.Path.clear();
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
    host.Path = "C:\\" + std::string(245, 'D') + ";C:\\BIN";  // 255 in all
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

TEST_F(IgnoreListTest, ReportsAFileThatCannotBeReadAsARunTimeError) {
    host.Files = {{"GXIGNORE.DAT", std::string(2000, 'A')}};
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
        FakeHost failing = host;
        failing.*c.failure = c.code;
        failing.FailingRead = c.failingRead;
        UseDosHost(&failing);
        EXPECT_EQ(Described(LoadIgnoreList()), Described({IgnoreListResult::ReadFailed, c.code, "LoadIgnoreList"}));
    }
}

// The real host: a directory bearing the name is not the file.
TEST(IgnoreListOnHost, PassesOverADirectoryOfThatName) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("gx-ignore-" + std::to_string(getpid()));
    fs::create_directories(root / "first" / "GXIGNORE.DAT");
    fs::create_directories(root / "second");
    std::ofstream(root / "second" / "GXIGNORE.DAT", std::ios::binary) << "EXE\r\n";
    const fs::path before = fs::current_path();
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    fs::current_path(root / "first");  // as named, it is the directory
    setenv("PATH", ((root / "first").string() + "::" + (root / "second").string()).c_str(), 1);

    UseDosHost(&PosixDos());
    const IgnoreListOutcome loaded = LoadIgnoreList();
    UseDosHost(nullptr);

    setenv("PATH", savedPath.c_str(), 1);
    fs::current_path(before);
    EXPECT_EQ(IgnoreFilePath, DosPathOf((root / "second" / "GXIGNORE.DAT").string()));
    EXPECT_TRUE(IsIgnoredExtension("exe"));
    EXPECT_EQ(loaded.Result, IgnoreListResult::Done);
    fs::remove_all(root);
}

// The real host: PATH is read to its last element, however far past 255 characters
// its DOS form runs.
TEST(IgnoreListOnHost, ReadsEveryElementOfALongPath) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("gx-longpath-" + std::to_string(getpid()));
    std::string path;
    for (int i = 0; i < 12; ++i) {  // 12 elements of about 40 characters each
        const fs::path element = root / (std::string(30, 'e') + std::to_string(i));
        fs::create_directories(element);
        path += (i == 0 ? "" : ":") + element.string();
    }
    const fs::path last = root / (std::string(30, 'e') + "11");
    std::ofstream(last / "GXIGNORE.DAT", std::ios::binary) << "EXE\r\n";
    const fs::path before = fs::current_path();
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    fs::current_path(root);
    setenv("PATH", path.c_str(), 1);

    UseDosHost(&PosixDos());
    const IgnoreListOutcome loaded = LoadIgnoreList();
    UseDosHost(nullptr);

    setenv("PATH", savedPath.c_str(), 1);
    fs::current_path(before);
    EXPECT_EQ(IgnoreFilePath.View(), DosPathOf((last / "GXIGNORE.DAT").string()).View());
    EXPECT_TRUE(IsIgnoredExtension("EXE"));
    EXPECT_EQ(loaded.Result, IgnoreListResult::Done);
    fs::remove_all(root);
}

}  // namespace
}  // namespace gx
