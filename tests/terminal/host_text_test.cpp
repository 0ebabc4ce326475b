// GX /U on a real terminal: LF lines reported at their own numbers, and a long line
// shown with its first occurrence in view after the mark, not its first 255 bytes.
#include <string>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

TEST(HostText, LfLinesAndALongLineAreReportedWithTheMatchInView) {
    TempTree tree;
    // a.txt: three LF lines, the match on the second; b.txt: a minified line of 5,000
    // bytes with the match at 4,000.
    tree.Write("w/a.txt", "first\nthe found one\nthird\n");
    tree.Write("w/b.txt", std::string(4000, 'm') + "FOUND" + std::string(995, 'n') + "\n");
    const std::string a = tree.DosPath("w/a.txt");
    const std::string b = tree.DosPath("w/b.txt");
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/u", "/n", "found"}, &error)) << error;
    ASSERT_TRUE(run.WaitForTextAnywhere("Hit any key", ScreenWaitMs)) << run.Dump();

    // The list window's rows start at screen row 5, column 3.
    std::string list;
    for (int row = 5; row <= 21; ++row) list += run.RowText(row) + "\n";
    EXPECT_NE(list.find(a + "(2)"), std::string::npos) << list;
    EXPECT_NE(list.find("the found one"), std::string::npos) << list;
    EXPECT_NE(list.find(b + "(1)"), std::string::npos) << list;
    // What is shown of the long line: the mark, 24 bytes of lead, the occurrence.
    const std::size_t found = list.find(std::string(24, 'm') + "FOUND");
    ASSERT_NE(found, std::string::npos) << list;
    EXPECT_NE(list[found - 1], 'm') << list;

    std::string summary;
    for (int row = 15; row <= 21; ++row) summary += run.RowText(row) + "\n";
    EXPECT_NE(summary.find("2 Files searched"), std::string::npos) << summary;
    EXPECT_NE(summary.find("4 Lines searched"), std::string::npos) << summary;
    EXPECT_NE(summary.find("2 Matches found"), std::string::npos) << summary;
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
}

}  // namespace
}  // namespace gxtest
