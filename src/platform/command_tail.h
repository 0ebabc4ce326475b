#pragma once
// The command tail: the line typed after the program's name, as DOS keeps it. A POSIX
// shell hands over words with its quotes removed, so the tail is rebuilt from them.

#include <string>
#include <string_view>

namespace gx {

/// Rebuilds the tail from the shell's words (argv[1..argc-1]).
void SetCommandTailFromWords(int argc, const char* const* argv);
/// Sets the tail directly (tests).
void SetCommandTail(std::string_view tail);
/// The tail, with its leading blank, as DOS would have it.
std::string_view CommandTail();

}  // namespace gx
