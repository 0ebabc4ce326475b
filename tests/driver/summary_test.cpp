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

}  // namespace
}  // namespace gx::testing
