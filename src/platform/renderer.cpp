// The renderer: when frames go out, and sending them. What a frame holds is the frame
// encoder's business; the terminal's mode is the terminal mode's.
#include "platform/renderer.h"

#include <sys/ioctl.h>
#include <time.h>

#include <algorithm>
#include <cstdint>

#include "platform/frame_encoder.h"
#include "platform/terminal_mode.h"
#include "platform/terminal_output.h"
#include "platform/virtual_screen.h"

namespace gx {
namespace {

constexpr int OutputFd = 1;

// Frames at most this often: a search writes its progress far more often than anyone
// can read it, and the terminal must never be what a search waits for.
constexpr std::int64_t FrameIntervalMs = 33;

// When the next frame is due, and what it carries besides the picture.
struct FrameSchedule {
    bool Dirty = false;        // the picture changed since the last frame
    bool BellPending = false;  // a beep goes out with the next frame
    std::int64_t LastFrameMs = -1000000;
};

TerminalSize Size;        // the part of the screen the terminal can show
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
        if (ws.ws_row > 0) size.Rows = std::min<int>(ws.ws_row, ScreenRows);
        if (ws.ws_col > 0) size.Columns = std::min<int>(ws.ws_col, ScreenColumns);
    }
    return size;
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
    for (unsigned char c : bytes) {
        const std::string_view shown = PlainStreamBytes(c);
        if (shown.size() > Out.Room()) SendOut();
        Out.Append(shown);
    }
    SendOut();
}

void EnterPicture() {
    if (!TerminalAttached() || PictureUp()) return;
    Size = QueryTerminalSize();
    EnterAlternateScreen();
    ForgetShown(Shown);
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
        EncodeClear(Shown, Out);
    }
    EncodeFrame(TheScreen(), Size, Shown, Out);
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
    EncodeKeptPicture(TheScreen().Cells, Size.Columns, Out);
    SendOut();
}

void GiveTerminalBack() { LeaveAlternateScreenAndForget(); }

void DetachTerminal() {
    if (TerminalAttached()) GiveTerminalBack();
    MarkTerminalDetached();
    Shown.Valid = false;
    Schedule.Dirty = false;
}

}  // namespace gx
