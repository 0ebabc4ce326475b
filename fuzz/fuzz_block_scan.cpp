// The scan's bulk path against its line-by-line path, through the file scan itself
// (ScanFile): the same file scanned once with lines that cannot hold the match string
// passed over inside the block buffer, once with every line read one by one. Over
// arbitrary bytes, match strings, case rules, vector step widths, block sizes, short
// reads and a failing read, both scans must write the same text stream (the name, the
// progress numbers, every matching line with its number), leave the same counts and
// progress state, and read the file in the same blocks.
#include "served_scan.h"
#include "text/text_helpers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gx::LoadCaseMap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gx::fuzz::FuzzInput input(data, size);
    const std::uint8_t shape = input.Byte();
    const bool ignoreCase = (shape & 1) != 0;
    gx::fuzz::ServedFile served;
    gx::fuzz::TakeScanShape(input, shape, served);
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

    const gx::fuzz::ServedScan lineByLine = gx::fuzz::ScanServed(served, false, false);
    const gx::fuzz::ServedScan bulk = gx::fuzz::ScanServed(served, false, true);
    FUZZ_CHECK(bulk == lineByLine);
    gx::fuzz::RestoreScanShape();
    return 0;
}
