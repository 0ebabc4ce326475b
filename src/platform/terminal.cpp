// The terminal under the window kit: renderer, keyboard, Ctrl-Break and the restore on
// every way out. The only file that speaks ANSI sequences and termios.
#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/virtual_screen.h"
#include "platform/window_kit.h"

namespace gx {
namespace {

constexpr int InputFd = 0;
constexpr int OutputFd = 1;

// Frames at most this often: a search writes its progress far more often than anyone
// can read it, and the terminal must never be what a search waits for.
constexpr std::int64_t FrameIntervalMs = 33;

// Alternate screen (saving the cursor), autowrap off so the bottom-right cell never
// scrolls, cursor hidden, colours reset, screen cleared.
constexpr std::string_view EnterSequence = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
// Colours reset, cursor shown, autowrap on, back to the normal screen and its cursor.
// Precomputed, so the signal handlers only need write().
constexpr char LeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";
constexpr std::string_view HideCursor = "\x1b[?25l";
constexpr std::string_view ShowCursor = "\x1b[?25h";
constexpr std::string_view ResetColours = "\x1b[0m";

// ANSI colour index of each DOS colour number 0-7 (DOS counts blue as 1, ANSI red).
constexpr std::array<int, 8> AnsiOfDos = {0, 4, 2, 6, 1, 5, 3, 7};

// Read by the signal handlers, so plain flags.
volatile sig_atomic_t CtrlBreakFlag = 0;  // SIGINT seen
volatile sig_atomic_t PictureUpFlag = 0;  // on the alternate screen
volatile sig_atomic_t RawModeFlag = 0;    // standard input in raw mode
volatile sig_atomic_t ResizedFlag = 0;    // SIGWINCH seen
volatile sig_atomic_t StoppedWithPicture = 0;  // Ctrl-Z came while the picture was up
volatile sig_atomic_t StoppedInRawMode = 0;    // ... while the keyboard was raw
struct termios SavedMode;  // the terminal's mode at start-up; set before any handler
struct termios RawMode;    // the mode while windows are open; set with SavedMode

struct RendererState {
    bool Attached = false;
    bool InputIsTerminal = false;
    bool ModeSaved = false;
    bool HandlersInstalled = false;
    bool ExitRestoreRegistered = false;
    VirtualScreen Shown;     // what the terminal shows
    bool ShownValid = false; // false: everything is sent with the next frame
    int Rows = ScreenRows;   // the part of the screen the terminal can show
    int Columns = ScreenColumns;
    int AttrShown = -1;      // the terminal's current SGR, -1 unknown
    int CursorRowShown = 0;  // where the hardware cursor stands, 0 hidden
    int CursorColumnShown = 0;
    bool Dirty = false;
    bool BellPending = false;
    std::int64_t LastFrameMs = -1000000;
};

struct KeyInput {
    std::array<char, 64> Pending{};  // bytes read and not yet decoded
    std::size_t Count = 0;
    bool Ended = false;              // end of input (or an error reading it)
    std::int64_t LastByteMs = 0;
};

RendererState Term;  // the terminal's state for the whole run
KeyInput Input;      // keyboard bytes for the whole run

// One frame is built here and sent with one write. Big enough for a full repaint with
// a cursor move and a colour change before every cell.
std::array<char, 65536> OutBuffer;
std::size_t OutLength = 0;

std::int64_t ClockMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t NowMs() { return ClockMs(CLOCK_MONOTONIC); }

// The frame clock is asked at every block read and every write to the screen; a tick
// of a few milliseconds is plenty against the frame interval, and the coarse clock is
// several times cheaper to read.
std::int64_t FrameClockMs() { return ClockMs(CLOCK_MONOTONIC_COARSE); }

// Waits until standard output takes more bytes; false when it never will.
bool WaitUntilWritable() {
    for (;;) {
        pollfd p{OutputFd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
    }
}

void WriteAll(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(OutputFd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            // An output left non-blocking by another program is full for a moment:
            // wait for room as a blocking one would, rather than drop part of a frame.
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilWritable()) continue;
            return;  // nowhere to show it: the output is gone
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void SendOut() {
    WriteAll(OutBuffer.data(), OutLength);
    OutLength = 0;
}

void Append(std::string_view bytes) {
    if (OutLength + bytes.size() > OutBuffer.size()) SendOut();
    std::memcpy(OutBuffer.data() + OutLength, bytes.data(), bytes.size());
    OutLength += bytes.size();
}

void AppendNumber(int n) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && count < 12);
    char text[12];
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    Append(std::string_view(text, static_cast<std::size_t>(count)));
}

void AppendCursorMove(int row, int column) {
    Append("\x1b[");
    AppendNumber(row);
    Append(";");
    AppendNumber(column);
    Append("H");
}

void AppendAttr(std::uint8_t attr) {
    const int fg = attr & 0x0F;
    const int bg = attr >> 4;
    Append("\x1b[");
    AppendNumber((fg >= 8 ? 90 : 30) + AnsiOfDos[fg & 7]);
    Append(";");
    AppendNumber((bg >= 8 ? 100 : 40) + AnsiOfDos[bg & 7]);
    Append("m");
}

void AppendCell(const ScreenCell& cell) {
    if (cell.Attr != Term.AttrShown) {
        AppendAttr(cell.Attr);
        Term.AttrShown = cell.Attr;
    }
    Append(GlyphUtf8(cell.Char));
}

void AppendPlainByte(unsigned char c) {
    if (c == '\r' || c == '\n' || c == '\b' || c == '\a') {
        const char raw = static_cast<char>(c);
        Append(std::string_view(&raw, 1));
    } else {
        Append(GlyphUtf8(c));
    }
}

void QuerySize() {
    Term.Rows = ScreenRows;
    Term.Columns = ScreenColumns;
    winsize ws{};
    if (::ioctl(OutputFd, TIOCGWINSZ, &ws) == 0) {
        if (ws.ws_row > 0) Term.Rows = std::min<int>(ws.ws_row, ScreenRows);
        if (ws.ws_col > 0) Term.Columns = std::min<int>(ws.ws_col, ScreenColumns);
    }
}

termios MakeRawMode() {
    termios raw = SavedMode;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);  // ISIG stays: Ctrl-C is SIGINT
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void EnterRawMode() {
    if (!Term.InputIsTerminal || !Term.ModeSaved || RawModeFlag) return;
    RawModeFlag = 1;
    if (::tcsetattr(InputFd, TCSADRAIN, &RawMode) != 0) RawModeFlag = 0;
}

void LeaveRawMode() {
    if (!RawModeFlag) return;
    ::tcsetattr(InputFd, TCSADRAIN, &SavedMode);
    RawModeFlag = 0;
}

// Leaves the alternate screen and raw mode; the normal screen is as it was.
void LeaveAlternateScreen() {
    if (PictureUpFlag) {
        WriteAll(LeaveSequence, sizeof LeaveSequence - 1);
        PictureUpFlag = 0;
    }
    LeaveRawMode();
    Term.ShownValid = false;
    Term.Dirty = false;
    Term.BellPending = false;
}

void OnCtrlBreak(int) { CtrlBreakFlag = 1; }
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
        const ssize_t ignored = ::write(OutputFd, EnterSequence.data(), EnterSequence.size());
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
    if (Term.HandlersInstalled) return;
    Term.HandlersInstalled = true;
    // No SA_RESTART: a key wait must see the interruption.
    Catch(SIGINT, OnCtrlBreak, 0);
    Catch(SIGWINCH, OnResize, 0);
    Catch(SIGTSTP, OnStop, 0);
    Catch(SIGCONT, OnContinue, 0);
    for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        Catch(s, OnFatalSignal, 0);
    }
}

void RestoreAtExit() { GiveTerminalBack(); }

// The time since the last key byte arrived, as the decoder wants it.
int SinceLastByteMs() {
    if (Input.Ended) return EscapeWaitMs;
    const std::int64_t since = NowMs() - Input.LastByteMs;
    return static_cast<int>(std::min<std::int64_t>(since, 1000000));
}

void DropPending(std::size_t count) {
    std::memmove(Input.Pending.data(), Input.Pending.data() + count, Input.Count - count);
    Input.Count -= count;
}

// Reads what standard input has into Pending, waiting at most timeoutMs (-1: for ever).
// False when the wait was interrupted by a signal.
bool ReadMoreInput(int timeoutMs) {
    pollfd p{InputFd, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0) {
        if (errno == EINTR) return false;
        Input.Ended = true;
        return true;
    }
    if (ready == 0) return true;
    if ((p.revents & POLLNVAL) != 0) {
        Input.Ended = true;
        return true;
    }
    if (Input.Count == Input.Pending.size()) return true;  // the decoder always takes some first
    const ssize_t n = ::read(InputFd, Input.Pending.data() + Input.Count, Input.Pending.size() - Input.Count);
    if (n > 0) {
        Input.Count += static_cast<std::size_t>(n);
        Input.LastByteMs = NowMs();
    } else if (n == 0) {
        Input.Ended = true;
    } else if (errno == EINTR) {
        return false;
    } else if (errno != EAGAIN) {
        Input.Ended = true;
    }
    return true;
}

std::uint16_t WaitForKey() {
    for (;;) {
        if (CtrlBreakFlag) return 0;
        const DecodedKey key = DecodeKey(std::string_view(Input.Pending.data(), Input.Count), SinceLastByteMs());
        if (key.Consumed > 0) {
            DropPending(key.Consumed);
            return key.Code;
        }
        if (Input.Ended) return KeyEsc;  // nobody at the keyboard: never hang
        const int timeout = Input.Count == 0 ? -1 : std::max(1, EscapeWaitMs - SinceLastByteMs() + 1);
        if (!ReadMoreInput(timeout)) {
            if (CtrlBreakFlag) return 0;
            if (ResizedFlag) FlushPicture();
        }
    }
}

}  // namespace

void AttachTerminal() {
    Term.Attached = true;
    Term.InputIsTerminal = ::isatty(InputFd) == 1;
    if (Term.InputIsTerminal && !Term.ModeSaved) {
        Term.ModeSaved = ::tcgetattr(InputFd, &SavedMode) == 0;
        RawMode = MakeRawMode();
    }
    InstallHandlers();
    if (!Term.ExitRestoreRegistered) {
        Term.ExitRestoreRegistered = true;
        std::atexit(RestoreAtExit);
    }
}

void DetachTerminal() {
    if (Term.Attached) GiveTerminalBack();
    Term.Attached = false;
    Term.ShownValid = false;
    Term.Dirty = false;
}

bool TerminalAttached() { return Term.Attached; }

void WritePlainStream(std::string_view bytes) {
    if (!Term.Attached) return;
    for (unsigned char c : bytes) AppendPlainByte(c);
    SendOut();
}

void EnterPicture() {
    if (!Term.Attached || PictureUpFlag) return;
    QuerySize();
    ResizedFlag = 0;
    EnterRawMode();
    PictureUpFlag = 1;
    WriteAll(EnterSequence.data(), EnterSequence.size());
    Term.ShownValid = false;
    Term.AttrShown = -1;
    Term.CursorRowShown = 0;
    Term.CursorColumnShown = 0;
    Term.Dirty = true;
}

void LeavePicture() {
    if (!Term.Attached) return;
    LeaveAlternateScreen();
}

void PictureChanged() {
    if (!PictureUpFlag) return;
    Term.Dirty = true;
    if (Term.BellPending || FrameClockMs() - Term.LastFrameMs >= FrameIntervalMs) FlushPicture();
}

void FlushPicture() {
    if (!PictureUpFlag) return;
    if (ResizedFlag) {
        ResizedFlag = 0;
        QuerySize();
        Term.ShownValid = false;
        Term.AttrShown = -1;
        Term.CursorRowShown = 0;
        Append(ResetColours);
        Append("\x1b[2J");
    }
    const VirtualScreen& screen = TheScreen();
    const std::size_t start = OutLength;
    bool hidden = false;
    int atRow = 0;  // where the terminal's cursor is while painting, 0 unknown
    int atColumn = 0;
    for (int row = 1; row <= Term.Rows; ++row) {
        for (int column = 1; column <= Term.Columns; ++column) {
            const int i = CellIndex(row, column);
            const ScreenCell& cell = screen.Cells[i];
            if (Term.ShownValid && SameCell(cell, Term.Shown.Cells[i])) continue;
            if (!hidden) {
                Append(HideCursor);
                hidden = true;
            }
            if (row != atRow || column != atColumn) AppendCursorMove(row, column);
            AppendCell(cell);
            Term.Shown.Cells[i] = cell;
            atRow = row;
            atColumn = column < Term.Columns ? column + 1 : 0;  // the last column keeps it there
        }
    }
    Term.ShownValid = true;
    const int cursorRow = CursorRow();
    const int cursorColumn = CursorColumn();
    const bool cursorVisible = cursorRow >= 1 && cursorRow <= Term.Rows && cursorColumn >= 1 &&
                               cursorColumn <= Term.Columns;
    const int wantRow = cursorVisible ? cursorRow : 0;
    const int wantColumn = cursorVisible ? cursorColumn : 0;
    if (hidden || wantRow != Term.CursorRowShown || wantColumn != Term.CursorColumnShown) {
        if (cursorVisible) {
            AppendCursorMove(cursorRow, cursorColumn);
            Append(ShowCursor);
        } else if (!hidden) {
            Append(HideCursor);
        }
        Term.CursorRowShown = wantRow;
        Term.CursorColumnShown = wantColumn;
    }
    if (Term.BellPending) {
        Append("\a");
        Term.BellPending = false;
    }
    if (OutLength > start) SendOut();
    Term.Dirty = false;
    Term.LastFrameMs = FrameClockMs();
}

void FlushDuePicture() {
    // A resize, or the terminal taken again after Ctrl-Z, asks for the whole picture.
    if ((Term.Dirty || ResizedFlag) && PictureUpFlag && FrameClockMs() - Term.LastFrameMs >= FrameIntervalMs)
        FlushPicture();
}

void RingBell() {
    if (PictureUpFlag) Term.BellPending = true;
}

void LeavePictureKeepingIt() {
    if (!Term.Attached || !PictureUpFlag) return;
    LeaveAlternateScreen();
    QuerySize();
    const VirtualScreen& screen = TheScreen();
    Term.AttrShown = -1;
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int column = 1; column <= Term.Columns; ++column) AppendCell(screen.Cells[CellIndex(row, column)]);
        Append(ResetColours);
        Term.AttrShown = -1;
        Append("\r\n");
    }
    SendOut();
}

std::uint16_t ReadTerminalKey() {
    if (!Term.Attached) return KeyEsc;
    FlushPicture();
    if (CtrlBreakFlag) return 0;
    const bool rawForWait = PictureUpFlag == 0;  // outside windows: raw for this key only
    if (rawForWait) EnterRawMode();
    const std::uint16_t key = WaitForKey();
    if (rawForWait) LeaveRawMode();
    return key;
}

bool CtrlBreakPending() { return CtrlBreakFlag != 0; }
void NoteCtrlBreak() { CtrlBreakFlag = 1; }
void ClearCtrlBreak() { CtrlBreakFlag = 0; }

void WriteOutput(std::string_view bytes) { WriteAll(bytes.data(), bytes.size()); }

void GiveTerminalBack() {
    LeaveAlternateScreen();
}

}  // namespace gx
