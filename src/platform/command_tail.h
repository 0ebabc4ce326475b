#pragma once
// The command tail: the line typed after the program's name, as DOS keeps it. A POSIX
// shell hands over words with its quotes removed, so the tail is rebuilt from them:
// joined with single blanks, a word holding a blank or a tab (or an empty word) put
// back in quotes, so that the parser reads the same values DOS would have given it.
// The tail is not cut at DOS's 127 bytes; each value taken from it is measured whole by
// its reader, which refuses one too long for its use rather than cut it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gx {

/// Rebuilds the tail from the shell's words (argv[1..argc-1]).
void SetCommandTailFromWords(int argc, const char* const* argv);
/// Sets the tail directly (tests).
void SetCommandTail(std::string_view tail);
/// The tail, with its leading blank, as DOS would have it.
std::string_view CommandTail();

/// Where one word lies in the tail: its offset (from 0) and its length.
struct TailSpan {
    std::size_t Offset = 0;
    std::size_t Length = 0;
};
/// The numbered parameters: the tail's words separated by runs of bytes 0 to 32,
/// found once whenever the tail is set, so that reading them costs no rescan.
const std::vector<TailSpan>& ParameterWords();

}  // namespace gx
