// The renderer: when frames go out, and sending them. What a frame holds is the frame
// encoder's business; the terminal's mode is the terminal mode's.
#include "platform/terminal/renderer.h"

#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_output.h"
#include "platform/screen/virtual_screen.h"

namespace gx {
namespace {

constexpr int OutputFd = 1;

// Frames at most this often: a search writes its progress far more often than anyone
// can read it, and the terminal must never be what a search waits for.
constexpr std::int64_t FrameIntervalMs = 33;

// The frame clock is asked at every block read and every write to the screen; a tick
// of a few milliseconds is plenty against the frame interval, and the coarse clock is
// several times cheaper to read.
std::int64_t FrameClockMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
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

}  // namespace

void Renderer::SendOut() {
    WriteOutput(out_.View());
    out_.Length = 0;
}

// Where the picture goes now: on the terminal's size, following the cursor, the framed
// window written in and, during a key wait, the prompt.
FrameLayout Renderer::CurrentLayout() const {
    const VirtualScreen& screen = TheScreen();
    PictureFocus focus;
    focus.OutputWindow = screen.Focus.OutputFrame;
    focus.CursorRow = screen.Cursor.Row;
    focus.CursorColumn = screen.Cursor.Column;
    focus.Waiting = keyAwaited_;
    focus.Prompt = screen.Focus.DirectWrite;
    FrameLayout layout;
    layout.Placement =
        PlacePicture(size_.Rows, size_.Columns, screen.Size.Rows, screen.Size.Columns, focus, layout_.Placement);
    layout.Monochrome = monochrome_;
    return layout;
}

// Leaves the alternate screen and raw mode; the normal screen is as it was.
void Renderer::LeaveAlternateScreenAndForget() {
    mode_.LeaveAlternateScreen();
    ForgetShown(shown_);
    schedule_.Dirty = false;
    schedule_.BellPending = false;
}

void Renderer::WritePlainStream(std::string_view bytes) {
    if (!mode_.Attached()) return;
    for (unsigned char c : bytes) {
        const std::string_view shown = PlainStreamBytes(c);
        if (shown.size() > out_.Room()) SendOut();
        out_.Append(shown);
    }
    SendOut();
}

void Renderer::EnterPicture() {
    if (!mode_.Attached() || mode_.PictureUp()) return;
    size_ = QueryTerminalSize();
    mode_.EnterAlternateScreen();
    ForgetShown(shown_);
    layout_ = FrameLayout{};
    schedule_.Dirty = true;
}

void Renderer::LeavePicture() {
    if (!mode_.Attached()) return;
    LeaveAlternateScreenAndForget();
}

void Renderer::PictureChanged() {
    if (!mode_.PictureUp()) return;
    schedule_.Dirty = true;
    if (schedule_.BellPending || FrameClockMs() - schedule_.LastFrameMs >= FrameIntervalMs) FlushPicture();
}

void Renderer::FlushPicture() {
    if (!mode_.PictureUp()) return;
    if (mode_.TakeResize()) {
        size_ = QueryTerminalSize();
        ForgetShown(shown_);
    }
    const FrameLayout layout = CurrentLayout();
    // Placed anew: the margins and everything else start blank.
    if (!shown_.Valid || !SameLayout(layout, layout_)) EncodeClear(shown_, out_);
    layout_ = layout;
    EncodeFrame(TheScreen(), layout_, shown_, out_);
    if (schedule_.BellPending) {
        out_.Append("\a");
        schedule_.BellPending = false;
    }
    if (out_.Length > 0) SendOut();
    schedule_.Dirty = false;
    schedule_.LastFrameMs = FrameClockMs();
}

void Renderer::FlushDuePicture() {
    // A resize, or the terminal taken again after Ctrl-Z, asks for the whole picture.
    if ((schedule_.Dirty || mode_.ResizePending()) && mode_.PictureUp() &&
        FrameClockMs() - schedule_.LastFrameMs >= FrameIntervalMs)
        FlushPicture();
}

void Renderer::RingBell() {
    if (mode_.PictureUp()) schedule_.BellPending = true;
}

void Renderer::LeavePictureKeepingIt() {
    if (!mode_.Attached() || !mode_.PictureUp()) return;
    LeaveAlternateScreenAndForget();
    size_ = QueryTerminalSize();
    // The columns the view showed last, where the terminal is narrower than the screen.
    const AxisPlacement columns =
        PlacePicture(1, size_.Columns, 1, TheScreen().Size.Columns, PictureFocus{}, layout_.Placement).Columns;
    EncodeKeptPicture(TheScreen(), columns.First, columns.Length, monochrome_, out_);
    SendOut();
}

void Renderer::WriteResultLine(std::string_view path, std::int32_t lineNumber, std::string_view text,
                               std::size_t markFrom, std::size_t markTo) {
    if (!mode_.Attached() || mode_.PictureUp()) return;
    EncodeResultLine(path, lineNumber, text, markFrom, markTo, monochrome_, out_);
    SendOut();
}

ScreenSize Renderer::TerminalCells() const {
    const TerminalSize size = QueryTerminalSize();
    return ScreenSize{size.Rows, size.Columns};
}

void Renderer::GiveTerminalBack() { LeaveAlternateScreenAndForget(); }

}  // namespace gx
