// GX with /U on terminals of several sizes: the picture fills the terminal, a match
// takes its heading row and its text row, the search pauses once a page of matches
// is shown (Space a page, Enter one match, q or Esc stop, /N never), and a resize lays
// the picture out again with the matches shown.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

struct TermSize {
    int Rows;
    int Columns;
};

// Three files of 40 matching lines each, "needle 001" to "needle 120" across them, so
// that pages pass from one file to the next (and the readers of the parallel search
// have files to read ahead).
constexpr int FileCount = 3;
constexpr int LinesPerFile = 40;
constexpr int MatchCount = FileCount * LinesPerFile;

std::string FileName(int file) { return std::string("w/") + static_cast<char>('a' + file) + ".txt"; }

std::string LineText(int match) {
    std::string number = std::to_string(match);
    return "needle " + std::string(number.size() < 3 ? 3 - number.size() : 0, '0') + number;
}

void WriteMatches(TempTree& tree) {
    for (int file = 0; file < FileCount; ++file) {
        std::string lines;
        for (int line = 1; line <= LinesPerFile; ++line) lines += LineText(file * LinesPerFile + line) + "\n";
        tree.Write(FileName(file), lines);
    }
}

// The heading of match n (from 1): its file's name and its line number.
std::string Heading(const TempTree& tree, int match) {
    const int file = (match - 1) / LinesPerFile;
    const int line = (match - 1) % LinesPerFile + 1;
    return tree.DosPath(FileName(file)) + "(" + std::to_string(line) + ")";
}

// The report's line of match n, as batch mode writes it for a relative mask.
std::string ReportLine(int match) {
    const int file = (match - 1) / LinesPerFile;
    const int line = (match - 1) % LinesPerFile + 1;
    return FileName(file).substr(2) + ":" + std::to_string(line) + ":" + LineText(match);
}

// The lines on the normal screen from the first report line on; the speed line, which
// depends on the clock, left out.
std::vector<std::string> ResultLines(const TerminalRun& run) {
    std::vector<std::string> lines;
    bool started = false;
    for (const std::string& line : run.NormalScreenLines()) {
        started = started || line.find(".txt:") != std::string::npos;
        if (started && line.find("Lines per second") == std::string::npos) lines.push_back(line);
    }
    return lines;
}

// At the last prompt a key ends GX with code 0, and the terminal is back as it was.
void KeyEndsTheRun(TerminalRun& run) {
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

// The list window holds rows 5 to three above the bottom; a page leaves its last row
// to the progress text.
int ListLastRow(TermSize size) { return size.Rows - 3; }
int MatchesPerPage(TermSize size) { return (ListLastRow(size) - 5) / 2; }

bool PromptShowing(const TerminalRun& run, TermSize size) {
    return run.TextAt(size.Rows - 1, size.Columns - 39, static_cast<int>(PromptText.size())) == PromptText;
}

// At a pause: the last match shown is last, its text on the row above the progress
// text, and nothing below that (a page that two-row matches cannot fill to the last
// row leaves it blank).
bool PausedAfter(const TerminalRun& run, TermSize size, int last) {
    if (!PromptShowing(run, size)) return false;
    int row = ListLastRow(size) - 1;
    if (run.TextAt(row, 3, 10) != LineText(last)) {
        --row;
        if (run.TextAt(row + 2, 3, 10) != std::string(10, ' ')) return false;
    }
    return run.TextAt(row, 3, 10) == LineText(last);
}

// What is wrong with the list window at a pause, the matches first to last shown from
// row firstRow on, each a heading and a text row, the progress text after them; empty
// when nothing is.
std::string ListProblem(const Picture& p, const TempTree& tree, int firstRow, int first, int last) {
    int row = firstRow;
    for (int match = first; match <= last; ++match, row += 2) {
        const std::string heading = Heading(tree, match);
        if (p.TextAt(row, 3, static_cast<int>(heading.size())) != heading) return "row " + std::to_string(row);
        if (p.TextAt(row + 1, 3, 10) != LineText(match)) return "row " + std::to_string(row + 1);
    }
    const std::string progress = Heading(tree, last);
    if (p.TextAt(row, 3, static_cast<int>(progress.size())) != progress) return "progress row " + std::to_string(row);
    return "";
}

// The frame's corners and the lower separator stand at the terminal's edges.
std::string FrameProblem(const Picture& p, TermSize size) {
    const struct {
        int Row, Column;
        char32_t Char;
    } cells[] = {{1, 1, TopLeft},         {1, size.Columns, TopRight},
                 {size.Rows, 1, BottomLeft}, {size.Rows, size.Columns, BottomRight},
                 {4, 1, TeeLeft},          {size.Rows - 2, size.Columns, TeeRight}};
    for (const auto& c : cells) {
        if (p.At(c.Row, c.Column).Char != c.Char || p.At(c.Row, c.Column).Attr() != FrameAttr)
            return "frame cell " + std::to_string(c.Row) + "," + std::to_string(c.Column);
    }
    return "";
}

TEST(HostScreen, ThePictureFillsTheTerminalAndPausesAPageAtATime) {
    TempTree tree;
    WriteMatches(tree);
    for (const TermSize size : {TermSize{25, 80}, TermSize{43, 132}, TermSize{50, 200}}) {
        SCOPED_TRACE(std::to_string(size.Columns) + " x " + std::to_string(size.Rows));
        const int page = MatchesPerPage(size);
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/U", "*.txt", "needle"}, &error, size.Rows, size.Columns)) << error;

        // The first page: a match on every two rows from the list window's top, no
        // blank rows, the title centred on the whole width.
        ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, page); }, ScreenWaitMs)) << run.Dump();
        const Picture first = run.Snapshot();
        EXPECT_EQ(FrameProblem(first, size), "") << first.Dump();
        EXPECT_EQ(ListProblem(first, tree, 5, 1, page), "") << first.Dump();
        EXPECT_EQ(first.TextAt(2, size.Columns / 2 - static_cast<int>(TitleText.size()) / 2 + 1,
                               static_cast<int>(TitleText.size())),
                  TitleText);

        // Space: the next page, scrolled in below the first.
        run.Type(" ");
        ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, 2 * page); }, ScreenWaitMs)) << run.Dump();
        EXPECT_EQ(ListProblem(run.Snapshot(), tree, ListLastRow(size) - 2 * page, page + 1, 2 * page), "")
            << run.Dump();

        // Enter: one more match.
        run.Type("\r");
        ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, 2 * page + 1); }, ScreenWaitMs))
            << run.Dump();
        EXPECT_EQ(ListProblem(run.Snapshot(), tree, ListLastRow(size) - 2 * page, page + 2, 2 * page + 1), "")
            << run.Dump();

        // q: the search stops, and the summary says so.
        run.Type("q");
        ASSERT_TRUE(run.WaitForTextAnywhere("[ Terminated ]", ScreenWaitMs)) << run.Dump();
        ASSERT_TRUE(run.WaitUntil([&] { return PromptShowing(run, size); }, ScreenWaitMs)) << run.Dump();
        KeyEndsTheRun(run);
    }
}

TEST(HostScreen, EscAndQStopTheSearchAndAnyOtherKeyGoesOnForAPage) {
    TempTree tree;
    WriteMatches(tree);
    const TermSize size{25, 80};
    const int page = MatchesPerPage(size);
    const struct {
        const char* Key;
        bool Stops;
    } cases[] = {{"q", true}, {"Q", true}, {"\x1b", true}, {"x", false}, {"\x1bOP", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/U", "*.txt", "needle"}, &error)) << error;
        ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, page); }, ScreenWaitMs)) << run.Dump();
        run.Type(c.Key);
        if (c.Stops) {
            ASSERT_TRUE(run.WaitForTextAnywhere("[ Terminated ]", ScreenWaitMs)) << run.Dump();
        } else {
            ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, 2 * page); }, ScreenWaitMs))
                << run.Dump();
            run.Type("\x1b");
            ASSERT_TRUE(run.WaitForTextAnywhere("[ Terminated ]", ScreenWaitMs)) << run.Dump();
        }
        KeyEndsTheRun(run);
        // What stays on the normal screen says so too, whatever the last key was.
        ASSERT_FALSE(ResultLines(run).empty()) << Joined(run.NormalScreenLines());
        EXPECT_EQ(ResultLines(run).back(), "Terminated");
    }
}

TEST(HostScreen, WithNTheSearchNeverPausesBeforeTheSummary) {
    TempTree tree;
    WriteMatches(tree);
    const TermSize size{43, 132};
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/U", "/N", "*.txt", "needle"}, &error, size.Rows, size.Columns))
        << error;
    // The first prompt is the last one: the summary is up with every match counted.
    ASSERT_TRUE(run.WaitUntil([&] { return PromptShowing(run, size); }, ScreenWaitMs)) << run.Dump();
    EXPECT_NE(run.Snapshot().Dump().find(SmallCount(MatchCount) + " Matches found"), std::string::npos)
        << run.Dump();
    EXPECT_EQ(run.TextAt(ListLastRow(size) - 1, 3, 10), LineText(MatchCount)) << run.Dump();
    KeyEndsTheRun(run);
}

TEST(HostScreen, AResizeAtAPauseLaysThePictureOutAgainWithTheMatchesShown) {
    TempTree tree;
    WriteMatches(tree);
    const TermSize small{25, 80};
    const TermSize large{43, 132};
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/U", "*.txt", "needle"}, &error)) << error;
    const int page = MatchesPerPage(small);
    ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, small, page); }, ScreenWaitMs)) << run.Dump();

    // Larger: the whole terminal again, the page's matches from the top, still paused.
    run.Resize(large.Rows, large.Columns);
    ASSERT_TRUE(run.WaitUntil(
        [&] {
            const Picture p = run.Snapshot();
            return PromptShowing(run, large) && FrameProblem(p, large).empty() &&
                   ListProblem(p, tree, 5, 1, page).empty();
        },
        ScreenWaitMs))
        << run.Dump();

    // The search goes on from its place, a page of the new size at a time.
    run.Type(" ");
    const int next = page + MatchesPerPage(large);
    ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, large, next); }, ScreenWaitMs)) << run.Dump();
    EXPECT_EQ(ListProblem(run.Snapshot(), tree, ListLastRow(large) - 2 * MatchesPerPage(large), page + 1, next), "")
        << run.Dump();

    // Smaller again, back to 80 x 25: the last matches that fit, from the top.
    run.Resize(small.Rows, small.Columns);
    ASSERT_TRUE(run.WaitUntil(
        [&] {
            const Picture p = run.Snapshot();
            return PausedAfter(run, small, next) && FrameProblem(p, small).empty() &&
                   ListProblem(p, tree, 5, next - page + 1, next).empty();
        },
        ScreenWaitMs))
        << run.Dump();
    run.Type("\x1b");
    ASSERT_TRUE(run.WaitForTextAnywhere("[ Terminated ]", ScreenWaitMs)) << run.Dump();
    KeyEndsTheRun(run);
}

// A file whose one line matches: the marked cells of its text row, cell by cell.
struct MarkCase {
    const char* Name;
    std::string Line;
    std::vector<std::string> Args;  // before the mask and the match string
    std::string MatchString;
    std::u32string Shown;  // the text row's cells from column 3, a wide character's tail included
    int MarkFrom, MarkTo;  // its marked columns
};

const std::vector<MarkCase>& MarkCases() {
    static const std::vector<MarkCase> cases = {
        {"a tab before the match: blanks to column 8", "a\tneedle b", {}, "needle", U"a       needle b", 11, 16},
        {"two tabs, the second after the match", "ab\tneedle\tz", {}, "needle", U"ab      needle  z", 11, 16},
        {"case ignored: the line's own bytes", "x NeEdLe y", {}, "needle", U"x NeEdLe y", 5, 10},
        {"only the first occurrence", "needle needle", {}, "needle", U"needle needle", 3, 8},
        {"wide characters in the match", "x\xE4\xB8\xAD\xE6\x96\x87y", {}, "\xE4\xB8\xAD\xE6\x96\x87",
         {U'x', U'中', WideCharTail, U'文', WideCharTail, U'y'}, 4, 7},
        {"a regular expression", "say neeeedle now", {"/R"}, "ne+dle", U"say neeeedle now", 7, 14},
        {"inside the window of a long line, after the mark", std::string(4000, 'a') + "needle" + std::string(994, 'b'),
         {}, "needle", U"\u2026" + std::u32string(24, U'a') + U"needle" + std::u32string(10, U'b'), 28, 33},
    };
    return cases;
}

TEST(HostScreen, TheBytesThatMatchedAreMarkedCellByCell) {
    for (const bool monochrome : {false, true}) {
        for (const MarkCase& c : MarkCases()) {
            SCOPED_TRACE(std::string(c.Name) + (monochrome ? ", monochrome" : ", colour"));
            TempTree tree;
            tree.Write("w/one.txt", c.Line + "\n");
            GxSetup setup{tree};
            if (monochrome) setup.Env = {"NO_COLOR=1"};
            std::vector<std::string> args = {"/U"};
            args.insert(args.end(), c.Args.begin(), c.Args.end());
            args.push_back("one.txt");
            args.push_back(c.MatchString);
            TerminalRun run;
            std::string error;
            ASSERT_TRUE(StartGx(run, setup, args, &error)) << error;
            ASSERT_TRUE(run.WaitForTextAnywhere("Matches found", ScreenWaitMs)) << run.Dump();
            ASSERT_TRUE(run.WaitUntil([&] { return PromptShowing(run, TermSize{25, 80}); }, ScreenWaitMs));
            const Picture p = run.Snapshot();
            for (std::size_t i = 0; i < c.Shown.size(); ++i) {
                const int column = 3 + static_cast<int>(i);
                const TermCell cell = p.At(6, column);
                ASSERT_EQ(cell.Char, c.Shown[i]) << "column " << column << "\n" << p.Dump();
                if (cell.Char == WideCharTail) continue;
                const bool marked = column >= c.MarkFrom && column <= c.MarkTo;
                if (monochrome) {
                    EXPECT_EQ(cell.Underline, marked) << "column " << column;
                    EXPECT_TRUE(cell.Bold) << "column " << column;
                    EXPECT_EQ(cell.Fg, DefaultColor) << "column " << column;
                } else {
                    EXPECT_EQ(cell.Attr(), marked ? MarkAttr : TextAttr) << "column " << column;
                }
            }
            run.Type("x");
            ASSERT_TRUE(EndsWithCode(run, 0));
        }
    }
}

inline constexpr int SelectAttr = 0x30;

// The headings under the selection bar, top to bottom.
std::vector<std::string> SelectedHeadings(const Picture& p, TermSize size) {
    std::vector<std::string> headings;
    for (int row = 5; row <= ListLastRow(size); ++row) {
        const std::string text = p.TextAt(row, 3, 40);
        if (p.At(row, 3).Attr() == SelectAttr && text.rfind("C:", 0) == 0)
            headings.push_back(text.substr(0, text.find(' ')));
    }
    return headings;
}

// Waits until the bar stands on match n alone, with the prompt up.
bool BarOn(TerminalRun& run, const TempTree& tree, TermSize size, int match) {
    return run.WaitUntil(
        [&] {
            return PromptShowing(run, size) &&
                   SelectedHeadings(run.Snapshot(), size) == std::vector<std::string>{Heading(tree, match)};
        },
        ScreenWaitMs);
}

TEST(HostScreen, AtAPauseTheBarMovesOverEveryMatchSoFarAndTheSearchGoesOnFromItsPlace) {
    TempTree tree;
    WriteMatches(tree);
    const TermSize size{25, 80};
    const int page = MatchesPerPage(size);
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/U", "*.txt", "needle"}, &error)) << error;
    ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, page); }, ScreenWaitMs)) << run.Dump();
    // The bar on the last match, its heading and text rows in the bar's colours.
    ASSERT_TRUE(BarOn(run, tree, size, page)) << run.Dump();
    EXPECT_EQ(run.Snapshot().At(2 * page + 4, 13).Attr(), SelectAttr) << run.Dump();
    EXPECT_EQ(run.Snapshot().At(2 * page + 4, 78).Attr(), SelectAttr) << "the bar spans the row\n" << run.Dump();
    EXPECT_EQ(run.Snapshot().At(2 * page + 4, 3).Attr(), 0x3F) << "the bytes that matched, under the bar";
    EXPECT_EQ(run.Snapshot().At(2 * page + 2, 13).Attr(), TextAttr) << run.Dump();
    run.Type("\x1b[A");  // Up
    ASSERT_TRUE(BarOn(run, tree, size, page - 1)) << run.Dump();
    EXPECT_EQ(ListProblem(run.Snapshot(), tree, 5, 1, page - 1).substr(0, 8), "progress") << run.Dump();

    run.Type(" ");
    ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, 2 * page); }, ScreenWaitMs)) << run.Dump();
    ASSERT_TRUE(BarOn(run, tree, size, 2 * page)) << run.Dump();
    // Back over the earlier page and forward again, key by key and a page at a time.
    const struct {
        const char* Key;
        const char* Name;
        int Match;
    } steps[] = {{"\x1b[H", "Home", 1},          {"\x1b[B", "Down", 2},    {"\x1b[6~", "PgDn", 2 + page - 1},
                 {"\x1b[F", "End", 2 * page},    {"\x1b[5~", "PgUp", page + 1}, {"\x1b[A", "Up", page},
                 {"\x1b[A", "Up", page - 1},     {"\x1b[1~", "Home", 1},   {"\x1b[A", "Up at the top", 1},
                 {"\x1b[4~", "End", 2 * page},   {"\x1b[B", "Down at the end", 2 * page}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        run.Type(step.Key);
        ASSERT_TRUE(BarOn(run, tree, size, step.Match)) << run.Dump();
    }
    // The search goes on from where it paused, below the last match found.
    run.Type("\x1b[H");
    ASSERT_TRUE(BarOn(run, tree, size, 1)) << run.Dump();
    run.Type(" ");
    ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, 3 * page); }, ScreenWaitMs)) << run.Dump();
    EXPECT_EQ(ListProblem(run.Snapshot(), tree, ListLastRow(size) - 2 * page, 2 * page + 1, 3 * page), "")
        << run.Dump();
    run.Type("\r");
    ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, 3 * page + 1); }, ScreenWaitMs)) << run.Dump();

    // The last prompt browses too, above the summary.
    run.Type("q");
    ASSERT_TRUE(run.WaitForTextAnywhere("[ Terminated ]", ScreenWaitMs)) << run.Dump();
    ASSERT_TRUE(run.WaitUntil([&] { return PromptShowing(run, size); }, ScreenWaitMs)) << run.Dump();
    EXPECT_TRUE(SelectedHeadings(run.Snapshot(), size).empty()) << run.Dump();
    run.Type("\x1b[H");
    ASSERT_TRUE(BarOn(run, tree, size, 1)) << run.Dump();
    EXPECT_NE(run.Snapshot().Dump().find("Matches found"), std::string::npos) << run.Dump();
    run.Type("\x1b[F");
    ASSERT_TRUE(BarOn(run, tree, size, 3 * page + 1)) << run.Dump();
    EXPECT_NE(run.Snapshot().Dump().find("[ Terminated ]"), std::string::npos) << run.Dump();
    KeyEndsTheRun(run);
}

TEST(HostScreen, AfterTheLastKeyTheMatchesShownAndTheSummaryStayOnTheNormalScreen) {
    TempTree tree;
    WriteMatches(tree);
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/U", "/N", "*.txt", "needle"}, &error)) << error;
    ASSERT_TRUE(run.WaitUntil([&] { return PromptShowing(run, TermSize{25, 80}); }, ScreenWaitMs)) << run.Dump();
    KeyEndsTheRun(run);
    std::vector<std::string> want;
    for (int match = 1; match <= MatchCount; ++match) want.push_back(ReportLine(match));
    want.push_back(SmallCount(FileCount) + " Files searched");
    want.push_back(SmallCount(MatchCount) + " Lines searched");
    want.push_back(SmallCount(MatchCount) + " Matches found");
    EXPECT_EQ(Joined(ResultLines(run)), Joined(want));
    for (const std::string& line : run.NormalScreenLines())
        EXPECT_EQ(line.find(TitleText), std::string::npos) << "a frame was left: " << line;
}

TEST(HostScreen, CtrlCLeavesTheMatchesShownNotTheFrame) {
    TempTree tree;
    WriteMatches(tree);
    const TermSize size{25, 80};
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/U", "*.txt", "needle"}, &error)) << error;
    const int page = MatchesPerPage(size);
    ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, page); }, ScreenWaitMs)) << run.Dump();
    run.Type("\x03");
    ASSERT_TRUE(EndsWithCode(run, 255));
    ExpectTerminalGivenBack(run);
    const std::vector<std::string> lines = ResultLines(run);
    ASSERT_GE(lines.size(), static_cast<std::size_t>(page + 1)) << Joined(run.NormalScreenLines());
    for (int match = 1; match <= page; ++match) EXPECT_EQ(lines[match - 1], ReportLine(match));
    EXPECT_EQ(lines.back(), "^C");
    for (const std::string& line : run.NormalScreenLines()) {
        EXPECT_EQ(line.find(TitleText), std::string::npos) << "a frame was left: " << line;
        EXPECT_EQ(line.find(PromptText), std::string::npos) << "a frame was left: " << line;
    }
}

TEST(HostScreen, TheLinesLeftAreColouredAsGrepColoursThemUnlessNoColorIsSet) {
    TempTree tree;
    tree.Write("w/one.txt", "x\tneedle\x1b[2Jy\n");
    for (const bool monochrome : {false, true}) {
        SCOPED_TRACE(monochrome ? "NO_COLOR" : "colour");
        GxSetup setup{tree};
        if (monochrome) setup.Env = {"NO_COLOR=1"};
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, setup, {"/U", "one.txt", "needle"}, &error)) << error;
        ASSERT_TRUE(run.WaitUntil([&] { return PromptShowing(run, TermSize{25, 80}); }, ScreenWaitMs));
        run.Type("x");
        ASSERT_TRUE(EndsWithCode(run, 0));
        const Picture p = run.Snapshot();
        int row = 1;
        while (row <= p.Rows && p.RowText(row).rfind("one.txt:", 0) != 0) ++row;
        ASSERT_LE(row, p.Rows) << p.Dump();
        // The line's ESC shows as its glyph and clears nothing; the tab goes as a tab, to
        // the terminal's next tab stop.
        EXPECT_EQ(p.RowText(row), "one.txt:1:x     needle\u2190[2Jy") << p.Dump();
        const struct {
            int From, To;
            int Fg;
            bool Bold;
        } runs[] = {{1, 7, 5, false}, {8, 8, 3, false}, {9, 9, 2, false}, {10, 10, 3, false},
                    {11, 11, DefaultColor, false}, {17, 22, 4, true}, {23, 27, DefaultColor, false}};
        for (const auto& r : runs) {
            for (int column = r.From; column <= r.To; ++column) {
                const TermCell cell = p.At(row, column);
                EXPECT_EQ(cell.Fg, monochrome ? DefaultColor : r.Fg) << "column " << column;
                EXPECT_EQ(cell.Bold, !monochrome && r.Bold) << "column " << column;
                EXPECT_EQ(cell.Bg, DefaultColor) << "column " << column;
            }
        }
    }
}

// A small editor: writes its arguments, one a line, and the terminal's mode into
// out/, says so on the terminal, then waits for Ctrl-C (noting that it came) or for
// a moment to pass, and exits.
void WriteEditor(TempTree& tree) {
    tree.Write("bin/ed.sh",
               "#!/bin/sh\n"
               "out=\"$(dirname \"$0\")/../out\"\n"
               "mkdir -p \"$out\"\n"
               "printf '%s\\n' \"$@\" > \"$out/args\"\n"
               "stty -a > \"$out/mode\"\n"
               "trap 'echo interrupted > \"$out/int\"; exit 0' INT\n"
               "echo EDITOR IS RUNNING\n"
               "n=0; while [ $n -lt \"${ED_WAIT:-1}\" ]; do sleep 0.1; n=$((n+1)); done\n",
               0755);
}

// The editor's script needs the system's commands on its PATH, after GX's own.
std::string EditorPath(const TempTree& tree) { return "PATH=" + tree.Path("path") + ":/usr/bin:/bin"; }

std::string ReadText(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

TEST(HostScreen, EOrF4OpensTheSelectedMatchInTheEditorAndThePauseComesBack) {
    TempTree tree;
    WriteMatches(tree);
    WriteEditor(tree);
    const TermSize size{25, 80};
    const int page = MatchesPerPage(size);
    const struct {
        const char* Name;
        std::string Visual;
        std::string Editor;
        const char* Key;
        std::vector<std::string> FirstWords;
    } cases[] = {
        {"VISUAL, its words split as a shell splits them", "'" + tree.Path("bin/ed.sh") + "' --one 'two words'",
         "/nonexistent", "e", {"--one", "two words"}},
        {"EDITOR without VISUAL, F4", "", tree.Path("bin/ed.sh"), "\x1bOS", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        GxSetup setup{tree};
        setup.Env = {"VISUAL=" + c.Visual, "EDITOR=" + c.Editor, EditorPath(tree)};
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, setup, {"/U", "*.txt", "needle"}, &error)) << error;
        ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, page); }, ScreenWaitMs)) << run.Dump();
        run.Type("\x1b[A");  // the match before the last
        ASSERT_TRUE(BarOn(run, tree, size, page - 1)) << run.Dump();
        const Picture before = run.Snapshot();
        ::unlink(tree.Path("out/args").c_str());
        run.Type(c.Key);
        // The editor has the normal screen and the terminal in its normal mode.
        ASSERT_TRUE(run.WaitUntil([&] { return !run.AltScreenActive() && run.Snapshot().Dump().find("EDITOR IS RUNNING") != std::string::npos; },
                                  ScreenWaitMs))
            << run.Dump();
        // Then the same pause again, the bar where it was.
        ASSERT_TRUE(run.WaitUntil([&] { return run.AltScreenActive() && BarOn(run, tree, size, page - 1); }, ScreenWaitMs))
            << run.Dump();
        for (int row = 1; row <= size.Rows; ++row) EXPECT_EQ(run.Snapshot().RowText(row), before.RowText(row));
        std::vector<std::string> want = c.FirstWords;
        want.push_back("+" + std::to_string(page - 1));
        want.push_back("a.txt");
        std::string wantText;
        for (const std::string& w : want) wantText += w + "\n";
        EXPECT_EQ(ReadText(tree.Path("out/args")), wantText);
        const std::string mode = ReadText(tree.Path("out/mode"));
        EXPECT_NE(mode.find(" icanon"), std::string::npos) << mode;
        EXPECT_NE(mode.find(" echo "), std::string::npos) << mode;
        EXPECT_EQ(mode.find("-icanon"), std::string::npos) << mode;
        // The search goes on from its place.
        run.Type(" ");
        ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, 2 * page); }, ScreenWaitMs)) << run.Dump();
        run.Type("\x1b");
        ASSERT_TRUE(run.WaitForTextAnywhere("[ Terminated ]", ScreenWaitMs)) << run.Dump();
        KeyEndsTheRun(run);
    }
}

TEST(HostScreen, CtrlCInTheEditorIsTheEditorsAndAnEditorThatCannotStartIsSaidOnThePromptRow) {
    TempTree tree;
    WriteMatches(tree);
    WriteEditor(tree);
    const TermSize size{25, 80};
    const int page = MatchesPerPage(size);
    {
        GxSetup setup{tree};
        setup.Env = {"VISUAL=" + tree.Path("bin/ed.sh"), "ED_WAIT=200", EditorPath(tree)};
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, setup, {"/U", "*.txt", "needle"}, &error)) << error;
        ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, page); }, ScreenWaitMs)) << run.Dump();
        run.Type("e");
        ASSERT_TRUE(run.WaitUntil([&] { return run.Snapshot().Dump().find("EDITOR IS RUNNING") != std::string::npos; },
                                  ScreenWaitMs))
            << run.Dump();
        run.Type("\x03");
        ASSERT_TRUE(run.WaitUntil([&] { return run.AltScreenActive() && BarOn(run, tree, size, page); }, ScreenWaitMs))
            << run.Dump();
        EXPECT_EQ(ReadText(tree.Path("out/int")), "interrupted\n");
        EXPECT_TRUE(run.Status().Running) << "GX ended on the editor's Ctrl-C";
        run.Type("\x1b");
        ASSERT_TRUE(run.WaitForTextAnywhere("[ Terminated ]", ScreenWaitMs)) << run.Dump();
        KeyEndsTheRun(run);
    }
    {
        GxSetup setup{tree};
        setup.Env = {"VISUAL=/nonexistent/editor -x"};
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, setup, {"/U", "*.txt", "needle"}, &error)) << error;
        ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, page); }, ScreenWaitMs)) << run.Dump();
        run.Type("e");
        // Cut to the room left of the prompt.
        const std::string message = "Cannot start the editor: /nonexistent";
        ASSERT_TRUE(run.WaitForText(size.Rows - 1, 3, message, ScreenWaitMs)) << run.Dump();
        EXPECT_TRUE(PausedAfter(run, size, page)) << run.Dump();
        EXPECT_EQ(run.Snapshot().At(size.Rows - 1, 3).Attr(), 0x1E);
        // The next key takes the message away and is a key as any other.
        run.Type(" ");
        ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, 2 * page); }, ScreenWaitMs)) << run.Dump();
        EXPECT_EQ(run.TextAt(size.Rows - 1, 3, static_cast<int>(message.size())), std::string(message.size(), ' '));
        run.Type("q");
        ASSERT_TRUE(run.WaitForTextAnywhere("[ Terminated ]", ScreenWaitMs)) << run.Dump();
        KeyEndsTheRun(run);
    }
}

TEST(HostScreen, AMatchOfStandardInputIsNotOpenedInTheEditor) {
    TempTree tree;
    WriteEditor(tree);
    const TermSize size{25, 80};
    const int page = MatchesPerPage(size);
    GxSetup setup{tree};
    setup.Input = InputKind::Pipe;
    setup.Env = {"VISUAL=" + tree.Path("bin/ed.sh"), EditorPath(tree)};
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, setup, {"/U", "needle"}, &error)) << error;
    std::string data;
    for (int match = 1; match <= 2 * page; ++match) data += LineText(match) + "\n";
    run.WriteInput(data);
    run.CloseInput();
    ASSERT_TRUE(run.WaitUntil([&] { return PausedAfter(run, size, page); }, ScreenWaitMs)) << run.Dump();
    run.Type("e");
    run.Pump(StandingMs);
    EXPECT_TRUE(run.AltScreenActive());
    EXPECT_TRUE(PausedAfter(run, size, page)) << run.Dump();
    EXPECT_EQ(ReadText(tree.Path("out/args")), "") << "the editor was started";
    run.Type(" ");
    ASSERT_TRUE(run.WaitForTextAnywhere("Matches found", ScreenWaitMs)) << run.Dump();
    KeyEndsTheRun(run);
    const std::vector<std::string> lines = run.NormalScreenLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "(standard input):1:" + LineText(1)) << Joined(lines);
}

}  // namespace
}  // namespace gxtest
