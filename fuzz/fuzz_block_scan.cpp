// The scan's bulk path against its line-by-line path, through the file scan itself
// (ScanFile): the same file scanned once with lines that cannot hold the match string
// passed over inside the block buffer, once with every line read one by one. Over
// arbitrary bytes, match strings, case rules, vector step widths, block sizes, short
// reads and a failing read, both scans must write the same text stream (the name, the
// progress numbers, every matching line with its number), leave the same counts and
// progress state, and read the file in the same blocks.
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
#include "text/text_helpers.h"

namespace {

struct ScanResult {
    std::string Stream;
    std::int64_t Lines = 0;
    std::int64_t Matches = 0;
    std::int64_t Files = 0;
    std::uint16_t CharCount = 0;
    std::uint16_t NumberWidth = 0;
    std::int32_t NumberLimit = 0;
    std::vector<std::size_t> ReadStarts;  // where each read of the file began
    int ReadCalls = 0;
    bool operator==(const ScanResult&) const = default;
};

ScanResult Scan(const gx::fuzz::ServedFile& served, bool bulk) {
    gx::testing::MemoryDosHost host = gx::fuzz::HostServing(served);
    gx::UseDosHost(&host);
    gx::UseBlockScan(bulk);
    ScanResult result;
    gx::StartScreenDetached(nullptr);  // no key is read: the scan does not pause
    gx::SetTextStreamTap(&result.Stream);
    gx::SearchTotals = gx::SearchTotalsRecord{};
    gx::ProgressLine = gx::ProgressLineRecord{};
    gx::LastKey = 0;
    gx::testing::ScanFile(gx::Text(served.Name));
    gx::SetTextStreamTap(nullptr);
    gx::UseBlockScan(true);
    gx::UseDosHost(nullptr);
    FUZZ_CHECK(host.OpenHandles == 0);
    result.Lines = gx::SearchTotals.LinesSearched;
    result.Matches = gx::SearchTotals.MatchesFound;
    result.Files = gx::SearchTotals.FilesSearched;
    result.CharCount = gx::ProgressLine.CharCount;
    result.NumberWidth = gx::ProgressLine.NumberWidth;
    result.NumberLimit = gx::ProgressLine.NumberLimit;
    if (!host.Opens().empty()) result.ReadStarts = host.LastOpen().ReadStarts;
    result.ReadCalls = host.ReadCalls();
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gx::LoadCaseMap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gx::fuzz::FuzzInput input(data, size);
    const std::uint8_t shape = input.Byte();
    const bool ignoreCase = (shape & 1) != 0;
    static constexpr std::size_t StepWidths[] = {64, 32, 16, 1};
    gx::LimitBlockStep(StepWidths[(shape >> 1) & 3]);
    // Small blocks put line ends and matches at seams; the scan itself uses 8192.
    gx::LimitScanBlock((shape & 8) != 0 ? gx::ScanBlockSize
                                        : static_cast<std::uint16_t>(1 + input.Word() % gx::ScanBlockSize));
    gx::fuzz::ServedFile served;
    for (int i = 0; i < ((shape >> 4) & 3); ++i) served.Deliveries.push_back(input.Word());
    served.FailingRead = (shape & 0x40) != 0 ? input.Byte() : 0;
    served.Name = "C:\\WORK\\FILE.TXT";

    const std::size_t matchLength = 1 + input.Byte() % 24;
    const std::string_view match = input.Take(matchLength);
    if (match.empty()) return 0;
    gx::SearchSettings = gx::SearchSettingsRecord{};
    gx::SearchSettings.MatchString = gx::Text(match);
    if (ignoreCase) gx::SearchSettings.MatchString = gx::UpperString(gx::SearchSettings.MatchString);
    gx::SearchSettings.IgnoreCase = ignoreCase;
    gx::SearchSettings.ShowLines = (shape & 0x80) == 0;
    gx::SearchSettings.NoPause = true;
    gx::SearchSettings.UseIgnoreList = false;
    gx::BuildMatchTable(gx::SearchSettings.MatchString, gx::MatchTable);
    const std::string_view rest = input.Rest();
    served.Bytes.assign(rest.begin(), rest.end());

    const ScanResult lineByLine = Scan(served, false);
    const ScanResult bulk = Scan(served, true);
    FUZZ_CHECK(bulk == lineByLine);
    gx::LimitBlockStep(gx::WidestBlockStep());
    gx::LimitScanBlock(gx::ScanBlockSize);
    return 0;
}
