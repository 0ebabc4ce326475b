/*
 * Defines the records, match tables and windows the whole run shares, and gives the settings and
 * counters their start values; a reset after the command line was parsed would undo its options.
 */
#include "driver/search_state.h"

namespace gx {

SearchSettingsRecord SearchSettings;
SearchTotalsRecord SearchTotals;
std::uint16_t LastKey = 0;
ProgressLineRecord ProgressLine;
ShiftTable MatchTable{};
LinePattern MatchPattern;

Window OuterWindow;
Window ListWindow;
Window SummaryWindow;

void ResetSearchState() {
    LastKey = 0;
    SearchSettings.SearchPath.Clear();
    SearchSettings.FileMask = "*.*";
    SearchSettings.MatchString.Clear();
    // NumberWidth and NumberLimit are left as they are.
    ProgressLine.CharCount = 0;
    const std::int32_t elapsed = SearchTotals.ElapsedMs;  // the main sequence's own
    // Assigning a fresh record also clears counters added later, so ElapsedMs must be carried
    // across.
    SearchTotals = SearchTotalsRecord{};
    SearchTotals.ElapsedMs = elapsed;
    SearchSettings.Subdirectories = false;
    SearchSettings.IgnoreCase = true;
    SearchSettings.ShowLines = true;
    SearchSettings.UseIgnoreList = true;
    SearchSettings.NoPause = false;
    SearchSettings.HostText = false;
    SearchSettings.Regex = false;
    SearchSettings.HostMasks.clear();
    MatchPattern.Clear();
}

}  // namespace gx
