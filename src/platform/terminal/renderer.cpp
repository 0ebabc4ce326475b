// The renderer: when frames go out, and sending them. What a frame holds is the frame
// encoder's business; the terminal's mode is the terminal mode's.
#include "platform/terminal/renderer.h"

#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/report/batch_report.h"
#include "platform/terminal/display_mode.h"
#include "platform/screen/frame_encoder.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_output.h"
#include "platform/screen/virtual_screen.h"

namespace gx {
namespace {

constexpr int OutputFd = 1;
constexpr int MessageFd = 2;

// Frames at most this often: a search writes its progress far more often than anyone
// can read it, and the terminal must never be what a search waits for.
constexpr std::int64_t FrameIntervalMs = 33;

// When the next frame is due, and what it carries besides the picture.
struct FrameSchedule {
    bool Dirty = false;        // the picture changed since the last frame
    bool BellPending = false;  // a beep goes out with the next frame
    std::int64_t LastFrameMs = -1000000;
};

TerminalSize Size;        // the terminal's size
FrameLayout Layout;       // where the last frame put the picture, and how
bool KeyAwaited = false;  // a key wait is on: the prompt must be in sight
bool HeldCr = false;      // batch: a CR of the plain stream not yet known to end a line
ShownPicture Shown;       // what the terminal shows
FrameSchedule Schedule;   // for the whole run
TerminalBytes Out;        // one frame is built here and sent with one write

// The frame clock is asked at every block read and every write to the screen; a tick
// of a few milliseconds is plenty against the frame interval, and the coarse clock is
// several times cheaper to read.
std::int64_t FrameClockMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SendOut() {
    WriteOutput(Out.View());
    Out.Length = 0;
}

TerminalSize QueryTerminalSize() {
    TerminalSize size;
    winsize ws{};
    if (::ioctl(OutputFd, TIOCGWINSZ, &ws) == 0) {
        if (ws.ws_row > 0) size.Rows = ws.ws_row;
        if (ws.ws_col > 0) size.Columns = ws.ws_col;
    }
    return size;
}

bool SameLayout(const FrameLayout& a, const FrameLayout& b) {
    const auto same = [](const AxisPlacement& x, const AxisPlacement& y) {
        return x.Offset == y.Offset && x.First == y.First && x.Length == y.Length;
    };
    return same(a.Placement.Rows, b.Placement.Rows) && same(a.Placement.Columns, b.Placement.Columns) &&
           a.Placement.PromptOnBottomRow == b.Placement.PromptOnBottomRow && a.Monochrome == b.Monochrome;
}

// Where the picture goes now: on the terminal's size, following the cursor, the framed
// window written in and, during a key wait, the prompt.
FrameLayout CurrentLayout() {
    const VirtualScreen& screen = TheScreen();
    PictureFocus focus;
    focus.OutputWindow = screen.Focus.OutputFrame;
    focus.CursorRow = screen.Cursor.Row;
    focus.CursorColumn = screen.Cursor.Column;
    focus.Waiting = KeyAwaited;
    focus.Prompt = screen.Focus.DirectWrite;
    FrameLayout layout;
    layout.Placement = PlacePicture(Size.Rows, Size.Columns, ScreenRows, ScreenColumns, focus, Layout.Placement);
    layout.Monochrome = MonochromeDisplay();
    return layout;
}

// Batch mode: the plain stream is messages, on standard error with LF line ends (a CR
// right before a LF dropped), every other byte but BS and BEL as its glyph.
void WriteMessageStream(std::string_view bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (HeldCr && c != '\n') text += PlainStreamBytes('\r');
        HeldCr = c == '\r';
        if (!HeldCr) text += PlainStreamBytes(c);
    }
    FlushReport();  // what the report holds comes before the message
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(MessageFd, next, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        next += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Leaves the alternate screen and raw mode; the normal screen is as it was.
void LeaveAlternateScreenAndForget() {
    LeaveAlternateScreen();
    ForgetShown(Shown);
    Schedule.Dirty = false;
    Schedule.BellPending = false;
}

}  // namespace

void WritePlainStream(std::string_view bytes) {
    if (!TerminalAttached()) return;
    if (BatchMode()) {
        WriteMessageStream(bytes);
        return;
    }
    for (unsigned char c : bytes) {
        const std::string_view shown = PlainStreamBytes(c);
        if (shown.size() > Out.Room()) SendOut();
        Out.Append(shown);
    }
    SendOut();
}

void EnterPicture() {
    if (!TerminalAttached() || PictureUp() || BatchMode()) return;
    Size = QueryTerminalSize();
    EnterAlternateScreen();
    ForgetShown(Shown);
    Layout = FrameLayout{};
    Schedule.Dirty = true;
}

void LeavePicture() {
    if (!TerminalAttached()) return;
    LeaveAlternateScreenAndForget();
}

void PictureChanged() {
    if (!PictureUp()) return;
    Schedule.Dirty = true;
    if (Schedule.BellPending || FrameClockMs() - Schedule.LastFrameMs >= FrameIntervalMs) FlushPicture();
}

void FlushPicture() {
    if (!PictureUp()) return;
    if (TakeResize()) {
        Size = QueryTerminalSize();
        ForgetShown(Shown);
    }
    const FrameLayout layout = CurrentLayout();
    // Placed anew: the margins and everything else start blank.
    if (!Shown.Valid || !SameLayout(layout, Layout)) EncodeClear(Shown, Out);
    Layout = layout;
    EncodeFrame(TheScreen(), Layout, Shown, Out);
    if (Schedule.BellPending) {
        Out.Append("\a");
        Schedule.BellPending = false;
    }
    if (Out.Length > 0) SendOut();
    Schedule.Dirty = false;
    Schedule.LastFrameMs = FrameClockMs();
}

void FlushDuePicture() {
    // A resize, or the terminal taken again after Ctrl-Z, asks for the whole picture.
    if ((Schedule.Dirty || ResizePending()) && PictureUp() && FrameClockMs() - Schedule.LastFrameMs >= FrameIntervalMs)
        FlushPicture();
}

void RingBell() {
    if (PictureUp()) Schedule.BellPending = true;
}

void LeavePictureKeepingIt() {
    if (!TerminalAttached() || !PictureUp()) return;
    LeaveAlternateScreenAndForget();
    Size = QueryTerminalSize();
    // The columns the view showed last, where the terminal is narrower than the screen.
    const AxisPlacement columns =
        PlacePicture(1, Size.Columns, 1, ScreenColumns, PictureFocus{}, Layout.Placement).Columns;
    EncodeKeptPicture(TheScreen().Cells, columns.First, columns.Length, MonochromeDisplay(), Out);
    SendOut();
}

void SetKeyAwaited(bool awaited) { KeyAwaited = awaited; }

void GiveTerminalBack() { LeaveAlternateScreenAndForget(); }

void DetachTerminal() {
    if (TerminalAttached()) GiveTerminalBack();
    MarkTerminalDetached();
    Shown.Valid = false;
    Schedule.Dirty = false;
}

}  // namespace gx
