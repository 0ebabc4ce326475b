// The summary window at the lower right: the totals of the run and the speed.
#include "driver/summary.h"

#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "platform/screen/window_kit.h"

namespace gx {

namespace {

constexpr std::int64_t PictureLimit = 1'000'000;  // "###,###" holds six digits
constexpr std::size_t PictureLength = 7;
constexpr std::size_t CommaPosition = 4;  // counted from 1
constexpr std::int64_t MsPerSecond = 1000;

// The line of the summary for count: its picture, then the label.
Text CountLine(std::int64_t count, std::string_view label) { return CountPicture(count) + Text(label); }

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

SummaryText SummaryOfTotals() {
    SummaryText summary;
    summary.Files = CountLine(SearchTotals.FilesSearched, " Files searched");
    summary.Lines = CountLine(SearchTotals.LinesSearched, " Lines searched");
    summary.Matches = CountLine(SearchTotals.MatchesFound, " Matches found");
    // Only a positive count over a positive time gives a speed; a walk past midnight
    // gives a negative time. 64 bits hold the product of any 32-bit count and 1000.
    if (SearchTotals.LinesSearched > 0 && SearchTotals.ElapsedMs > 0) {
        const std::int64_t speed =
            static_cast<std::int64_t>(SearchTotals.LinesSearched) * MsPerSecond / SearchTotals.ElapsedMs;
        summary.Speed = CountLine(speed, " Lines per second");
    }
    summary.Terminated = LastKey == EscKey;
    return summary;
}

void ShowSummary() {
    // The virtual screen is always 80 x 25, so the window always fits and the status
    // of OpenWindow need not be looked at.
    const SummaryText summary = SummaryOfTotals();
    OpenWindow(SummaryWindow, 41, 18, 79, 22, WindowColors, WindowFramed | WindowCleared);
    AddHeader(SummaryWindow, MatchStringHeader(), HeaderTopCentred);
    if (summary.Terminated) AddHeader(SummaryWindow, Text("[ Terminated ]"), HeaderBottomCentred);
    DrawWindow(SummaryWindow);

    WriteText(summary.Files);
    WriteLine();
    WriteText(summary.Lines);
    WriteLine();
    WriteText(summary.Matches);
    WriteLine();
    WriteLine();
    // The last row of the window: no line end, or the window would scroll.
    if (!summary.Speed.Empty()) WriteText(summary.Speed);
}

}  // namespace gx
