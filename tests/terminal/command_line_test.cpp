// GX on a real terminal: what the command line and the ignore file put on the screen.
#include <algorithm>
#include <string>
#include <vector>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

TEST(CommandLine, ErrorsAreOneLineOnTheNormalScreenWithExitCodeOne) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"*.c", "/x", "hello"}, "Unrecognized option: /x"},
        {{"*.c", "-5"}, "Unrecognized option: -5"},
        {{"hello", "world"}, "More than one match string specified"},
        {{"a b", "c d"}, "More than one match string specified"},
        {{"*.txt", "\"end.\""}, "More than one file mask specified"},
        {{"*.c", "*.h", "x"}, "More than one file mask specified"},
        {{"x", "/M"}, "No file mask specified after /M"},
        {{"x", "-m"}, "No file mask specified after -m"},
        // Values too long to hold, whatever the shell hands over: refused, never cut.
        {{"*.c", std::string(256, 'q')}, "Match string longer than 255 characters"},
        {{std::string(300, 'a') + ".c", "x"}, "File mask longer than 255 characters"},
        {{"/u", std::string(4095, 'a') + ".c", "x"}, "File mask longer than 4096 characters"},
    };
    for (const IgnoreFile ignore : {IgnoreFile::OnPath, IgnoreFile::Nowhere}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message + (ignore == IgnoreFile::Nowhere ? ", no ignore file" : ""));
            TempTree tree;
            TerminalRun run;
            std::string error;
            ASSERT_TRUE(StartGx(run, GxSetup{tree, ignore}, c.args, &error)) << error;
            ASSERT_TRUE(EndsWithCode(run, 1));

            std::vector<std::string> want;
            if (ignore == IgnoreFile::Nowhere) want.push_back(std::string(IgnoreMissingText));
            want.push_back(c.message);
            EXPECT_EQ(Joined(run.NormalScreenLines()), Joined(want));
            EXPECT_FALSE(run.AltScreenEntered()) << "a window was drawn";
            ExpectTerminalGivenBack(run);
        }
    }
}

TEST(CommandLine, TheBottomHeaderShowsTheFinalMatchString) {
    const std::string longWord(80, 'q');
    struct Case {
        std::vector<std::string> args;
        std::string shown;  // the match string as the headers show it
    };
    const std::vector<Case> cases = {
        {{"hello"}, "HELLO"},
        {{"/c", "Hello"}, "Hello"},
        {{"-C", "MiXed"}, "MiXed"},
        {{"*.c", "hello  world"}, "HELLO  WORLD"},   // a shell word with two blanks keeps both
        {{"#97bc"}, "ABC"},                          // decoded, then upper-cased
        {{"/c", "#97bc"}, "abc"},
        {{"*.c", "say \"hi\""}, "SAY \"HI\""},
        {{longWord}, std::string(80, 'Q')},          // cut at the frame's right edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        TempTree tree;
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, c.args, &error)) << error;
        ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
            DrawOuterLayout(e, c.shown, now);
            DrawSummary(e, c.shown, SummaryTotals{});
            e.Fill(22, 41, 79, U' ', TextAttr);  // no lines searched: no speed line
            DrawPrompt(e);
        }));
        run.Type("\r");
        ASSERT_TRUE(EndsWithCode(run, 0));
        ExpectTerminalGivenBack(run);
    }
}

TEST(IgnoreFile, FoundInAnyOfItsThreePlacesNoMessageIsWritten) {
    for (const IgnoreFile place : {IgnoreFile::InWorkDir, IgnoreFile::BesideProgram, IgnoreFile::OnPath}) {
        SCOPED_TRACE(static_cast<int>(place));
        TempTree tree;
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree, place}, {}, &error)) << error;
        ASSERT_TRUE(EndsWithCode(run, 1));
        const std::vector<std::string> lines = run.NormalScreenLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "Usage: GX [Options] [d:][path\\][mask] MatchString");
    }
}

TEST(IgnoreFile, OneTooLargeToStoreEndsWithThreeBeforeAnyWindow) {
    std::string tooLarge;
    for (int i = 0; i < 20000; ++i) tooLarge += "EXE\r\n";  // 80,000 bytes of entries
    TempTree tree;
    TerminalRun run;
    std::string error;
    GxSetup setup{tree};
    setup.IgnoreContent = tooLarge;
    ASSERT_TRUE(StartGx(run, setup, {"needle"}, &error)) << error;
    ASSERT_TRUE(EndsWithCode(run, 3));
    EXPECT_EQ(Joined(run.NormalScreenLines()), Joined({"Failed to load File list, status = 0"}));
    EXPECT_FALSE(run.AltScreenEntered()) << "a window was drawn";
    ExpectTerminalGivenBack(run);
}

// Over the most, the notice comes before the first window; the readers that run are
// those asked for but never more than the processors (also when held to two and to
// one), and none for a search of one file.
TEST(ReaderThreadsSetting, OverTheMostItIsSaidBeforeTheFirstWindowAndTheMostAreUsed) {
    struct Case {
        std::string Setting;
        int Readers;
        std::vector<std::string> Notice;
    };
    const std::vector<Case> cases = {
        {"99999", 64, {"GX_THREADS is over 64... using 64 threads"}},
        {"184467440737095516160", 64, {"GX_THREADS is over 64... using 64 threads"}},
        {"00003", 3, {}},
    };
    for (const int held : {0, 2, 1}) {  // 0: on every CPU the tests may use
        const HeldToCpus hold(held);
        if (held != 0 && !hold.Held()) continue;
        const int cpus = UsableCpus();
        for (const int files : {1, 12}) {
            TempTree tree;
            for (int n = 0; n < files; ++n)
                tree.Write("w/f" + std::to_string(10 + n) + ".txt", n == 0 ? "needle\r\n" : "hay\r\n");
            for (const Case& c : cases) {
                SCOPED_TRACE(c.Setting + ", " + std::to_string(files) + " files, " + std::to_string(cpus) + " CPUs");
                GxSetup setup{tree};
                setup.Env = {"GX_THREADS=" + c.Setting};
                TerminalRun run;
                std::string error;
                ASSERT_TRUE(StartGx(run, setup, {"needle"}, &error)) << error;
                // At the pause after the match every reader is still there, beside the
                // program's own thread: they stop only once every file is shown.
                ASSERT_TRUE(run.WaitForText(24, 41, PromptText, ScreenWaitMs)) << run.Dump();
                const int readers = files == 1 || cpus == 1 ? 0 : std::min(c.Readers, cpus);
                EXPECT_EQ(ThreadCount(run.Pid()), 1 + readers);
                run.Type("x");
                ASSERT_TRUE(run.WaitForTextAnywhere("Files searched", ScreenWaitMs)) << run.Dump();
                run.Type("x");
                ASSERT_TRUE(EndsWithCode(run, 0));
                EXPECT_EQ(Joined(run.NormalScreenLines()), Joined(c.Notice));
                ExpectTerminalGivenBack(run);
            }
        }
    }
}

}  // namespace
}  // namespace gxtest
