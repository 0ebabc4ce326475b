// Files, paths, the environment and the clock on the host; files opened by readers on
// other threads.

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/dos_services.h"
#include "platform/posix_dos_tree.h"

namespace gx::testing {
namespace {

// The whole content of the file dos names, read through the host in use in blocks of
// blockSize; "error N" when opening or reading fails with N.
std::string ReadAll(const Text& dos, std::uint16_t blockSize = 3) {
    DosHost& host = ActiveDosHost();
    FileHandle handle = InvalidFileHandle;
    // Failures come back as text in the same string as content, so a case table can hold "lower"
    // and "error 3" in one column. The number is printed in decimal.
    if (const std::uint16_t error = host.OpenFileRead(dos, handle))
        return "error " + std::to_string(error);
    std::string content;
    // The block bounds blockSize: a caller may ask for at most 64 bytes at a time. The tests pass
    // 3 (the default), 7 and 64.
    unsigned char block[64];
    for (;;) {
        std::uint16_t delivered = 0;
        if (const std::uint16_t error = host.ReadBlock(handle, block, blockSize, delivered)) {
            // The handle is given back before the early return, so a failed read does not leave a
            // file open for the tests that follow.
            host.CloseFile(handle);
            return "error " + std::to_string(error);
        }
        // Only a successful read of 0 bytes ends the file. A short block does not: 1000 bytes read
        // by 7 end with a block of 6, and one more read is made after it.
        if (delivered == 0) break;
        content.append(reinterpret_cast<const char*>(block), delivered);
    }
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in functions
    // returning void.
    EXPECT_EQ(host.CloseFile(handle), 0);
    return content;
}

// Upper-cases the whole path, the part leading to the test's tree included, so that each directory
// on the way has to be found ignoring case and not only the last name.
Text Upper(const Text& text) {
    Text upper;
    for (char c : text.View()) upper.Append(static_cast<unsigned char>(toupper(c)));
    return upper;
}

using DosFiles = HostTreeTest;

TEST_F(DosFiles, NamesAreFoundIgnoringCaseAndAnExactSpellingWins) {
    MakeDirectory("sub");
    MakeFile("sub/a.txt", "lower");
    // Three spellings of one name side by side need a host file system that tells case apart. Each
    // file holds its own spelling, so the content read shows which one was chosen.
    MakeDirectory("two");
    MakeFile("two/Mix.txt", "Mix");
    MakeFile("two/mix.txt", "mix");
    MakeFile("two/MIX.TXT", "MIX");
    MakeDirectory("Dup");
    MakeDirectory("dup");
    MakeFile("Dup/f", "Dup");
    MakeFile("dup/f", "dup");

    // In byte order capitals come before small letters. mIX.txt has no exact match, and MIX.TXT
    // sorts before Mix.txt and mix.txt because 'I' is 0x49 and 'i' is 0x69. In the same way DUP
    // finds Dup before dup, while dup is exact and wins over Dup.
    const std::pair<Text, std::string> cases[] = {
        {Upper(Dos("sub")) + "\\A.TXT", "lower"},
        {Dos("sub") + "\\a.txt", "lower"},
        {Dos("two") + "\\mix.txt", "mix"},  // exact
        {Dos("two") + "\\MIX.TXT", "MIX"},  // exact
        {Dos("two") + "\\Mix.txt", "Mix"},  // exact
        {Dos("two") + "\\mIX.txt", "MIX"},  // folded: the first in byte order
        {Dos("") + "\\DUP\\F", "Dup"},      // folded directory: the first in byte order
        {Dos("") + "\\dup\\F", "dup"},
        {Dos("") + "\\\\sub\\\\a.txt", "lower"},  // empty names are passed over
        {Dos("") + "\\sub\\..\\sub\\a.txt", "lower"},
    };
    for (const auto& [dos, content] : cases) {
        EXPECT_EQ(ReadAll(dos), content) << dos.View();
        EXPECT_TRUE(host_.FileExists(dos)) << dos.View();
    }
    // The host path carries the spelling found on disk, not the one asked for.
    EXPECT_EQ(host_.HostPathOf((Upper(Dos("sub")) + "\\A.TXT").View()), Host("sub/a.txt"));
}

TEST_F(DosFiles, DirectoriesAreToldFromFilesAndFoundIgnoringCase) {
    MakeDirectory("Src");
    MakeDirectory("Src/sub");
    MakeFile("Src/a.c");
    MakeFifo("pipe");
    MakeLink("Src", "link");
    const std::pair<std::string, bool> cases[] = {
        {"Src", true},        {"SRC", true},  {"src\\sub", true}, {"src\\sub\\", true},
        {"Src\\.", true},     {"Src\\..", true}, {"link", true},
        {"Src\\a.c", false},  {"pipe", false}, {"none", false},   {"Src\\none", false},
    };
    for (const auto& [relative, directory] : cases)
        EXPECT_EQ(host_.DirectoryExists((Dos("") + "\\" + relative).View()), directory) << relative;
    EXPECT_FALSE(host_.DirectoryExists(""));
}

TEST_F(DosFiles, StandardInputIsReadFromWhereItWasKeptAndEachCloseLeavesItOpen) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "piped\nbytes", 11), 11);
    // With the writing end closed, the reader meets the end of the input after the 11 bytes. Left
    // open, the last read would wait for more.
    close(ends[1]);
    host_.ReadStandardInputFrom(ends[0]);
    FileHandle handle = InvalidFileHandle;
    ASSERT_EQ(host_.OpenStandardInput(handle), 0);
    std::string content;
    unsigned char block[4];
    std::uint16_t delivered = 0;
    // Blocks of 4 take the 11 bytes as 4, 4 and 3. The loop ends at a read of 0 bytes or at an
    // error, and the comparison of the content below tells the two apart.
    while (host_.ReadBlock(handle, block, sizeof block, delivered) == 0 && delivered != 0)
        content.append(reinterpret_cast<const char*>(block), delivered);
    EXPECT_EQ(content, "piped\nbytes");
    EXPECT_EQ(host_.CloseFile(handle), 0);
    // Opened again, it is at its end, and still open.
    ASSERT_EQ(host_.OpenStandardInput(handle), 0);
    EXPECT_EQ(host_.ReadBlock(handle, block, sizeof block, delivered), 0);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(host_.CloseFile(handle), 0);
    // fcntl gives -1 for a descriptor that is closed, so any other result proves that neither
    // CloseFile closed the pipe.
    EXPECT_NE(fcntl(ends[0], F_GETFD), -1);
    close(ends[0]);
    // The descriptor has just been closed, and its number may be given to the next file opened.
    // Setting -1 makes the host let go of it, and opening standard input is then refused.
    host_.ReadStandardInputFrom(-1);
    EXPECT_EQ(host_.OpenStandardInput(handle), DosInvalidHandle);
}

TEST_F(DosFiles, RememberedSpellingsFollowChangesInTheTree) {
    MakeDirectory("old");
    MakeFile("old/a.txt", "first");
    const Text written = Dos("") + "\\OLD\\A.TXT";
    // This lookup folds both OLD and A.TXT, which gives the host spellings it could remember. The
    // steps below make them stale one by one.
    EXPECT_EQ(ReadAll(written), "first");
    // The directory goes, and one spelt differently takes its place.
    ASSERT_EQ(rename(Host("old").c_str(), Host("gone").c_str()), 0);
    // Error 3 and not 2: it is the directory on the way that is missing, not the last name.
    EXPECT_EQ(ReadAll(written), "error 3");
    MakeDirectory("Old");
    // Old is there but empty. A miss found here must not hide the file made next.
    EXPECT_FALSE(host_.FileExists(written));
    MakeFile("Old/A.txt", "second");  // right after a lookup in the same directory
    EXPECT_EQ(ReadAll(written), "second");
    EXPECT_TRUE(host_.FileExists(written));
}

TEST_F(DosFiles, FoldingSeesEntriesMadeInALongUnchangedDirectory) {
    MakeDirectory("still");
    MakeFile("still/x", "x");
    // Both times, access and modification, are set an hour back, so the directory looks long
    // settled when it is first searched. Making or removing an entry later moves its modification
    // time to now.
    const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Host("still").c_str(), hourAgo, 0), 0);
    EXPECT_EQ(ReadAll(Dos("") + "\\still\\X"), "x");
    // The miss comes first on purpose: Y must be found once the file is made, even though the
    // names were looked through just before.
    EXPECT_FALSE(host_.FileExists(Dos("") + "\\still\\Y"));
    MakeFile("still/y", "y");
    EXPECT_EQ(ReadAll(Dos("") + "\\still\\Y"), "y");
    ASSERT_EQ(remove(Host("still/x").c_str()), 0);
    EXPECT_FALSE(host_.FileExists(Dos("") + "\\still\\X"));
}

TEST_F(DosFiles, FileExistsOnlyForFiles) {
    MakeDirectory("GXIGNORE.DAT");
    MakeFile("real.dat");
    MakeFifo("fifo");
    MakeLink("real.dat", "link.dat");
    MakeLink("nowhere", "dangling");
    // Links are judged by what they lead to: link.dat counts as a file, and dangling does not.
    // substr(3) drops the leading "C:\" so that the same path is asked for on drive D, where it is
    // not found. A slash after the name is refused as well.
    const std::pair<Text, bool> cases[] = {
        {Dos("GXIGNORE.DAT"), false},
        {Dos("") + "\\gxignore.dat", false},
        {Dos("real.dat"), true},
        {Dos("") + "\\REAL.DAT", true},
        {Dos("link.dat"), true},
        {Dos("fifo"), false},
        {Dos("dangling"), false},
        {Dos("missing"), false},
        {Text(""), false},
        {Text("D:\\") + Dos("real.dat").View().substr(3), false},
        {Dos("") + "\\real.dat/", false},
    };
    for (const auto& [dos, exists] : cases)
        EXPECT_EQ(host_.FileExists(dos), exists) << dos.View();
}

TEST_F(DosFiles, OpeningRefusesWhatIsNoRegularFileWithoutBlocking) {
    MakeDirectory("dir");
    MakeFile("file", "hello, world");
    MakeFifo("fifo");
    alarm(20);  // a blocking open would hang here; the alarm ends the run instead
    // The result tells what went wrong: 5 for something there that is no regular file, 2 for a
    // last name that is missing or an empty path, 3 when the way to it fails. The way fails at a
    // missing directory, at a file used as a directory, or at drive E.
    const std::pair<Text, std::string> cases[] = {
        {Dos("file"), "hello, world"},
        {Dos("fifo"), "error 5"},
        {Dos("dir"), "error 5"},
        {Dos("missing"), "error 2"},
        {Dos("missing") + "\\file", "error 3"},
        {Dos("file") + "\\file", "error 3"},
        {Text("E:\\tmp\\file"), "error 3"},
        {Text(""), "error 2"},
    };
    for (const auto& [dos, result] : cases) EXPECT_EQ(ReadAll(dos), result) << dos.View();
    // Cancels the pending alarm, which would otherwise end the process during a later test.
    alarm(0);
}

TEST_F(DosFiles, BlocksAreReadToTheEndAndBadHandlesAreReported) {
    std::string content(1000, 'a');
    // The cast wraps after 255, so the 1000 bytes hold every byte value at least three times, NUL,
    // CR and LF among them. A read that stopped at one of them or translated it would show.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i);
    MakeFile("data", content);
    // By 7 the file gives 142 full blocks and 6 bytes more; by 64, the whole of ReadAll's buffer,
    // 15 full blocks and 40 bytes more.
    EXPECT_EQ(ReadAll(Dos("data"), 7), content);
    EXPECT_EQ(ReadAll(Dos("data"), 64), content);

    DosHost& host = host_;
    unsigned char block[8];
    // Starts at a value no read of 8 bytes can deliver, so the 0 below must have been set by the
    // failing call itself.
    std::uint16_t delivered = 99;
    EXPECT_EQ(host.ReadBlock(InvalidFileHandle, block, sizeof block, delivered), DosInvalidHandle);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(host.CloseFile(InvalidFileHandle), DosInvalidHandle);
}

// A file is prepared for a reader on another thread only from the directory listed
// last, by the path that directory was opened by; what the reader then finds there is
// opened only when it is a regular file, and a FIFO or a directory put in its place is
// refused at once.
TEST_F(DosFiles, ThreadReadersOpenOnlyRegularFilesMadeReadyFromTheDirectoryListedLast) {
    // Each file holds its own name, so what a reader gets tells which file it opened. other/same
    // shares a name with one of them but differs in content.
    for (const char* name : {"same", "fifo", "dir", "gone", "link", "dangling"})
        MakeFile(std::string("Listed/") + name, name);
    MakeFile("other/same", "other");
    {
        // The record lives only in this block, yet the directory must still count as the one
        // listed last when files are prepared below.
        SearchRecord record;  // the walk's listing, in a spelling of another case
        ASSERT_EQ(FindFirst(Upper(Dos("Listed")) + "\\*.*", AttrAll | SearchNamesAndKinds, record), 0);
    }
    HostPathText ready;
    // Refused are a file of another directory, a name in the directory above, the listed
    // directory's own parent entry and a bare name without a directory.
    for (const Text& outside : {Dos("other/same"), Dos("same"), Upper(Dos("Listed")) + "\\..", Text("file")})
        EXPECT_FALSE(host_.PrepareForReader(outside.View(), ready)) << outside.View();

    // An ASSERT in a lambda leaves only the lambda, not the test. The replacement gets the path
    // relative to the tree; the one for "gone" does nothing, so that file is simply removed.
    const auto replace = [this](const std::string& name, const std::function<void(const std::string&)>& by) {
        ASSERT_EQ(remove(Host("Listed/" + name).c_str()), 0);
        by("Listed/" + name);
    };
    const struct {
        const char* Name;
        std::function<void(const std::string&)> Replacement;  // none: left as it is
        std::string Read;
    } cases[] = {
        {"same", nullptr, "same"},
        {"fifo", [this](const std::string& at) { MakeFifo(at); }, "error 5"},
        {"dir", [this](const std::string& at) { MakeDirectory(at); }, "error 5"},
        {"gone", [](const std::string&) {}, "error 2"},
        {"link", [this](const std::string& at) { MakeLink("same", at); }, "same"},
        {"dangling", [this](const std::string& at) { MakeLink("nowhere", at); }, "error 2"},
    };
    // The paths are copied out because ready is overwritten in each round.
    std::vector<std::string> readies;
    for (const auto& c : cases) {
        // The order matters: the path is made ready while the regular file is still there, and
        // only then is the file replaced. The reader thus meets the change between preparing and
        // opening.
        ASSERT_TRUE(host_.PrepareForReader((Upper(Dos("Listed")) + "\\" + c.Name).View(), ready));
        EXPECT_EQ(ready.View(), Host(std::string("Listed/") + c.Name));
        readies.emplace_back(ready.View());
        if (c.Replacement) replace(c.Name, c.Replacement);
    }
    ThreadFileReader& reader = NewThreadReader();
    alarm(20);  // a blocking open would hang here; the alarm ends the run instead
    for (std::size_t i = 0; i < readies.size(); ++i) {
        std::string read;
        // Each thread is joined before the next starts and before read is compared, so the locals
        // captured by reference outlive it and are never used by two threads at once.
        std::thread([&] {
            FileHandle handle = InvalidFileHandle;
            if (const std::uint16_t error = reader.OpenReadyFile(readies[i], handle)) {
                read = "error " + std::to_string(error);
                EXPECT_EQ(handle, InvalidFileHandle);
                return;
            }
            // One read is enough, as the longest content, "dangling", has 8 bytes.
            unsigned char block[64];
            std::uint16_t delivered = 0;
            EXPECT_EQ(reader.ReadBlock(handle, block, sizeof block, delivered), 0);
            read.assign(reinterpret_cast<const char*>(block), delivered);
            EXPECT_EQ(reader.CloseFile(handle), 0);
        }).join();
        EXPECT_EQ(read, cases[i].Read) << cases[i].Name;
    }
    alarm(0);
}

TEST(DosPaths, HostAndDosFormsTurnIntoEachOther) {
    // Doubled slashes become one, a slash at the end stays, and a relative path gets no drive.
    const std::pair<const char*, const char*> toDos[] = {
        {"/", "C:\\"},
        {"/usr/bin", "C:\\usr\\bin"},
        {"/usr//bin/", "C:\\usr\\bin\\"},
        {"bin/x", "bin\\x"},
        {"", ""},
    };
    for (const auto& [host, dos] : toDos) EXPECT_EQ(DosPathOf(host), dos) << host;

    // An empty result means that the DOS path has no host path: a drive other than C, or a slash
    // inside a name. A name that does not exist keeps the spelling it was given.
    const std::pair<const char*, const char*> toHost[] = {
        {"C:\\", "/"},
        {"c:\\", "/"},
        {"\\", "/"},
        {"C:\\no-such-gx-dir\\X", "/no-such-gx-dir/X"},
        {"D:\\", ""},
        {"1:\\", ""},
        {"C:\\a/b\\c", ""},
    };
    PosixDosHost host;
    for (const auto& [dos, hostPath] : toHost) EXPECT_EQ(host.HostPathOf(dos), hostPath) << dos;
    // The length is given because a view made from the pointer alone would stop at the NUL and
    // never pass it on. The six bytes are C, colon, backslash, a, NUL and b.
    EXPECT_EQ(host.HostPathOf(std::string_view("C:\\a\0b", 6)), "/a");  // a path ends at NUL
}

TEST(DosPaths, CurrentDriveAndDirectoryAreThoseOfTheProcess) {
    PosixDosHost host;
    EXPECT_EQ(host.CurrentDrive(), DriveC);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Drive 0 stands for the current drive and 3 for C, counting from A as 1, so both give the
    // same directory.
    for (std::uint8_t drive : {0, 3}) {
        Text directory;
        ASSERT_TRUE(host.CurrentDirectory(drive, directory));
        EXPECT_EQ(directory, DosPathOf(cwd));
        EXPECT_EQ(directory.View().substr(0, 3), "C:\\");
    }
    for (std::uint8_t drive : {1, 2, 4, 26}) {
        Text directory("unchanged");
        EXPECT_FALSE(host.CurrentDirectory(drive, directory)) << int(drive);
    }
}

// A working directory that cannot be had says why, and no other directory stands in for
// it: removed is 3 (path not found), longer than the host's paths is 30.
TEST(DosPaths, AWorkingDirectoryThatCannotBeHadSaysWhy) {
    PosixDosHost host;
    TempTree tree;
    tree.MakeDir("gone");
    // Each level adds 201 bytes with its slash, so 25 levels make 5025, past the 4096 the host's
    // paths may have. The levels are entered by relative steps, since no single path could name
    // the deepest.
    const std::string level(200, 'd');
    ScopedWorkingDirectory inTree(tree.Path());
    int depth = 0;
    while (depth < 25 && mkdir(level.c_str(), 0755) == 0 && chdir(level.c_str()) == 0) ++depth;  // over 4096 bytes
    const bool deepEnough = depth == 25;
    Text directory("unchanged");
    // The status is only kept here and checked after the levels are removed. An ASSERT failing
    // before that would return at once and leave the deep tree behind.
    const std::uint16_t tooLong = host.CurrentDirectoryStatus(0, directory);
    for (; depth > 0; --depth) EXPECT_TRUE(chdir("..") == 0 && rmdir(level.c_str()) == 0);
    ASSERT_TRUE(deepEnough);
    EXPECT_EQ(tooLong, DosReadFault);

    // The process stands in the directory while it is removed, so its working directory no longer
    // has a path.
    ASSERT_EQ(chdir(tree.Path("gone").c_str()), 0);
    ASSERT_EQ(rmdir(tree.Path("gone").c_str()), 0);
    for (std::uint8_t drive : {0, 3}) {
        EXPECT_EQ(host.CurrentDirectoryStatus(drive, directory), DosPathNotFound);
        EXPECT_FALSE(host.CurrentDirectory(drive, directory));
    }
    // Holds for the failures above as well: neither the over-long directory nor the removed one
    // may write to the text.
    EXPECT_EQ(directory, "unchanged");
}

// Sets an environment variable for one test and puts the old value back.
using ScopedVariable = ScopedEnvironmentVariable;

TEST(DosEnvironment, PathIsShownInDosFormKeepingEmptyElements) {
    // Six elements go in and six come out. The second is empty and stays so; /odd\name becomes
    // empty too, because its backslash would read as a separator in DOS form; bin is relative and
    // gets no drive.
    ScopedVariable path("PATH", "/usr/bin::/opt/x/:bin:/odd\\name:/");
    PosixDosHost host;
    EXPECT_EQ(host.EnvironmentValue("PATH"), "C:\\usr\\bin;;C:\\opt\\x\\;bin;;C:\\");
    EXPECT_EQ(host.EnvironmentValue("path"), "C:\\usr\\bin;;C:\\opt\\x\\;bin;;C:\\");
}

TEST(DosEnvironment, NamesAreUpperCasedAndCutValuesAreBounded) {
    const std::string name31 = "GX_TEST_VARIABLE_OF_31_LETTERS_";
    ASSERT_EQ(name31.size(), 31u);
    const std::string longValue(300, 'v');
    ScopedVariable a(name31.c_str(), longValue.c_str());
    ScopedVariable b("GX_TEST_PLAIN", "some value");
    PosixDosHost host;
    EXPECT_EQ(host.EnvironmentValue("gx_test_plain"), "some value");
    // The name is cut to its first 31 characters, which drops EXTRA and finds the variable; the
    // value is cut from 300 characters to 255.
    EXPECT_EQ(host.EnvironmentValue(Text(name31 + "EXTRA")), std::string(255, 'v'));
    EXPECT_EQ(host.EnvironmentValue("GX_TEST_ABSENT_VARIABLE"), "");
    EXPECT_EQ(host.EnvironmentValue(""), "");
    EXPECT_EQ(host.EnvironmentValue("GX_TEST_PLAIN=x"), "");
}

TEST(DosProgram, PathVersionAndTime) {
    PosixDosHost host;
    const Text path = host.ProgramPath();
    EXPECT_EQ(path.View().substr(0, 3), "C:\\");
    // Ties the test to the name of its executable: built under another name, it fails here.
    const std::string_view tail = "\\platform_tests";
    // Without this check a shorter path would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GE(path.Length(), tail.size());
    EXPECT_EQ(path.View().substr(path.Length() - tail.size()), tail) << path.View();
    EXPECT_TRUE(host.FileExists(path));

    const DosVersionNumber version = host.DosVersion();
    EXPECT_EQ(version.Major, 5);
    EXPECT_EQ(version.Minor, 0);

    const std::int32_t ms = host.TimeOfDayMs();
    EXPECT_GE(ms, 0);
    // 23:59:59.99, the last hundredth of the day. The clock counts in hundredths of a second,
    // hence the multiple of 10 checked next.
    EXPECT_LE(ms, 86'399'990);
    EXPECT_EQ(ms % 10, 0);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const std::int32_t expected = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000;
    // The distance is taken round the clock, so midnight between the two readings does no harm:
    // 86,399,990 against 0 gives 86,399,990, which is within 2000 of a full day and passes. Adding
    // a day first keeps the remainder from being negative. The 2 seconds also cover the fraction
    // that expected leaves out.
    const std::int32_t apart = (ms - expected + 86'400'000) % 86'400'000;
    EXPECT_TRUE(apart <= 2000 || apart >= 86'400'000 - 2000) << ms << " vs " << expected;
}

}  // namespace
}  // namespace gx::testing
