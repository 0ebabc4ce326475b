#pragma once
// The summary window: files, lines, matches and lines per second after a search.

#include <cstdint>

#include "base/bounded_string.h"

namespace gx {

/// count in the picture "###,###": 7 bytes, blanks before, asterisks from 1,000,000.
Text CountPicture(std::int64_t count);
/// The summary's lines for the totals of the run.
struct SummaryText {
    Text Files;              ///< "      4 Files searched"
    Text Lines;              ///< lines searched
    Text Matches;            ///< matches found
    Text Speed;              ///< lines per second; empty without lines or time to count
    bool Terminated = false; ///< Esc ended the search
};
/// The summary of the run's totals as it stands.
SummaryText SummaryOfTotals();
/// Opens the summary window and writes the totals.
void ShowSummary();

}  // namespace gx
