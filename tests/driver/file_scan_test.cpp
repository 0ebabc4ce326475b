// The scan of one file: the exact bytes of the text stream, the counts, the pauses,
// and what the list window shows.
#include <climits>

#include "driver/file_scan.h"
#include "driver_fixture.h"
#include "ignore/ignore_list.h"

namespace gx::testing {
namespace {

// Runs ScanFile on files held by the in-memory host and checks what it leaves behind: the recorded
// stream byte for byte, the run's totals, the progress state and, where a test draws it, the list
// window. FileScanTest puts the match string and directory in place, and ScanContents adds one
// file and scans it. The expected counts lean on this name being 13 characters long: with "(0)"
// after it the progress text takes 16 columns, so a longer or shorter name changes those numbers.
constexpr const char* Name = "C:\\DOCS\\A.TXT";

class FileScanTest : public DriverTest {
protected:
    // The base reset runs first, so the match string set after it is the one the scan uses. A test
    // that needs another string calls SetMatch again, which also rebuilds the match table.
    void SetUp() override {
        DriverTest::SetUp();
        SetMatch("hello");
        dos.AddDirectory("C:\\DOCS");
    }
    // Scans a file of the given contents under Name.
    void ScanContents(std::string contents) {
        dos.AddFile(Name, std::move(contents));
        ScanFile(Text(Name));
    }
};

// The backspaces that take the cursor back over a number already shown. n is the width of that old
// number with its parentheses: 3 for "(0)", 5 for "(256)".
std::string Bs(int n) { return std::string(static_cast<std::size_t>(n), '\b'); }

// Must equal what NumberedLines writes for a line listed as matching. FullReport is built from
// these two strings during static initialization, so they have to stay above it.
const std::string Line3 = "line 3 says hello";
const std::string Line7 = "line 7 says hello";

// One set of options and its outcome: the whole stream, the number of keys read at pauses, and the
// progress characters still counted on the cursor's row after the scan.
struct ReportCase {
    const char* Label;
    bool ShowLines;
    bool NoPause;
    std::string Stream;
    int Pauses;
    std::uint16_t CharCountAfter;
};
// GoogleTest finds this by argument lookup and prints the label in a failure, instead of the
// object's bytes.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.Label; }

class MatchReportTest : public FileScanTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(MatchReportTest, StreamCountsAndPausesForMatchesOnLines3And7) {
    const ReportCase& c = GetParam();
    SearchSettings.ShowLines = c.ShowLines;
    SearchSettings.NoPause = c.NoPause;
    ScanContents(NumberedLines(9, {3, 7}));
    EXPECT_EQ(tap, c.Stream);
    EXPECT_EQ(keys.KeysRead, c.Pauses);
    EXPECT_EQ(SearchTotals.FilesSearched, 1);
    EXPECT_EQ(SearchTotals.LinesSearched, 9);
    EXPECT_EQ(SearchTotals.MatchesFound, 2);
    EXPECT_EQ(ProgressLine.CharCount, c.CharCountAfter);
    EXPECT_EQ(dos.OpenHandles, 0);
}

// Each match replaces the number in place, ends the row and writes the line. After the pause come
// two blank rows and the name with the number just reported, as live progress again. That last
// text is 13 + 3 = 16 characters, the count expected for this stream.
const std::string FullReport = std::string(Name) + "(0)" + Bs(3) + "(3)\r\n" + Line3 +
                               "\r\n" + "\r\n\r\n" + Name + "(3)" + Bs(3) + "(7)\r\n" + Line7 +
                               "\r\n" + "\r\n\r\n" + Name + "(7)";
const std::string NamesOnlyReport = std::string(Name) + "(0)" + Bs(3) + "(3)\r\n" + Bs(3) + "(7)\r\n";

// The labels become part of the test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Options, MatchReportTest,
    ::testing::Values(
        ReportCase{"Default", true, false, FullReport, 2, 16},
        ReportCase{"NoPause", true, true, FullReport, 0, 16},
        // /F: the second match's backspaces stand at the left column and do nothing;
        // the count passes below zero for a moment and comes back to 0.
        ReportCase{"FileNamesOnly", false, false, NamesOnlyReport, 0, 0}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.Label); });

TEST_F(FileScanTest, ListWindowShowsReportRows) {
    DrawListWindow();
    ScanContents(NumberedLines(9, {3, 7}));
    EXPECT_EQ(ListRow(1), std::string(Name) + "(3)");
    EXPECT_EQ(ListRow(2), Line3);
    EXPECT_EQ(ListRow(3), "");
    EXPECT_EQ(ListRow(4), "");
    EXPECT_EQ(ListRow(5), std::string(Name) + "(7)");
    EXPECT_EQ(ListRow(6), Line7);
    EXPECT_EQ(ListRow(7), "");
    EXPECT_EQ(ListRow(8), "");
    EXPECT_EQ(ListRow(9), std::string(Name) + "(7)");  // the live progress text
    // List row 9 is screen row 4 + 9 = 13. The window's left column is 3, and the 16 characters of
    // progress text put the cursor just after them, in column 19.
    EXPECT_EQ(CursorRow(), 13);
    EXPECT_EQ(CursorColumn(), 3 + 16);
}

TEST_F(FileScanTest, ListWindowWithFileNamesOnlyShowsNameRowThenNumberAlone) {
    SearchSettings.ShowLines = false;
    DrawListWindow();
    ScanContents(NumberedLines(9, {3, 7}));
    EXPECT_EQ(ListRow(1), std::string(Name) + "(3)");
    EXPECT_EQ(ListRow(2), "(7)");
    EXPECT_EQ(ListRow(3), "");
}

TEST_F(FileScanTest, FileNamesOnlyOver256LinesLeavesUpdateOnNextRowAndCountOfTwo) {
    SearchSettings.ShowLines = false;
    DrawListWindow();
    ScanContents(NumberedLines(300, {3}));
    EXPECT_EQ(tap, std::string(Name) + "(0)" + Bs(3) + "(3)\r\n" + Bs(3) + "(256)");
    EXPECT_EQ(ProgressLine.CharCount, 2);
    EXPECT_EQ(SearchTotals.LinesSearched, 300);
    EXPECT_EQ(ListRow(1), std::string(Name) + "(3)");
    EXPECT_EQ(ListRow(2), "(256)");

    // The next file blanks only those two characters and writes over the rest.
    tap.clear();
    // An empty file adds only its name and "(0)", so the stream shows the blanking alone. The 16
    // new characters also cover the part of "(256)" that was not blanked.
    dos.AddFile("C:\\DOCS\\B.TXT", "");
    ScanFile(Text("C:\\DOCS\\B.TXT"));
    EXPECT_EQ(tap, "\r  \rC:\\DOCS\\B.TXT(0)");
    EXPECT_EQ(ListRow(2), "C:\\DOCS\\B.TXT(0)");
}

// The number is refreshed every 256 lines, and each refresh backs over the width of the one
// before: 3 for "(0)", then 5 for "(256)", "(512)" and "(768)". Only "(1024)" makes the width 6,
// and the limit moves on to 10000, the next power of ten.
TEST_F(FileScanTest, NumberWidensAt256And1024) {
    ScanContents(NumberedLines(1024, {}));
    EXPECT_EQ(tap, std::string(Name) + "(0)" + Bs(3) + "(256)" + Bs(5) + "(512)" + Bs(5) +
                       "(768)" + Bs(5) + "(1024)");
    EXPECT_EQ(ProgressLine.NumberWidth, 6);
    EXPECT_EQ(ProgressLine.NumberLimit, 10000);
    EXPECT_EQ(ProgressLine.CharCount, 13 + 6);
}

// The periodic refresh comes before the match report of the same line, so the report backs over
// the five characters of "(256)" and writes them again.
TEST_F(FileScanTest, MatchOnA256thLineWritesItsNumberTwiceInPlace) {
    SearchSettings.NoPause = true;
    ScanContents(NumberedLines(256, {256}));
    const std::string line = "line 256 says hello";
    EXPECT_EQ(tap, std::string(Name) + "(0)" + Bs(3) + "(256)" + Bs(5) + "(256)\r\n" + line +
                       "\r\n\r\n\r\n" + Name + "(256)");
}

TEST_F(FileScanTest, EmptyFileShowsNameWithZeroAndIsCounted) {
    ScanContents("");
    EXPECT_EQ(tap, std::string(Name) + "(0)");
    EXPECT_EQ(SearchTotals.FilesSearched, 1);
    EXPECT_EQ(SearchTotals.LinesSearched, 0);
    EXPECT_EQ(ProgressLine.CharCount, 16);
}

// Nothing is written or blanked until the open succeeds, so the count still describes the text
// left by the file before. The host records the attempt even though it fails.
TEST_F(FileScanTest, FileThatCannotBeOpenedShowsNothingAndKeepsPreviousProgress) {
    ProgressLine.CharCount = 9;  // the previous file's progress text
    ScanFile(Text("C:\\DOCS\\MISSING.TXT"));
    EXPECT_EQ(tap, "");
    EXPECT_EQ(ProgressLine.CharCount, 9);
    EXPECT_EQ(SearchTotals.FilesSearched, 0);
    EXPECT_EQ(dos.Opened, std::vector<std::string>{"C:\\DOCS\\MISSING.TXT"});
}

TEST_F(FileScanTest, NextFileBlanksThePreviousProgressText) {
    ProgressLine.CharCount = 5;
    ScanContents("");
    EXPECT_EQ(tap, "\r     \r" + std::string(Name) + "(0)");
}

TEST_F(FileScanTest, EscAtFirstPauseEndsFileUncountedWithItsLinesAndMatch) {
    keys.Script = {EscKey};
    ScanContents(NumberedLines(9, {3, 7}));
    EXPECT_EQ(tap, std::string(Name) + "(0)" + Bs(3) + "(3)\r\n" + Line3 + "\r\n");
    EXPECT_EQ(LastKey, EscKey);
    EXPECT_EQ(SearchTotals.FilesSearched, 0);
    EXPECT_EQ(SearchTotals.LinesSearched, 3);
    EXPECT_EQ(SearchTotals.MatchesFound, 1);
    EXPECT_EQ(dos.OpenHandles, 0);
}

// With an empty match string the name itself is the output. The progress count is neither used for
// blanking nor changed.
TEST_F(FileScanTest, EmptyMatchStringListsNameWithoutOpening) {
    SetMatch("");
    ProgressLine.CharCount = 7;
    ScanContents(NumberedLines(3, {1}));
    EXPECT_EQ(tap, std::string(Name) + "\r\n");
    EXPECT_TRUE(dos.Opened.empty());
    EXPECT_EQ(SearchTotals.FilesSearched, 0);
    EXPECT_EQ(ProgressLine.CharCount, 7);
}

// The full name has 8 + 60 + 4 = 72 characters, so the cut drops ".TXT" and four of the N's. The
// file exists only under the cut name and would not be found if the open used the full one. The 67
// characters compared are the 64 of the name and "(0)".
TEST_F(FileScanTest, NameIsCutTo64ForOpeningAndShowing) {
    const std::string longName = "C:\\DOCS\\" + std::string(60, 'N') + ".TXT";
    const std::string cut = longName.substr(0, 64);
    dos.AddFile(cut, "hello\r\n");
    SearchSettings.NoPause = true;
    ScanFile(Text(longName));
    EXPECT_EQ(dos.Opened, std::vector<std::string>{cut});
    EXPECT_EQ(tap.substr(0, 67), cut + "(0)");

    tap.clear();
    SetMatch("");
    ScanFile(Text(longName));
    EXPECT_EQ(tap, cut + "\r\n");
}

TEST_F(FileScanTest, ReadErrorEndsFileAsItsEndAndCountsIt) {
    dos.ReadError = DosReadFault;
    dos.FailingRead = 1;  // the first block is read, the second fails
    // The filler must reach at least one whole block, so that the line with "hello" lies beyond
    // what the first read delivers. Were it in the first block, a match would be found.
    std::string contents;
    while (contents.size() < ScanBlockSize) contents += "no match here\r\n";
    contents += "hello after the error\r\n";
    ScanContents(contents);
    EXPECT_EQ(SearchTotals.MatchesFound, 0);
    EXPECT_EQ(SearchTotals.FilesSearched, 1);
    EXPECT_EQ(dos.OpenHandles, 0);
}

// A file that does not open, or whose read fails, is counted as not read, for the exit
// status and the summary; one read through is not.
TEST_F(FileScanTest, AFileThatCannotBeOpenedOrReadThroughIsCountedAsNotRead) {
    struct Case {
        const char* Label;
        std::uint16_t OpenError;
        std::uint16_t ReadError;
        std::int64_t NotRead;
    };
    for (const Case& c : {Case{"read through", 0, 0, 0}, Case{"not opened", DosAccessDenied, 0, 1},
                          Case{"read failed", 0, DosReadFault, 1},
                          Case{"the report's own file", DosSharingViolation, 0, 0}}) {
        SCOPED_TRACE(c.Label);
        ResetRunRecords();
        SetMatch("hello");
        SearchSettings.NoPause = true;
        dos.Files.clear();
        dos.OpenError = c.OpenError;
        dos.ReadError = c.ReadError;
        ScanContents("hello\r\n");
        EXPECT_EQ(SearchTotals.FilesNotRead, c.NotRead);
        // A failed read leaves the file in both counts, searched and not read. A sharing violation
        // leaves it in neither.
        EXPECT_EQ(SearchTotals.FilesSearched, c.OpenError == 0 ? 1 : 0);
    }
}

// Files whose extension is listed are passed over before they are opened, in both
// modes; /I switches the test off.
TEST_F(FileScanTest, IgnoredExtensionIsSkippedUnlessIgnoreListIsOff) {
    dos.AddFile("C:\\WORK\\GXIGNORE.DAT", "BAK\r\nOBJ\r\n");
    ASSERT_EQ(LoadIgnoreList().Result, IgnoreListResult::Done);
    dos.AddFile("C:\\DOCS\\A.BAK", "hello\r\n");
    dos.AddFile("C:\\DOCS\\A.OBJ", "");
    tap.clear();
    // Loading the list opened a file of its own. Clearing the record here makes the later check
    // speak only of ScanFile.
    dos.Opened.clear();
    SearchSettings.NoPause = true;
    ScanFile(Text("C:\\DOCS\\A.BAK"));
    SetMatch("");
    // The lower-case extension still meets the listed OBJ, so the comparison ignores case.
    ScanFile(Text("C:\\DOCS\\a.obj"));
    EXPECT_EQ(tap, "");
    EXPECT_TRUE(dos.Opened.empty());

    SearchSettings.UseIgnoreList = false;
    ScanFile(Text("C:\\DOCS\\a.obj"));
    EXPECT_EQ(tap, "C:\\DOCS\\a.obj\r\n");
    SetMatch("hello");
    ScanFile(Text("C:\\DOCS\\A.BAK"));
    EXPECT_EQ(SearchTotals.MatchesFound, 1);

    dos.Files.clear();
    // Not found: the list is empty again for the tests after this one.
    EXPECT_EQ(LoadIgnoreList().Result, IgnoreListResult::Missing);
}

// Shown is compared only when Reported is true. Cases that expect no match leave it empty.
struct LineCase {
    const char* Label;
    std::string Line;
    bool CaseSensitive;
    bool Reported;
    std::string Shown;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.Label; }

class LineSearchTest : public FileScanTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineSearchTest, LineIsSearchedAndShownUpToItsLimits) {
    const LineCase& c = GetParam();
    SetMatch("hello", c.CaseSensitive);
    SearchSettings.NoPause = true;
    ScanContents(c.Line + "\r\n");
    EXPECT_EQ(SearchTotals.MatchesFound, c.Reported ? 1 : 0);
    if (c.Reported) {
        const std::string head = std::string(Name) + "(0)" + Bs(3) + "(1)\r\n";
        // Stops the test before substr, which throws if the stream is shorter than the head.
        ASSERT_GE(tap.size(), head.size() + c.Shown.size() + 2);
        EXPECT_EQ(tap.substr(head.size(), c.Shown.size() + 2), c.Shown + "\r\n");
    }
}

// The strings with a NUL give their length, 9 and 10, because a string built from the bare literal
// would end at the NUL. In the long line the match begins after 300 characters, so it is found
// although the shown part holds none of it. The last case also shows that a lone LF does not end a
// line.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineSearchTest,
    ::testing::Values(
        LineCase{"CaseIgnored", "Say HeLLo", false, true, "Say HeLLo"},
        LineCase{"CaseSensitiveMisses", "Say HELLO", true, false, ""},
        LineCase{"CaseSensitiveFinds", "say hello", true, true, "say hello"},
        // The line ends at its NUL for the search and for the screen.
        LineCase{"AfterNulNotSearched", std::string("abc\0hello", 9), false, false, ""},
        LineCase{"BeforeNulShownToNul", std::string("hello\0tail", 10), false, true, "hello"},
        // Found beyond the 255th character, shown cut at 255.
        LineCase{"LongLineCutAt255", std::string(300, 'x') + "hello", false, true,
                 std::string(255, 'x')},
        // Control bytes reach the stream unchanged.
        LineCase{"ControlBytesUnchanged", "a\tb\nhello\x07", false, true, "a\tb\nhello\x07"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.Label); });

// Each step puts a NUL nearer the start while the bytes after it stay 'y', so a conversion that
// read past the NUL would give a longer text. In the first step the NUL is at 1024, and the limit
// of 255 decides.
TEST(LineToTextTest, StopsAtNulOr255) {
    LineBytes line{};
    std::fill_n(line.begin(), 1024, 'y');
    line[1024] = 0;
    EXPECT_EQ(LineToText(line).View(), std::string(255, 'y'));
    line[10] = 0;
    EXPECT_EQ(LineToText(line).View(), std::string(10, 'y'));
    line[0] = 0;
    EXPECT_TRUE(LineToText(line).Empty());
}

// Limit is the first power of ten above Shown, or INT_MAX when that power does not fit. For 99999
// the width is 2 + 5 = 7 and the limit 100000, while 10 has already reached the limit 10 and moves
// on to 100.
struct WidthCase {
    std::int32_t Shown;
    std::uint16_t Width;
    std::int32_t Limit;
};
void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.Shown; }

class LineNumberWidthTest : public DriverTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(LineNumberWidthTest, WidthIsTwoPlusDigitsOfLargestShown) {
    const WidthCase& c = GetParam();
    // Writes "(0)" with no backspaces, which gives the second call a width of 3 to back over. The
    // character count then goes 3 - 3 + Width, so it must equal the width.
    ShowLineNumber(0, false);
    ShowLineNumber(c.Shown, true);
    EXPECT_EQ(ProgressLine.NumberWidth, c.Width);
    EXPECT_EQ(ProgressLine.NumberLimit, c.Limit);
    EXPECT_EQ(ProgressLine.CharCount, c.Width);
}

// Past 10^9 the next power of ten does not fit in 32 bits; the width still comes out
// as two plus the digits, and the widening ends.
INSTANTIATE_TEST_SUITE_P(Numbers, LineNumberWidthTest,
                         ::testing::Values(WidthCase{9, 3, 10}, WidthCase{10, 4, 100},
                                           WidthCase{99999, 7, 100000},
                                           WidthCase{100000, 8, 1000000},
                                           WidthCase{999999999, 11, 1000000000},
                                           WidthCase{1000000000, 12, INT_MAX},
                                           WidthCase{1874919424, 12, INT_MAX},
                                           WidthCase{INT_MAX, 12, INT_MAX}));

// INT_MAX is both the number shown and the limit in force, so reaching the limit must not widen
// again. The width stays 2 + 10 = 12, and the second call backs over exactly the 12 characters of
// the first.
TEST_F(DriverTest, LineNumberPastTheLargestPowerKeepsWidth) {
    ShowLineNumber(1000000000, false);
    ShowLineNumber(INT_MAX, true);
    EXPECT_EQ(ProgressLine.NumberWidth, 12);
    EXPECT_EQ(tap, "(1000000000)" + Bs(12) + "(2147483647)");
}

}  // namespace
}  // namespace gx::testing
