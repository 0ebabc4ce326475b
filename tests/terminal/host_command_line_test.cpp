// The /U command line on a real terminal: standard input searched while the keys come
// from the terminal, and several masks in one summary.
#include <string>
#include <vector>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

// The rows of the list window (screen rows 5 to 21), one a line.
std::string ListText(const TerminalRun& run) {
    std::string list;
    for (int row = 5; row <= 21; ++row) list += run.RowText(row) + "\n";
    return list;
}

// Standard input a pipe: its lines are searched as "(standard input)", and every pause
// takes its key from the terminal, where the person is, not from the data; the
// terminal is given back as it was.
TEST(HostCommandLine, APipeIsSearchedAndThePausesTakeTheirKeysFromTheTerminal) {
    TempTree tree;
    tree.Write("w/a.txt", "root in a file\n");
    GxSetup setup{tree};
    setup.Input = InputKind::Pipe;
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, setup, {"/u", "root"}, &error)) << error;
    // Bytes that would be keys if they were read as keys: the q would stop the search.
    // Nine matches: the pause comes once the first eight fill the page.
    std::string data = "first root\nq\n";
    for (int i = 3; i <= 9; ++i) data += "root " + std::to_string(i) + "\n";
    data += "second root\n";
    run.WriteInput(data);
    run.CloseInput();
    ASSERT_TRUE(run.WaitForTextAnywhere(PromptText, ScreenWaitMs)) << run.Dump();
    EXPECT_NE(ListText(run).find("(standard input)(1)"), std::string::npos) << run.Dump();
    EXPECT_NE(ListText(run).find("first root"), std::string::npos) << run.Dump();
    EXPECT_EQ(ListText(run).find("second root"), std::string::npos) << run.Dump();
    run.Type(" ");
    ASSERT_TRUE(run.WaitForTextAnywhere("second root", ScreenWaitMs)) << run.Dump();
    EXPECT_NE(ListText(run).find("(standard input)(10)"), std::string::npos) << run.Dump();
    EXPECT_EQ(ListText(run).find("a.txt"), std::string::npos) << "no mask: the working directory is not searched";
    ASSERT_TRUE(run.WaitForTextAnywhere("Matches found", ScreenWaitMs)) << run.Dump();
    EXPECT_NE(ListText(run).find("1 Files searched"), std::string::npos) << run.Dump();
    EXPECT_NE(ListText(run).find("9 Matches found"), std::string::npos) << run.Dump();
    EXPECT_EQ(ListText(run).find("Terminated"), std::string::npos) << run.Dump();
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

// "-" among the masks: standard input in its place in the walk, the files of the
// other masks before and after it, all in one summary; Esc at a pause ends it all.
TEST(HostCommandLine, StandardInputStandsWhereItsMaskStandsAndEscEndsTheWholeSearch) {
    TempTree tree;
    tree.Write("w/a.txt", "root in a\n");
    tree.Write("w/src/b.txt", "root in b\n");
    GxSetup setup{tree};
    setup.Input = InputKind::Pipe;
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, setup, {"/u", "/n", "a.txt", "-", "src", "root"}, &error)) << error;
    run.WriteInput("piped root\n");
    run.CloseInput();
    ASSERT_TRUE(run.WaitForTextAnywhere("Matches found", ScreenWaitMs)) << run.Dump();
    const std::string list = ListText(run);
    const std::size_t a = list.find("a.txt(1)");
    const std::size_t piped = list.find("(standard input)(1)");
    const std::size_t b = list.find("b.txt(1)");
    ASSERT_NE(a, std::string::npos) << list;
    ASSERT_NE(piped, std::string::npos) << list;
    ASSERT_NE(b, std::string::npos) << list;
    EXPECT_LT(a, piped) << list;
    EXPECT_LT(piped, b) << list;
    EXPECT_NE(list.find("3 Files searched"), std::string::npos) << list;
    EXPECT_NE(list.find("3 Matches found"), std::string::npos) << list;
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));

    // Esc at the first pause (a page of matches of the first mask, before its ninth):
    // neither standard input nor the masks after it are read.
    std::string lines;
    for (int i = 1; i <= 9; ++i) lines += "root " + std::to_string(i) + "\n";
    tree.Write("w/many.txt", lines);
    TerminalRun stopped;
    ASSERT_TRUE(StartGx(stopped, setup, {"/u", "many.txt", "-", "src", "root"}, &error)) << error;
    stopped.WriteInput("piped root\n");
    stopped.CloseInput();
    ASSERT_TRUE(stopped.WaitForTextAnywhere(PromptText, ScreenWaitMs)) << stopped.Dump();
    stopped.Type("\x1b");
    ASSERT_TRUE(stopped.WaitForTextAnywhere("Matches found", ScreenWaitMs)) << stopped.Dump();
    EXPECT_EQ(ListText(stopped).find("(standard input)"), std::string::npos) << stopped.Dump();
    EXPECT_NE(ListText(stopped).find("9 Matches found"), std::string::npos) << stopped.Dump();
    stopped.Type("x");
    ASSERT_TRUE(EndsWithCode(stopped, 0));
    ExpectTerminalGivenBack(stopped);
}

// A pipe whose writer sends nothing and never ends: Ctrl-C still ends GX at once, with
// 255 and ^C after the last picture, as during any other read.
TEST(HostCommandLine, CtrlCWhileAPipeSendsNothingEndsWith255) {
    TempTree tree;
    GxSetup setup{tree};
    setup.Input = InputKind::Pipe;
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, setup, {"/u", "root"}, &error)) << error;
    ASSERT_TRUE(run.WaitForTextAnywhere("(standard input)(0)", ScreenWaitMs)) << run.Dump();
    run.Type("\x03");
    run.WaitForExit(ExitWaitMs);
    ASSERT_TRUE(run.Status().Exited && run.Status().Code == 255) << run.Status().Describe() << "\n" << run.Dump();
    ExpectTerminalGivenBack(run);
    const std::vector<std::string> lines = run.NormalScreenLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "^C") << Joined(lines);
}

}  // namespace
}  // namespace gxtest
