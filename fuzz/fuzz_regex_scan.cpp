// The scan's bulk path against its line-by-line path for regular expressions: lines
// without any literal the pattern needs are passed over, so a literal read wrongly off
// the pattern would pass a line that matches. Over arbitrary patterns and bytes, both
// modes, both case rules, vector step widths, block sizes, short reads and a failing
// read, both scans must write the same text stream, leave the same counts and read the
// file in the same blocks. A pattern that does not compile, or a build without the
// library, is passed over.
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
#include "text/regex_match.h"

namespace {

struct ScanResult {
    std::string Stream;
    std::int32_t Lines = 0;
    std::int32_t Matches = 0;
    std::int32_t NotSearched = 0;
    std::uint16_t Files = 0;
    std::vector<std::size_t> ReadStarts;  // where each read of the file began
    int ReadCalls = 0;
    bool operator==(const ScanResult&) const = default;
};

ScanResult Scan(const gx::fuzz::ServedFile& served, bool hostText, bool bulk) {
    gx::testing::MemoryDosHost host = gx::fuzz::HostServing(served);
    gx::UseDosHost(&host);
    gx::UseBlockScan(bulk);
    ScanResult result;
    gx::StartScreenDetached(nullptr);  // no key is read: the scan does not pause
    gx::SetTextStreamTap(&result.Stream);
    gx::SearchTotals = gx::SearchTotalsRecord{};
    gx::ProgressLine = gx::ProgressLineRecord{};
    gx::LastKey = 0;
    if (hostText) {
        gx::testing::ScanHostFile(served.Name);
    } else {
        gx::testing::ScanFile(gx::Text(served.Name));
    }
    gx::SetTextStreamTap(nullptr);
    gx::UseBlockScan(true);
    gx::UseDosHost(nullptr);
    FUZZ_CHECK(host.OpenHandles == 0);
    result.Lines = gx::SearchTotals.LinesSearched;
    result.Matches = gx::SearchTotals.MatchesFound;
    result.NotSearched = gx::SearchTotals.LinesNotSearched;
    result.Files = gx::SearchTotals.FilesSearched;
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
    if (!gx::RegexBuiltIn()) return 0;
    gx::fuzz::FuzzInput input(data, size);
    const std::uint8_t shape = input.Byte();
    const bool ignoreCase = (shape & 1) != 0;
    const bool hostText = (shape & 0x80) != 0;
    static constexpr std::size_t StepWidths[] = {64, 32, 16, 1};
    gx::LimitBlockStep(StepWidths[(shape >> 1) & 3]);
    gx::LimitScanBlock((shape & 8) != 0 ? gx::ScanBlockSize
                                        : static_cast<std::uint16_t>(1 + input.Word() % gx::ScanBlockSize));
    gx::fuzz::ServedFile served;
    for (int i = 0; i < ((shape >> 4) & 3); ++i) served.Deliveries.push_back(input.Word());
    served.FailingRead = (shape & 0x40) != 0 ? input.Byte() : 0;
    served.Name = hostText ? "C:\\WORK\\file.txt" : "C:\\WORK\\FILE.TXT";

    const std::string_view pattern = input.Take(1 + input.Byte() % 32);
    gx::SearchSettings = gx::SearchSettingsRecord{};
    gx::SearchSettings.MatchString = gx::Text(pattern);
    gx::SearchSettings.IgnoreCase = ignoreCase;
    gx::SearchSettings.HostText = hostText;
    gx::SearchSettings.Regex = true;
    gx::SearchSettings.NoPause = true;
    gx::SearchSettings.UseIgnoreList = false;
    gx::BuildMatchTable(gx::SearchSettings.MatchString, gx::MatchTable);
    if (gx::CompileLinePattern(gx::MatchPattern, pattern, hostText, ignoreCase).Problem != gx::RegexProblem::None)
        return 0;
    const std::string_view rest = input.Rest();
    served.Bytes.assign(rest.begin(), rest.end());

    const ScanResult lineByLine = Scan(served, hostText, false);
    const ScanResult bulk = Scan(served, hostText, true);
    FUZZ_CHECK(bulk == lineByLine);
    gx::MatchPattern.Clear();
    gx::LimitBlockStep(gx::WidestBlockStep());
    gx::LimitScanBlock(gx::ScanBlockSize);
    return 0;
}
