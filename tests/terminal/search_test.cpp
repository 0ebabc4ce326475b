// GX on a real terminal: a search through a small tree of CR LF files, its reports,
// pauses, Esc, the summary, Ctrl-C during the walk, and runs with no one at the keyboard.
#include <string>
#include <vector>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

// a.txt matches on line 2 of 3, b.txt on line 3 of 4 (in capitals), sub\c.txt on line
// 4 of 4; skip.obj matches too but its extension is on the ignore list.
const std::string TextA = "find the needle here";
const std::string TextB = "NEEDLE in caps";
const std::string TextC = "last needle";

void MakeSearchTree(const TempTree& tree) {
    tree.Write("w/a.txt", "first line\r\n" + TextA + "\r\nthird\r\n");
    tree.Write("w/b.txt", "one\r\ntwo\r\n" + TextB + "\r\nfour\r\n");
    tree.Write("w/skip.obj", "an ignored needle\r\n");
    tree.Write("w/sub/c.txt", "no\r\nno\r\nno\r\n" + TextC + "\r\n");
}

struct Names {
    std::string a, b, obj, c;
};
Names NamesIn(const TempTree& tree) {
    return {tree.DosPath("w/a.txt"), tree.DosPath("w/b.txt"), tree.DosPath("w/skip.obj"), tree.DosPath("w/sub/c.txt")};
}

// The list after every match of the tree has been reported and paused at.
std::vector<std::string> AllReports(const Names& n) {
    return {n.a + "(2)", TextA, "", "", n.b + "(3)", TextB, "", "", n.c + "(4)", TextC, "", "", n.c + "(4)"};
}

const SummaryTotals WholeTree{3, 11, 3, false};

TEST(Search, EveryMatchIsReportedUnderItsNameAndLineNumberWithAPause) {
    TempTree tree;
    MakeSearchTree(tree);
    const Names n = NamesIn(tree);
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/s", "needle"}, &error)) << error;

    // Any key goes on; the escape sequences of arrow and function keys are keys of
    // their own, not an Esc.
    struct Pause {
        std::vector<std::string> rows;
        const char* key;
    };
    const std::vector<Pause> pauses = {
        {{n.a + "(2)", TextA}, "\x1b[A"},                                           // up arrow
        {{n.a + "(2)", TextA, "", "", n.b + "(3)", TextB}, "\x1bOP"},                // F1
        {{n.a + "(2)", TextA, "", "", n.b + "(3)", TextB, "", "", n.c + "(4)", TextC}, "\r"},  // Enter
    };
    for (const Pause& pause : pauses) {
        SCOPED_TRACE("pause at " + pause.rows.back());
        auto drawPause = [&](ExpectedScreen& e, const Picture& now) {
            DrawOuterLayout(e, "NEEDLE", now);
            DrawListRows(e, pause.rows);
            DrawPrompt(e);
        };
        ASSERT_TRUE(ScreenBecomes(run, drawPause));
        if (&pause == &pauses.front()) {
            // The pause lasts until a key; the walk's time includes it.
            run.Pump(StandingMs);
            EXPECT_TRUE(PictureIs(run.Snapshot(), drawPause));
        }
        run.Type(pause.key);
    }

    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, AllReports(n));
        DrawSummary(e, "NEEDLE", WholeTree);
        DrawPrompt(e);
    }));
    EXPECT_EQ(SpeedRowProblem(run.Snapshot(), SpeedLine::Present), "");

    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
    EXPECT_EQ(Joined(run.NormalScreenLines()), "") << "the normal screen is as it was before";
}

TEST(Search, EscAtAPauseEndsTheWalkAndMarksTheSummaryTerminated) {
    TempTree tree;
    MakeSearchTree(tree);
    const Names n = NamesIn(tree);
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/s", "needle"}, &error)) << error;
    const std::vector<std::string> rows = {n.a + "(2)", TextA};
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, rows);
        DrawPrompt(e);
    }));

    run.Type("\x1b");
    // a.txt is not counted (Esc came before its end); its lines up to the match are.
    const SummaryTotals stopped{0, 2, 1, true};
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, rows);
        DrawSummary(e, "NEEDLE", stopped);
        DrawPrompt(e);
    }));
    EXPECT_EQ(SpeedRowProblem(run.Snapshot(), SpeedLine::Either), "");
    EXPECT_FALSE(run.EverShowed(0, 0, TextB)) << "a file after the Esc was searched";

    run.Type("\x1b");  // at the final prompt Esc is a key like any other

    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

TEST(Search, NoPauseAndNamesOnlyRunToTheSummaryWithoutAKey) {
    TempTree tree;
    MakeSearchTree(tree);
    const Names n = NamesIn(tree);
    struct Case {
        std::string option;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"/n", AllReports(n)},
        {"/f", {n.a + "(2)", n.b + "(3)", n.c + "(4)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, {c.option, "/s", "needle"}, &error)) << error;
        ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
            DrawOuterLayout(e, "NEEDLE", now);
            DrawListRows(e, c.rows);
            DrawSummary(e, "NEEDLE", WholeTree);
            DrawPrompt(e);
        }));
        EXPECT_EQ(SpeedRowProblem(run.Snapshot(), SpeedLine::Either), "");
        run.Type("x");
        ASSERT_TRUE(EndsWithCode(run, 0));
        ExpectTerminalGivenBack(run);
    }
}

TEST(Search, AnEmptyMatchStringListsTheFileNamesAndShowsNoSummary) {
    TempTree tree;
    MakeSearchTree(tree);
    const Names n = NamesIn(tree);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {{"/s", "*.*"}, {n.a, n.b, n.c}},
        {{"/s", "/i", "*.*"}, {n.a, n.b, n.obj, n.c}},  // /I lists the ignored extension too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, c.args, &error)) << error;
        ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
            DrawOuterLayout(e, "", now);  // "[  ]": two blanks between the brackets
            DrawListRows(e, c.rows);
            DrawPrompt(e);
        }));
        run.Type("x");
        ASSERT_TRUE(EndsWithCode(run, 0));
        ExpectTerminalGivenBack(run);
        EXPECT_FALSE(run.EverShowed(0, 0, "Files searched")) << "a summary was shown";
    }
}

TEST(Search, CtrlCAtAPauseLeavesTheLastPictureAndCaretCOnTheNormalScreen) {
    TempTree tree;
    MakeSearchTree(tree);
    const Names n = NamesIn(tree);
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/s", "needle"}, &error)) << error;
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {n.a + "(2)", TextA});
        DrawPrompt(e);
    }));
    const Picture atPause = run.Snapshot();

    run.Type("\x03");
    ASSERT_TRUE(EndsWithCode(run, 255));
    ExpectTerminalGivenBack(run);

    // The key wait answered, the prompt was blanked, and the next write of the text
    // stream stopped the program: the picture is the one at the pause without the prompt.
    std::vector<std::string> want;
    for (int row = 1; row <= atPause.Rows; ++row) want.push_back(atPause.RowText(row));
    want[23] = Utf8(Vertical) + std::string(78, ' ') + Utf8(Vertical);
    want.push_back("^C");
    const std::vector<std::string> lines = run.NormalScreenLines();
    std::size_t start = 0;
    bool found = false;
    for (; !found && start + want.size() <= lines.size(); ++start)
        found = std::equal(want.begin(), want.end(), lines.begin() + static_cast<std::ptrdiff_t>(start));
    ASSERT_TRUE(found) << "want the last picture, then ^C:\n" << Joined(want) << "the normal screen holds:\n"
                       << Joined(lines);
    --start;

    // It keeps the windows' colours too: compare every cell of the picture's rows that
    // are still on the screen (the rest went into the scrollback as text).
    const int firstRowOnScreen = static_cast<int>(start) - static_cast<int>(run.Scrollback().size()) + 1;
    int compared = 0;
    for (int row = 1; row <= atPause.Rows; ++row) {
        const int screenRow = firstRowOnScreen + row - 1;
        if (screenRow < 1) continue;
        for (int col = 1; col <= atPause.Columns; ++col) {
            const TermCell got = run.Cell(screenRow, col);
            const int wantAttr = row == 24 && col > 1 && col < 80 ? TextAttr : atPause.At(row, col).Attr();
            ASSERT_EQ(got.Attr(), wantAttr) << "picture row " << row << " col " << col;
            ++compared;
        }
    }
    EXPECT_GE(compared, 20 * 80) << "most of the picture should still be on the screen";
}

TEST(Search, WithNoOneAtTheKeyboardTheEndOfInputAnswersEsc) {
    struct Case {
        const char* name;
        InputKind input;
        std::string keys;  // what the input holds before its end
        SummaryTotals totals;
        std::string neverShown;
    };
    const std::vector<Case> cases = {
        {"input from /dev/null", InputKind::DevNull, "", {0, 2, 1, true}, TextB},
        {"a pipe holding one key", InputKind::Pipe, "x", {1, 6, 2, true}, TextC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        MakeSearchTree(tree);
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree, IgnoreFile::OnPath, "COM\r\nEXE\r\nOBJ\r\n", c.input}, {"/s", "needle"},
                            &error))
            << error;
        run.WriteInput(c.keys);
        run.CloseInput();

        ASSERT_TRUE(EndsWithCode(run, 0));
        ExpectTerminalGivenBack(run);
        EXPECT_TRUE(run.EverShowed(23, 53, "[ Terminated ]"));
        EXPECT_TRUE(run.EverShowed(18, 41, SmallCount(c.totals.Files) + " Files searched"));
        EXPECT_TRUE(run.EverShowed(19, 41, SmallCount(c.totals.Lines) + " Lines searched"));
        EXPECT_TRUE(run.EverShowed(20, 41, SmallCount(c.totals.Matches) + " Matches found"));
        EXPECT_TRUE(run.EverShowed(24, 41, PromptText));
        EXPECT_FALSE(run.EverShowed(0, 0, c.neverShown)) << "the walk went on after the end of input";
    }
}

TEST(Search, ControlBytesInALineOrTheMatchStringShowAsGlyphsAndNeverReachTheTerminal) {
    TempTree tree;
    // SOH, TAB, SO, an OSC title sequence, DEL and byte 155 (a C1 CSI if sent raw).
    tree.Write("w/ctl.txt", "plain\r\nctl:\x01\x09\x0e\x1b]0;GXDATA\x7f\x9b end\r\n");
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"ctl.txt", "#27]0;gxdata"}, &error)) << error;

    const std::string shownMatch = "\u2190]0;GXDATA";  // ESC shows as its arrow glyph
    const std::string shownLine = "ctl:\u263A\u25CB\u266B\u2190]0;GXDATA\u2302\u00A2 end";
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, shownMatch, now);
        DrawListRows(e, {tree.DosPath("w/ctl.txt") + "(2)", shownLine});
        DrawPrompt(e);
    }));
    run.Type("x");
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, shownMatch, now);
        DrawListRows(e, {tree.DosPath("w/ctl.txt") + "(2)", shownLine, "", "", tree.DosPath("w/ctl.txt") + "(2)"});
        DrawSummary(e, shownMatch, SummaryTotals{1, 2, 1, false});
        DrawPrompt(e);
    }));
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);

    const std::string& out = run.Output();
    EXPECT_EQ(out.find("\x1b]0;GXDATA"), std::string::npos) << "an escape sequence from the data reached the terminal";
    for (const char raw : {'\x01', '\x09', '\x0e', '\x7f'})
        EXPECT_EQ(out.find(raw), std::string::npos) << "raw byte " << static_cast<int>(raw) << " reached the terminal";
}

TEST(Search, ABackspaceOrBellInALineShowsAsItsGlyphAndNeitherActsInBothModes) {
    TempTree tree;
    // Six BS would rub out "secret" if they acted; a BEL would ring the bell. The second
    // match's heading shows that the progress text still counts after such a line.
    tree.Write("w/hide.txt", "secret\b\b\b\b\b\bneedle!\r\nring\aneedle\r\nplain\r\n");
    const std::string name = tree.DosPath("w/hide.txt");
    const std::string hidden = "secret\u25D8\u25D8\u25D8\u25D8\u25D8\u25D8needle!";  // BS is its glyph
    const std::string rung = "ring\u2022needle";                                          // BEL is its glyph
    // Under /U a match takes no blank rows.
    const std::vector<std::string> dosRows = {name + "(1)", hidden, "", "", name + "(2)", rung, "", "", name + "(2)"};
    const std::vector<std::string> hostRows = {name + "(1)", hidden, name + "(2)", rung, name + "(2)"};
    for (const std::vector<std::string>& args : {std::vector<std::string>{"/N", "hide.txt", "needle"},
                                                 std::vector<std::string>{"/U", "/N", "hide.txt", "needle"}}) {
        SCOPED_TRACE(args[0]);
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, args, &error)) << error;
        EXPECT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
            DrawOuterLayout(e, "NEEDLE", now);
            DrawListRows(e, args[0] == "/U" ? hostRows : dosRows);
            if (args[0] == "/U") {  // the bytes that matched
                e.Put(6, 15, "needle", MarkAttr);
                e.Put(8, 8, "needle", MarkAttr);
            }
            DrawSummary(e, "NEEDLE", SummaryTotals{1, 3, 2, false});
            DrawPrompt(e);
        }));
        run.Type("x");
        ASSERT_TRUE(EndsWithCode(run, 0));
        ExpectTerminalGivenBack(run);
        EXPECT_FALSE(run.EverShowed(6, 3, "needle!")) << "the backspaces rubbed out the line's text";
        EXPECT_EQ(run.Output().find('\a'), std::string::npos) << "the line's BEL reached the terminal";
    }
}

}  // namespace
}  // namespace gxtest
