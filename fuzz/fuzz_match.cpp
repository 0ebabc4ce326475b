// FindMatch and FindMatchNoCase against a plain left-to-right search, on a text held
// in a buffer of exactly its own length (so a read past it is caught), with the shift
// table checked against its rules and UpperChar against the one upper-case rule.
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "text/match_engine.h"
#include "text/text_helpers.h"

namespace {

using gx::NoMatch;

unsigned char ReferenceUpper(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 128 && c <= 165) return gx::DefaultUpperTable[c - 128];
    return c;
}

// The leftmost offset at which every pattern byte equals the text byte, the text
// byte first upper-cased when noCase; NoMatch for an empty pattern.
std::uint16_t ReferenceFind(const unsigned char* text, std::size_t n, const gx::Text& pattern,
                            bool noCase) {
    const std::size_t length = pattern.Length();
    if (length == 0 || length > n) return NoMatch;
    for (std::size_t at = 0; at + length <= n; ++at) {
        std::size_t k = 0;
        while (k < length) {
            const unsigned char t = noCase ? ReferenceUpper(text[at + k]) : text[at + k];
            if (t != pattern.At(k + 1)) break;
            ++k;
        }
        if (k == length) return static_cast<std::uint16_t>(at);
    }
    return NoMatch;
}

void CheckTable(const gx::Text& pattern, const gx::ShiftTable& table) {
    const std::size_t length = pattern.Length();
    for (int byte = 0; byte < 256; ++byte) {
        // The distance from the rightmost place of byte among the first L - 1 to the
        // end, or L when it is not among them.
        std::size_t expected = length;
        for (std::size_t i = 1; i < length; ++i)
            if (pattern.At(i) == byte) expected = length - i;
        FUZZ_CHECK(table[static_cast<std::size_t>(byte)] == expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gx::LoadCaseMap();
    for (int c = 0; c < 256; ++c)
        FUZZ_CHECK(gx::UpperChar(static_cast<unsigned char>(c)) ==
                   ReferenceUpper(static_cast<unsigned char>(c)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gx::fuzz::FuzzInput input(data, size);
    const std::uint8_t mode = input.Byte();
    const std::size_t patternLength = input.Byte();
    gx::Text pattern(input.Take(patternLength));
    // The program upper-cases the match string before a search that ignores case;
    // half the inputs keep the raw bytes, which then only match where they are upper.
    if ((mode & 2) != 0) pattern = gx::UpperString(pattern);
    const std::string_view rest = input.Take(0xFFFF);
    const std::size_t n = rest.size();
    // Exactly n bytes (none for an empty text), so any read past them is caught.
    std::unique_ptr<unsigned char[]> text(new unsigned char[n]);
    if (n != 0) std::memcpy(text.get(), rest.data(), n);
    const unsigned char* textBytes = text.get();

    gx::ShiftTable table;
    table.fill(0xA5);
    gx::BuildMatchTable(pattern, table);
    CheckTable(pattern, table);

    const auto length = static_cast<std::uint16_t>(n);
    const gx::Text before = pattern;
    const std::uint16_t exact = gx::FindMatch(textBytes, length, table, pattern);
    FUZZ_CHECK(exact == ReferenceFind(text.get(), n, pattern, false));
    const std::uint16_t folded = gx::FindMatchNoCase(textBytes, length, table, pattern);
    FUZZ_CHECK(folded == ReferenceFind(text.get(), n, pattern, true));
    FUZZ_CHECK(pattern == before);
    return 0;
}
