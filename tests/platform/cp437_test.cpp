// The cp437 glyph table the terminal shows.
#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

TEST(Cp437Test, SpotChecksOfTheGlyphs) {
    const struct {
        unsigned char Byte;
        char32_t CodePoint;
    } cases[] = {
        {0, U' '},     {1, U'\u263A'}, {7, U'\u2022'}, {9, U'\u25CB'},  {10, U'\u25D9'},
        {13, U'\u266A'}, {27, U'\u2190'}, {31, U'\u25BC'}, {32, U' '},   {65, U'A'},
        {126, U'~'},   {127, U'\u2302'}, {128, U'\u00C7'}, {130, U'\u00E9'}, {158, U'\u20A7'},
        {176, U'\u2591'}, {179, U'\u2502'}, {180, U'\u2524'}, {184, U'\u2555'}, {190, U'\u255B'},
        {195, U'\u251C'}, {196, U'\u2500'}, {205, U'\u2550'}, {212, U'\u2558'}, {213, U'\u2552'},
        {224, U'\u03B1'}, {225, U'\u00DF'}, {239, U'\u2229'}, {240, U'\u2261'}, {254, U'\u25A0'},
        {255, U' '},
    };
    // The byte is cast to int so a failure prints its number, not a raw character.
    for (const auto& c : cases) EXPECT_EQ(GlyphCodePoint(c.Byte), c.CodePoint) << int(c.Byte);
    // One glyph for each UTF-8 length in play: U+2550 takes three bytes, U+00E9 two, and ASCII
    // one.
    EXPECT_EQ(GlyphUtf8(205), "\xE2\x95\x90");
    EXPECT_EQ(GlyphUtf8(130), "\xC3\xA9");
    EXPECT_EQ(GlyphUtf8('x'), "x");
}

TEST(Cp437Test, NoByteReachesTheTerminalAsAControlCharacter) {
    for (int b = 0; b < 256; ++b) {
        const char32_t c = GlyphCodePoint(static_cast<unsigned char>(b));
        // Code points 0x80 to 0x9F are controls too, so they are barred here. The encoded bytes
        // below may fall in that range, as 205 gives E2 95 90.
        EXPECT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) << b;
        for (unsigned char u : GlyphUtf8(static_cast<unsigned char>(b))) EXPECT_TRUE(u >= 0x20 && u != 0x7F) << b;
    }
}

TEST(Cp437Test, EveryGlyphButTheBlanksMapsBackToItsByte) {
    // Bytes 0, 32 and 255 all show U+0020, which maps back only to 32, so the loop leaves out both
    // ends.
    for (int b = 1; b < 255; ++b) {
        // Zero is never a tested byte, so a result left unwritten cannot pass.
        unsigned char back = 0;
        ASSERT_TRUE(ByteOfCodePoint(GlyphCodePoint(static_cast<unsigned char>(b)), back)) << b;
        EXPECT_EQ(back, b);
    }
    unsigned char back = 0;
    EXPECT_TRUE(ByteOfCodePoint(U' ', back));
    EXPECT_EQ(back, ' ');
    EXPECT_FALSE(ByteOfCodePoint(U'\u4E2D', back));
}

}  // namespace
}  // namespace gx
