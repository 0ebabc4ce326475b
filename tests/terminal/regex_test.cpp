// /R on a real terminal: a pattern that does not compile ends GX before any window with
// the library's words, and a run with lines not searched says so at its last pause.
#include <string>
#include <vector>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

TEST(Regex, APatternThatDoesNotCompileEndsBeforeAnyWindowWithExitCodeOne) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"/R", "*.c", "(abc"}, "Regular expression error at offset 4: missing closing parenthesis"},
        {{"-r", "/u", "*.c", "x{2,1}"}, "Regular expression error at offset 5: numbers out of order in {} quantifier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempTree tree;
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, c.args, &error)) << error;
        ASSERT_TRUE(EndsWithCode(run, 1));
        EXPECT_EQ(Joined(run.NormalScreenLines()), Joined({c.message}));
        EXPECT_FALSE(run.AltScreenEntered()) << "a window was drawn";
        ExpectTerminalGivenBack(run);
    }
}

TEST(Regex, LinesNotSearchedAreNotedLeftOfTheLastPrompt) {
    TempTree tree;
    tree.Write("w/a.txt", "aaa\r\n" + std::string(1023, 'a') + "b\r\n");
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/R", "/N", "*.txt", "(a+)+$"}, &error)) << error;
    ASSERT_TRUE(run.WaitForTextAnywhere("Files searched", ScreenWaitMs)) << run.Dump();
    ASSERT_TRUE(run.WaitForText(24, 41, PromptText, ScreenWaitMs)) << run.Dump();
    // Right before the prompt, over the frame.
    const std::string row = run.RowText(24);
    const std::size_t prompt = row.find(PromptText);
    ASSERT_NE(prompt, std::string::npos) << run.Dump();
    EXPECT_EQ(row.substr(prompt - 21, 21), " 1 line not searched ") << run.Dump();
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

}  // namespace
}  // namespace gxtest
