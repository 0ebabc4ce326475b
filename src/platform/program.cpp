// The way in and the ways out. Every way out gives the terminal back; where windows are
// still open, their last picture is left on the normal screen, as a DOS screen keeps
// what was on it when a program ends.
#include "platform/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/report/batch_report.h"
#include "platform/command_tail.h"
#include "platform/screen/cp437.h"
#include "platform/terminal/display_mode.h"
#include "platform/posix/posix_dos.h"
#include "platform/terminal/terminal.h"
#include "platform/screen/window_kit.h"

namespace gx {

namespace {

// A long read writes nothing between its blocks, so the picture that coalescing held
// back goes out at a block read once its frame is due, and Ctrl-Break is acted on
// there as at a write: a file without an end is still left at once. Ctrl-Break is
// acted on at every directory search too, as DOS with BREAK ON checks it at every
// call: a walk whose mask fits no file writes nothing and reads nothing.
void AtBlockRead() {
    FlushDuePicture();
    EndIfCtrlBreak();
}

// Started without standard output, GX would give that descriptor to the first file it
// opens, which would then be taken for the file the report goes to and refused. It is
// held by /dev/null open for reading instead, so that the report's first write fails
// as on a closed descriptor (invalid handle).
void HoldClosedStandardOutput() {
    if (::fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF) return;
    const int held = ::open("/dev/null", O_RDONLY | O_NOCTTY);
    if (held < 0 || held == STDOUT_FILENO) return;
    ::dup2(held, STDOUT_FILENO);  // standard input was closed too, and stays so
    ::close(held);
}

}  // namespace

void TendScreenAndBreak() { AtBlockRead(); }

void StartPlatform(int argc, char** argv) {
    HoldClosedStandardOutput();
    SetCommandTailFromWords(argc, argv);
    UseDosHost(&PosixDos());
    SetBlockReadHook(AtBlockRead);
    SetDirectorySearchHook(EndIfCtrlBreak);
    SetProgramEnd(EndProgram);
}

ReportWrites ReportOutputLine(std::string_view text) {
    if (BatchMode()) return ReportOutputText(text);
    WriteText(text);
    WriteLine();
    return ReportWrites{};
}

void EndProgram(int exitCode) {
    FlushReport();
    FlushPicture();
    LeavePictureKeepingIt();
    GiveTerminalBack();
    std::exit(exitCode);
}

void RunTimeError(std::uint16_t code, std::string_view place) {
    LeavePictureKeepingIt();
    GiveTerminalBack();
    // Written straight to standard output, as DOS direct console output would be; in
    // batch mode to standard error with the other messages. The place's bytes are
    // shown as glyphs like any other text.
    std::string line = "Runtime error ";
    const unsigned number = code % 1000;
    line += static_cast<char>('0' + number / 100);
    line += static_cast<char>('0' + number / 10 % 10);
    line += static_cast<char>('0' + number % 10);
    line += " at ";
    for (unsigned char c : place) line += GlyphUtf8(c);
    line += ".";
    if (BatchMode()) {
        WriteStandardErrorLine(line);
    } else {
        line += "\r\n";
        WriteOutput(line);
    }
    std::exit(code);
}

}  // namespace gx
