// GX with /U on a real terminal: the host's own text as its characters, cell by cell
// (wide characters in two), bytes that are no UTF-8 as their code page glyphs, long
// paths elided to keep their row, and a walk through paths longer than DOS allows.
//
// The files here end their lines with CR LF, which ends a line with and without /U, so
// that these tests show the screen's rules alone.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

// Puts cells one by one from (row, col): a wide character is followed by WideCharTail,
// whose colours the terminal does not keep apart from the character's.
void PutCells(ExpectedScreen& e, int row, int col, const std::u32string& cells, int attr) {
    for (char32_t c : cells) {
        e.Fill(row, col, col, c, c == WideCharTail ? -1 : attr);
        ++col;
    }
}

constexpr char32_t Tail = WideCharTail;

TEST(HostTextScreen, AUtf8LineAndNameAreShownAsTheirCharactersCellByCell) {
    TempTree tree;
    // Accented Latin, Greek, Cyrillic, CJK and a fullwidth letter; an e with a combining
    // acute (the mark takes no cell) and a zero-width joiner (not shown either).
    const std::string line =
        "caf\xC3\xA9 \xCE\xA3\xCE\xB1\xCF\x82 \xD0\x9F\xD1\x80\xD0\xB8 \xE4\xB8\xAD\xE6\x96\x87 "
        "\xEF\xBD\x97! e\xCC\x81x\xE2\x80\x8Dy";
    const std::string name = "w/\xC3\xA9\xE4\xB8\xAD.txt";  // é中.txt
    tree.Write(name, "before\r\n" + line + "\r\n");
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/U", "\xE4\xB8\xAD\xE6\x96\x87"}, &error)) << error;

    const std::u32string shownLine = {U'c', U'a', U'f', U'é', U' ', U'Σ', U'α', U'ς', U' ', U'П', U'р', U'и', U' ',
                                      U'中', Tail, U'文', Tail, U' ', U'ｗ', Tail, U'!', U' ', U'e', U'x', U'y', U' '};
    std::u32string shownName;
    for (char32_t c : DecodeUtf8(tree.DosPath("w") + "\\")) shownName += c;
    shownName += {U'é', U'中', Tail, U'.', U't', U'x', U't', U'(', U'2', U')', U' '};
    // One match fills no page: the summary follows at once, the progress text below
    // the match.
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "", now);
        // The header holds the match string's wide characters in two cells each.
        PutCells(e, 25, 2, {U'[', U' ', U'中', Tail, U'文', Tail, U' ', U']'}, HeaderAttr);
        PutCells(e, 5, 3, shownName, TextAttr);
        PutCells(e, 6, 3, shownLine, TextAttr);
        PutCells(e, 6, 16, {U'中', Tail, U'文', Tail}, MarkAttr);  // the bytes that matched
        PutCells(e, 7, 3, shownName, TextAttr);
        DrawSummary(e, "\xE4\xB8\xAD\xE6\x96\x87", SummaryTotals{1, 2, 1, false});
        PutCells(e, 17, 56, {U'[', U' ', U'中', Tail, U'文', Tail, U' ', U']'}, HeaderAttr);
        DrawPrompt(e);
    }));
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

TEST(HostTextScreen, BytesThatAreNoUtf8ShowAsTheirGlyphsAndNothingActsOnTheTerminal) {
    TempTree tree;
    // A byte that starts no character, a lead byte without its continuation, a C1 CSI
    // written as UTF-8 (a control: its bytes are shown), an overlong slash, a character
    // cut short by the line end.
    const std::string line = "x\xFE\xC3(\xC2\x9B" "5m\xC0\xAF \xE2\x82";
    tree.Write("w/bad.txt", line + "\r\n");
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/U", "/N", "x"}, &error)) << error;
    const std::u32string shown = {U'x', U'■', U'├', U'(', U'┬', U'¢', U'5', U'm', U'└', U'»', U' ', U'Γ', U'é', U' '};
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "X", now);
        DrawListRows(e, {tree.DosPath("w/bad.txt") + "(1)", "", tree.DosPath("w/bad.txt") + "(1)"});
        PutCells(e, 6, 3, shown, TextAttr);
        PutCells(e, 6, 3, {U'x'}, MarkAttr);
        DrawSummary(e, "X", SummaryTotals{1, 1, 1, false});
        DrawPrompt(e);
    }));
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

TEST(HostTextScreen, AWideCharacterCutFromItsRightHalfByAWindowShowsAsABlank) {
    TempTree tree;
    // Seven matches of two rows each put the seventh line on row 18, its wide character
    // on columns 39 and 40; the summary's frame then covers column 40.
    const std::string line = "needle" + std::string(30, 'x') + "\xE4\xB8\xAD" "yz";
    std::string lines;
    for (int i = 0; i < 7; ++i) lines += line + "\r\n";
    tree.Write("w/wide.txt", lines);
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/U", "/N", "needle"}, &error)) << error;
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        for (int row = 5; row <= 22; ++row) e.Ignore(row, 2, 79);
        e.Put(18, 3, "needle", MarkAttr);
        e.Put(18, 9, std::string(30, 'x'), TextAttr);
        e.Fill(18, 39, 39, U' ', TextAttr);
        DrawSummary(e, "NEEDLE", SummaryTotals{1, 7, 7, false});
        DrawPrompt(e);
    }));
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

// A tree whose file paths pass the list row: w/<first>/<second>/third/ holds a file
// with a match and, last in the walk, a long file without one.
const std::string First = "first_directory_of_the_tree";
const std::string Second = "second_directory_of_the_tree";
const std::string Deep = "w/" + First + "/" + Second + "/third/";

TEST(HostTextScreen, APathTooLongForItsRowIsElidedInTheListAndTheProgressText) {
    TempTree tree;
    tree.Write(Deep + "found_it.txt", "a needle here\r\n");
    std::string many;
    for (int i = 0; i < 70000; ++i) many += "x\r\n";
    tree.Write(Deep + "zzz_many_lines.txt", many);
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/U", "/S", "/N", "needle"}, &error)) << error;

    // The start of the path up to a backslash, the mark, the file's own name and the
    // number, on one row; the rest of the row is blank and the row after it holds what
    // follows, not the rest of the path.
    const std::string head = tree.DosPath("w/" + First) + "\\";
    const std::string found = head + "\u2026\\found_it.txt(1)";
    const std::string progress = head + "\u2026\\zzz_many_lines.txt(69888)";  // the last 256th line
    ASSERT_LE(DecodeUtf8(progress).size(), 76u);
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {found, "a needle here", progress});
        e.Put(6, 5, "needle", MarkAttr);
        DrawSummary(e, "NEEDLE", SummaryTotals{2, 0, 1, false});
        e.Loosen(19, 41, 47);  // the count of lines has a thousands separator
        DrawPrompt(e);
    }));
    EXPECT_EQ(run.Snapshot().TextAt(19, 41, 7), " 70,001");
    EXPECT_FALSE(run.EverShowed(0, 0, "third\\found_it")) << "a row showed the path past its end";
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

// Waits on the line rules of /U: lines longer than DOS's are searched whole and shown
// from a mark with the match in view.
TEST(HostTextScreen, ALongLineIsShownWithItsMatchInView) {
    TempTree tree;
    const std::string line = std::string(4000, 'a') + "needle" + std::string(994, 'b');
    tree.Write("w/long.txt", line + "\n");
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/U", "/N", "needle"}, &error)) << error;
    ASSERT_TRUE(run.WaitForTextAnywhere("Matches found", ScreenWaitMs)) << run.Dump();
    const Picture p = run.Snapshot();
    const std::string name = tree.DosPath("w/long.txt") + "(1)";
    EXPECT_EQ(p.TextAt(5, 3, static_cast<int>(name.size())), name) << p.Dump();
    // The shown text starts with the mark, is at most 255 cells (four rows of the list
    // window at most), and holds the match; the progress text follows on the next row.
    EXPECT_EQ(p.At(6, 3).Char, U'\u2026') << p.Dump();
    std::string shown;
    for (int row = 6; row <= 9; ++row) shown += p.TextAt(row, 3, 76);
    EXPECT_NE(shown.find("needle"), std::string::npos) << p.Dump();
    EXPECT_EQ(p.TextAt(10, 3, static_cast<int>(name.size())), name) << p.Dump();
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

// A chain of directories whose paths pass 255 characters, a file with a match at every
// level. Without /U the walk stops where DOS paths end (64 characters); with /U every
// level is walked and every file searched.
TEST(HostTextScreen, AWalkDeeperThan255CharactersIsWholeWithUAndCutAsTodayWithout) {
    TempTree tree;
    constexpr int Levels = 14;
    std::string level = "w";
    int within64 = 0;
    for (int i = 0; i <= Levels; ++i) {
        tree.Write(level + "/f.txt", "needle\r\n");
        if (tree.DosPath(level + "/f.txt").size() <= 64) ++within64;
        level += "/level_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "_of_the_tree";
    }
    ASSERT_GT(tree.DosPath(level).size(), 255u);
    ASSERT_GE(within64, 1);
    struct Case {
        std::vector<std::string> args;
        int files;
    };
    const std::vector<Case> cases = {
        {{"/S", "/N", "/F", "needle"}, within64},
        {{"/U", "/S", "/N", "/F", "needle"}, Levels + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, c.args, &error)) << error;
        ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
            DrawOuterLayout(e, "NEEDLE", now);
            // Under /U the list window also takes row 22.
            for (int row = 5; row <= (c.args[0] == "/U" ? 22 : 21); ++row) e.Ignore(row, 2, 79);
            DrawSummary(e, "NEEDLE", SummaryTotals{c.files, c.files, c.files, false});
            DrawPrompt(e);
        }));
        run.Type("x");
        ASSERT_TRUE(EndsWithCode(run, 0));
        ExpectTerminalGivenBack(run);
    }
}

// On the screen with /U, a file and a directory that cannot be read are counted on the
// summary's row above the speed, and in the lines left on the normal screen after it, and
// the exit status is 2, as in batch mode; without /U the screen says nothing of them and
// ends with 0, as it always did.
TEST(HostTextScreen, WhatCouldNotBeReadIsCountedInTheSummaryAndTheExitStatusIsTwo) {
    const int as = UserRefusedByModes();
    if (as < 0) GTEST_SKIP() << "no user for whom a mode-000 file is unreadable";
    TempTree tree;
    tree.Write("w/a.txt", "a needle\r\n");
    tree.Write("w/locked.txt", "needle\r\n", 0);
    tree.Write("w/closed/b.txt", "needle\r\n");
    ASSERT_EQ(chmod(tree.Path("w/closed").c_str(), 0), 0);
    if (!RefusedReading(tree.Path("w/locked.txt"), as) || !RefusedReading(tree.Path("w/closed"), as))
        GTEST_SKIP() << "the mode-000 fixture is readable here";
    for (const bool host : {true, false}) {
        SCOPED_TRACE(host ? "/U" : "without /U");
        std::vector<std::string> args = {"/S", "/N", "*.txt", "needle"};
        if (host) args.insert(args.begin(), "/U");
        RunSpec spec;
        std::string error;
        ASSERT_TRUE(PrepareGx(GxSetup{tree}, args, spec, &error)) << error;
        spec.RunAs = geteuid() == 0 ? as : -1;
        TerminalRun run;
        ASSERT_TRUE(run.Start(spec, &error)) << error;
        ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
            DrawOuterLayout(e, "NEEDLE", now);
            for (int row = 5; row <= 21; ++row) e.Ignore(row, 2, 79);
            DrawSummary(e, "NEEDLE", SummaryTotals{1, 1, 1, false});
            if (host) e.Put(21, 41, "      2 Not read: 1 file, 1 directory", TextAttr);
            DrawPrompt(e);
        }));
        run.Type("x");
        ASSERT_TRUE(EndsWithCode(run, host ? 2 : 0));
        ExpectTerminalGivenBack(run);
        const std::vector<std::string> lines = run.NormalScreenLines();
        const bool said = std::find(lines.begin(), lines.end(), "      2 Not read: 1 file, 1 directory") != lines.end();
        EXPECT_EQ(said, host) << Joined(lines);
    }
    chmod(tree.Path("w/closed").c_str(), 0755);  // for the tree's removal
}

}  // namespace
}  // namespace gxtest
