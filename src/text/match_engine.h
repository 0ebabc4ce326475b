#pragma once
// The match engine: GX's one upper-case rule and the Boyer-Moore-Horspool search
// of a line for the match string, case-sensitive or with the line upper-cased on
// the fly. Nothing here allocates; the table is built once per run.

#include <array>
#include <cstdint>

#include "base/bounded_string.h"

namespace gx {

/// The answer of a search that found nothing (a signed -1 reads the same).
inline constexpr std::uint16_t NoMatch = 65535;

/// 256 one-byte shifts, indexed by the text byte under the pattern's last position.
using ShiftTable = std::array<std::uint8_t, 256>;

/// How many bytes UpperTable covers: the accented letters 128 to 165.
inline constexpr int UpperTableSize = 38;
/// Code page 437's upper-case forms of bytes 128 to 165; entry k belongs to 128 + k.
inline constexpr std::array<std::uint8_t, UpperTableSize> DefaultUpperTable = {
    128, 154, 69,  65,  142, 65,  143, 128,  // 128-135
    69,  69,  69,  73,  73,  73,  142, 143,  // 136-143
    144, 146, 146, 79,  153, 79,  85,  85,   // 144-151
    89,  153, 154, 155, 156, 157, 158, 159,  // 152-159
    65,  73,  79,  85,  165, 165,            // 160-165
};
/// The working copy of the upper-case forms of 128 to 165; filled by LoadCaseMap.
extern std::array<std::uint8_t, UpperTableSize> UpperTable;
/// UpperChar of every byte value, derived from UpperTable by ApplyUpperTable.
extern std::array<std::uint8_t, 256> UpperMap;

/// a to z become A to Z, 128 to 165 go through UpperTable, every other byte stays.
inline unsigned char UpperChar(unsigned char c) { return UpperMap[c]; }

/// Puts the default UpperTable in use; the host has no country case map to ask.
void LoadCaseMap();
/// Makes UpperChar and the searches follow the current contents of UpperTable; for
/// whoever changes UpperTable after start-up (tests do).
void ApplyUpperTable();

/// Fills all 256 entries of table for matchString (all 0 when it is empty).
void BuildMatchTable(const Text& matchString, ShiftTable& table);

/// Offset of the leftmost occurrence of matchString in text[0..n-1], or NoMatch.
/// table must be the one BuildMatchTable made of matchString.
std::uint16_t FindMatch(const unsigned char* text, std::uint16_t n, const ShiftTable& table,
                        const Text& matchString);

/// As FindMatch, with every text byte read through UpperChar; matchString must
/// already be upper case for it to be found.
std::uint16_t FindMatchNoCase(const unsigned char* text, std::uint16_t n,
                              const ShiftTable& table, const Text& matchString);

/// FindMatch by the table-driven shift loop alone, without the vector prefilter: the
/// path of hosts without SSE2 and of short texts. Same answers as FindMatch.
std::uint16_t FindMatchPortable(const unsigned char* text, std::uint16_t n,
                                const ShiftTable& table, const Text& matchString);
/// FindMatchNoCase by the table-driven shift loop alone; same answers.
std::uint16_t FindMatchNoCasePortable(const unsigned char* text, std::uint16_t n,
                                      const ShiftTable& table, const Text& matchString);

}  // namespace gx
