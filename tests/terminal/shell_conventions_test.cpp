// GX on a real terminal, as a shell user expects a command to behave: help and version
// texts, no colour when asked or when the terminal has none, a terminal that cannot
// draw a screen taken like a pipe, and terminals of any size.
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

// A compiled terminfo entry (made with tic) of a terminal that addresses the cursor and
// has no colours: gxmono|GX test monochrome terminal, am, cols#80, lines#25,
// cup=\E[%i%p1%d;%p2%dH, bold=\E[1m, rev=\E[7m,
const unsigned char MonoEntry[] = {
    0x1a, 0x01, 0x23, 0x00, 0x02, 0x00, 0x03, 0x00, 0x23, 0x00, 0x1b, 0x00, 0x67, 0x78, 0x6d, 0x6f,
    0x6e, 0x6f, 0x7c, 0x47, 0x58, 0x20, 0x74, 0x65, 0x73, 0x74, 0x20, 0x6d, 0x6f, 0x6e, 0x6f, 0x63,
    0x68, 0x72, 0x6f, 0x6d, 0x65, 0x20, 0x74, 0x65, 0x72, 0x6d, 0x69, 0x6e, 0x61, 0x6c, 0x00, 0x00,
    0x01, 0x00, 0x50, 0x00, 0xff, 0xff, 0x19, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x11, 0x00,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x16, 0x00, 0x1b, 0x5b,
    0x25, 0x69, 0x25, 0x70, 0x31, 0x25, 0x64, 0x3b, 0x25, 0x70, 0x32, 0x25, 0x64, 0x48, 0x00, 0x1b,
    0x5b, 0x31, 0x6d, 0x00, 0x1b, 0x5b, 0x37, 0x6d, 0x00,
};
// gxnocup|GX test glass terminal, cols#80, colors#8,  (no cursor addressing)
const unsigned char NoCursorEntry[] = {
    0x1a, 0x01, 0x1f, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x67, 0x78, 0x6e, 0x6f,
    0x63, 0x75, 0x70, 0x7c, 0x47, 0x58, 0x20, 0x74, 0x65, 0x73, 0x74, 0x20, 0x67, 0x6c, 0x61, 0x73,
    0x73, 0x20, 0x74, 0x65, 0x72, 0x6d, 0x69, 0x6e, 0x61, 0x6c, 0x00, 0x00, 0x50, 0x00, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x08, 0x00,
};

// Puts the two entries into tree/ti, for TERMINFO.
std::string MakeTerminfo(const TempTree& tree) {
    tree.Write("ti/g/gxmono", std::string_view(reinterpret_cast<const char*>(MonoEntry), sizeof MonoEntry));
    tree.Write("ti/g/gxnocup", std::string_view(reinterpret_cast<const char*>(NoCursorEntry), sizeof NoCursorEntry));
    return "TERMINFO=" + tree.Path("ti");
}

// A run in tree with the environment entries env, where an entry "TERMINFO" stands for
// the directory of the two entries above.
GxSetup SetupWithEnv(const TempTree& tree, const std::vector<std::string>& env) {
    GxSetup setup{tree};
    setup.Env = env;
    for (std::string& entry : setup.Env)
        if (entry == "TERMINFO") entry = MakeTerminfo(tree);
    return setup;
}

// ----------------------------------------------------------------------------- help

TEST(ShellConventions, HelpAndVersionAreWrittenOnTheNormalScreenWithExitCodeZero) {
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Lines;  // empty: the help
        int Code;
    };
    const std::vector<std::string> version = {std::string(TitleText), std::string(NoticeText)};
    const std::vector<Case> cases = {
        {{"--help"}, {}, 0},  {{"-h"}, {}, 0},         {{"/H"}, {}, 0},
        {{"-?"}, {}, 0},      {{"/?"}, {}, 0},         {{"--HELP"}, {}, 0},
        {{"/u", "--help"}, {}, 0},
        {{"*.c", "/s", "--help"}, {}, 0},  // anywhere, read in turn like an option
        {{"--version"}, version, 0},  {{"--Version"}, version, 0},
        {{}, UsageLines, 1},  // no parameters: the usage text as ever, exit code 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.empty() ? "no parameters" : c.Args.back());
        TempTree tree;
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, c.Args, &error)) << error;
        ASSERT_TRUE(EndsWithCode(run, c.Code));
        if (c.Lines.empty()) {
            EXPECT_TRUE(IsTheHelp(run.NormalScreenLines())) << Joined(run.NormalScreenLines());
        } else {
            EXPECT_EQ(Joined(run.NormalScreenLines()), Joined(c.Lines));
        }
        EXPECT_FALSE(run.AltScreenEntered()) << "a window was drawn";
        ExpectTerminalGivenBack(run);
    }
}

// A GX_THREADS that names no number of threads is refused, named, before any window.
TEST(ShellConventions, AGxThreadsThatIsNoNumberEndsGxWithExitCodeOne) {
    for (const char* setting : {"abc", "4x", "-1", " 2"}) {
        SCOPED_TRACE(setting);
        TempTree tree;
        tree.Write("w/a.txt", "hello\r\n");
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, SetupWithEnv(tree, {std::string("GX_THREADS=") + setting}), {"*.txt", "hello"},
                            &error)) << error;
        ASSERT_TRUE(EndsWithCode(run, 1));
        EXPECT_EQ(Joined(run.NormalScreenLines()), Joined({"GX_THREADS is not a number or all: " + std::string(setting)}));
        EXPECT_FALSE(run.AltScreenEntered()) << "a window was drawn";
    }
}

TEST(ShellConventions, AHelpWordAfterACommandLineErrorComesTooLate) {
    TempTree tree;
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/x", "--help"}, &error)) << error;
    ASSERT_TRUE(EndsWithCode(run, 1));
    EXPECT_EQ(Joined(run.NormalScreenLines()), Joined({"Unrecognized option: /x"}));
}

// ------------------------------------------------------------------------ no colour

// Every SGR parameter in the stream is one of the monochrome attributes (or their
// resets): no colour ever goes out. Describes the first one that is not.
std::string ColourSequenceIn(const std::string& stream) {
    for (std::size_t at = stream.find("\x1b["); at != std::string::npos; at = stream.find("\x1b[", at + 1)) {
        const std::size_t end = stream.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || stream[end] != 'm') continue;  // not an SGR sequence
        const std::string parameters = stream.substr(at + 2, end - at - 2);
        std::size_t start = 0;
        while (start <= parameters.size()) {
            const std::size_t stop = std::min(parameters.find(';', start), parameters.size());
            const std::string p = parameters.substr(start, stop - start);
            if (!(p.empty() || p == "0" || p == "1" || p == "4" || p == "7" || p == "22" || p == "24" || p == "27"))
                return "ESC[" + parameters + "m";
            start = stop + 1;
        }
    }
    return "";
}

// The picture of `gx /n hello` at its final prompt, in a tree where one line matches.
Picture SummaryPicture(const TempTree& tree, const std::vector<std::string>& env, std::string* stream) {
    tree.Write("w/a.txt", "say hello\r\n");
    const GxSetup setup = SetupWithEnv(tree, env);
    TerminalRun run;
    std::string error;
    if (!StartGx(run, setup, {"/n", "hello"}, &error)) {
        ADD_FAILURE() << error;
        return {};
    }
    const std::string a = tree.DosPath("w/a.txt");
    EXPECT_TRUE(run.WaitForText(24, 41, PromptText, ScreenWaitMs) && run.WaitForTextAnywhere("Matches found", ScreenWaitMs))
        << run.Dump();
    run.WaitForQuiet(StandingMs, ScreenWaitMs);
    const Picture picture = run.Snapshot();
    run.Type("x");
    EXPECT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
    *stream = run.Output();
    return picture;
}

// What a monochrome display makes of the attributes the colour picture has, cell by
// cell: the windows' text (0x1B) and frames (0x1A) bright, their headers (0x70)
// reverse, the title and notice (0x1F on every display) and the prompt (0x1E) bright.
std::string MonochromeProblem(const Picture& colour, const Picture& mono) {
    if (colour.Rows != mono.Rows || colour.Columns != mono.Columns) return "the pictures differ in size";
    for (int row = 1; row <= colour.Rows; ++row) {
        for (int col = 1; col <= colour.Columns; ++col) {
            const TermCell c = colour.At(row, col);
            const TermCell m = mono.At(row, col);
            const std::string where = "row " + std::to_string(row) + ", column " + std::to_string(col);
            const bool speedLine = row == 22 && col >= 41 && col <= 79;  // depends on the clock
            if (!speedLine && (c.Char == 0 ? U' ' : c.Char) != (m.Char == 0 ? U' ' : m.Char))
                return where + ": another character";
            if (m.Fg != DefaultColor || m.Bg != DefaultColor) return where + ": a colour";
            const bool header = c.Attr() == 0x1F && row != 2 && row != 3;
            if (m.Reverse != header || m.Bold == header || m.Underline)
                return where + ": bold " + std::to_string(m.Bold) + ", reverse " + std::to_string(m.Reverse) +
                       ", underline " + std::to_string(m.Underline) + " for colour attribute " +
                       std::to_string(c.Attr());
        }
    }
    return "";
}

TEST(ShellConventions, NoColourShowsTheMonochromeAttributesAndSendsNoColourSequence) {
    TempTree tree;
    std::string colourStream;
    const Picture colour = SummaryPicture(tree, {}, &colourStream);
    ASSERT_NE(ColourSequenceIn(colourStream), "") << "the colour run itself sent no colour";
    ASSERT_EQ(colour.At(5, 3).Attr(), TextAttr);
    struct Case {
        const char* Name;
        std::vector<std::string> Env;
        bool Monochrome;
    };
    const std::vector<Case> cases = {
        {"NO_COLOR set", {"NO_COLOR=1"}, true},
        {"NO_COLOR set on a terminal with colours", {"NO_COLOR=yes", "TERM=xterm-256color"}, true},
        {"a terminal without colours", {"TERMINFO", "TERM=gxmono"}, true},
        {"NO_COLOR empty", {"NO_COLOR="}, false},
        {"a terminal without a terminfo entry", {"TERMINFO", "TERM=gx-no-such-terminal"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string stream;
        const Picture picture = SummaryPicture(tree, c.Env, &stream);
        if (c.Monochrome) {
            EXPECT_EQ(ColourSequenceIn(stream), "");
            EXPECT_EQ(MonochromeProblem(colour, picture), "") << picture.Dump();
        } else {
            EXPECT_NE(ColourSequenceIn(stream), "");
            EXPECT_EQ(picture.At(5, 3).Attr(), TextAttr) << picture.Dump();
        }
    }
}

// ------------------------------------------------- terminals that cannot draw a screen

TEST(ShellConventions, ATerminalThatCannotAddressTheCursorGetsThePlainReport) {
    for (const std::vector<std::string>& env :
         {std::vector<std::string>{"TERM=dumb"}, std::vector<std::string>{"TERMINFO", "TERM=gxnocup"}}) {
        SCOPED_TRACE(env.back());
        TempTree tree;
        tree.Write("w/a.txt", "first\r\nsay hello\r\n");
        tree.Write("w/b.txt", "\x1b[2Jhello\r\n");
        const GxSetup setup = SetupWithEnv(tree, env);
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, setup, {"*.txt", "hello"}, &error)) << error;
        // No key is typed: a batch run waits for none.
        ASSERT_TRUE(EndsWithCode(run, 0));
        EXPECT_FALSE(run.AltScreenEntered()) << "a screen was drawn";
        const std::vector<std::string> lines = run.NormalScreenLines();
        ASSERT_GE(lines.size(), 5u) << Joined(lines);
        EXPECT_EQ(lines[0], "a.txt:2:say hello");
        // On a terminal no byte of a file is a control: ESC shows as its glyph.
        EXPECT_EQ(lines[1], "b.txt:1:\u2190[2Jhello");
        EXPECT_EQ(lines[2], SmallCount(2) + " Files searched");
        EXPECT_EQ(lines[3], SmallCount(3) + " Lines searched");
        EXPECT_EQ(lines[4], SmallCount(2) + " Matches found");
        ExpectTerminalGivenBack(run);
    }
}

// With /U the plain report on a terminal shows the host's UTF-8 as the screen does, as
// its characters, in the names too; a control byte still shows as its glyph. Without /U
// every byte is its code page glyph, as before.
TEST(ShellConventions, UnderUTheReportOnADumbTerminalWritesTheHostsUtf8) {
    TempTree tree;
    tree.Write("w/gr\u00f6\u00dfe.txt", "Stra\u00dfe hello\x1b[2J\r\n");
    struct Case {
        std::vector<std::string> Args;
        std::string Line;
    };
    const std::vector<Case> cases = {
        {{"/u", "*.txt", "hello"}, "gr\u00f6\u00dfe.txt:1:Stra\u00dfe hello\u2190[2J"},
        {{"*.txt", "hello"}, "gr\u251c\u2562\u251c\u0192e.txt:1:Stra\u251c\u0192e hello\u2190[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.front());
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, SetupWithEnv(tree, {"TERM=dumb"}), c.Args, &error)) << error;
        ASSERT_TRUE(EndsWithCode(run, 0));
        const std::vector<std::string> lines = run.NormalScreenLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.Line);
        ExpectTerminalGivenBack(run);
    }
}

// ---------------------------------------------------------------------- terminal size

// The 80 x 25 part of picture from (top, left) on, as a picture of its own.
Picture Crop(const Picture& picture, int top, int left) {
    Picture part;
    part.Rows = DefaultRows;
    part.Columns = DefaultColumns;
    for (int row = 0; row < DefaultRows; ++row)
        for (int col = 0; col < DefaultColumns; ++col) part.Cells.push_back(picture.At(top + row, left + col));
    return part;
}

// Cells outside the centred picture are blank in the terminal's own colours.
std::string MarginProblem(const Picture& picture, int top, int left) {
    for (int row = 1; row <= picture.Rows; ++row) {
        for (int col = 1; col <= picture.Columns; ++col) {
            if (row >= top && row < top + DefaultRows && col >= left && col < left + DefaultColumns) continue;
            const TermCell c = picture.At(row, col);
            if ((c.Char != 0 && c.Char != U' ') || c.Bg != DefaultColor)
                return "row " + std::to_string(row) + ", column " + std::to_string(col) + " is not blank";
        }
    }
    return "";
}

// Waits until the terminal of rows x columns shows the 80 x 25 picture draw() describes
// centred, with blank margins.
::testing::AssertionResult CentredPictureBecomes(TerminalRun& run, int rows, int columns,
                                                 const std::function<void(ExpectedScreen&, const Picture&)>& draw) {
    const int top = (rows - DefaultRows) / 2 + 1;
    const int left = (columns - DefaultColumns) / 2 + 1;
    std::string problem;
    const bool ok = run.WaitUntil(
        [&] {
            const Picture now = run.Snapshot();
            const Picture part = Crop(now, top, left);
            ExpectedScreen e;
            draw(e, part);
            problem = e.Compare(part);
            if (problem.empty()) problem = MarginProblem(now, top, left);
            return problem.empty();
        },
        ScreenWaitMs);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problem << "\n" << run.Dump();
}

// Waits until every one of texts stands somewhere on the terminal, whole.
::testing::AssertionResult ShowsAll(TerminalRun& run, const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
        if (!run.WaitForTextAnywhere(text, ScreenWaitMs))
            return ::testing::AssertionFailure() << "not shown: [" << text << "]\n" << run.Dump();
    return ::testing::AssertionSuccess();
}

struct SizeTree {
    TempTree Tree;
    std::string A, B;
    SizeTree() {
        Tree.Write("w/a.txt", "say hello\r\n");
        Tree.Write("w/b.txt", "one\r\nhello again\r\n");
        A = Tree.DosPath("w/a.txt");
        B = Tree.DosPath("w/b.txt");
    }
};

TEST(ShellConventions, ASmallTerminalAlwaysShowsTheMatchThePromptAndTheSummary) {
    SizeTree t;
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{t.Tree}, {"*.txt", "hello"}, &error, 20, 60)) << error;
    // At the first pause: the row of the match, its line and the prompt.
    ASSERT_TRUE(ShowsAll(run, {t.A + "(1)", "say hello", std::string(PromptText)}));

    // Grown to 120 x 40 in the middle of the pause: the whole picture, centred.
    run.Resize(40, 120);
    ASSERT_TRUE(CentredPictureBecomes(run, 40, 120, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "HELLO", now);
        DrawListRows(e, {t.A + "(1)", "say hello"});
        DrawPrompt(e);
    }));
    run.Type(" ");
    ASSERT_TRUE(CentredPictureBecomes(run, 40, 120, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "HELLO", now);
        DrawListRows(e, {t.A + "(1)", "say hello", "", "", t.B + "(2)", "hello again"});
        DrawPrompt(e);
    }));

    // Back to 60 x 20 for the summary: the summary window whole, and the prompt.
    run.Resize(20, 60);
    run.Type(" ");
    ASSERT_TRUE(ShowsAll(run, {"[ HELLO ]", SmallCount(2) + " Files searched", SmallCount(3) + " Lines searched",
                               SmallCount(2) + " Matches found", std::string(PromptText)}));
    run.Type(" ");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
    EXPECT_EQ(Joined(run.NormalScreenLines()), "") << "the normal screen is as it was before";
}

TEST(ShellConventions, ALargeTerminalShowsThePictureCentredAndAResizePlacesItAgain) {
    SizeTree t;
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{t.Tree}, {"/n", "*.txt", "hello"}, &error, 40, 120)) << error;
    const std::vector<std::string> rows = {t.A + "(1)", "say hello", "", "", t.B + "(2)", "hello again", "", "",
                                           t.B + "(2)"};
    auto drawSummary = [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "HELLO", now);
        DrawListRows(e, rows);
        DrawSummary(e, "HELLO", SummaryTotals{2, 3, 2, false});
        e.Ignore(22, 41, 79);  // the speed line depends on the clock
        DrawPrompt(e);
    };
    ASSERT_TRUE(CentredPictureBecomes(run, 40, 120, drawSummary));

    run.Resize(20, 60);
    ASSERT_TRUE(ShowsAll(run, {SmallCount(2) + " Files searched", SmallCount(2) + " Matches found",
                               std::string(PromptText)}));
    run.Resize(31, 100);
    ASSERT_TRUE(CentredPictureBecomes(run, 31, 100, drawSummary));
    run.Resize(25, 80);
    ASSERT_TRUE(ScreenBecomes(run, drawSummary));
    run.Type(" ");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

}  // namespace
}  // namespace gxtest
