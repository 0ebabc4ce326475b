#pragma once
// The keyboard: key codes from the bytes standard input delivers, whether it is a
// terminal, a pipe or a file.

#include <cstdint>

namespace gx {

/// Waits for a key from standard input: the picture is complete first. 0 when
/// Ctrl-Break interrupts the wait; Esc (283) for every read at the end of input, and
/// when detached.
std::uint16_t ReadTerminalKey();

}  // namespace gx
