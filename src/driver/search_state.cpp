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
    ProgressLine.CharCount = 0;
    SearchTotals.FilesSearched = 0;
    SearchTotals.LinesSearched = 0;
    SearchTotals.MatchesFound = 0;
    SearchTotals.LinesNotSearched = 0;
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
