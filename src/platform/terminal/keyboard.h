#pragma once
// The keyboard: key codes from the bytes standard input delivers, whether it is a
// terminal, a pipe or a file.

#include <array>
#include <cstddef>
#include <cstdint>

namespace gx {

class Renderer;
class TerminalMode;

/// Keys from standard input, for the terminal mode that holds it: the bytes read and not
/// yet decoded are kept from one key to the next.
class Keyboard {
public:
    /// Keys read while mode holds the terminal; mode outlives the keyboard.
    explicit Keyboard(TerminalMode& mode) : mode_(mode) {}

    /// Waits for a key from standard input. picture is the renderer of the picture shown
    /// during the wait, which sends it whole again after a resize (null: none is shown).
    /// 0 when Ctrl-Break interrupts the wait; Esc (283) for every read at the end of
    /// input, and before the mode is attached.
    std::uint16_t ReadKey(Renderer* picture);
    /// on: a wait with the picture up ends with KeyResized when the terminal's size
    /// changes; off (at the start): the picture is sent whole again and the wait goes on.
    void AnswerResizes(bool on) { answerResizes_ = on; }

private:
    bool SignalWorkDue() const;
    int SinceLastByteMs() const;
    void DropPending(std::size_t count);
    int WaitForInput(int timeoutMs, short& events) const;
    bool ReadMoreInput(int timeoutMs);
    std::uint16_t WaitForKey(Renderer* picture);

    TerminalMode& mode_;
    std::array<char, 64> pending_{};  // bytes read and not yet decoded
    std::size_t count_ = 0;
    bool ended_ = false;              // end of input (or an error reading it)
    bool answerResizes_ = false;      // a resize ends the wait
    std::int64_t lastByteMs_ = 0;
};

}  // namespace gx
