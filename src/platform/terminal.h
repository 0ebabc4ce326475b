#pragma once
// The terminal under the window kit: the renderer that shows the virtual screen, the
// keyboard, Ctrl-Break (SIGINT) and giving the terminal back on every way out.
//
// Before the first window is drawn the text stream goes to standard output as a
// plain stream, so usage text and messages stay in the scrollback. While windows are
// open the picture is on the alternate screen and standard input, when it is a
// terminal, is in raw mode (Ctrl-C still raises SIGINT).
//
// When detached (tests) nothing here touches the host.

#include <cstdint>
#include <string_view>

namespace gx {

/// Takes the terminal over: saves its mode, installs the signal handlers and the
/// restore at exit. Safe to call more than once.
void AttachTerminal();
/// Works without a terminal from now on: nothing is written or read.
void DetachTerminal();
/// True while attached to the host's terminal.
bool TerminalAttached();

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
/// costs one test. Long host work (block reads) calls it,
/// so the picture never lags behind for a whole read when nothing else is written.
void FlushDuePicture();
/// Beeps with the next frame (or at once in the plain stream).
void RingBell();
/// Leaves the alternate screen and raw mode and prints the last picture on the
/// normal screen, so it keeps what the windows showed. Nothing when no picture.
void LeavePictureKeepingIt();

/// Waits for a key from standard input: the picture is complete first. 0 when
/// Ctrl-Break interrupts the wait; Esc (283) for every read at the end of input.
std::uint16_t ReadTerminalKey();

/// True once Ctrl-Break (SIGINT) was pressed.
bool CtrlBreakPending();
/// Notes Ctrl-Break, as the SIGINT handler does (also for tests).
void NoteCtrlBreak();
/// Forgets a noted Ctrl-Break (tests).
void ClearCtrlBreak();

/// Writes bytes to standard output whole, looping on partial writes and EINTR.
void WriteOutput(std::string_view bytes);

/// Gives the terminal back: alternate screen left if still on it, cursor shown,
/// autowrap on, colours reset, the saved terminal mode restored.
void GiveTerminalBack();

}  // namespace gx
