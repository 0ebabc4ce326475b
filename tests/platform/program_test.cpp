// The ways out: exit codes, the run-time error line, Ctrl-Break at a block read and at
// a directory search.
#include "platform/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/dos_services.h"
#include "platform/screen/ctrl_break.h"
#include "platform/posix/posix_dos.h"
#include "platform/screen/window_kit.h"

namespace gx {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs end in a child whose standard output goes to a file.
std::string OutputPath() {
    return testing::TempDir() + "gx_program_test_" + std::to_string(::getpid()) + ".out";
}

void SendStdoutTo(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::close(fd);
}

TEST(ProgramDeathTest, RunTimeErrorWritesItsLineAndEndsWithItsCode) {
    const struct {
        std::uint16_t Code;
        const char* Place;
        const char* Line;
    } cases[] = {
        {2, "LoadIgnoreList", "Runtime error 002 at LoadIgnoreList.\r\n"},
        {30, "ReadTextLine", "Runtime error 030 at ReadTextLine.\r\n"},
        {5, "A\x1b[2J", "Runtime error 005 at A\xE2\x86\x90[2J.\r\n"},  // no raw Esc reaches the terminal
    };
    const std::string path = OutputPath();
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                StartScreenDetached(nullptr);
                SendStdoutTo(path);
                RunTimeError(c.Code, c.Place);
            },
            testing::ExitedWithCode(c.Code), "");
        EXPECT_EQ(ReadFile(path), c.Line);
    }
    std::remove(path.c_str());
}

TEST(ProgramDeathTest, EndProgramEndsWithTheCodeAndRunsExitHandlers) {
    EXPECT_EXIT(
        {
            StartScreenDetached(nullptr);
            std::atexit([] { std::fputs("exit handler ran", stderr); });
            EndProgram(3);
        },
        testing::ExitedWithCode(3), "exit handler ran");
}

void StartAsGx() {
    char name[] = "gx";
    char* words[] = {name, nullptr};
    StartPlatform(1, words);
    StartScreenDetached(nullptr);
}

// Reads a few blocks of file, then Ctrl-Break comes before the next block read;
// returns only if that read went on.
void ReadOnAfterCtrlBreak(const std::string& file) {
    DosHost& host = ActiveDosHost();
    FileHandle handle = InvalidFileHandle;
    if (host.OpenFileRead(DosPathOf(file), handle) != 0) return;
    unsigned char block[512];
    std::uint16_t delivered = 0;
    for (int i = 0; i < 3; ++i) host.ReadBlock(handle, block, sizeof block, delivered);
    NoteCtrlBreak();
    host.ReadBlock(handle, block, sizeof block, delivered);
}

// Lists file's directory, then Ctrl-Break comes before the next directory search;
// returns only if that search went on.
void SearchOnAfterCtrlBreak(const std::string& file) {
    const Text pattern = DosPathOf(file.substr(0, file.rfind('/'))) + "\\*.*";
    SearchRecord record;
    FindFirst(pattern, AttrAll, record);
    NoteCtrlBreak();
    FindFirst(pattern, AttrAll, record);
}

TEST(ProgramDeathTest, CtrlBreakEndsTheProgramAtTheNextBlockReadOrDirectorySearch) {
    // Neither writes anything, so only the call itself can act on Ctrl-Break. (What it
    // leaves on the terminal is for the terminal tests.)
    const std::string path = OutputPath() + ".txt";
    std::ofstream(path, std::ios::binary) << std::string(4096, 'x');
    for (void (*callAfterCtrlBreak)(const std::string&) : {ReadOnAfterCtrlBreak, SearchOnAfterCtrlBreak}) {
        EXPECT_EXIT(
            {
                StartAsGx();
                callAfterCtrlBreak(path);
                std::exit(2);
            },
            testing::ExitedWithCode(255), "");
    }
    std::remove(path.c_str());
}

// True when fd is open the way wanted (O_RDONLY, O_WRONLY) on the same file as reference.
bool OpenOn(int fd, int wanted, const struct stat& reference) {
    struct stat info {};
    const int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && (flags & O_ACCMODE) == wanted && ::fstat(fd, &info) == 0 &&
           info.st_dev == reference.st_dev && info.st_ino == reference.st_ino;
}

// In a child: closes the descriptors closed, starts as GX does, and ends with a bit set
// for each standard descriptor that is not as it should be (8: a file opened next took
// one's number).
[[noreturn]] void StartWithClosed(const std::vector<int>& closed) {
    struct stat before[3] {};
    struct stat devNull {};
    for (int fd = 0; fd <= 2; ++fd) ::fstat(fd, &before[fd]);
    ::stat("/dev/null", &devNull);
    for (int fd : closed) ::close(fd);
    char name[] = "gx";
    char* words[] = {name, nullptr};
    StartPlatform(1, words);
    int wrong = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        const bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
        const bool right = wasClosed ? OpenOn(fd, fd == 2 ? O_WRONLY : O_RDONLY, devNull)
                                     : OpenOn(fd, ::fcntl(fd, F_GETFL) & O_ACCMODE, before[fd]);
        if (!right) wrong |= 1 << fd;
    }
    if (::open("/dev/null", O_RDONLY) <= 2) wrong |= 8;
    std::_Exit(wrong);
}

// Standard input, output or error closed by whoever started GX (the shell's >&-) is
// opened on /dev/null before anything else, so no file GX opens later takes its number,
// to be read as keys, written as the report or written over by messages; standard
// output for reading only, so that the report's writes still fail there. The open ones
// are left as they are.
TEST(ProgramDeathTest, StartOpensClosedStandardDescriptorsOnDevNull) {
    for (const std::vector<int>& closed : {std::vector<int>{0}, {1}, {2}, {0, 1, 2}}) {
        SCOPED_TRACE(closed.size() == 3 ? "all three" : "descriptor " + std::to_string(closed[0]));
        EXPECT_EXIT(StartWithClosed(closed), testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace gx
