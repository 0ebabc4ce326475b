/*
 * Turns a byte into the code point or UTF-8 bytes of its glyph, and finds the byte for a code
 * point. Both directions go through CodePointOf, so they agree on the same two tables. The UTF-8
 * forms are built from it at compile time, which leaves GlyphUtf8 a plain lookup.
 */
#include "platform/screen/cp437.h"

#include <array>

namespace gx {
namespace {

// The glyphs of bytes 0-31 and 127-255; 32-126 are ASCII itself. Byte 0 and byte 255
// (a no-break space) are shown as plain blanks so that nothing unusual reaches the
// terminal.
constexpr std::array<char32_t, 32> LowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Index 0 is byte 127, so byte 255 is the last of the 129 entries.
constexpr std::array<char32_t, 129> HighGlyphs = {
    0x2302,  // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,
};

// The byte must be below 256; a larger value would index past HighGlyphs.
constexpr char32_t CodePointOf(unsigned byte) {
    if (byte < 32) return LowGlyphs[byte];
    if (byte < 127) return byte;
    return HighGlyphs[byte - 127];
}

// Each glyph's UTF-8 form, worked out once at compile time so the renderer only copies.
struct Utf8Glyph {
    std::array<char, 3> Bytes{};
    // Only the first Length bytes count; the rest stay zero.
    std::uint8_t Length = 0;
};

// Three bytes are enough because no table entry reaches 0x10000; a larger code point would need a
// fourth. For example, 0x00C7 becomes C3 87 and 0x2302 becomes E2 8C 82.
constexpr Utf8Glyph EncodeUtf8(char32_t c) {
    Utf8Glyph g;
    if (c < 0x80) {
        g.Bytes[0] = static_cast<char>(c);
        g.Length = 1;
    } else if (c < 0x800) {
        g.Bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        g.Bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        g.Length = 2;
    } else {
        g.Bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        g.Bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        g.Bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        g.Length = 3;
    }
    return g;
}

constexpr std::array<Utf8Glyph, 256> BuildUtf8Table() {
    std::array<Utf8Glyph, 256> table{};
    // The counter is wider than a byte, as an unsigned char would wrap before 256 and never end
    // the loop.
    for (unsigned b = 0; b < 256; ++b) table[b] = EncodeUtf8(CodePointOf(b));
    return table;
}

constexpr std::array<Utf8Glyph, 256> Utf8Table = BuildUtf8Table();

}  // namespace

char32_t GlyphCodePoint(unsigned char byte) { return CodePointOf(byte); }

// The view points into the static table, so it stays valid for the whole run, but no zero byte is
// promised after it.
std::string_view GlyphUtf8(unsigned char byte) {
    const Utf8Glyph& g = Utf8Table[byte];
    return std::string_view(g.Bytes.data(), g.Length);
}

// When there is no match, byte is left as it was. Control code points find none: 0x0A is refused,
// while 0x25D9 gives byte 10.
bool ByteOfCodePoint(char32_t codePoint, unsigned char& byte) {
    if (codePoint >= 32 && codePoint < 127) {
        byte = static_cast<unsigned char>(codePoint);
        return true;
    }
    // A blank maps back to the blank, not to 0 or 255.
    for (unsigned b = 1; b < 255; ++b) {
        // These bytes stand for themselves and were answered above.
        if (b >= 32 && b < 127) continue;
        if (CodePointOf(b) == codePoint) {
            byte = static_cast<unsigned char>(b);
            return true;
        }
    }
    return false;
}

}  // namespace gx
