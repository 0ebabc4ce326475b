#pragma once
// The renderer: shows the virtual screen on the terminal, a frame at a time, and the
// text stream as a plain stream while no window is open.
//
// Before the first window is drawn the text stream goes to standard output as a
// plain stream, so usage text and messages stay in the scrollback. While windows are
// open the picture is on the alternate screen. When detached (tests) nothing here
// touches the host.

#include <string_view>

namespace gx {

/// Sends text-stream bytes straight out: CR, LF, BS and BEL as they are, every other
/// byte as its glyph. Used while no window is open. In batch mode they are messages:
/// on standard error, with LF line ends.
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
/// Beeps with the next frame (or at once in the plain stream).
void RingBell();
/// Leaves the alternate screen and raw mode and prints the last picture on the
/// normal screen, so it keeps what the windows showed. Nothing when no picture.
void LeavePictureKeepingIt();

/// A key wait begins (true) or ends: while it lasts, a terminal smaller than the screen
/// keeps the prompt in sight.
void SetKeyAwaited(bool awaited);

/// Gives the terminal back: alternate screen left if still on it, cursor shown,
/// autowrap on, colours reset, the saved terminal mode restored.
void GiveTerminalBack();
/// Works without a terminal from now on: nothing is written or read.
void DetachTerminal();

}  // namespace gx
