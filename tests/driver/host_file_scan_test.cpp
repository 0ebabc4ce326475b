// The scan of a file of the host's own tree (/U): its name keeps one row of the list,
// elided when too long, and elided further when the line number grows past the row.
#include <string>

#include "driver/file_scan.h"
#include "driver_fixture.h"

namespace gx::testing {
namespace {

class HostFileScanTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        SearchSettings.HostText = true;
        ShowHostText(true);
        dos.AddDirectory("C:\\DOCS");
        DrawListWindow();
    }
};

// 64 characters: with C:\DOCS\ before it the path takes 72 cells, which "(0)" fills to
// 75, the most a progress text takes on the list's row of 76.
const std::string LongName = std::string(60, 'n') + ".txt";
const std::string LongPath = "C:\\DOCS\\" + LongName;

std::string Lines(int count, std::string_view line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(line) + "\r\n";
    return text;
}

TEST_F(HostFileScanTest, ANameThatFitsWithItsNumberStaysWholeUntilTheNumberGrowsPastTheRow) {
    SetMatch("nowhere");
    dos.AddFile(LongPath, Lines(255, "x"));
    ScanHostFile(LongPath);
    EXPECT_EQ(ListRow(1), LongPath + "(0)");
    EXPECT_EQ(ProgressLine.CharCount, 75);

    // At line 256 "(256)" does not fit beside the whole path: the path gives way, the
    // row is written again, and nothing reaches the next row. (The mark is a character
    // of its own, which the screen's bytes show as '?'.)
    dos.AddFile("C:\\DOCS\\b" + LongName.substr(1), Lines(300, "x"));
    ScanHostFile("C:\\DOCS\\b" + LongName.substr(1));
    EXPECT_EQ(ListRow(1), "C:\\?\\b" + LongName.substr(1) + "(256)");
    EXPECT_EQ(ListRow(2), "");
    EXPECT_EQ(ProgressLine.CharCount, 3 + 1 + 65 + 5);
    EXPECT_EQ(SearchTotals.LinesSearched, 555);
}

TEST_F(HostFileScanTest, AMatchKeepsItsRowAndAListedNameFitsItsRowToo) {
    SetMatch("hello");
    const std::string deep = "C:\\DOCS\\" + std::string(40, 'd') + "\\" + std::string(40, 'e') + "\\f.txt";
    dos.AddDirectory("C:\\DOCS\\" + std::string(40, 'd'));
    dos.AddDirectory("C:\\DOCS\\" + std::string(40, 'd') + "\\" + std::string(40, 'e'));
    dos.AddFile(deep, "hello\r\n");
    SearchSettings.NoPause = true;
    ScanHostFile(deep);
    const std::string shown = "C:\\DOCS\\" + std::string(40, 'd') + "\\?\\f.txt";
    EXPECT_EQ(ListRow(1), shown + "(1)");
    EXPECT_EQ(ListRow(2), "hello");
    EXPECT_EQ(ListRow(5), shown + "(1)");

    WriteLine();
    SearchSettings.MatchString.Clear();
    ScanHostFile(deep);
    EXPECT_EQ(ListRow(6), shown);
    EXPECT_EQ(ListRow(7), "");
}

}  // namespace
}  // namespace gx::testing
