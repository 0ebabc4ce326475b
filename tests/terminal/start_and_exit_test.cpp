// GX on a real terminal: the usage text, the screen of a search, the prompt, and the
// terminal given back on every way out.
#include <signal.h>

#include <string>
#include <vector>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

// The screen of `gx x` in an empty directory at its final prompt: nothing listed, an
// empty summary (no lines, so no speed line).
void DrawEmptySearchAtPrompt(ExpectedScreen& e, const Picture& now) {
    DrawOuterLayout(e, "X", now);
    DrawSummary(e, "X", SummaryTotals{});
    e.Fill(22, 41, 79, U' ', TextAttr);  // no lines searched: no speed line
    DrawPrompt(e);
}

TEST(Usage, NoParameterWritesTheUsageOnTheNormalScreenAndEndsWithOne) {
    struct Case {
        const char* name;
        IgnoreFile ignore;
        bool missingLine;
    };
    for (const Case c : {Case{"ignore file on PATH", IgnoreFile::OnPath, false},
                         Case{"no ignore file anywhere", IgnoreFile::Nowhere, true}}) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree, c.ignore}, {}, &error)) << error;
        ASSERT_TRUE(EndsWithCode(run, 1));

        std::vector<std::string> want;
        if (c.missingLine) want.push_back(std::string(IgnoreMissingText));
        want.insert(want.end(), UsageLines.begin(), UsageLines.end());
        EXPECT_EQ(Joined(run.NormalScreenLines()), Joined(want));
        EXPECT_FALSE(run.AltScreenEntered()) << "a window was drawn";
        ExpectTerminalGivenBack(run);

        // A plain stream: default colours, the cursor on the line after the text.
        for (int row = 1; row <= static_cast<int>(want.size()); ++row)
            for (int col = 1; col <= static_cast<int>(want[row - 1].size()); ++col) {
                const TermCell cell = run.Cell(row, col);
                ASSERT_TRUE(cell.Fg == DefaultColor && cell.Bg == DefaultColor)
                    << "row " << row << " col " << col << " is not in the default colours";
            }
        EXPECT_EQ(run.Cursor(), std::make_pair(static_cast<int>(want.size()) + 1, 1));
    }
}

TEST(ScreenLayout, OneParameterDrawsEveryCellAndWaitsAtThePromptUntilAKey) {
    TempTree tree;
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"x"}, &error)) << error;

    ASSERT_TRUE(ScreenBecomes(run, DrawEmptySearchAtPrompt));
    EXPECT_TRUE(run.AltScreenActive());
    EXPECT_EQ(run.Cursor(), std::make_pair(22, 41)) << "the cursor stands where the summary's text ended";

    // The prompt stands until a key is pressed.
    run.Pump(StandingMs);
    EXPECT_TRUE(run.Status().Running);
    EXPECT_TRUE(PictureIs(run.Snapshot(), DrawEmptySearchAtPrompt));

    run.Type("a");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
    EXPECT_EQ(Joined(run.NormalScreenLines()), "") << "the normal screen is as it was before";
}

TEST(ScreenLayout, ATerminalSmallerThanTheScreenShowsWhatFitsWithoutWrapping) {
    TempTree tree;
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"x"}, &error, 20, 60)) << error;
    // The view follows the summary window and the prompt (see shell_conventions_test).
    ASSERT_TRUE(run.WaitForTextAnywhere("Matches found", ScreenWaitMs)) << run.Dump();
    ASSERT_TRUE(run.WaitForTextAnywhere(PromptText, ScreenWaitMs)) << run.Dump();
    // The program waits at the prompt.
    run.Pump(StandingMs);
    EXPECT_TRUE(run.Status().Running);
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
    EXPECT_EQ(Joined(run.Scrollback()), "") << "the terminal scrolled";
}

TEST(WaysOut, CtrlCAtTheFinalPromptEndsNormallyWithTheTerminalGivenBack) {
    TempTree tree;
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"x"}, &error)) << error;
    ASSERT_TRUE(ScreenBecomes(run, DrawEmptySearchAtPrompt));

    // No text-stream write follows the prompt, so Ctrl-Break has nothing to stop.
    run.Type("\x03");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
    EXPECT_EQ(Joined(run.NormalScreenLines()), "");
}

TEST(WaysOut, TerminationSignalsAtThePromptGiveTheTerminalBackAndEndByThatSignal) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        TempTree tree;
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"x"}, &error)) << error;
        ASSERT_TRUE(ScreenBecomes(run, DrawEmptySearchAtPrompt));

        run.SendSignal(signal);
        run.WaitForExit(ExitWaitMs);
        EXPECT_TRUE(run.Status().Signalled && run.Status().Signal == signal) << run.Status().Describe();
        ExpectTerminalGivenBack(run);
    }
}

}  // namespace
}  // namespace gxtest
