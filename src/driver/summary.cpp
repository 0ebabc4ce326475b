// The summary window at the lower right: the totals of the run and the speed.
#include "driver/summary.h"

#include <algorithm>
#include <string>

#include "driver/screen_layout.h"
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

namespace {

// The picture the default mode shows each count in: DOS's widths, two's complement.
struct DosCounts {
    std::int64_t Files;
    std::int64_t Lines;
    std::int64_t Matches;
};
DosCounts DosWidths() {
    return {static_cast<std::uint16_t>(SearchTotals.FilesSearched), static_cast<std::int32_t>(SearchTotals.LinesSearched),
            static_cast<std::int32_t>(SearchTotals.MatchesFound)};
}

// Lines per second for lines over a positive time, in 64 bits whatever the count.
std::int64_t Speed(std::int64_t lines, std::int32_t elapsedMs) {
    return lines / elapsedMs * MsPerSecond + lines % elapsedMs * MsPerSecond / elapsedMs;
}

// The default mode's summary: the counts at DOS's widths in "###,###".
SummaryText DosSummary() {
    const DosCounts counts = DosWidths();
    SummaryText summary;
    summary.Files = CountLine(counts.Files, " Files searched");
    summary.Lines = CountLine(counts.Lines, " Lines searched");
    summary.Matches = CountLine(counts.Matches, " Matches found");
    // Only a positive count over a positive time gives a speed; a walk past midnight
    // gives a negative time.
    if (counts.Lines > 0 && SearchTotals.ElapsedMs > 0)
        summary.Speed = CountLine(Speed(counts.Lines, SearchTotals.ElapsedMs), " Lines per second");
    return summary;
}

// "2 files", "1 directory": a count of things not read, for the summary's note.
std::string NotReadPart(std::int64_t count, std::string_view one, std::string_view many) {
    return std::string(WholeCountPicture(count, 0).View()) + " " + std::string(count == 1 ? one : many);
}

// /U: the counts whole, their pictures as wide as the widest needs, at least as wide
// as the default mode's. The speed, which differs from run to run, moves no other line.
SummaryText WholeSummary() {
    const SearchTotalsRecord& totals = SearchTotals;
    const bool withSpeed = totals.LinesSearched > 0 && totals.ElapsedMs > 0;
    const std::int64_t speed = withSpeed ? Speed(totals.LinesSearched, totals.ElapsedMs) : 0;
    const std::int64_t notRead = totals.FilesNotRead + totals.DirectoriesNotRead;
    std::size_t width = PictureLength;
    for (const std::int64_t count : {totals.FilesSearched, totals.LinesSearched, totals.MatchesFound, notRead})
        width = std::max(width, WholeCountPicture(count, 0).Length());
    const auto line = [width](std::int64_t count, std::string_view label) {
        return WholeCountPicture(count, width) + Text(label);
    };
    SummaryText summary;
    summary.Files = line(totals.FilesSearched, " Files searched");
    summary.Lines = line(totals.LinesSearched, " Lines searched");
    summary.Matches = line(totals.MatchesFound, " Matches found");
    if (withSpeed) summary.Speed = line(speed, " Lines per second");
    if (notRead != 0) {
        std::string parts;
        if (totals.FilesNotRead != 0) parts = NotReadPart(totals.FilesNotRead, "file", "files");
        if (totals.FilesNotRead != 0 && totals.DirectoriesNotRead != 0) parts += ", ";
        if (totals.DirectoriesNotRead != 0) parts += NotReadPart(totals.DirectoriesNotRead, "directory", "directories");
        summary.NotRead = line(notRead, " Not read: ") + Text(parts);
    }
    return summary;
}

// The summary window's columns: the default mode's 39, wider as its lines need.
constexpr std::size_t SummaryLeastWidth = 39;

}  // namespace

Text WholeCountPicture(std::int64_t count, std::size_t width) {
    const bool negative = count < 0;
    // Digits from the last, a comma before every group of three but the first.
    std::uint64_t rest = negative ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    std::string reversed;
    int digits = 0;
    do {
        if (digits != 0 && digits % 3 == 0) reversed += ',';
        reversed += static_cast<char>('0' + rest % 10);
        rest /= 10;
        ++digits;
    } while (rest > 0);
    if (negative) reversed += '-';
    if (reversed.size() < width) reversed.append(width - reversed.size(), ' ');
    return Text(std::string(reversed.rbegin(), reversed.rend()));
}

SummaryText SummaryOfTotals() {
    SummaryText summary = SearchSettings.HostText ? WholeSummary() : DosSummary();
    summary.Terminated = LastKey == EscKey;
    return summary;
}

std::size_t SummaryWidth(const SummaryText& summary) {
    std::size_t width = 0;
    for (const Text* line : {&summary.Files, &summary.Lines, &summary.Matches, &summary.NotRead, &summary.Speed})
        width = std::max(width, line->Length());
    return width;
}

void ShowSummary() { ShowSummary(LastKey == EscKey); }

void ShowSummary(bool terminated) {
    // The virtual screen is always 80 x 25 or larger, and the width is held inside the
    // outer window, so the window always fits and the status of OpenWindow need not
    // be looked at.
    SummaryText summary = SummaryOfTotals();
    summary.Terminated = terminated;
    // One column more than the widest line: a line that fills its row would wrap, and
    // its line end would scroll the window.
    const WindowPlace place = SummaryWindowPlace(std::max(SummaryWidth(summary) + 1, SummaryLeastWidth));
    OpenWindow(SummaryWindow, place.X1, place.Y1, place.X2, place.Y2, WindowColors, WindowFramed | WindowCleared);
    AddHeader(SummaryWindow, MatchStringHeader(), HeaderTopCentred);
    if (summary.Terminated) AddHeader(SummaryWindow, Text("[ Terminated ]"), HeaderBottomCentred);
    DrawWindow(SummaryWindow);

    WriteText(summary.Files);
    WriteLine();
    WriteText(summary.Lines);
    WriteLine();
    WriteText(summary.Matches);
    WriteLine();
    WriteText(summary.NotRead);
    WriteLine();
    // The last row of the window: no line end, or the window would scroll.
    if (!summary.Speed.Empty()) WriteText(summary.Speed);
}

}  // namespace gx
