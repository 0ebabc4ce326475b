#pragma once
// The summary window: files, lines, matches and lines per second after a search.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bounded_string.h"

namespace gx {

/// count in the picture "###,###": 7 bytes, blanks before, asterisks from 1,000,000.
Text CountPicture(std::int64_t count);
/// count whole, its digits in groups of three set apart by commas, blanks before it up
/// to width (/U: counts are shown whole).
Text WholeCountPicture(std::int64_t count, std::size_t width);
/// The summary's lines for the totals of the run.
struct SummaryText {
    Text Files;              ///< "      4 Files searched"
    Text Lines;              ///< lines searched
    Text Matches;            ///< matches found
    Text Speed;              ///< lines per second; empty without lines or time to count
    Text NotRead;            ///< /U: the files and directories that could not be read; empty when none
    bool Terminated = false; ///< Esc ended the search

    /// The lines in the order the plain report writes them: what could not be read
    /// after the speed. Empty ones are not written.
    std::array<const Text*, 5> ReportLines() const { return {&Files, &Lines, &Matches, &Speed, &NotRead}; }
};
/// The summary of the run's totals as it stands.
SummaryText SummaryOfTotals();
/// The cells the widest of the summary's lines takes.
std::size_t SummaryWidth(const SummaryText& summary);
/// Opens the summary window, as wide as its lines need, and writes the totals.
void ShowSummary();
/// The same, "[ Terminated ]" below it when terminated (the window drawn again after
/// later keys).
void ShowSummary(bool terminated);

}  // namespace gx
