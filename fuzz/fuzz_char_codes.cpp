// DecodeCharCodes against a plain decoder written from its rules: with decoding on,
// a # followed by a digit and then at most four digits in all becomes the one byte
// of that number mod 256; every other byte, and every # without a digit after it,
// stays as it is. With decoding off nothing changes.
#include <string>

#include "driver/command_line.h"
#include "fuzz_input.h"

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

std::string ReferenceDecode(std::string_view text, bool decode) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (decode && c == '#' && i + 1 < text.size() &&
            IsDigit(static_cast<unsigned char>(text[i + 1]))) {
            unsigned value = 0;
            std::size_t j = i + 1;
            for (int digits = 0; digits < 4 && j < text.size() &&
                                 IsDigit(static_cast<unsigned char>(text[j]));
                 ++digits, ++j)
                value = value * 10 + static_cast<unsigned>(text[j] - '0');
            out += static_cast<char>(value % 256);
            i = j;
        } else {
            out += static_cast<char>(c);
            ++i;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gx::fuzz::FuzzInput input(data, size);
    const bool decode = (input.Byte() & 1) != 0;
    const gx::Text text(input.Take(gx::Text::MaxLength));
    const gx::Text decoded = gx::DecodeCharCodes(text, decode);
    FUZZ_CHECK(decoded.View() == ReferenceDecode(text.View(), decode));
    FUZZ_CHECK(decoded.Length() <= text.Length());
    return 0;
}
