#pragma once
// Whole lines passed over inside the line reader's buffer, for the scan's fast path:
// when the unread bytes of a block cannot hold the match string before some offset,
// every line that ends before it is counted without being copied or searched. The
// lines passed over are exactly those ReadTextLine would have delivered, one by one,
// with the caller's end test before each.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bounded_string.h"
#include "text/line_reader.h"

namespace gx {

/// The unread bytes of the file's block (FillEnd - ReadPosition of them).
inline const unsigned char* UnreadBytes(const TextInput& file) {
    return file.Block + file.ReadPosition;
}
/// How many bytes of the file's block are not read yet.
inline std::uint16_t UnreadCount(const TextInput& file) {
    return static_cast<std::uint16_t>(file.FillEnd - file.ReadPosition);
}

/// One byte of the match string that the vector filter tests at every start: a text
/// byte x at At bytes past the start passes when (x | Fold) == Primary, or x >= 128
/// when High. It lets through every text byte that could stand for the pattern's byte.
struct ProbeByte {
    std::uint16_t At = 0;
    unsigned char Primary = 0;
    unsigned char Fold = 0;
    bool High = false;
};

/// The match string prepared for SkipLinesWithout: two of its bytes, the two that are
/// rarest in ordinary text, as a vector filter; a start that passes both is checked
/// in full.
struct BlockPattern {
    const unsigned char* Bytes = nullptr;  ///< the match string (upper case when IgnoreCase)
    std::uint16_t Length = 0;
    bool IgnoreCase = false;
    ProbeByte First;   ///< the rarest byte
    ProbeByte Second;  ///< the next rarest at another offset (First again for one byte)
};

/// Prepares matchString (non-empty, upper case when ignoreCase) for SkipLinesWithout,
/// after the current UpperChar rule.
BlockPattern PrepareBlockPattern(const Text& matchString, bool ignoreCase);

/// Consumes the whole lines at the start of the unread part (which must be the start
/// of a line) that end before the first occurrence of the pattern in the unread bytes,
/// as FindMatchNoCase (ignoring case) or FindMatch find it, and before the first
/// Ctrl-Z; a CR in the buffer's last byte is left alone. Each line's CR goes with it,
/// and the LF after the last. Answers the lines passed.
std::uint16_t SkipLinesWithout(TextInput& file, const BlockPattern& pattern);
/// The most patterns SkipLinesWithoutAny looks for at once.
inline constexpr std::size_t MostBlockPatterns = 8;

/// Where SkipLinesWithoutAny found each pattern's next occurrence in the block at hand,
/// kept between its calls for one file so that each pattern is looked for in each byte
/// about once. Made afresh for every file.
struct NextOccurrences {
    std::uint32_t Block = 0;                                  ///< the file's BlocksRead they were found in
    std::array<std::uint16_t, MostBlockPatterns> Stop{};      ///< block offset of each, or where looking stopped
    std::array<std::uint16_t, MostBlockPatterns> EndsBefore{};  ///< the block's CRs below each Stop
    std::uint16_t Left = 0;                                   ///< where the last call left the block
    std::uint16_t EndsBeforeLeft = 0;                         ///< the block's CRs below Left
};

/// SkipLinesWithout for the first occurrence of any of patterns[0..count) (count at
/// most MostBlockPatterns): the lines passed are those that end before every one of
/// them. next keeps what was found for the next call on the same file.
std::uint16_t SkipLinesWithoutAny(TextInput& file, const BlockPattern* patterns, std::size_t count,
                                  NextOccurrences& next);

/// The first offset of t[0..n) where one of patterns[0..count) occurs, as the bulk path
/// finds them; it may stop sooner, at a Ctrl-Z. n when there is none.
std::size_t FindFirstOfAny(const unsigned char* t, std::size_t n, const BlockPattern* patterns, std::size_t count);

/// The widest vector step in bytes SkipLinesWithout takes on this processor: 64, 32,
/// 16, or 1 without vector steps.
std::size_t WidestBlockStep();
/// Keeps SkipLinesWithout to steps of at most bytes (the answers stay the same); for
/// tests, so that every step width is tried on one machine.
void LimitBlockStep(std::size_t bytes);

}  // namespace gx
