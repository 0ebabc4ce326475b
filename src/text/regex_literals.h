#pragma once
// The literal text a regular expression's every match must hold, read off the pattern
// itself: in each top-level alternative, the longest run of plain characters that no
// quantifier makes optional. A line without one of them cannot match, so the scan's
// fixed-string filter passes over such lines without giving them to the engine. The
// reading is cautious: where the pattern holds anything it does not follow (inline
// options, verbs, quoting, escapes that take arguments), no literal is given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gx {

/// Literals one of which every match holds, byte for byte as the pattern gives them.
/// Count 0: none is known.
struct RequiredLiterals {
    /// The most alternatives that are given a literal; a pattern with more gets none.
    static constexpr std::size_t Most = 8;
    /// The most bytes kept of one literal (any part of a required literal is required).
    static constexpr std::size_t Longest = 32;
    std::uint8_t Count = 0;                                         ///< how many literals
    std::array<std::array<unsigned char, Longest>, Most> Bytes{};   ///< each literal's bytes
    std::array<std::uint8_t, Most> Lengths{};                       ///< each literal's length, at least 1
    bool ByUpperCase = false;  ///< the bytes are upper case, and a line's are compared by their UpperChar
};

/// The literals every match of pattern (Perl-compatible syntax, no options beyond the
/// case rule) holds one of, ASCII only; none where the pattern is not plainly read.
RequiredLiterals FindRequiredLiterals(std::string_view pattern);

}  // namespace gx
