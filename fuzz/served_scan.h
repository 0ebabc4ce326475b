#pragma once
// One served file (served_file.h) scanned through the file scan itself, with the bulk
// path on or off, and what the scan left: the text stream it wrote, its counts, its
// progress state and the blocks it read the file in. The fuzz targets that hold the bulk
// path to the line-by-line one scan each input both ways and compare the two.

#include <cstdint>
#include <string>
#include <vector>

#include "driver/file_scan.h"
#include "driver/search_state.h"
#include "fuzz_input.h"
#include "platform/screen/window_kit.h"
#include "served_file.h"
#include "support/screen_search.h"
#include "text/line_skip.h"
#include "text/match_engine.h"

namespace gx::fuzz {

/// What one scan of the served file left.
struct ServedScan {
    std::string Stream;                   ///< the text stream: the name, the progress, every matching line
    std::int64_t Lines = 0;
    std::int64_t Matches = 0;
    std::int64_t NotSearched = 0;
    std::int64_t Files = 0;
    std::uint16_t CharCount = 0;
    std::uint16_t NumberWidth = 0;
    std::int32_t NumberLimit = 0;
    std::vector<std::size_t> ReadStarts;  ///< where each read of the file began
    int ReadCalls = 0;
    bool operator==(const ServedScan&) const = default;
};

/// Scans served as the run's settings say, as host text (/U) or DOS text, with the bulk
/// path on or off, from fresh totals and progress.
inline ServedScan ScanServed(const ServedFile& served, bool hostText, bool bulk) {
    testing::MemoryDosHost host = HostServing(served);
    UseDosHost(&host);
    UseBlockScan(bulk);
    ServedScan result;
    StartScreenDetached(nullptr);  // no key is read: the scan does not pause
    SetTextStreamTap(&result.Stream);
    SearchTotals = SearchTotalsRecord{};
    ProgressLine = ProgressLineRecord{};
    LastKey = 0;
    if (hostText) {
        testing::ScanHostFile(served.Name);
    } else {
        testing::ScanFile(Text(served.Name));
    }
    SetTextStreamTap(nullptr);
    UseBlockScan(true);
    UseDosHost(nullptr);
    FUZZ_CHECK(host.OpenHandles == 0);
    result.Lines = SearchTotals.LinesSearched;
    result.Matches = SearchTotals.MatchesFound;
    result.NotSearched = SearchTotals.LinesNotSearched;
    result.Files = SearchTotals.FilesSearched;
    result.CharCount = ProgressLine.CharCount;
    result.NumberWidth = ProgressLine.NumberWidth;
    result.NumberLimit = ProgressLine.NumberLimit;
    if (!host.Opens().empty()) result.ReadStarts = host.LastOpen().ReadStarts;
    result.ReadCalls = host.ReadCalls();
    return result;
}

/// Takes from input, as bits 1 to 6 of shape choose, how the scan steps and reads: the
/// vector step width, the block size (small blocks put line ends and matches at seams;
/// the scan itself uses 8192), the sizes the host's reads give, and a failing read.
inline void TakeScanShape(FuzzInput& input, std::uint8_t shape, ServedFile& served) {
    static constexpr std::size_t StepWidths[] = {64, 32, 16, 1};
    LimitBlockStep(StepWidths[(shape >> 1) & 3]);
    LimitScanBlock((shape & 8) != 0 ? ScanBlockSize : static_cast<std::uint16_t>(1 + input.Word() % ScanBlockSize));
    for (int i = 0; i < ((shape >> 4) & 3); ++i) served.Deliveries.push_back(input.Word());
    served.FailingRead = (shape & 0x40) != 0 ? input.Byte() : 0;
}

/// Puts back the widest step and the scan's own block size for the next input.
inline void RestoreScanShape() {
    LimitBlockStep(WidestBlockStep());
    LimitScanBlock(ScanBlockSize);
}

}  // namespace gx::fuzz
