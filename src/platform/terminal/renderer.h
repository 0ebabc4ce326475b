#pragma once
// The renderer: shows the virtual screen on the terminal, a frame at a time, and the
// text stream as a plain stream while no window is open.
//
// Before the first window is drawn the text stream goes to standard output as a
// plain stream, so usage text and messages stay in the scrollback. While windows are
// open the picture is on the alternate screen. Until its terminal mode is attached
// nothing here touches the host.

#include <cstdint>
#include <string_view>

#include "platform/screen/frame_encoder.h"

namespace gx {

class TerminalMode;

/// What the terminal shows of the virtual screen, and when the next frame goes out.
class Renderer {
public:
    /// Shows the picture on the terminal mode holds (which outlives the renderer), with
    /// a monochrome display's attributes when asked.
    Renderer(TerminalMode& mode, bool monochrome) : mode_(mode), monochrome_(monochrome) {}

    /// Sends text-stream bytes straight out: CR, LF, BS and BEL as they are, every other
    /// byte as its glyph. Used while no window is open.
    void WritePlainStream(std::string_view bytes);

    /// The first window was drawn: the alternate screen and the raw keyboard.
    void EnterPicture();
    /// The last window was closed: the terminal exactly as before EnterPicture.
    void LeavePicture();
    /// The virtual screen or the cursor changed: a frame goes out unless one went out
    /// moments ago (frames are coalesced to a few dozen a second).
    void PictureChanged();
    /// Sends every change now, the hardware cursor at the text stream's cursor.
    void FlushPicture();
    /// Sends the changes that coalescing held back (or the whole picture after a resize
    /// or Ctrl-Z) once a frame interval has passed since the last frame; nothing to do
    /// costs a few tests. Long host work (block reads) calls it,
    /// so the picture never lags behind for a whole read when nothing else is written.
    void FlushDuePicture();
    /// Beeps with the next frame.
    void RingBell();
    /// Leaves the alternate screen and raw mode and prints the last picture on the
    /// normal screen, so it keeps what the windows showed. Nothing when no picture.
    void LeavePictureKeepingIt();

    /// A key wait begins (true) or ends: while it lasts, a terminal smaller than the
    /// screen keeps the prompt in sight.
    void SetKeyAwaited(bool awaited) { keyAwaited_ = awaited; }

    /// One match as the report writes it, on the normal screen (nothing while the
    /// picture is up): see EncodeResultLine.
    void WriteResultLine(std::string_view path, std::int32_t lineNumber, std::string_view text, std::size_t markFrom,
                         std::size_t markTo);

    /// The terminal's size in cells, as it is now (80 x 25 when it cannot be had).
    ScreenSize TerminalCells() const;

    /// Gives the terminal back: alternate screen left if still on it, cursor shown,
    /// autowrap on, colours reset, the saved terminal mode restored.
    void GiveTerminalBack();

private:
    // When the next frame is due, and what it carries besides the picture.
    struct FrameSchedule {
        bool Dirty = false;        // the picture changed since the last frame
        bool BellPending = false;  // a beep goes out with the next frame
        std::int64_t LastFrameMs = -1000000;
    };

    void SendOut();
    FrameLayout CurrentLayout() const;
    void LeaveAlternateScreenAndForget();

    TerminalMode& mode_;
    const bool monochrome_;    // attributes as a monochrome display shows them
    TerminalSize size_;        // the terminal's size
    FrameLayout layout_;       // where the last frame put the picture, and how
    bool keyAwaited_ = false;  // a key wait is on: the prompt must be in sight
    ShownPicture shown_;       // what the terminal shows
    FrameSchedule schedule_;
    TerminalBytes out_;        // one frame is built here and sent with one write
};

}  // namespace gx
