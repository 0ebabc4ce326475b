#pragma once
// The match engine: GX's one upper-case rule and the Boyer-Moore-Horspool search
// of a line for the match string, case-sensitive or with the line upper-cased on
// the fly. Nothing here allocates; the table is built once per run.

#include <array>
#include <cstdint>

#include "text/bounded_string.h"

namespace gx {

/// The answer of a search that found nothing (a signed -1 reads the same).
inline constexpr std::uint16_t NoMatch = 65535;

/// 256 one-byte shifts, indexed by the text byte under the pattern's last position.
using ShiftTable = std::array<std::uint8_t, 256>;

/// How many bytes UpperTable covers: the accented letters 128 to 165.
inline constexpr int UpperTableSize = 38;
/// Code page 437's upper-case forms of bytes 128 to 165; entry k belongs to 128 + k.
extern const std::array<std::uint8_t, UpperTableSize> DefaultUpperTable;
/// The working copy that UpperChar reads; filled by LoadCaseMap.
extern std::array<std::uint8_t, UpperTableSize> UpperTable;

/// a to z become A to Z, 128 to 165 go through UpperTable, every other byte stays.
unsigned char UpperChar(unsigned char c);

/// Makes UpperTable ready; the host has no country case map, so the defaults stay.
/// Call again after changing UpperTable by hand (tests do), so UpperChar sees it.
void LoadCaseMap();

/// Fills all 256 entries of table for matchString (all 0 when it is empty).
void BuildMatchTable(const Text& matchString, ShiftTable& table);

/// Offset of the leftmost occurrence of matchString in text[0..n-1], or NoMatch.
std::uint16_t FindMatch(const unsigned char* text, std::uint16_t n, const ShiftTable& table,
                        const Text& matchString);

/// As FindMatch, with every text byte read through UpperChar; matchString must
/// already be upper case for it to be found.
std::uint16_t FindMatchNoCase(const unsigned char* text, std::uint16_t n,
                              const ShiftTable& table, const Text& matchString);

}  // namespace gx
