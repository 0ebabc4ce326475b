#pragma once
// UTF-8 and case for the host's own text (/U): strict UTF-8 decoding, Unicode's simple
// case folding, and the upper-case form that agrees with it. A byte that does not start
// a valid sequence stands for itself and has no case: no lone byte of 128 or above folds.

#include <cstddef>
#include <cstdint>

#include "base/bounded_string.h"

namespace gx {

/// One code point mapped to another; the generated tables are sorted by From.
struct CodePointPair {
    char32_t From;
    char32_t To;
};
extern const CodePointPair FoldPairs[];
extern const std::size_t FoldPairsCount;
extern const CodePointPair UpperPairs[];
extern const std::size_t UpperPairsCount;

/// What stands at one place of a text: a code point of a valid sequence, or a byte that
/// starts none (RawUnitBase + the byte), and how many bytes it takes.
inline constexpr char32_t RawUnitBase = 0x110000;
struct DecodedUnit {
    char32_t Unit = 0;
    std::uint8_t Length = 0;  ///< 1 to 4; 0: the sequence is cut off by the end of bytes
};

/// Decodes the unit at bytes[0] of n (n >= 1). A sequence is valid in its shortest form,
/// outside the surrogates and up to U+10FFFF. When the bytes end inside what could still
/// be a valid sequence, Length is 0 unless final, when the first byte stands for itself.
DecodedUnit DecodeUnit(const unsigned char* bytes, std::size_t n, bool final);

/// Unicode's simple case fold of a unit (a raw byte folds to itself).
char32_t FoldUnit(char32_t unit);
/// The upper-case form of a unit whose fold is the unit's own, or the unit.
char32_t UpperUnit(char32_t unit);

/// The UTF-8 bytes of code point cp (below RawUnitBase) into out; answers their count.
std::size_t EncodeUtf8(char32_t cp, unsigned char* out);

/// text with every character upper-cased by UpperUnit (ASCII a to z become A to Z);
/// bytes that are not valid UTF-8 stay as they are. What does not fit in 255 bytes is
/// cut at a character.
Text UpperUtf8(const Text& text);

}  // namespace gx
