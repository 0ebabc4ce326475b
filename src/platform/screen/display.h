#pragma once
// What the window kit needs of whatever shows its screen. The kit works on the virtual
// screen alone and tells its display when the picture changes; the display reads the
// screen and its cursor from the virtual screen when it shows them. Start-up chooses
// the display once: the terminal, the batch display (no picture), or none at all
// (tests), when nothing is shown and no key is read from the host.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/screen/virtual_screen.h"

namespace gx {

/// The display under the window kit.
class Display {
public:
    virtual ~Display() = default;
    /// The first window was drawn: the picture is shown from now on.
    virtual void EnterPicture() = 0;
    /// The last window was closed: the display as it was before EnterPicture.
    virtual void LeavePicture() = 0;
    /// The virtual screen or its cursor changed.
    virtual void PictureChanged() = 0;
    /// A BEL in the text stream: a beep with the picture.
    virtual void RingBell() = 0;
    /// Text-stream bytes while no window is open, shown as a plain stream.
    virtual void WritePlainStream(std::string_view bytes) = 0;
    /// The program ends with windows open: the picture is left where the shell shows it.
    virtual void LeavePictureKeepingIt() = 0;
    /// Waits for a key, the picture complete first: scan code x 256 + character, 0 when
    /// Ctrl-Break interrupts the wait.
    virtual std::uint16_t ReadKey() = 0;
    /// on: from now on a key wait also ends, with KeyResized, when the terminal's size
    /// changes; off (at the start): the picture is sent again and the wait goes on.
    virtual void AnswerResizes(bool on) { (void)on; }
    /// On the normal screen, no picture up: one match as the report writes it (see
    /// EncodeResultLine), to stay in the scrollback. Nothing where there is no terminal.
    virtual void WriteResultLine(std::string_view path, std::int32_t lineNumber, std::string_view text,
                                 std::size_t markFrom, std::size_t markTo) {
        (void)path, (void)lineNumber, (void)text, (void)markFrom, (void)markTo;
    }
    /// The terminal's size in cells; 80 x 25 where there is no terminal.
    virtual ScreenSize TerminalCells() { return ScreenSize{}; }
};

}  // namespace gx
