// Directory search on the host: masks, order, attributes, what is not delivered
// (links to directories, kernel mount points among it), nested searches and the
// error codes.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "base/dos_mask.h"
#include "base/dos_services.h"
#include "platform/posix/posix_dos.h"
#include "platform/posix_dos_tree.h"
#include "support/mounted_file_system.h"

namespace gx::testing {
namespace {

struct MaskCase {
    const char* mask;
    const char* name;
    bool fits;
};

TEST(DosMask, WildcardsWorkOnBaseAndExtensionApart) {
    const MaskCase cases[] = {
        {"*.*", "notes.txt", true},   {"*.*", "README", true},     {"*.*", ".profile", true},
        {"*", "README", true},        {"*", "notes.txt", false},   {"*", "a.", true},
        {"*.TXT", "notes.txt", true}, {"*.TXT", "a.b.txt", true},  {"*.TXT", "a.txtx", false},
        {"*.TXT", "txt", false},      {"?", "B", true},            {"?", "BC", false},
        {"?", "b.c", false},          {"?.?", "b.c", true},        {"*.H*", "x.h", true},
        {"*.H*", "x.hpp", true},      {"*.H*", "x.c", false},      {"A*C.*", "abbbc.d", true},
        {"A*C.*", "abcd.e", false},   {"*B*", "aabaa", true},      {"NOTES.TXT", "Notes.Txt", true},
        {"n?tes.t?t", "NOTES.TXT", true}, {"*.", "README", true},  {"*.", "a.b", false},
        {"\x82.*", "\xA2.c", false},  // only ASCII letters fold
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(MatchesDosMask(c.mask, c.name), c.fits) << c.mask << " on " << c.name;
}

// Every name a search delivers, in order, with its attribute.
std::vector<std::pair<std::string, int>> Search(const Text& pattern, std::uint8_t attributes) {
    std::vector<std::pair<std::string, int>> found;
    SearchRecord record;
    for (std::uint16_t result = FindFirst(pattern, attributes, record); result == 0;
         result = FindNext(record)) {
        found.emplace_back(std::string(record.Name.View()), record.Attribute);
    }
    return found;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, int>>& found) {
    std::vector<std::string> names;
    for (const auto& entry : found) names.push_back(entry.first);
    return names;
}

using DosSearch = HostTreeTest;

TEST_F(DosSearch, MasksSelectNamesDeliveredInByteOrder) {
    for (const char* name : {"notes.txt", "a.b.txt", "a.txtx", "x.h", "x.hpp", "README", "B",
                             ".hidden"})
        MakeFile(name);
    MakeDirectory("sub");

    using List = std::vector<std::string>;
    const std::pair<const char*, List> cases[] = {
        {"*.*", {".hidden", "B", "README", "a.b.txt", "a.txtx", "notes.txt", "sub", "x.h",
                 "x.hpp"}},
        {"*", {"B", "README", "sub"}},
        {"*.TXT", {"a.b.txt", "notes.txt"}},
        {"?", {"B"}},
        {"*.H*", {".hidden", "x.h", "x.hpp"}},  // .hidden: base empty, extension hidden
        {"readme", {"README"}},
    };
    for (const auto& [mask, expected] : cases)
        EXPECT_EQ(Names(Search(Dos("") + "\\" + mask, AttrAll)), expected) << mask;
}

TEST_F(DosSearch, AttributesTellKindsAndOnlyDirectoriesAndFilesAreDelivered) {
    MakeDirectory("dir");
    MakeFile("file");
    MakeFile(".dotfile");
    MakeDirectory(".dotdir");
    MakeLink("dir", "linkdir");
    MakeLink("file", "linkfile");
    MakeLink("nowhere", "dangling");
    MakeFifo("fifo");
    MakeSocket("socket");

    const std::vector<std::pair<std::string, int>> expected = {
        {".dotdir", AttrDirectory | AttrHidden},
        {".dotfile", AttrArchive | AttrHidden},
        {"dir", AttrDirectory},
        {"file", AttrArchive},
        {"linkfile", AttrArchive},  // linkdir, a link to a directory, is not delivered
    };
    EXPECT_EQ(Search(Dos("") + "\\*.*", AttrAll), expected);

    // Without 16 and 2 in the argument, directories and hidden entries stay out.
    const std::vector<std::pair<std::string, int>> plain = {{"file", AttrArchive},
                                                            {"linkfile", AttrArchive}};
    EXPECT_EQ(Search(Dos("") + "\\*.*", 0), plain);
}

TEST_F(DosSearch, KernelMountPointsAreNotDeliveredButWhatLiesInsideCanBeNamed) {
    MakeDirectory("proc");
    MakeDirectory("sys");
    MakeDirectory("tmp");
    MakeDirectory("real");
    MakeFile("real/f.txt");
    MakeLink("real", "linked");
    // Unmounted at the end of the test, before the tree is removed.
    const gxtest::MountedFileSystem proc("proc", Host("proc"));
    const gxtest::MountedFileSystem sys("sysfs", Host("sys"));
    const gxtest::MountedFileSystem tmp("tmpfs", Host("tmp"));  // it holds files
    for (const auto* mounted : {&proc, &sys, &tmp})
        if (!mounted->Refusal().empty()) GTEST_SKIP() << "skipped, mounting was refused: " << mounted->Refusal();
    MakeFile("tmp/t.txt");

    using List = std::vector<std::string>;
    const std::pair<Text, List> cases[] = {
        {Dos("") + "\\*.*", {"real", "tmp"}},
        {Dos("tmp") + "\\*.*", {"t.txt"}},
        {Dos("linked") + "\\*.*", {"f.txt"}},  // a path as typed may pass through a link
        {Dos("proc") + "\\sys", {"sys"}},      // inside one, its own entries come
        {Dos("proc/sys/kernel") + "\\ostype", {"ostype"}},
        {Dos("sys") + "\\kernel", {"kernel"}},
    };
    for (const auto& [pattern, expected] : cases)
        EXPECT_EQ(Names(Search(pattern, AttrAll)), expected) << pattern.View();
}

TEST_F(DosSearch, SizeAndTimeDescribeTheFile) {
    MakeFile("five", "12345");
    struct stat info {};
    ASSERT_EQ(stat(Host("five").c_str(), &info), 0);
    tm local{};
    localtime_r(&info.st_mtime, &local);

    SearchRecord record;
    ASSERT_EQ(FindFirst(Dos("five"), AttrAll, record), 0);
    EXPECT_EQ(record.Size, 5u);
    const std::uint32_t date = record.Time >> 16;
    const std::uint32_t time = record.Time & 0xFFFF;
    EXPECT_EQ(static_cast<int>(date >> 9) + 1980, local.tm_year + 1900);
    EXPECT_EQ(static_cast<int>(date >> 5 & 15), local.tm_mon + 1);
    EXPECT_EQ(static_cast<int>(date & 31), local.tm_mday);
    EXPECT_EQ(static_cast<int>(time >> 11), local.tm_hour);
    EXPECT_EQ(static_cast<int>(time >> 5 & 63), local.tm_min);
    EXPECT_EQ(static_cast<int>(time & 31), std::min(local.tm_sec, 59) / 2);
}

// The read-only bit of "locked" (0444) and "open" (0666) as the user sees them; as root,
// who may write anything, the check runs in a child that has become nobody.
TEST_F(DosSearch, ReadOnlyBitFollowsWhatTheUserMayWrite) {
    MakeFile("locked", "x", 0444);
    MakeFile("open", "x", 0666);
    const auto attributeOf = [this](const char* name) {
        SearchRecord record;
        return FindFirst(Dos(name), AttrAll, record) == 0 ? record.Attribute : 255;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(attributeOf("locked"), AttrArchive | AttrReadOnly);
        EXPECT_EQ(attributeOf("open"), AttrArchive);
        return;
    }
    EXPECT_EQ(attributeOf("locked"), AttrArchive);  // root may write it
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(10);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        const bool right = attributeOf("locked") == (AttrArchive | AttrReadOnly) &&
                           attributeOf("open") == AttrArchive;
        _exit(right ? 0 : 101);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "100: could not become nobody; 101: wrong bits";
}

TEST_F(DosSearch, NestedSearchesEachResumeTheirOwnPlace) {
    for (const char* dir : {"d1", "d2", "d3"}) {
        MakeDirectory(dir);
        MakeFile(std::string(dir) + "/f1");
        MakeFile(std::string(dir) + "/f2");
    }
    // The walk's shape: an outer search over directories, an inner one in each, then
    // the outer one made the transfer area again.
    std::vector<std::string> seen;
    SearchRecord outer;
    for (std::uint16_t r = FindFirst(Dos("") + "\\*.*", AttrAll, outer); r == 0;
         r = FindNext(outer)) {
        seen.push_back(std::string(outer.Name.View()));
        SearchRecord inner;
        for (std::uint16_t s = FindFirst(Dos(std::string(outer.Name.View())) + "\\*", AttrAll, inner);
             s == 0; s = FindNext(inner))
            seen.push_back(std::string(outer.Name.View()) + "/" + std::string(inner.Name.View()));
        SetSearchRecord(outer);
    }
    const std::vector<std::string> expected = {"d1", "d1/f1", "d1/f2", "d2", "d2/f1",
                                               "d2/f2", "d3", "d3/f1", "d3/f2"};
    EXPECT_EQ(seen, expected);

    // Many searches live at once, each at its own place.
    constexpr int Depth = 100;
    std::vector<std::unique_ptr<SearchRecord>> records;
    for (int i = 0; i < Depth; ++i) {
        records.push_back(std::make_unique<SearchRecord>());
        ASSERT_EQ(FindFirst(Dos("d2") + "\\*", AttrAll, *records.back()), 0);
        ASSERT_EQ(records.back()->Name, "f1");
    }
    for (int i = Depth - 1; i >= 0; --i) {
        ASSERT_EQ(FindNext(*records[i]), 0);
        EXPECT_EQ(records[i]->Name, "f2");
        EXPECT_EQ(FindNext(*records[i]), DosNoMoreFiles);
    }
}

// A directory listed again while unchanged is delivered as a fresh listing of it would
// be; every change of its entries is seen, and a listing is never lent to another mask,
// other attributes or another user.
TEST_F(DosSearch, ADirectoryListedAgainGivesWhatItHoldsNow) {
    MakeDirectory("d");
    MakeDirectory("d/sub");
    MakeFile("d/a.txt", "12345");
    MakeFile("d/b.c", "1");
    MakeFile("d/.hid");
    MakeFile("d/locked", "x", 0444);
    // An hour old: long settled. Each change below is followed by another old time, so
    // that only the change itself can tell the listings apart.
    const auto age = [this](int seconds) {
        const timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Host("d").c_str(), times, 0), 0);
    };
    age(3600);
    const Text all = Dos("d") + "\\*.*";
    const std::vector<std::string> first = Delivered(all, AttrAll);
    ASSERT_EQ(FirstWords(first), (std::vector<std::string>{".hid", "a.txt", "b.c", "locked", "sub"}));
    EXPECT_EQ(Delivered(all, AttrAll), first);
    EXPECT_EQ(Delivered(all, AttrAll), first);

    EXPECT_EQ(FirstWords(Delivered(Dos("d") + "\\*.TXT", AttrAll)), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(FirstWords(Delivered(Dos("d") + "\\*.TXT", AttrAll)), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(FirstWords(Delivered(all, 0)), (std::vector<std::string>{"a.txt", "b.c", "locked"}));
    EXPECT_EQ(Delivered(all, AttrAll), first);

    MakeFile("d/new");
    age(3000);
    EXPECT_EQ(FirstWords(Delivered(all, AttrAll)),
              (std::vector<std::string>{".hid", "a.txt", "b.c", "locked", "new", "sub"}));
    ASSERT_EQ(unlink(Host("d/a.txt").c_str()), 0);
    age(2400);
    EXPECT_EQ(FirstWords(Delivered(all, AttrAll)),
              (std::vector<std::string>{".hid", "b.c", "locked", "new", "sub"}));
    ASSERT_EQ(rename(Host("d/b.c").c_str(), Host("d/z.c").c_str()), 0);
    age(1800);
    EXPECT_EQ(FirstWords(Delivered(all, AttrAll)),
              (std::vector<std::string>{".hid", "locked", "new", "sub", "z.c"}));
    ASSERT_EQ(rmdir(Host("d/sub").c_str()), 0);
    MakeFile("d/sub");  // a directory become a file
    age(1200);
    const std::vector<std::string> now = Delivered(all, AttrAll);
    ASSERT_EQ(FirstWords(now), (std::vector<std::string>{".hid", "locked", "new", "sub", "z.c"}));
    EXPECT_EQ(now[3].rfind("sub " + std::to_string(AttrArchive) + " ", 0), 0u) << now[3];

    if (geteuid() != 0) return;
    // Root may write "locked"; the same listing taken by another user shows it read-only.
    const Text locked = Dos("d") + "\\locked";
    ASSERT_EQ(FirstWords(Delivered(locked, AttrAll)), (std::vector<std::string>{"locked"}));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(10);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        SearchRecord record;
        const bool right = FindFirst(locked, AttrAll, record) == 0 &&
                           record.Attribute == (AttrArchive | AttrReadOnly);
        _exit(right ? 0 : 101);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "100: could not become nobody; 101: wrong bits";
}

// The names host's search of pattern delivers, in order.
std::vector<std::string> NamesFrom(DosHost& host, const Text& pattern, std::uint8_t attributes) {
    std::vector<std::string> names;
    SearchRecord record;
    for (std::uint16_t r = host.FindFirst(pattern, attributes, record); r == 0; r = host.FindNext(record))
        names.emplace_back(record.Name.View());
    return names;
}

// The first bytes of the file name as host opens it; "error N" when it cannot.
std::string ContentFrom(DosHost& host, const Text& name) {
    FileHandle handle = InvalidFileHandle;
    if (const std::uint16_t error = host.OpenFileRead(name, handle)) return "error " + std::to_string(error);
    unsigned char block[64];
    std::uint16_t got = 0;
    host.ReadBlock(handle, block, sizeof block, got);
    host.CloseFile(handle);
    return std::string(reinterpret_cast<const char*>(block), got);
}

// What one host keeps for its next search (a listing, the walk's names and kinds, a
// spelling found by folding case) is its own: a host made afresh reads the tree as it
// stands. Each change is one that a host which keeps cannot see (the directory's time
// put back, an exact spelling made beside a remembered one), so that only what a host
// keeps tells the two apart.
TEST_F(DosSearch, AFreshHostSharesNothingAnotherHostKept) {
    MakeFile("d/old.txt");
    MakeFile("Spelt/f.txt", "Spelt");
    const timespec hourAgo = {time(nullptr) - 3600, 0};
    const auto putTimeBack = [this, hourAgo] {
        const timespec times[2] = {hourAgo, hourAgo};
        ASSERT_EQ(utimensat(AT_FDCWD, Host("d").c_str(), times, 0), 0);
    };
    const Text all = Dos("d") + "\\*.*";
    int made = 0;
    for (const std::uint8_t attributes : {std::uint8_t{AttrAll}, std::uint8_t{AttrAll | SearchNamesAndKinds}}) {
        PosixDosHost keeping;
        putTimeBack();  // settled: what is listed is kept
        std::vector<std::string> listed = NamesFrom(keeping, all, attributes);
        const std::string added = "new" + std::to_string(++made) + ".txt";
        MakeFile("d/" + added);
        putTimeBack();
        EXPECT_EQ(NamesFrom(keeping, all, attributes), listed) << "kept, for " << int(attributes);
        listed.push_back(added);
        std::sort(listed.begin(), listed.end());
        PosixDosHost fresh;
        EXPECT_EQ(NamesFrom(fresh, all, attributes), listed) << "afresh, for " << int(attributes);
    }

    const Text written = Dos("") + "\\SPELT\\f.txt";
    PosixDosHost keeping;
    ASSERT_EQ(ContentFrom(keeping, written), "Spelt");  // found by folding, its spelling remembered
    MakeFile("SPELT/f.txt", "SPELT");
    EXPECT_EQ(ContentFrom(keeping, written), "Spelt");
    PosixDosHost fresh;
    EXPECT_EQ(ContentFrom(fresh, written), "SPELT");  // spelt exactly as written
}

TEST_F(DosSearch, ARecordCanStartANewSearchBeforeTheOldOneRunsOut) {
    MakeFile("a.txt");
    MakeFile("b.txt");
    MakeDirectory("sub");
    SearchRecord record;
    ASSERT_EQ(FindFirst(Dos("") + "\\*.TXT", AttrAll, record), 0);
    EXPECT_EQ(record.Name, "a.txt");
    ASSERT_EQ(FindFirst(Dos("") + "\\*.*", AttrAll, record), 0);
    EXPECT_EQ(record.Name, "a.txt");
    ASSERT_EQ(FindNext(record), 0);
    EXPECT_EQ(record.Name, "b.txt");
    ASSERT_EQ(FindNext(record), 0);
    EXPECT_EQ(record.Name, "sub");
    EXPECT_EQ(FindNext(record), DosNoMoreFiles);
    EXPECT_EQ(FindNext(record), DosNoMoreFiles);  // and it stays ended
}

TEST_F(DosSearch, MissingDirectoriesGive3AndNoEntryGives18) {
    MakeDirectory("sub");
    MakeFile("file");
    const std::pair<Text, std::uint16_t> cases[] = {
        {Dos("") + "\\*.NONE", DosNoMoreFiles},
        {Dos("sub") + "\\*.*", DosNoMoreFiles},  // empty directory
        {Dos("") + "\\sub/*.*", DosNoMoreFiles},  // '/' is a byte of the mask: no name has one
        {Dos("missing") + "\\*.*", DosPathNotFound},
        {Dos("missing") + "\\deeper\\*.*", DosPathNotFound},
        {Dos("file") + "\\*.*", DosPathNotFound},
        {Text("D:\\*.*"), DosPathNotFound},
        {Text("d:*.*"), DosPathNotFound},
        {Text("C:\\tmp/x\\*.*"), DosPathNotFound},
    };
    for (const auto& [pattern, code] : cases) {
        SearchRecord record;
        EXPECT_EQ(FindFirst(pattern, AttrAll, record), code) << pattern.View();
        EXPECT_EQ(record.HostSlot, -1) << pattern.View();
    }
}

TEST_F(DosSearch, PatternIsCutTo79Bytes) {
    // A name that begins the same as a longer pattern is found by the cut pattern.
    const Text directory = Dos("");
    const std::size_t room = 79 - directory.Length() - 1;
    const std::string name(room, 'n');
    MakeFile(name);
    SearchRecord record;
    ASSERT_EQ(FindFirst(directory + "\\" + name + "xyz", AttrAll, record), 0);
    EXPECT_EQ(record.Name, name);
}

TEST_F(DosSearch, DirectoryPartIsLookedUpIgnoringCaseAndRelativeToTheWorkingDirectory) {
    MakeDirectory("Sub");
    MakeFile("Sub/a.txt");
    const std::vector<std::string> expected = {"a.txt"};
    struct WorkingDirectoryGuard {  // gives the working directory back however the test ends
        char saved[PATH_MAX];
        WorkingDirectoryGuard() { EXPECT_NE(getcwd(saved, sizeof saved), nullptr); }
        ~WorkingDirectoryGuard() { EXPECT_EQ(chdir(saved), 0); }
    } guard;
    const std::pair<std::string, const char*> cases[] = {
        {root_, "SUB\\*.TXT"}, {root_, "c:sub\\*.*"}, {Host("Sub"), "*.TXT"}, {Host("Sub"), "C:*.*"}};
    for (const auto& [directory, pattern] : cases) {
        ASSERT_EQ(chdir(directory.c_str()), 0);
        EXPECT_EQ(Names(Search(pattern, AttrAll)), expected) << pattern;
    }
    // Absolute, without a drive, and upper case throughout.
    const Text dos = Dos("sub");
    Text upper;
    for (char c : dos.View().substr(2)) upper.Append(static_cast<unsigned char>(toupper(c)));
    EXPECT_EQ(Names(Search(upper + "\\*.*", AttrAll)), expected) << upper.View();
}

}  // namespace
}  // namespace gx::testing
