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
#include "platform/posix/posix_dos.h"
#include "platform/terminal/terminal.h"
#include "platform/screen/window_kit.h"

namespace gx {

namespace {

// The display of the run, made once by StartScreen and never destroyed: the ways out
// and the restore at exit use the terminal up to the process's last moment. None while
// the window kit runs without one (tests start it so): then nothing is shown and no
// terminal is given back.
HostDisplay* ShownOn = nullptr;

// A long read writes nothing between its blocks, so the picture that coalescing held
// back goes out at a block read once its frame is due, and Ctrl-Break is acted on
// there as at a write: a file without an end is still left at once. Ctrl-Break is
// acted on at every directory search too, as DOS with BREAK ON checks it at every
// call: a walk whose mask fits no file writes nothing and reads nothing.
void AtBlockRead() {
    if (ShownOn != nullptr) ShownOn->FlushDuePicture();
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

void StartScreen() {
    if (ShownOn == nullptr) ShownOn = MakeHostDisplay(ChooseThisDisplay()).release();
    StartWindowKit(ShownOn, nullptr);
    ShownOn->Attach();
    WindowColors = ChooseThisDisplay().Monochrome ? MonochromeWindowColors : ColourWindowColors;
}

ReportWrites ReportOutputLine(std::string_view text) {
    // Without a display the kit's text stream takes it, as on a terminal.
    return ShownOn != nullptr ? ShownOn->WriteOutputLine(text) : WriteOutputLineOnScreen(text);
}

void EndProgram(int exitCode) {
    FlushReport();
    if (ShownOn != nullptr) {
        ShownOn->FlushPicture();
        ShownOn->LeavePictureKeepingIt();
        ShownOn->GiveTerminalBack();
    }
    std::exit(exitCode);
}

void RunTimeError(std::uint16_t code, std::string_view place) {
    if (ShownOn != nullptr) {
        ShownOn->LeavePictureKeepingIt();
        ShownOn->GiveTerminalBack();
    }
    // On a terminal written straight to standard output, as DOS direct console output
    // would be (also without a display); in batch mode to standard error with the other
    // messages. The place's bytes are shown as glyphs like any other text.
    std::string line = "Runtime error ";
    const unsigned number = code % 1000;
    line += static_cast<char>('0' + number / 100);
    line += static_cast<char>('0' + number / 10 % 10);
    line += static_cast<char>('0' + number % 10);
    line += " at ";
    for (unsigned char c : place) line += GlyphUtf8(c);
    line += ".";
    if (ShownOn != nullptr) {
        ShownOn->WriteErrorLine(line);
    } else {
        WriteErrorLineOnConsole(line);
    }
    std::exit(code);
}

}  // namespace gx
