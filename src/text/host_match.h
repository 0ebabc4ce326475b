#pragma once
// The search of the host's own text (/U) for the match string. With case kept (/C) the
// bytes are compared as they are. With case ignored the text is read as UTF-8 from the
// place tried: each valid character is folded by Unicode's simple case folding and
// compared with the match string's folded characters; a byte that starts no valid
// character stands for itself and matches only itself. So `s` finds `S` and `ſ`, `σ`
// finds `Σ` and `ς` (all three fold to σ), and no byte of a UTF-8 character can match
// an ASCII letter.
//
// A match can take more or fewer bytes than the match string (`k` and the Kelvin sign),
// so the search runs in two parts. Most characters and their other cases are as long
// as each other: a vector filter tests two of the match string's bytes at their places
// for every start and checks the starts that pass. The few forms of another length
// (the "odd forms") are rare in text: each place where one stands is found on its own,
// and the starts near it are checked one by one.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bounded_string.h"

namespace gx {

/// The answer of FindHostMatch that found nothing.
inline constexpr std::size_t NoHostMatch = static_cast<std::size_t>(-1);

/// The text bytes one place of the filter lets through: x passes when
/// (x | Fold[i]) == Value[i] for one i below Count.
struct HostProbe {
    std::uint16_t At = 0;  ///< bytes after the start
    std::uint8_t Count = 0;
    std::array<std::uint8_t, 4> Value{};
    std::array<std::uint8_t, 4> Fold{};
};

/// One character of the match string, folded, and where it stands in a match whose
/// characters all take their usual length.
struct HostUnit {
    char32_t Unit = 0;        ///< folded code point, or RawUnitBase + a byte
    std::uint8_t Width = 0;   ///< its usual length in bytes
    std::uint16_t Offset = 0; ///< bytes before it in such a match
};

/// A form of one of the match string's characters whose length differs from the usual.
struct OddForm {
    std::uint8_t Length = 0;
    std::array<unsigned char, 4> Bytes{};
};

/// The match string prepared for FindHostMatch.
struct HostPattern {
    bool IgnoreCase = true;
    bool Never = true;            ///< empty, or holds a CR or LF: it occurs in no line
    Text Bytes;                   ///< the match string as given
    std::uint16_t UnitCount = 0;
    std::array<HostUnit, Text::MaxLength> Units{};
    std::uint16_t UsualLength = 0;  ///< bytes of a match in the usual lengths
    std::uint16_t LongestSpan = 0;  ///< the most bytes any match can take
    HostProbe First;                ///< the rarest place
    HostProbe Second;               ///< the next rarest (First again for a single place)
    std::uint8_t OddCount = 0;
    std::array<OddForm, 48> Odd{};  ///< fewer than 40 code points fold to one of another length
};

/// Prepares matchString; ignoreCase off compares bytes as they are.
HostPattern PrepareHostPattern(const Text& matchString, bool ignoreCase);

/// Where one occurrence lies: [Start, End) of the text searched.
struct HostMatch {
    std::size_t Start = NoHostMatch;
    std::size_t End = NoHostMatch;
};

/// The occurrence with the leftmost start among the starts from..n-1 of text[0..n-1]
/// that lies wholly within text[from..n-1]. Unless final (the text ends at n), a start
/// whose answer depends on bytes past n is not taken: the caller tries it again with
/// more bytes. Bytes before from are never looked at.
HostMatch FindHostMatch(const unsigned char* text, std::size_t from, std::size_t n, bool final,
                        const HostPattern& pattern);

/// FindHostMatch, with the line ends (CR LF once) in text[from..] before the occurrence
/// (before n when there is none) counted into lineEnds on the way; text[from] must be
/// no LF that belongs to a CR before it. One pass over the bytes where it can.
HostMatch FindHostMatchCountingEnds(const unsigned char* text, std::size_t from, std::size_t n, bool final,
                                    const HostPattern& pattern, std::size_t& lineEnds);

/// The line ends in text[from..to-1], CR LF counted once, when text[from] is no LF that
/// belongs to a CR before it.
std::size_t CountHostLineEnds(const unsigned char* text, std::size_t from, std::size_t to);

/// True when the pattern occurs at text[at], with its end in end; the plain rule, one
/// character after another, with nothing filtered: for the starts near an odd form.
bool HostMatchAt(const unsigned char* text, std::size_t at, std::size_t n, bool final,
                 const HostPattern& pattern, std::size_t& end);

/// Keeps the host text scan's vector steps to at most bytes: 64 (AVX-512BW where the
/// processor has it, the start value), 32 (AVX2), 16 (SSE2), 0 (none); the answers stay
/// the same. For tests, so that every step width is tried on one machine.
void LimitHostVectorSteps(std::size_t bytes);
/// The limit in use.
std::size_t HostVectorSteps();

}  // namespace gx
