// The scan's bulk path against its line-by-line path, in the calling order the file
// scan uses: lines that cannot hold the match string are passed over inside the block
// buffer (SkipLinesWithout), and the rest are read one by one. Over arbitrary bytes,
// match strings, case rules, vector step widths, buffer sizes, short reads and a
// failing read, both paths must count the same lines and find the same matching lines
// at the same line numbers, and read the file in the same blocks.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_dos_host.h"
#include "fuzz_input.h"
#include "text/line_reader.h"
#include "text/line_skip.h"
#include "text/match_engine.h"
#include "text/text_helpers.h"

namespace {

struct ScanResult {
    std::int32_t Lines = 0;
    std::vector<std::pair<std::int32_t, std::string>> Matches;  // line number, searched text
    int ReadCalls = 0;
    bool operator==(const ScanResult&) const = default;
};

struct ScanCase {
    gx::fuzz::ServedFile Served;
    std::size_t BufferSize = 0;
    gx::Text Match;
    bool IgnoreCase = false;
    gx::ShiftTable Table{};
};

// The part of the line the scan searches: up to its first NUL.
std::uint16_t SearchedLength(const gx::LineBytes& line, std::uint16_t stored) {
    std::uint16_t n = 0;
    while (n < stored && line[n] != 0) ++n;
    return n;
}

ScanResult Scan(const ScanCase& c, const gx::BlockPattern* bulk) {
    gx::fuzz::FakeDosHost host(c.Served);
    gx::UseDosHost(&host);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[c.BufferSize]);
    auto line = std::make_unique<gx::LineBytes>();
    gx::TextInput file;
    ScanResult result;
    if (gx::OpenTextInput(file, gx::Text(c.Served.Name))) {
        gx::SetTextBuffer(file, buffer.get(), static_cast<std::uint16_t>(c.BufferSize));
        for (;;) {
            if (bulk != nullptr) result.Lines += gx::SkipLinesWithout(file, *bulk);
            if (gx::AtTextEnd(file) || !gx::ReadTextLine(file, *line)) break;
            ++result.Lines;
            const std::uint16_t n = SearchedLength(*line, file.LineLength);
            const std::uint16_t at = c.IgnoreCase ? gx::FindMatchNoCase(line->data(), n, c.Table, c.Match)
                                                  : gx::FindMatch(line->data(), n, c.Table, c.Match);
            if (at != gx::NoMatch)
                result.Matches.emplace_back(result.Lines, std::string(reinterpret_cast<const char*>(line->data()), n));
        }
        gx::CloseTextInput(file);
    }
    FUZZ_CHECK(host.OpenHandles() == 0);
    result.ReadCalls = host.ReadCalls();
    gx::UseDosHost(nullptr);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gx::fuzz::FuzzInput input(data, size);
    const std::uint8_t shape = input.Byte();
    ScanCase c;
    c.IgnoreCase = (shape & 1) != 0;
    static constexpr std::size_t StepWidths[] = {64, 32, 16, 1};
    gx::LimitBlockStep(StepWidths[(shape >> 1) & 3]);
    // Small buffers put line ends and matches at seams; the scan itself uses 8192.
    c.BufferSize = (shape & 8) != 0 ? 8192 : 1 + input.Word() % 20000;
    for (int i = 0; i < ((shape >> 4) & 3); ++i) c.Served.Deliveries.push_back(input.Word());
    c.Served.FailingRead = (shape & 0x40) != 0 ? input.Byte() : 0;
    c.Served.Name = "C:\\WORK\\FILE.TXT";

    const std::size_t matchLength = 1 + input.Byte() % 24;
    const std::string_view match = input.Take(matchLength);
    if (match.empty()) return 0;
    c.Match = gx::Text(match);
    if (c.IgnoreCase) c.Match = gx::UpperString(c.Match);
    gx::BuildMatchTable(c.Match, c.Table);
    const std::string_view rest = input.Rest();
    c.Served.Bytes.assign(rest.begin(), rest.end());

    const gx::BlockPattern pattern = gx::PrepareBlockPattern(c.Match, c.IgnoreCase);
    const ScanResult lineByLine = Scan(c, nullptr);
    const ScanResult bulk = Scan(c, &pattern);
    FUZZ_CHECK(bulk == lineByLine);
    gx::LimitBlockStep(64);
    return 0;
}
