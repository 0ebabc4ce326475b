#include "text/match_engine.h"

namespace gx {

const std::array<std::uint8_t, UpperTableSize> DefaultUpperTable = {
    128, 154, 69,  65,  142, 65,  143, 128,  // 128-135
    69,  69,  69,  73,  73,  73,  142, 143,  // 136-143
    144, 146, 146, 79,  153, 79,  85,  85,   // 144-151
    89,  153, 154, 155, 156, 157, 158, 159,  // 152-159
    65,  73,  79,  85,  165, 165,            // 160-165
};

std::array<std::uint8_t, UpperTableSize> UpperTable = DefaultUpperTable;

unsigned char UpperChar(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 128 && c <= 165) return UpperTable[c - 128];
    return c;
}

void LoadCaseMap() {
    // The host has no DOS country information: the default table stays in force.
    UpperTable = DefaultUpperTable;
}

void BuildMatchTable(const Text& matchString, ShiftTable& table) {
    const std::size_t length = matchString.Length();
    table.fill(static_cast<std::uint8_t>(length));
    if (length <= 1) return;
    for (std::size_t i = 1; i <= length - 1; ++i)
        table[matchString.At(i)] = static_cast<std::uint8_t>(length - i);
}

std::uint16_t FindMatch(const unsigned char* text, std::uint16_t n, const ShiftTable& table,
                        const Text& matchString) {
    const std::size_t length = matchString.Length();
    if (length == 0) return NoMatch;
    const unsigned char* pattern = matchString.Bytes();
    if (length == 1) {
        for (std::size_t j = 0; j < n; ++j)
            if (text[j] == pattern[0]) return static_cast<std::uint16_t>(j);
        return NoMatch;
    }
    const unsigned char last = pattern[length - 1];
    std::size_t j = length - 1;
    while (j < n) {
        const unsigned char c = text[j];
        if (c != last) {
            j += table[c];
            continue;
        }
        std::size_t k = 1;
        while (k < length && pattern[length - 1 - k] == text[j - k]) ++k;
        if (k == length) return static_cast<std::uint16_t>(j - length + 1);
        j += table[last];
    }
    return NoMatch;
}

std::uint16_t FindMatchNoCase(const unsigned char* text, std::uint16_t n,
                              const ShiftTable& table, const Text& matchString) {
    const std::size_t length = matchString.Length();
    if (length == 0) return NoMatch;
    const unsigned char* pattern = matchString.Bytes();
    const unsigned char last = pattern[length - 1];
    std::size_t j = length - 1;
    while (j < n) {
        const unsigned char c = UpperChar(text[j]);
        if (c != last) {
            j += table[c];
            continue;
        }
        std::size_t k = 1;
        while (k < length && pattern[length - 1 - k] == UpperChar(text[j - k])) ++k;
        if (k == length) return static_cast<std::uint16_t>(j - length + 1);
        j += table[last];
    }
    return NoMatch;
}

}  // namespace gx
