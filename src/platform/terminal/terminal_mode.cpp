// The terminal's mode, the alternate screen and the signal handlers. The only file
// that speaks termios and installs handlers.
#include "platform/terminal/terminal_mode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/screen/ctrl_break.h"
#include "platform/terminal/terminal_output.h"

namespace gx {
namespace {

constexpr int InputFd = 0;
constexpr int OutputFd = 1;

// Alternate screen (saving the cursor), autowrap off so the bottom-right cell never
// scrolls, cursor hidden, colours reset, screen cleared.
constexpr char EnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
// Colours reset, cursor shown, autowrap on, back to the normal screen and its cursor.
// Both precomputed, so the signal handlers only need write().
constexpr char LeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

// The process's terminal, as the signal handlers and the restore at exit see it: static,
// because a handler can reach nothing else, and plain flags, because it reads and sets
// them at any moment. A TerminalMode sets them as it takes the terminal over and gives
// it back.
volatile sig_atomic_t PictureUpFlag = 0;  // on the alternate screen
volatile sig_atomic_t RawModeFlag = 0;    // standard input in raw mode
volatile sig_atomic_t ResizedFlag = 0;    // SIGWINCH seen
volatile sig_atomic_t StoppedWithPicture = 0;  // Ctrl-Z came while the picture was up
volatile sig_atomic_t StoppedInRawMode = 0;    // ... while the keyboard was raw
struct termios SavedMode;  // the terminal's mode when taken over; set before any handler
struct termios RawMode;    // the mode while windows are open; set with SavedMode
// The handlers and the restore at exit are the process's too: installed by the first
// mode attached, whatever the number of modes made after it.
bool ProcessHooksInstalled = false;

termios MakeRawMode() {
    termios raw = SavedMode;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);  // ISIG stays: Ctrl-C is SIGINT
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void OnCtrlBreak(int) { NoteCtrlBreak(); }
void OnResize(int) { ResizedFlag = 1; }

// SIGTERM, SIGHUP and the crash signals end the program where it stands, perhaps in a
// long read that writes nothing to the screen, so a flag would never be looked at:
// this handler gives the terminal back itself, with async-signal-safe calls only,
// then lets the signal's default action end the process (the shell sees 128 + N).
void OnFatalSignal(int signalNumber) {
    const int savedErrno = errno;
    if (PictureUpFlag) {
        const ssize_t ignored = ::write(OutputFd, LeaveSequence, sizeof LeaveSequence - 1);
        (void)ignored;
        PictureUpFlag = 0;
    }
    if (RawModeFlag) {
        ::tcsetattr(InputFd, TCSANOW, &SavedMode);
        RawModeFlag = 0;
    }
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    ::sigaction(signalNumber, &dflt, nullptr);
    ::raise(signalNumber);  // delivered when this handler returns
    errno = savedErrno;
}

// Takes the terminal again after a stop that gave it back: raw keyboard, alternate
// screen, and the whole picture with the next frame. Nothing when no stop gave it back.
void TakeTerminalAgain() {
    if (StoppedInRawMode) {
        ::tcsetattr(InputFd, TCSANOW, &RawMode);
        RawModeFlag = 1;
        StoppedInRawMode = 0;
    }
    if (StoppedWithPicture) {
        const ssize_t ignored = ::write(OutputFd, EnterSequence, sizeof EnterSequence - 1);
        (void)ignored;
        PictureUpFlag = 1;
        ResizedFlag = 1;  // the whole picture again
        StoppedWithPicture = 0;
    }
}

void OnContinue(int) {
    const int savedErrno = errno;
    TakeTerminalAgain();
    errno = savedErrno;
}

// Ctrl-Z: the shell gets its terminal back as it was while GX is stopped, and GX takes
// it again when continued. The stop happens here, inside the handler, so that GX takes
// the terminal again also when the system discards the stop, as it does for a process
// group that no shell of its session could continue.
void OnStop(int) {
    const int savedErrno = errno;
    if (PictureUpFlag) {
        const ssize_t ignored = ::write(OutputFd, LeaveSequence, sizeof LeaveSequence - 1);
        (void)ignored;
        PictureUpFlag = 0;
        StoppedWithPicture = 1;
    }
    if (RawModeFlag) {
        ::tcsetattr(InputFd, TCSANOW, &SavedMode);
        RawModeFlag = 0;
        StoppedInRawMode = 1;
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTSTP, &action, nullptr);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);  // stopped here until continued; at once back when the stop is discarded
    ::sigprocmask(SIG_BLOCK, &stop, nullptr);
    action.sa_handler = OnStop;
    ::sigaction(SIGTSTP, &action, nullptr);
    TakeTerminalAgain();
    errno = savedErrno;
}

// Installs handler for signalNumber unless the signal is ignored (as under nohup).
void Catch(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction old {};
    if (::sigaction(signalNumber, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signalNumber, &action, nullptr);
}

void InstallHandlers() {
    // No SA_RESTART: a key wait must see the interruption.
    Catch(SIGINT, OnCtrlBreak, 0);
    Catch(SIGWINCH, OnResize, 0);
    Catch(SIGTSTP, OnStop, 0);
    Catch(SIGCONT, OnContinue, 0);
    for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        Catch(s, OnFatalSignal, 0);
    }
}

// The saved mode back and the normal screen, from the static state alone: also what
// the restore at exit does, after every TerminalMode is gone.
void GiveModeBack() {
    if (PictureUpFlag) {
        WriteOutput(std::string_view(LeaveSequence, sizeof LeaveSequence - 1));
        PictureUpFlag = 0;
    }
    if (RawModeFlag) {
        ::tcsetattr(InputFd, TCSADRAIN, &SavedMode);
        RawModeFlag = 0;
    }
}

void InstallProcessHooks() {
    if (ProcessHooksInstalled) return;
    ProcessHooksInstalled = true;
    InstallHandlers();
    std::atexit(GiveModeBack);
}

}  // namespace

sigset_t WakingSignals() {
    sigset_t waking;
    sigemptyset(&waking);
    for (int s : {SIGINT, SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&waking, s);
    return waking;
}

TerminalMode::~TerminalMode() {
    if (attached_) LeaveAlternateScreen();
}

void TerminalMode::Attach() {
    attached_ = true;
    inputIsTerminal_ = ::isatty(InputFd) == 1;
    if (inputIsTerminal_ && !modeSaved_) {
        modeSaved_ = ::tcgetattr(InputFd, &SavedMode) == 0;
        RawMode = MakeRawMode();
    }
    InstallProcessHooks();
}

void TerminalMode::EnterAlternateScreen() {
    ResizedFlag = 0;
    EnterRawMode();
    PictureUpFlag = 1;
    WriteOutput(std::string_view(EnterSequence, sizeof EnterSequence - 1));
}

void TerminalMode::LeaveAlternateScreen() { GiveModeBack(); }

bool TerminalMode::PictureUp() const { return PictureUpFlag != 0; }

void TerminalMode::EnterRawMode() {
    if (!inputIsTerminal_ || !modeSaved_ || RawModeFlag) return;
    RawModeFlag = 1;
    if (::tcsetattr(InputFd, TCSADRAIN, &RawMode) != 0) RawModeFlag = 0;
}

void TerminalMode::LeaveRawMode() {
    if (!RawModeFlag) return;
    ::tcsetattr(InputFd, TCSADRAIN, &SavedMode);
    RawModeFlag = 0;
}

bool TerminalMode::ResizePending() const { return ResizedFlag != 0; }

bool TerminalMode::TakeResize() {
    if (!ResizedFlag) return false;
    ResizedFlag = 0;
    return true;
}

}  // namespace gx
