// The summary window: the count picture, the rows and the speed, the headers.
#include "driver/summary.h"
#include "driver_fixture.h"

namespace gx::testing {
namespace {

struct PictureCase {
    std::int64_t Count;
    const char* Text;
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.Count; }

class CountPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(CountPictureTest, FillsSevenCharacters) {
    EXPECT_EQ(CountPicture(GetParam().Count).View(), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountPictureTest,
    ::testing::Values(PictureCase{0, "      0"}, PictureCase{7, "      7"},
                      PictureCase{617, "    617"}, PictureCase{999, "    999"},
                      PictureCase{1000, "  1,000"}, PictureCase{12345, " 12,345"},
                      PictureCase{100000, "100,000"}, PictureCase{999999, "999,999"},
                      PictureCase{1000000, "***,***"}, PictureCase{3000000, "***,***"},
                      PictureCase{65535, " 65,535"},
                      // a 32-bit counter that wrapped does not fit either
                      PictureCase{-1, "***,***"}));

class SummaryTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        SetMatch("hello");
    }
};

const std::string CountRows = "      2 Files searched\r\n"
                              "  1,234 Lines searched\r\n"
                              "      3 Matches found\r\n"
                              "\r\n";

struct SpeedCase {
    const char* Label;
    std::int32_t Lines;
    std::int32_t ElapsedMs;
    const char* SpeedLine;  // nothing follows it, not even a line end
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.Label; }

class SummarySpeedTest : public SummaryTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SummarySpeedTest, RowsThenSpeedOnlyWhenLinesAndTimeArePositive) {
    const SpeedCase& c = GetParam();
    SearchTotals = {2, c.Lines, 3, c.ElapsedMs};
    ShowSummary();
    const std::string lines = std::string(CountPicture(c.Lines).View()) + " Lines searched\r\n";
    EXPECT_EQ(tap, "      2 Files searched\r\n" + lines + "      3 Matches found\r\n\r\n" +
                       c.SpeedLine);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, SummarySpeedTest,
    ::testing::Values(SpeedCase{"Ordinary", 1234, 2000, "    617 Lines per second"},
                      SpeedCase{"BelowOne", 5, 10000, "      0 Lines per second"},
                      SpeedCase{"TooFast", 3000000, 1000, "***,*** Lines per second"},
                      // the product passes 32 bits: 2,000,000,000 x 1000 / 4,000,000
                      SpeedCase{"ProductPast32Bits", 2000000000, 4000000,
                                "500,000 Lines per second"},
                      SpeedCase{"ZeroTime", 1234, 0, ""},
                      SpeedCase{"PastMidnight", 1234, -5000, ""},
                      SpeedCase{"NoLines", 0, 2000, ""}),
    [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.Label); });

TEST_F(SummaryTest, WindowRowsAndHeaderColumns) {
    SearchTotals = {2, 1234, 3, 2000};
    ShowSummary();
    EXPECT_EQ(Cells(18, 41, 79), "      2 Files searched                 ");
    EXPECT_EQ(Cells(19, 41, 79), "  1,234 Lines searched                 ");
    EXPECT_EQ(Cells(20, 41, 79), "      3 Matches found                  ");
    EXPECT_EQ(Cells(21, 41, 79), std::string(39, ' '));
    EXPECT_EQ(Cells(22, 41, 79), "    617 Lines per second               ");
    // "[ HELLO ]" is 9 long: from column 41 + (39 - 9) div 2.
    EXPECT_EQ(Cells(17, 55, 55), "\xCD");
    EXPECT_EQ(Cells(17, 56, 64), "[ HELLO ]");
    EXPECT_EQ(CellAt(17, 56).Attr, 0x1F);
    EXPECT_EQ(CellAt(18, 41).Attr, 0x1E);
    // No Esc: the bottom edge is plain frame.
    std::string edge = "\xD4";
    edge.append(39, '\xCD');
    edge += '\xBE';
    EXPECT_EQ(Cells(23, 40, 80), edge);
}

TEST_F(SummaryTest, EscMarksTheBottomEdgeTerminated) {
    LastKey = EscKey;
    ShowSummary();
    EXPECT_EQ(Cells(23, 53, 66), "[ Terminated ]");
    EXPECT_EQ(CellAt(23, 53).Attr, 0x1F);
    EXPECT_EQ(Cells(23, 52, 52), "\xCD");
}

TEST_F(SummaryTest, LongMatchStringHeaderStartsAtLeftAndIsCutAtTheEdge) {
    SetMatch(std::string(40, 'X'));
    ShowSummary();
    EXPECT_EQ(Cells(17, 40, 40), "\xD5");
    EXPECT_EQ(Cells(17, 41, 79), "[ " + std::string(37, 'X'));
    EXPECT_EQ(Cells(17, 80, 80), "\xB8");
}

// /U: the counts are whole. A file scanned 65,536 times and one of 10,000,000 lines pass
// both of the default mode's widths (16 bits of files; seven digits of a picture),
// counted as the scan counts them.
TEST_F(SummaryTest, UnderUCountsDoNotWrapAndShowWholeWhereTheDefaultModeKeepsItsWidths) {
    SearchSettings.HostText = true;
    ShowHostText(true);
    SetMatch("nowhere");
    dos.AddFile("C:\\WORK\\a.txt", "one\n");
    dos.AddFile("C:\\WORK\\big.txt", std::string(10'000'000, '\n'));
    ScanHostFile("C:\\WORK\\big.txt");
    for (int i = 0; i < 65'536; ++i) ScanHostFile("C:\\WORK\\a.txt");
    EXPECT_EQ(SearchTotals.FilesSearched, 65'537);
    EXPECT_EQ(SearchTotals.LinesSearched, 10'065'536);
    SearchTotals.ElapsedMs = 1000;
    ShowSummary();
    EXPECT_EQ(Cells(18, 41, 79), "    65,537 Files searched              ");
    EXPECT_EQ(Cells(19, 41, 79), "10,065,536 Lines searched              ");
    EXPECT_EQ(Cells(20, 41, 79), "         0 Matches found               ");
    EXPECT_EQ(Cells(22, 41, 79), "10,065,536 Lines per second            ");
    CloseWindow(SummaryWindow);

    // The default mode shows the same totals as DOS did: 16 bits of files, and
    // asterisks for what its picture cannot hold.
    SearchSettings.HostText = false;
    ShowSummary();
    EXPECT_EQ(Cells(18, 41, 79), "      1 Files searched                 ");
    EXPECT_EQ(Cells(19, 41, 79), "***,*** Lines searched                 ");
    EXPECT_EQ(Cells(22, 41, 79), "***,*** Lines per second               ");
}

struct NotReadCase {
    std::int64_t Files;
    std::int64_t Directories;
    const char* Row;  // the summary's fourth row, trailing blanks dropped
};
void PrintTo(const NotReadCase& c, std::ostream* os) { *os << c.Files << " " << c.Directories; }

class SummaryNotReadTest : public SummaryTest, public ::testing::WithParamInterface<NotReadCase> {};

// /U: what could not be read is said on the row before the speed, when any.
TEST_P(SummaryNotReadTest, UnderUTheRowBeforeTheSpeedSaysWhatCouldNotBeRead) {
    const NotReadCase& c = GetParam();
    SearchSettings.HostText = true;
    SearchTotals.FilesNotRead = c.Files;
    SearchTotals.DirectoriesNotRead = c.Directories;
    ShowSummary();
    std::string row = Cells(21, SummaryWindow.X1, 79);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.Row);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SummaryNotReadTest,
    ::testing::Values(NotReadCase{0, 0, ""}, NotReadCase{1, 0, "      1 Not read: 1 file"},
                      NotReadCase{0, 1, "      1 Not read: 1 directory"},
                      NotReadCase{3, 2, "      5 Not read: 3 files, 2 directories"}));

TEST_F(SummaryTest, WithoutUNothingSaysWhatCouldNotBeRead) {
    SearchTotals.FilesNotRead = 2;
    ShowSummary();
    EXPECT_EQ(Cells(21, 41, 79), std::string(39, ' '));
}

// A line wider than the window's 39 columns widens it to the left, with a column to
// spare, its right edge and rows where they were.
TEST_F(SummaryTest, UnderUTheWindowGrowsLeftToHoldItsWidestLine) {
    SearchSettings.HostText = true;
    SearchTotals.FilesSearched = 2;
    SearchTotals.LinesSearched = 1'234'567'890'123;
    SearchTotals.FilesNotRead = 1'000;
    SearchTotals.DirectoriesNotRead = 2;
    ShowSummary();
    const std::string notRead = "            1,002 Not read: 1,000 files, 2 directories";
    const int left = 79 - static_cast<int>(notRead.size());
    EXPECT_EQ(Cells(17, left - 1, left - 1), "\xD5");
    EXPECT_EQ(Cells(17, 80, 80), "\xB8");
    EXPECT_EQ(Cells(18, left, 79), "                2 Files searched" + std::string(notRead.size() + 1 - 32, ' '));
    EXPECT_EQ(Cells(19, left, 79).substr(0, 32), "1,234,567,890,123 Lines searched");
    EXPECT_EQ(Cells(21, left, 79), notRead + " ");
}

}  // namespace
}  // namespace gx::testing
