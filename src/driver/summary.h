#pragma once
// The summary window: files, lines, matches and lines per second after a search.

#include <cstdint>

#include "base/bounded_string.h"

namespace gx {

/// count in the picture "###,###": 7 bytes, blanks before, asterisks from 1,000,000.
Text CountPicture(std::int64_t count);
/// Opens the summary window and writes the totals.
void ShowSummary();

}  // namespace gx
