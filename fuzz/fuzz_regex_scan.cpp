// The scan's bulk path against its line-by-line path for regular expressions: lines
// without any literal the pattern needs are passed over, so a literal read wrongly off
// the pattern would pass a line that matches. Over arbitrary patterns and bytes, both
// modes, both case rules, vector step widths, block sizes, short reads and a failing
// read, both scans must write the same text stream, leave the same counts and read the
// file in the same blocks. A pattern that does not compile, or a build without the
// library, is passed over.
#include "served_scan.h"
#include "text/regex_match.h"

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
    gx::fuzz::ServedFile served;
    gx::fuzz::TakeScanShape(input, shape, served);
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

    const gx::fuzz::ServedScan lineByLine = gx::fuzz::ScanServed(served, hostText, false);
    const gx::fuzz::ServedScan bulk = gx::fuzz::ScanServed(served, hostText, true);
    FUZZ_CHECK(bulk == lineByLine);
    gx::MatchPattern.Clear();
    gx::fuzz::RestoreScanShape();
    return 0;
}
