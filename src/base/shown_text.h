#pragma once
// How text shows on the screen when it is the host's own text (/U): valid UTF-8 as its
// characters, one cell each or two for an East Asian wide character; every byte that is
// not part of a character shown that way as its code page glyph, one cell, as without
// /U. Characters of no width (combining marks, format characters such as joiners, bidi
// controls and the byte order mark) take no cell and are not shown, so every cell holds
// one character whose width the screen knows. Controls, separators, surrogates and
// unassigned code points are never shown as characters: their bytes show as glyphs,
// so no character reaches the terminal that could act on it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gx {

/// The bytes of a match's shown text (at most 255 bytes) that matched, [From, To);
/// empty where they are not known.
struct ShownMark {
    std::uint8_t From = 0;  ///< the first byte that matched
    std::uint8_t To = 0;    ///< one past the last, at most the text's length
};

/// How the bytes at a position show.
enum class ShownKind : std::uint8_t {
    Glyph,      ///< one byte, shown as its code page glyph in one cell
    Character,  ///< a UTF-8 character, shown as itself in Width cells
    Hidden,     ///< a UTF-8 character of no width: no cell, not shown
};

/// The character (or lone byte) that starts at a position.
struct ShownChar {
    ShownKind Kind = ShownKind::Glyph;
    char32_t CodePoint = 0;   ///< the character; for a Glyph, the byte itself
    std::uint8_t Length = 1;  ///< bytes it takes: 1 for a Glyph, 2 to 4 for a character
    std::uint8_t Width = 1;   ///< cells it takes: 0, 1 or 2
};

/// One UTF-8 sequence read strictly: no overlong forms, no surrogates, nothing past
/// U+10FFFF, no sequence cut short.
struct Utf8Char {
    char32_t CodePoint = 0;
    std::uint8_t Length = 0;  ///< 0: no valid sequence starts here
};

/// The UTF-8 sequence that starts at bytes[at] (at < bytes.size()).
Utf8Char DecodeUtf8Char(std::string_view bytes, std::size_t at);

/// Cells the character c takes: 0 (not shown), 1 or 2; -1 when it is not shown as a
/// character at all (its bytes show as glyphs).
int CharacterCells(char32_t c);

/// How the bytes from bytes[at] on show (at < bytes.size()). Bytes below 128 are
/// always Glyphs: ASCII is its own glyph, and CR, LF, BS and BEL are the text stream's.
ShownChar NextShownChar(std::string_view bytes, std::size_t at);

/// Cells text takes on the screen.
std::size_t ShownWidth(std::string_view text);

/// The length in bytes of the longest start of text that takes at most cells cells,
/// never cutting a character.
std::size_t FittingHeadLength(std::string_view text, std::size_t cells);

/// The position of the longest end of text that takes at most cells cells, never
/// cutting a character.
std::size_t FittingTailStart(std::string_view text, std::size_t cells);

}  // namespace gx
