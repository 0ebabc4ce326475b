/*
 * Splits a byte string into what the screen shows, one character or lone byte at a time, and
 * measures it in cells. NextShownChar is the single step: it decodes strictly, looks the code
 * point up in the width table, and falls back to a one-byte glyph if either refuses. The width and
 * fitting functions walk forwards with that step from byte 0, so they agree on character
 * boundaries. Nothing is kept between calls.
 */
#include "base/shown_text.h"

#include <algorithm>

#include "base/char_width_table.h"

namespace gx {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

Utf8Char DecodeUtf8Char(std::string_view bytes, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    std::uint8_t length = 0;
    char32_t c = 0;
    char32_t smallest = 0;  // below this the sequence is an overlong form
    if (lead < 0x80) return Utf8Char{lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        smallest = 0x10000;
    } else {
        return Utf8Char{};  // a continuation byte, C0, C1 or F5 to FF
    }
    // Must come before the loop, which reads up to bytes[at + length - 1]. The subtraction cannot
    // wrap as long as at < bytes.size().
    if (bytes.size() - at < length) return Utf8Char{};
    for (std::uint8_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(bytes[at + i]);
        if (!IsContinuation(next)) return Utf8Char{};
        // Each continuation byte adds six low bits: C3 A9 starts as 3 and becomes 3 << 6 | 0x29 =
        // 0xE9.
        c = c << 6 | (next & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 AF decodes to 0x2F, below 0x800, and ED A0
    // 80 to the surrogate 0xD800.
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return Utf8Char{};
    return Utf8Char{c, length};
}

int CharacterCells(char32_t c) {
    using char_width_table::Ranges;
    using char_width_table::WidthClass;
    // Finds the first range that starts after c, so only the one before it can hold c. This needs
    // Ranges sorted by First and free of overlaps.
    const auto* range = std::upper_bound(
        Ranges.begin(), Ranges.end(), c,
        [](char32_t value, const char_width_table::WidthRange& r) { return value < r.First; });
    if (range == Ranges.begin()) return 1;
    --range;
    if (c > range->Last) return 1;
    switch (range->Class) {
        case WidthClass::Wide: return 2;
        case WidthClass::Hidden: return 0;
        case WidthClass::Bytes: return -1;
    }
    return -1;
}

ShownChar NextShownChar(std::string_view bytes, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return ShownChar{ShownKind::Glyph, lead, 1, 1};
    const Utf8Char decoded = DecodeUtf8Char(bytes, at);
    // Only the lead is consumed, so the next call starts at the following byte and a broken
    // sequence shows as separate glyphs.
    if (decoded.Length == 0) return ShownChar{ShownKind::Glyph, lead, 1, 1};
    const int cells = CharacterCells(decoded.CodePoint);
    if (cells < 0) return ShownChar{ShownKind::Glyph, lead, 1, 1};
    return ShownChar{cells == 0 ? ShownKind::Hidden : ShownKind::Character, decoded.CodePoint,
                     decoded.Length, static_cast<std::uint8_t>(cells)};
}

std::size_t ShownWidth(std::string_view text) {
    std::size_t cells = 0;
    for (std::size_t at = 0; at < text.size();) {
        const ShownChar c = NextShownChar(text, at);
        cells += c.Width;
        at += c.Length;
    }
    return cells;
}

std::size_t FittingHeadLength(std::string_view text, std::size_t cells) {
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const ShownChar c = NextShownChar(text, at);
        // Characters of width 0 still pass when the cells are full, so combining marks stay with
        // the character before them.
        if (used + c.Width > cells) break;
        used += c.Width;
        at += c.Length;
    }
    return at;
}

std::size_t FittingTailStart(std::string_view text, std::size_t cells) {
    // Characters are only known reading forwards (a lone continuation byte is a glyph
    // of its own), so the end is found from the start: it begins at the first
    // character boundary after which at most cells cells remain.
    std::size_t remaining = ShownWidth(text);
    std::size_t at = 0;
    // A wide character goes whole: with two of them and cells = 3, remaining drops from 4 to 2 and
    // one cell stays unused.
    while (at < text.size() && remaining > cells) {
        const ShownChar c = NextShownChar(text, at);
        remaining -= c.Width;
        at += c.Length;
    }
    return at;
}

}  // namespace gx
