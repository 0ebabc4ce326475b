// How the host's text shows (/U), over arbitrary bytes: the characters and glyphs found
// cover the bytes exactly, each a valid UTF-8 sequence or one byte; a character is the
// one a plain decoder reads there; what fits in n cells never cuts a character and
// takes at most n cells; and a path elided for its row fits it, with the head, the
// mark and the tail taken from the path in order.
#include <string>

#include "base/shown_text.h"
#include "driver/path_elision.h"
#include "fuzz_input.h"

namespace {

// The code point of a well-formed UTF-8 sequence of length n at s (checked apart).
char32_t PlainDecode(const unsigned char* s, std::size_t n) {
    if (n == 1) return s[0];
    char32_t c = s[0] & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) c = c << 6 | (s[i] & 0x3F);
    return c;
}

// True when s[0..n-1] is the shortest UTF-8 form of a code point that is no surrogate.
bool WellFormed(const unsigned char* s, std::size_t n) {
    if (n < 2 || n > 4) return false;
    for (std::size_t i = 1; i < n; ++i)
        if ((s[i] & 0xC0) != 0x80) return false;
    const char32_t c = PlainDecode(s, n);
    const char32_t smallest = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    const bool lead = n == 2 ? (s[0] & 0xE0) == 0xC0 : n == 3 ? (s[0] & 0xF0) == 0xE0 : (s[0] & 0xF8) == 0xF0;
    return lead && c >= smallest && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gx::fuzz::FuzzInput input(data, size);
    const std::size_t cells = input.Byte();
    const std::string_view text = input.Rest();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());

    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        const gx::ShownChar c = gx::NextShownChar(text, at);
        FUZZ_CHECK(c.Length >= 1 && at + c.Length <= text.size());
        if (c.Kind == gx::ShownKind::Glyph) {
            FUZZ_CHECK(c.Length == 1 && c.Width == 1 && c.CodePoint == bytes[at]);
        } else {
            FUZZ_CHECK(WellFormed(bytes + at, c.Length));
            FUZZ_CHECK(c.CodePoint == PlainDecode(bytes + at, c.Length));
            FUZZ_CHECK(c.CodePoint >= 0xA0);  // no control reaches the screen as a character
            FUZZ_CHECK(c.Kind == gx::ShownKind::Hidden ? c.Width == 0 : (c.Width == 1 || c.Width == 2));
        }
        width += c.Width;
        at += c.Length;
    }
    FUZZ_CHECK(width == gx::ShownWidth(text));

    const std::size_t head = gx::FittingHeadLength(text, cells);
    const std::size_t tail = gx::FittingTailStart(text, cells);
    FUZZ_CHECK(gx::ShownWidth(text.substr(0, head)) <= cells);
    FUZZ_CHECK(gx::ShownWidth(text.substr(tail)) <= cells);
    // Both end on character boundaries: the parts show as the whole shows them.
    FUZZ_CHECK(gx::ShownWidth(text.substr(0, head)) + gx::ShownWidth(text.substr(head)) == width);
    FUZZ_CHECK(gx::ShownWidth(text.substr(0, tail)) + gx::ShownWidth(text.substr(tail)) == width);

    if (cells >= 3) {
        const gx::PathElision e = gx::ElidePath(text, cells);
        FUZZ_CHECK(e.HeadStart <= e.HeadEnd && e.HeadEnd <= e.TailStart && e.TailStart <= text.size());
        if (!e.Elided) {
            FUZZ_CHECK(width <= cells && e.HeadStart == 0 && e.HeadEnd == text.size());
        } else {
            const std::string shown = std::string(text.substr(e.HeadStart, e.HeadEnd - e.HeadStart)) +
                                      std::string(gx::ElisionMark) + std::string(text.substr(e.TailStart));
            FUZZ_CHECK(gx::ShownWidth(shown) <= cells);
            FUZZ_CHECK(width > cells);
        }
    }
    return 0;
}
