#include "driver/search_state.h"

namespace gx {

SearchSettingsRecord SearchSettings;
SearchTotalsRecord SearchTotals;
std::uint16_t LastKey = 0;
ProgressLineRecord ProgressLine;
ShiftTable MatchTable{};

Window OuterWindow;
Window ListWindow;
Window SummaryWindow;

}  // namespace gx
