// The summary window at the lower right: the totals of the run and the speed.
#include "driver/summary.h"

#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "platform/report/batch_report.h"
#include "platform/terminal/display_mode.h"
#include "platform/screen/window_kit.h"

namespace gx {

namespace {

constexpr std::int64_t PictureLimit = 1'000'000;  // "###,###" holds six digits
constexpr std::size_t PictureLength = 7;
constexpr std::size_t CommaPosition = 4;  // counted from 1
constexpr std::int64_t MsPerSecond = 1000;

// Writes one line of the summary: the count in its picture, then the label; in batch
// mode the same line on standard error too.
void WriteCountLine(std::int64_t count, std::string_view label) {
    const Text picture = CountPicture(count);
    WriteText(picture);
    WriteText(label);
    if (BatchMode()) WriteStandardErrorLine(std::string(picture.View()) + std::string(label));
}

}  // namespace

Text CountPicture(std::int64_t count) {
    Text picture("       ");
    // A negative count is a 32-bit counter that wrapped past its top: it does not fit
    // either, so it shows as asterisks rather than as a misleading small number.
    if (count >= PictureLimit || count < 0) {
        picture = "***,***";
        return picture;
    }
    std::size_t position = PictureLength;
    int digits = 0;
    do {
        if (position == CommaPosition) --position;  // the comma stands after three digits
        picture.Set(position--, static_cast<unsigned char>('0' + count % 10));
        count /= 10;
        ++digits;
    } while (count > 0);
    if (digits > 3) picture.Set(CommaPosition, ',');
    return picture;
}

void ShowSummary() {
    // The virtual screen is always 80 x 25, so the window always fits and the status
    // of OpenWindow need not be looked at.
    OpenWindow(SummaryWindow, 41, 18, 79, 22, WindowColors, WindowFramed | WindowCleared);
    AddHeader(SummaryWindow, MatchStringHeader(), HeaderTopCentred);
    if (LastKey == EscKey) AddHeader(SummaryWindow, Text("[ Terminated ]"), HeaderBottomCentred);
    DrawWindow(SummaryWindow);

    WriteCountLine(SearchTotals.FilesSearched, " Files searched");
    WriteLine();
    WriteCountLine(SearchTotals.LinesSearched, " Lines searched");
    WriteLine();
    WriteCountLine(SearchTotals.MatchesFound, " Matches found");
    WriteLine();
    WriteLine();
    // Only a positive count over a positive time gives a speed; a walk past midnight
    // gives a negative time. 64 bits hold the product of any 32-bit count and 1000.
    if (SearchTotals.LinesSearched > 0 && SearchTotals.ElapsedMs > 0) {
        const std::int64_t speed =
            static_cast<std::int64_t>(SearchTotals.LinesSearched) * MsPerSecond /
            SearchTotals.ElapsedMs;
        // The last row of the window: no line end, or the window would scroll.
        WriteCountLine(speed, " Lines per second");
    }
    if (LastKey == EscKey && BatchMode()) WriteStandardErrorLine("Terminated");
}

}  // namespace gx
