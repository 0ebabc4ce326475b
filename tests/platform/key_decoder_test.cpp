// Terminal bytes to PC key codes, with the Esc wait, as a pure function.
#include "platform/screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

constexpr int Fresh = 0;             // the bytes have only just arrived
constexpr int Waited = EscapeWaitMs;  // the wait for more is over

struct KeyCase {
    std::string Bytes;
    int SinceLastByteMs;
    std::size_t Consumed;  // 0: wait for more bytes
    std::uint16_t Code;
};

TEST(KeyDecoderTest, DecodesTheFirstKeyOfTheBytes) {
    const KeyCase cases[] = {
        // Printable keys carry the PC's scan codes; shifted forms share them.
        {"a", Fresh, 1, 0x1E61},
        {"A", Fresh, 1, 0x1E41},
        {"q", Fresh, 1, 0x1071},
        {"m", Fresh, 1, 0x326D},
        {"1", Fresh, 1, 0x0231},
        {"0", Fresh, 1, 0x0B30},
        {"!", Fresh, 1, 0x0221},
        {" ", Fresh, 1, 0x3920},
        {"/", Fresh, 1, 0x352F},
        {"?", Fresh, 1, 0x353F},
        {"ab", Fresh, 1, 0x1E61},  // one key at a time
        // Keys with control characters.
        {"\r", Fresh, 1, KeyEnter},
        {"\t", Fresh, 1, KeyTab},
        {"\x7f", Fresh, 1, KeyBackspace},
        {"\b", Fresh, 1, KeyBackspace},
        {"\x01", Fresh, 1, 0x1E01},  // Ctrl-A
        {std::string(1, '\0'), Fresh, 1, 0x0300},
        // Esc alone is told from a sequence by the wait.
        {"\x1b", Fresh, 0, 0},
        {"\x1b", EscapeWaitMs - 1, 0, 0},
        {"\x1b", Waited, 1, KeyEsc},
        {"\x1b\x1b", Fresh, 1, KeyEsc},
        {"\x1b\r", Fresh, 1, KeyEsc},
        // Arrows, editing and function keys: extended codes, character 0.
        {"\x1b[A", Fresh, 3, KeyUp},
        {"\x1b[B", Fresh, 3, KeyDown},
        {"\x1b[C", Fresh, 3, KeyRight},
        {"\x1b[D", Fresh, 3, KeyLeft},
        {"\x1bOA", Fresh, 3, KeyUp},
        {"\x1b[1;5A", Fresh, 6, KeyUp},  // modifiers are dropped
        {"\x1b[H", Fresh, 3, 0x4700},
        {"\x1b[F", Fresh, 3, 0x4F00},
        {"\x1b[2~", Fresh, 4, 0x5200},
        {"\x1b[3~", Fresh, 4, 0x5300},
        {"\x1b[5~", Fresh, 4, 0x4900},
        {"\x1b[6~", Fresh, 4, 0x5100},
        {"\x1bOP", Fresh, 3, KeyF1},
        {"\x1bOS", Fresh, 3, 0x3E00},
        {"\x1b[11~", Fresh, 5, KeyF1},
        {"\x1b[15~", Fresh, 5, 0x3F00},
        {"\x1b[17~", Fresh, 5, 0x4000},
        {"\x1b[21~", Fresh, 5, 0x4400},
        {"\x1b[24~", Fresh, 5, 0x8600},
        {"\x1b[[A", Fresh, 4, KeyF1},  // Linux console
        {"\x1b[Z", Fresh, 3, 0x0F00},
        {"\x1b[99~", Fresh, 5, KeyUnknown},
        {"\x1b[Ax", Fresh, 3, KeyUp},  // the rest stays for the next key
        // An unfinished sequence waits, then comes apart.
        {"\x1b[", Fresh, 0, 0},
        {"\x1b[1;5", Fresh, 0, 0},
        {"\x1b[1;5", Waited, 1, KeyEsc},
        {"\x1b[", Waited, 2, 0x1A00},  // Alt-[
        {"\x1bO", Waited, 2, 0x1800},  // Alt-O
        {"\x1b[1\r", Fresh, 1, KeyEsc},
        {"\x1b[" + std::string(20, '1'), Fresh, 16, KeyUnknown},  // junk is swallowed, bounded
        // Alt with a key.
        {"\x1bx", Fresh, 2, 0x2D00},
        {"\x1b" "1", Fresh, 2, 0x7800},
        // Characters typed as UTF-8 become their cp437 byte.
        {"\xc3\xa9", Fresh, 2, 130},        // e acute
        {"\xc3", Fresh, 0, 0},
        {"\xc3", Waited, 1, 0xC3},
        {"\xe2\x96\x91", Fresh, 3, 176},   // light shade
        {"\xe4\xb8\xad", Fresh, 3, KeyUnknown},  // no cp437 glyph
        {"\xc3x", Fresh, 1, 0xC3},
        {"", Waited, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes) + " after " + std::to_string(c.SinceLastByteMs) + " ms");
        const DecodedKey key = DecodeKey(c.Bytes, c.SinceLastByteMs);
        EXPECT_EQ(key.Consumed, c.Consumed);
        if (c.Consumed > 0) {
            EXPECT_EQ(key.Code, c.Code);
        }
    }
}

TEST(KeyDecoderTest, EveryByteSequenceMakesProgressOnceTheWaitIsOver) {
    // Whatever arrives, a decoder that has waited always takes at least one byte, so
    // a reader can never stall on input it cannot understand.
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; second += 7) {
            std::string bytes{static_cast<char>(first), static_cast<char>(second)};
            EXPECT_GT(DecodeKey(bytes, Waited).Consumed, 0u) << first << " " << second;
            EXPECT_GT(DecodeKey(bytes.substr(0, 1), Waited).Consumed, 0u) << first;
        }
    }
}

}  // namespace
}  // namespace gx
