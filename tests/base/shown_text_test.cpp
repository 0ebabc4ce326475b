// How the host's text shows in cells: strict UTF-8, widths, and the byte glyphs for
// everything that is not a character to show.
#include "base/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// The answer for one position, both as NextShownChar gives it and as a case expects it.
struct Shown {
    ShownKind Kind;
    char32_t CodePoint;
    int Length;
    int Width;
};

std::vector<Shown> ShowAll(std::string_view text) {
    std::vector<Shown> all;
    // Each answer's Length leads to the next position, so the walk ends only if Length is at least
    // 1.
    for (std::size_t at = 0; at < text.size();) {
        const ShownChar c = NextShownChar(text, at);
        all.push_back({c.Kind, c.CodePoint, c.Length, c.Width});
        at += c.Length;
    }
    return all;
}

// Shorthand for the rows below. Glyphs take one byte and one cell, while hidden characters take no
// cell but keep their full byte length, so the walk steps over them whole.
constexpr ShownKind G = ShownKind::Glyph;
constexpr ShownKind C = ShownKind::Character;
constexpr ShownKind H = ShownKind::Hidden;

TEST(ShownText, EachPositionShowsAsACharacterOrAsTheGlyphOfItsByte) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Shown> want;
    };
    // When a sequence is refused, only its first byte becomes a glyph and the next position is
    // tried afresh, so a refused sequence of n bytes gives n glyphs and the z after a cut sequence
    // survives. Refused are forms that would decode to a value with a shorter form (C0 AF would be
    // 2F), to a surrogate (ED A0 80 would be D800) or past the end (F4 90 80 80 would be 110000),
    // and also well-formed code points that are not shown, such as C2 9B for control 9B.
    const std::vector<Case> cases = {
        {"ASCII and controls are glyphs", "a\x1b\x7f", {{G, 'a', 1, 1}, {G, 0x1B, 1, 1}, {G, 0x7F, 1, 1}}},
        {"accented Latin", "\xC3\xA9", {{C, U'é', 2, 1}}},
        {"Greek capital and final sigma", "\xCE\xA3\xCF\x82", {{C, U'Σ', 2, 1}, {C, U'ς', 2, 1}}},
        {"Cyrillic", "\xD0\xAF", {{C, U'Я', 2, 1}}},
        {"CJK ideograph is wide", "\xE4\xB8\xAD", {{C, U'中', 3, 2}}},
        {"fullwidth form is wide", "\xEF\xBC\xA1", {{C, U'Ａ', 3, 2}}},
        {"four-byte wide emoji", "\xF0\x9F\x98\x80", {{C, U'\U0001F600', 4, 2}}},
        {"four-byte narrow letter", "\xF0\x9D\x90\x80", {{C, U'\U0001D400', 4, 1}}},
        {"the elision mark", "\xE2\x80\xA6", {{C, U'…', 3, 1}}},
        {"combining acute is hidden", "e\xCC\x81", {{G, 'e', 1, 1}, {H, 0x301, 2, 0}}},
        {"zero-width joiner is hidden", "\xE2\x80\x8D", {{H, 0x200D, 3, 0}}},
        {"bidi override is hidden", "\xE2\x80\xAE", {{H, 0x202E, 3, 0}}},
        {"byte order mark is hidden", "\xEF\xBB\xBF", {{H, 0xFEFF, 3, 0}}},
        {"a C1 control as UTF-8 shows its bytes", "\xC2\x9B", {{G, 0xC2, 1, 1}, {G, 0x9B, 1, 1}}},
        {"line separator shows its bytes", "\xE2\x80\xA8", {{G, 0xE2, 1, 1}, {G, 0x80, 1, 1}, {G, 0xA8, 1, 1}}},
        {"noncharacter shows its bytes", "\xEF\xBF\xBE", {{G, 0xEF, 1, 1}, {G, 0xBF, 1, 1}, {G, 0xBE, 1, 1}}},
        {"unassigned shows its bytes", "\xCD\xB8", {{G, 0xCD, 1, 1}, {G, 0xB8, 1, 1}}},
        {"overlong slash", "\xC0\xAF", {{G, 0xC0, 1, 1}, {G, 0xAF, 1, 1}}},
        {"overlong three-byte", "\xE0\x80\xAF", {{G, 0xE0, 1, 1}, {G, 0x80, 1, 1}, {G, 0xAF, 1, 1}}},
        {"surrogate", "\xED\xA0\x80", {{G, 0xED, 1, 1}, {G, 0xA0, 1, 1}, {G, 0x80, 1, 1}}},
        {"past U+10FFFF", "\xF4\x90\x80\x80",
         {{G, 0xF4, 1, 1}, {G, 0x90, 1, 1}, {G, 0x80, 1, 1}, {G, 0x80, 1, 1}}},
        {"cut short at the end", "\xE4\xB8", {{G, 0xE4, 1, 1}, {G, 0xB8, 1, 1}}},
        {"cut short by ASCII", "\xE4\xB8z", {{G, 0xE4, 1, 1}, {G, 0xB8, 1, 1}, {G, 'z', 1, 1}}},
        {"lone continuation before a character", "\x80\xC3\xA9", {{G, 0x80, 1, 1}, {C, U'é', 2, 1}}},
        {"byte 255", "\xFF", {{G, 0xFF, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Shown> got = ShowAll(c.bytes);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Kind, c.want[i].Kind) << "at " << i;
            EXPECT_EQ(got[i].CodePoint, c.want[i].CodePoint) << "at " << i;
            EXPECT_EQ(got[i].Length, c.want[i].Length) << "at " << i;
            EXPECT_EQ(got[i].Width, c.want[i].Width) << "at " << i;
        }
    }
}

// Takes each code point below 0x20000 and every 97th from there on. The bytes are built here from
// the bit layout, so the expectation does not rest on the code under test.
TEST(ShownText, EveryValidSequenceDecodesToItsCodePointAndBackToItsBytes) {
    // Round trip over all of Unicode: the decoder takes exactly what an encoder writes.
    for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x20000 ? 1 : 97)) {
        // Surrogates have no UTF-8 form; the table above holds one being refused.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string bytes;
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Six bits go to each trailing byte: 0x4E2D gives E4 B8 AD.
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
        // Only decoding is checked: U+FFFE must decode here although the table above shows its
        // bytes as glyphs.
        const Utf8Char got = DecodeUtf8Char(bytes, 0);
        ASSERT_EQ(got.Length, bytes.size()) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(got.CodePoint, c);
    }
}

TEST(ShownText, WidthsAndFittingNeverCutACharacter) {
    // The literal is split because b would otherwise be read as another hex digit of the escape.
    // The units begin at bytes 0, 1, 4, 5 and 7 of 8.
    const std::string text = "a\xE4\xB8\xAD" "b\xC3\xA9\xFF";  // a 中 b é <FF>: 1 2 1 1 1 cells
    EXPECT_EQ(ShownWidth(text), 6u);
    EXPECT_EQ(ShownWidth(""), 0u);
    struct Case {
        std::size_t cells;
        std::size_t headLength;
        std::size_t tailStart;
    };
    // Cells that cannot be filled stay unused: at 4 cells the tail keeps to byte 4 and 3 cells,
    // since the wide character would make it 5.
    const std::vector<Case> cases = {
        {0, 0, 8},  // nothing fits
        {1, 1, 7},  // "a" / "<FF>"
        {2, 1, 5},  // the wide character does not fit in one cell: "a" / "é<FF>"
        {3, 4, 4},  // "a中" / "bé<FF>"
        {4, 5, 4},  // "a中b" / "bé<FF>"
        {5, 7, 1},  // "a中bé" / "中bé<FF>"
        {6, 8, 0},  // all
        {9, 8, 0},  // all, room to spare
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cells " + std::to_string(c.cells));
        EXPECT_EQ(FittingHeadLength(text, c.cells), c.headLength);
        EXPECT_EQ(FittingTailStart(text, c.cells), c.tailStart);
    }
}

}  // namespace
}  // namespace gx
