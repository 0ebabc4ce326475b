// The host text scan (/U) against the plain references over arbitrary bytes: its lines,
// its matching lines and what it shows of each must be what the reference splitter and
// the character-by-character folded search give, for any match string, case rule,
// vector step width and pattern of short reads; a failing read may only cut the scan
// short. The folded search over the whole input must find the reference's first
// occurrence, start and end.
#include <string>

#include "../tests/text/host_text_reference.h"
#include "fuzz_input.h"
#include "served_file.h"
#include "text/host_lines.h"
#include "text/host_match.h"
#include "text/line_reader.h"

namespace {

gx::HostLineScan TheScan;

gx::reference::ScanReport ScanServed(const gx::fuzz::ServedFile& served, const gx::HostPattern& pattern) {
    gx::testing::MemoryDosHost host = gx::fuzz::HostServing(served);
    gx::UseDosHost(&host);
    gx::reference::ScanReport report;
    gx::TextInput file;
    FUZZ_CHECK(gx::OpenTextInput(file, gx::Text(served.Name)));
    gx::StartHostScan(TheScan);
    for (;;) {
        const gx::HostScanStep step = gx::ScanHostLines(TheScan, file, pattern);
        report.Lines += step.PassedLines;
        if (step.MatchingLine) {
            ++report.Lines;
            report.Matches.push_back({report.Lines, std::string(gx::HostShownText(TheScan).View())});
        }
        if (step.Ended) break;
    }
    gx::CloseTextInput(file);
    FUZZ_CHECK(host.OpenHandles == 0);
    gx::UseDosHost(nullptr);
    return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gx::fuzz::FuzzInput input(data, size);
    const std::uint8_t shape = input.Byte();
    const bool ignoreCase = (shape & 1) == 0;
    static constexpr std::size_t StepWidths[] = {64, 32, 16, 0};
    gx::LimitHostVectorSteps(StepWidths[(shape >> 1) & 3]);
    gx::fuzz::ServedFile served;
    served.Name = "C:\\WORK\\FILE.TXT";
    for (int i = 0; i < ((shape >> 4) & 3); ++i) served.Deliveries.push_back(input.Word());
    served.FailingRead = (shape & 0x40) != 0 ? 1 + input.Byte() % 8 : 0;
    const std::string match(input.Take(1 + input.Byte() % 16));
    const std::string_view rest = input.Rest();
    const std::string text(rest);
    served.Bytes.assign(rest.begin(), rest.end());

    const gx::HostPattern pattern = gx::PrepareHostPattern(gx::Text(match), ignoreCase);
    const gx::HostMatch m = gx::FindHostMatch(reinterpret_cast<const unsigned char*>(text.data()), 0,
                                              text.size(), true, pattern);
    const auto [start, end] = gx::reference::FirstOccurrence(text, match, ignoreCase);
    FUZZ_CHECK((m.Start == gx::NoHostMatch ? std::string::npos : m.Start) == start);
    FUZZ_CHECK(start == std::string::npos || m.End == end);

    const gx::reference::ScanReport scanned = ScanServed(served, pattern);
    const gx::reference::ScanReport expected = gx::reference::Scan(text, match, ignoreCase);
    if (served.FailingRead == 0) {
        FUZZ_CHECK(scanned == expected);
    } else {
        // Cut short by the failing read: what it reported comes first in the whole.
        FUZZ_CHECK(scanned.Lines <= expected.Lines);
        FUZZ_CHECK(scanned.Matches.size() <= expected.Matches.size());
        for (std::size_t i = 0; i < scanned.Matches.size(); ++i)
            FUZZ_CHECK(scanned.Matches[i] == expected.Matches[i]);
    }
    gx::LimitHostVectorSteps(64);
    return 0;
}
