#pragma once
// Standard output as the terminal layer writes it: whole, whatever the descriptor's mode.

#include <string_view>

namespace gx {

/// Writes bytes to standard output whole, looping on partial writes and EINTR, and
/// waiting for room when another program left the output non-blocking. Gives up only
/// when the output is gone.
void WriteOutput(std::string_view bytes);

}  // namespace gx
