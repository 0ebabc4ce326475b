#pragma once
// The scan of one file: ignore test, line by line search, the progress text, the
// report of every matching line with its pause, and the counts.

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "text/line_reader.h"

namespace gx {

/// The block buffer every file is read through.
inline constexpr std::uint16_t ScanBlockSize = 8192;

/// Searches (or, with an empty match string, lists) the file name, cut to 64.
void ScanFile(const Text& name);
/// The same for a file of the host's own tree (/U): name is not cut, and shows on its
/// row with its middle elided when it is too long for it.
void ScanHostFile(std::string_view name);
/// On (the start value): lines that cannot hold the match string are counted in bulk;
/// off: every line goes through the line reader and the search. Same results; for tests.
void UseBlockScan(bool on);
/// Reads every file through the first bytes (1 to ScanBlockSize) of the block buffer;
/// ScanBlockSize is the start value. For tests, so that line ends and matches meet the
/// seams between blocks at every offset.
void LimitScanBlock(std::uint16_t bytes);
/// Shows n in brackets after the name, over the number shown before when erase.
void ShowLineNumber(std::int32_t n, bool erase);
/// The line up to its first NUL, at most 255 bytes, unchanged.
Text LineToText(const LineBytes& line);

}  // namespace gx
