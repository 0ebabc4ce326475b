// The window kit on the virtual screen: frames, headers, separators, centring, the
// text stream and saving what lies beneath.
#include "platform/screen/window_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/ctrl_break.h"

namespace gx {
namespace {

// The three attributes can be told apart in the checks below: 0x1E is the window's text and
// cleared area, 0x1B its frame and separators, 0x1F its headers.
constexpr ColorSet Colors{0x1E, 0x1B, 0x1F};

// The window kit is a set of free functions that share one screen, cursor and output area. The
// screen is therefore started afresh before and after each test, and no test may count on what
// another has drawn.
class WindowKitTest : public ::testing::Test {
protected:
    void SetUp() override { StartScreenDetached(nullptr); }
    void TearDown() override { StartScreenDetached(nullptr); }

    // A copy of the whole screen, to show that something changed nothing.
    static std::vector<ScreenCell> Snapshot() {
        // Cells are gathered row by row, with rows and columns counted from 1 as everywhere in the
        // kit.
        std::vector<ScreenCell> cells;
        for (int row = 1; row <= ScreenRows; ++row) {
            for (int column = 1; column <= ScreenColumns; ++column) cells.push_back(CellAt(row, column));
        }
        return cells;
    }
    static bool SameScreen(const std::vector<ScreenCell>& a, const std::vector<ScreenCell>& b) {
        // Walks the length of a, so b must be at least as long. Two results of Snapshot always
        // have the same size.
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].Char != b[i].Char || a[i].Attr != b[i].Attr) return false;
        }
        return true;
    }
    // Columns first..last of row as text.
    static std::string Cells(int row, int first, int last) {
        // Turns an inclusive range counted from 1 into a start counted from 0 and a length:
        // columns 24 to 58 become substr(23, 35).
        return RowText(row).substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    }

    Window outer_;
    Window list_;
    Window small_;
};

// c is unsigned because frame codes such as 213 would turn negative in a signed char and never
// equal the cell's value.
void ExpectCell(int row, int column, unsigned char c, std::uint8_t attr) {
    EXPECT_EQ(CellAt(row, column).Char, c) << "row " << row << " column " << column;
    EXPECT_EQ(CellAt(row, column).Attr, attr) << "row " << row << " column " << column;
}

TEST_F(WindowKitTest, StartsWithTheWholeScreenInLightGrey) {
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(CursorColumn(), 1);
    WriteText("A");
    ExpectCell(1, 1, 'A', 0x07);
    EXPECT_EQ(CursorColumn(), 2);
}

// The coordinates given to OpenWindow are those of the inner area, and the frame lies one cell
// outside it. An area of (2,2)-(79,24) thus puts its frame on columns 1 and 80 and rows 1 and 25,
// filling the screen to its edges. After drawing, the cursor stands in the area's top left cell,
// not on the frame.
TEST_F(WindowKitTest, FramedWindowDrawsItsFrameAndClearsItsArea) {
    ASSERT_EQ(OpenWindow(outer_, 2, 2, 79, 24, Colors, WindowFramed | WindowCleared), 0);
    DrawWindow(outer_);
    ExpectCell(1, 1, 213, 0x1B);
    ExpectCell(1, 80, 184, 0x1B);
    ExpectCell(25, 1, 212, 0x1B);
    ExpectCell(25, 80, 190, 0x1B);
    for (int column = 2; column <= 79; ++column) {
        ExpectCell(1, column, 205, 0x1B);
        ExpectCell(25, column, 205, 0x1B);
    }
    for (int row = 2; row <= 24; ++row) {
        ExpectCell(row, 1, 179, 0x1B);
        ExpectCell(row, 80, 179, 0x1B);
        ExpectCell(row, 2, ' ', 0x1E);
        ExpectCell(row, 79, ' ', 0x1E);
    }
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(CursorColumn(), 2);
}

TEST_F(WindowKitTest, UnclearedWindowKeepsWhatIsBeneathAndHasNoFrame) {
    // Mind the order of arguments: FastWrite takes the row before the column, while OpenWindow
    // takes X before Y. This text starts at row 5, column 3, the window's first cell.
    FastWrite("xyz", 5, 3, 0x4F);
    OpenWindow(list_, 3, 5, 78, 21, Colors, 0);
    DrawWindow(list_);
    ExpectCell(5, 3, 'x', 0x4F);
    ExpectCell(4, 2, ' ', 0x07);  // no frame
    // Even a window that paints nothing becomes the output area, so the cursor moves to its
    // corner.
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(CursorColumn(), 3);
}

// A separator's row is counted from the frame's top row as 0: in a window with Y1 = 2, row 3 lands
// on screen row 2 - 1 + 3 = 4, and row 22 on 23. At full width its end pieces replace the frame's
// own side cells in columns 1 and 80. The rows next to it keep their frame and blanks.
TEST_F(WindowKitTest, SeparatorsSpanTheFrameOnTheirFrameRows) {
    OpenWindow(outer_, 2, 2, 79, 24, Colors, WindowFramed | WindowCleared);
    AddSeparator(outer_, 195, 196, 180, 3, SeparatorFullWidth);
    AddSeparator(outer_, 195, 196, 180, 22, SeparatorFullWidth);
    DrawWindow(outer_);
    for (int row : {4, 23}) {
        ExpectCell(row, 1, 195, 0x1B);
        for (int column = 2; column <= 79; ++column) ExpectCell(row, column, 196, 0x1B);
        ExpectCell(row, 80, 180, 0x1B);
    }
    ExpectCell(3, 1, 179, 0x1B);
    ExpectCell(22, 2, ' ', 0x1E);
}

struct HeaderCase {
    // The area's edges, in the order OpenWindow takes them. Row and FirstColumn below are places
    // on the screen, not in the window.
    int X1, Y1, X2, Y2;
    std::uint8_t Position;
    const char* Title;
    int Row, FirstColumn;
    const char* Shown;  // what lands from FirstColumn on
};

// Headers sit on the frame's rows, Y1 - 1 or Y2 + 1, and can use only the width of the inner area.
// Centring starts at X1 + (width - length) div 2: "[ Terminated ]" has 14 cells in a width of 39,
// so it starts at 41 + 12 = 53. A title wider than the area starts at X1 and loses its end, as the
// 12 letters in a width of 10 show.
TEST_F(WindowKitTest, HeadersLandWhereTheirPositionSaysAndAreCutAtTheRightEdge) {
    const std::string longTitle = "[ " + std::string(75, 'M') + " ]";  // 79 cells, 78 fit
    const HeaderCase cases[] = {
        {2, 2, 79, 24, HeaderBottomLeft, "[ HELLO ]", 25, 2, "[ HELLO ]"},
        {2, 2, 79, 24, HeaderBottomLeft, "[  ]", 25, 2, "[  ]"},
        {2, 2, 79, 24, HeaderBottomCentred, "ABCD", 25, 39, "ABCD"},   // 2 + (78 - 4) div 2
        {2, 2, 79, 24, HeaderTopCentred, "ABC", 1, 39, "ABC"},         // 2 + (78 - 3) div 2
        {41, 18, 79, 22, HeaderTopCentred, "[ Terminated ]", 17, 53, "[ Terminated ]"},
        {11, 6, 20, 8, HeaderTopCentred, "ABCDEFGHIJKL", 5, 11, "ABCDEFGHIJ"},  // never left of the cell
        {11, 6, 20, 8, HeaderBottomCentred, "ABCDEFGHIJ", 9, 11, "ABCDEFGHIJ"},
        {2, 2, 79, 24, HeaderBottomLeft, longTitle.c_str(), 25, 2, nullptr},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.Title);
        StartScreenDetached(nullptr);
        Window w;
        ASSERT_EQ(OpenWindow(w, c.X1, c.Y1, c.X2, c.Y2, Colors, WindowFramed | WindowCleared), 0);
        // The header is added before the window is drawn, since DrawWindow is what puts it on the
        // screen.
        AddHeader(w, Text(c.Title), c.Position);
        DrawWindow(w);
        // A null Shown marks the long title, whose expected text is its first 78 cells.
        const std::string shown = c.Shown != nullptr ? c.Shown : longTitle.substr(0, 78);
        const int last = c.FirstColumn + static_cast<int>(shown.size()) - 1;
        EXPECT_EQ(Cells(c.Row, c.FirstColumn, last), shown);
        for (int column = c.FirstColumn; column <= last; ++column) EXPECT_EQ(CellAt(c.Row, column).Attr, 0x1F);
        // The frame is there on both sides of the header, the corners intact.
        EXPECT_EQ(CellAt(c.Row, c.FirstColumn - 1).Attr, 0x1B);
        // A cut header must stop before the corner: 184 on the top row, 190 on the bottom one.
        EXPECT_EQ(CellAt(c.Row, c.X2 + 1).Char, c.Row == c.Y1 - 1 ? 184 : 190);
        EXPECT_EQ(CellAt(c.Row, c.X2 + 1).Attr, 0x1B);
        CloseWindow(w);
    }
}

// The row counts from the top of the output area, so row 1 is screen row 2 inside outer_. With the
// area's edges counted from 0, the 35 characters start at (1 + 78 + 1) div 2 - 35 div 2 + 1 = 40 -
// 17 + 1 = 24. Halves are rounded down: "ABCDE" on the whole screen gives 40 - 2 + 1 = 39, the
// same column as "ABCD".
TEST_F(WindowKitTest, WriteCenteredUsesTheOutputAreasEdgesAndLeavesTheCursor) {
    struct Case {
        bool InOuter;
        const char* Text;
        int Row, ScreenRow, FirstColumn;
    };
    const Case cases[] = {
        {true, "Quennel Utilities Text Finder v 1.2", 1, 2, 24},  // 35 characters: columns 24-58
        {true, "ABCD", 2, 3, 39},
        {true, "", 1, 2, 41},
        {false, "ABCD", 1, 1, 39},   // the whole screen: (0 + 79 + 1) div 2 - 2 + 1
        {false, "ABCDE", 25, 25, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        StartScreenDetached(nullptr);
        if (c.InOuter) {
            OpenWindow(outer_, 2, 2, 79, 24, Colors, WindowFramed | WindowCleared);
            DrawWindow(outer_);
        }
        // Taken before the write, because the text must land without moving the stream's cursor.
        const int row = CursorRow();
        const int column = CursorColumn();
        WriteCentered(Text(c.Text), c.Row, 0x1F);
        const std::string text = c.Text;
        // An empty text has no cells to look at; for it only the unmoved cursor is checked.
        if (!text.empty()) {
            EXPECT_EQ(Cells(c.ScreenRow, c.FirstColumn, c.FirstColumn + static_cast<int>(text.size()) - 1), text);
            EXPECT_EQ(CellAt(c.ScreenRow, c.FirstColumn).Attr, 0x1F);
            // The cell to the left must not hold the first letter, so the text begins exactly at
            // FirstColumn.
            EXPECT_NE(CellAt(c.ScreenRow, c.FirstColumn - 1).Char, text[0]);
        }
        EXPECT_EQ(CursorRow(), row);
        EXPECT_EQ(CursorColumn(), column);
    }
}

// FastWrite works in screen coordinates and ignores the open window. From column 78 only three of
// the five letters fit, and the rest are dropped, not carried to another row.
TEST_F(WindowKitTest, FastWriteIsAbsoluteClippedAndShowsControlBytesAsGlyphs) {
    OpenWindow(small_, 11, 6, 20, 8, Colors, WindowCleared);
    DrawWindow(small_);
    FastWrite("ABCDE", 25, 78, 0x1E);
    EXPECT_EQ(Cells(25, 78, 80), "ABC");
    EXPECT_EQ(Cells(1, 1, 2), "  ");  // nothing wrapped round
    // The length is given because the text holds a NUL, at which a plain C string would end. Bytes
    // that would act in the text stream each take one cell here.
    FastWrite(Text(std::string_view("\r\n\b\a\t\0\x1b", 7)), 2, 1, 0x70);
    EXPECT_EQ(Cells(2, 1, 7), std::string("\r\n\b\a\t\0\x1b", 7));
    ExpectCell(2, 7, 27, 0x70);
    // X would fall on column 0 and is dropped, while Y keeps its place in column 1: clipping on
    // the left does not shift the text.
    FastWrite("XY", 3, 0, 0x1E);  // starting left of the screen
    ExpectCell(3, 1, 'Y', 0x1E);
    FastWrite("Z", 26, 1, 0x1E);  // below the screen: nothing
    EXPECT_EQ(CursorRow(), 6);
    EXPECT_EQ(CursorColumn(), 11);
}

// The text stream in a window of 10 x 3 cells at (11,6)-(20,8).
struct StreamCase {
    const char* Name;
    // A std::string, so that a case can hold a NUL byte.
    std::string Bytes;
    // Each row is written out to its full 10 cells, trailing blanks included, because the test
    // reads exactly 10 characters from it.
    const char* Rows[3];
    // Screen coordinates after the last byte, so an untouched window would give 6, 11.
    int CursorRow, CursorColumn;
};

// The longest case, step by step: 01234 leaves the cursor in column 16, and two BS take it back to
// 14. 5678X9a then fills columns 14 to 20 and wraps. b lands in column 11 of row 7, BS goes back
// and c replaces it. BEL does nothing, LF moves to row 8 in column 12, and d lands there, leaving
// the cursor at 8, 13.
TEST_F(WindowKitTest, TextStreamHandlesControlBytesWrapAndScroll) {
    // Wrapping happens as soon as the right column is filled, not when the next byte comes. A byte
    // in the bottom right cell therefore scrolls at once: 30 letters and digits in 30 cells leave
    // only the last 20 on show, above an empty row.
    const StreamCase cases[] = {
        {"CR goes to the left column", "AB\rC", {"CB        ", "          ", "          "}, 6, 12},
        {"LF keeps the column", "AB\nC", {"AB        ", "  C       ", "          "}, 7, 14},
        {"BS moves left and erases nothing", "ABC\b", {"ABC       ", "          ", "          "}, 6, 13},
        {"BS then a byte overwrites", "AB\bC", {"AC        ", "          ", "          "}, 6, 13},
        {"BS stops at the left column", "\b\bA\b\b\bX", {"X         ", "          ", "          "}, 6, 12},
        {"BEL shows nothing", "A\aB", {"AB        ", "          ", "          "}, 6, 13},
        {"other control bytes are glyphs", std::string("\t\0\x1b\x7f", 4),
         {"\t\0\x1b\x7f      ", "          ", "          "}, 6, 15},
        {"a byte in the right column moves to the next row", "0123456789",
         {"0123456789", "          ", "          "}, 7, 11},
        {"and the next byte lands there", "0123456789X", {"0123456789", "X         ", "          "}, 7, 12},
        {"LF at the bottom scrolls", "1\r\n2\r\n3\r\n", {"2         ", "3         ", "          "}, 8, 11},
        {"LF at the bottom keeps the column", "1\r\n2\r\n3\n", {"2         ", "3         ", "          "}, 8, 12},
        {"the right column of the bottom row scrolls",
         "abcdefghijABCDEFGHIJ0123456789", {"ABCDEFGHIJ", "0123456789", "          "}, 8, 11},
        {"CR LF by WriteLine", "", {"          ", "          ", "          "}, 6, 11},
        {"a run one short of the right column", "012345678\rX", {"X12345678 ", "          ", "          "}, 6, 12},
        {"runs broken by control bytes on both sides of a wrap", "01234\b\b5678X9ab\bc\a\nd",
         {"0125678X9a", "c         ", " d        "}, 8, 13},
        {"a run that reaches the right column", "012345678xy", {"012345678x", "y         ", "          "}, 7, 12},
        {"a run that fills the row after BS", "012345678\b\bxyz", {"0123456xyz", "          ", "          "}, 7, 11},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.Name);
        StartScreenDetached(nullptr);
        // Marks placed just outside the area, in columns 10 and 21, would show a wrap or a scroll
        // that reached too far.
        FastWrite("<", 6, 10, 0x07);
        FastWrite(">", 6, 21, 0x07);
        OpenWindow(small_, 11, 6, 20, 8, Colors, WindowCleared);
        DrawWindow(small_);
        WriteText(c.Bytes);
        for (int i = 0; i < 3; ++i) {
            // The explicit length keeps the NUL that one of the expected rows contains.
            EXPECT_EQ(Cells(6 + i, 11, 20), std::string(c.Rows[i], 10)) << "row " << 6 + i;
            // Rows that scrolling brings in must have the window's attribute too, not only the
            // cells that were written.
            for (int column = 11; column <= 20; ++column) EXPECT_EQ(CellAt(6 + i, column).Attr, 0x1E);
        }
        EXPECT_EQ(CursorRow(), c.CursorRow);
        EXPECT_EQ(CursorColumn(), c.CursorColumn);
        EXPECT_EQ(Cells(6, 10, 10), "<");  // nothing outside the area moved
        EXPECT_EQ(Cells(6, 21, 21), ">");
    }
}

// WriteFileText differs from WriteText only in BS and BEL here: they take a cell each, move the
// cursor on, and wrap or scroll like a letter. LF and CR keep their effect. In "A\b\nB\rC" the
// cursor is in column 13 when LF comes, so B lands there on row 7, and after CR the C goes to
// column 11.
TEST_F(WindowKitTest, AFilesBackspaceAndBellAreGlyphsThatWrapAndScrollAsAnyByte) {
    struct FileCase {
        StreamCase Stream;
        bool HostText;
    };
    // In the host text cases, the two bytes C3 A9 make one character in one cell, which the row's
    // text shows as '?'. With eight digits before it, that character takes the ninth cell, BS the
    // tenth, and BEL goes to the next row.
    const FileCase cases[] = {
        {{"BS and BEL take their cells", "AB\bC\aD", {"AB\bC\aD    ", "          ", "          "}, 6, 17}, false},
        {{"one in the right column wraps", "012345678\b\a", {"012345678\b", "\a         ", "          "}, 7, 12},
         false},
        {{"one in the bottom right scrolls", "abcdefghijABCDEFGHIJ012345678\b",
          {"ABCDEFGHIJ", "012345678\b", "          "}, 8, 11},
         false},
        {{"LF and CR still act", "A\b\nB\rC", {"A\b        ", "C B       ", "          "}, 7, 12}, false},
        {{"host text: after a character", "\xC3\xA9\b\a", {"?\b\a       ", "          ", "          "}, 6, 14},
         true},
        {{"host text: a run that wraps", "01234567\xC3\xA9\b\a",
          {"01234567?\b", "\a         ", "          "}, 7, 12},
         true},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.Stream.Name);
        StartScreenDetached(nullptr);
        // Set in every case, false included, so that no case depends on the one before it.
        ShowHostText(c.HostText);
        OpenWindow(small_, 11, 6, 20, 8, Colors, WindowCleared);
        DrawWindow(small_);
        WriteFileText(c.Stream.Bytes);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Cells(6 + i, 11, 20), std::string(c.Stream.Rows[i], 10)) << "row " << 6 + i;
        EXPECT_EQ(CursorRow(), c.Stream.CursorRow);
        EXPECT_EQ(CursorColumn(), c.Stream.CursorColumn);
    }
}

// Writing AB leaves the cursor in column 13. LF alone would keep that column, so column 11 shows
// that the CR was there too.
TEST_F(WindowKitTest, WriteLineIsCrLf) {
    OpenWindow(small_, 11, 6, 20, 8, Colors, WindowCleared);
    DrawWindow(small_);
    WriteText("AB");
    WriteLine();
    EXPECT_EQ(CursorRow(), 7);
    EXPECT_EQ(CursorColumn(), 11);
}

// The tap gets the stream's raw bytes, including the BEL and BS that put nothing on the screen.
// The CR of "one\r" and the CR LF of WriteLine stay separate, which gives two CRs in a row.
// FastWrite and WriteCentered are no part of the stream and leave the tap alone.
TEST_F(WindowKitTest, TapReceivesEveryStreamByteInOrder) {
    std::string tap;
    SetTextStreamTap(&tap);
    WriteText("one\r");
    WriteLine();
    WriteText(Text("two\a\b"));
    FastWrite("not this", 1, 1, 0x07);
    WriteCentered("nor this", 1, 0x07);
    EXPECT_EQ(tap, "one\r\r\ntwo\a\b");
    // The kit holds a pointer to a local string, so it is detached before that string goes away.
    // What is written afterwards must not reach it.
    SetTextStreamTap(nullptr);
    WriteText("gone");
    EXPECT_EQ(tap, "one\r\r\ntwo\a\b");
}

// Each of the 25 rows gets its own letter and its own attribute, so a row restored in the wrong
// place or with the wrong colour cannot pass for another.
TEST_F(WindowKitTest, ClosingRestoresTheScreenBeneathExactly) {
    for (int row = 1; row <= ScreenRows; ++row) {
        FastWrite(Text(std::string(80, static_cast<char>('a' + row % 26))), row, 1,
                  static_cast<std::uint8_t>(row));
    }
    const auto before = Snapshot();
    OpenWindow(small_, 11, 6, 20, 8, Colors, WindowFramed | WindowCleared);
    AddHeader(small_, "T", HeaderTopCentred);
    DrawWindow(small_);
    // The text is longer than the 30 cells of the area, so the window scrolls and what lies
    // beneath must come from saved cells, not from what is still on the screen.
    WriteText("text that scrolls the window over and over again\r\n\r\n\r\n");
    // Makes sure the window did change the screen; otherwise the next comparison would prove
    // nothing.
    EXPECT_FALSE(SameScreen(before, Snapshot()));
    CloseWindow(small_);
    EXPECT_TRUE(SameScreen(before, Snapshot()));
    CloseWindow(small_);  // a second close changes nothing
    EXPECT_TRUE(SameScreen(before, Snapshot()));
}

// Windows are closed in the reverse order of drawing, and each close gives back the output area
// below with the cursor where it stood. "second" ends in column 8 of row 6, so after the summary
// closes the next byte goes to column 9. The outer window had no text of its own and returns to 2,
// 2, and the screen returns to column 9, behind the prompt.
TEST_F(WindowKitTest, NestedWindowsGiveBackTheOutputAreaAndItsCursor) {
    WriteText("$ prompt");
    OpenWindow(outer_, 2, 2, 79, 24, Colors, WindowFramed | WindowCleared);
    DrawWindow(outer_);
    OpenWindow(list_, 3, 5, 78, 21, Colors, WindowCleared);
    DrawWindow(list_);
    WriteText("first\r\nsecond");
    Window summary;
    OpenWindow(summary, 41, 18, 79, 22, Colors, WindowFramed | WindowCleared);
    DrawWindow(summary);
    EXPECT_EQ(CursorRow(), 18);
    EXPECT_EQ(CursorColumn(), 41);
    WriteText("totals");
    ExpectCell(18, 41, 't', 0x1E);

    CloseWindow(summary);
    EXPECT_EQ(CursorRow(), 6);
    EXPECT_EQ(CursorColumn(), 9);
    // Writing goes on straight after the earlier text, which shows that the area and its colours
    // are in use again, not just that the cursor numbers are right.
    WriteText("!");
    EXPECT_EQ(Cells(6, 3, 9), "second!");
    EXPECT_EQ(Cells(18, 41, 46), "      ");  // the list window's blank cells are back

    CloseWindow(list_);
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(CursorColumn(), 2);
    CloseWindow(outer_);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(CursorColumn(), 9);
    EXPECT_EQ(Cells(1, 1, 8), "$ prompt");
}

// An area must lie within columns 1 to 80 and rows 1 to 25, with X1 <= X2 and Y1 <= Y2. A frame
// needs one more cell on each side, so a framed window must keep to 2 to 79 and 2 to 24. The cases
// stand on these limits and one step beyond them.
TEST_F(WindowKitTest, AWindowThatDoesNotFitFailsAndStaysHarmless) {
    struct Case {
        int X1, Y1, X2, Y2;
        std::uint8_t Options;
        std::uint16_t Status;
    };
    const Case cases[] = {
        {2, 2, 79, 24, WindowFramed | WindowCleared, 0},
        {1, 1, 80, 25, WindowCleared, 0},
        {41, 18, 79, 22, WindowFramed | WindowCleared, 0},
        {1, 1, 80, 25, WindowFramed | WindowCleared, WindowDoesNotFit},  // frame off the screen
        {2, 2, 80, 24, WindowFramed, WindowDoesNotFit},
        {2, 2, 79, 25, WindowFramed, WindowDoesNotFit},
        {0, 5, 10, 6, WindowCleared, WindowDoesNotFit},
        {3, 5, 78, 26, WindowCleared, WindowDoesNotFit},
        {10, 5, 9, 6, WindowCleared, WindowDoesNotFit},  // X1 > X2
        {10, 6, 12, 5, WindowCleared, WindowDoesNotFit},  // Y1 > Y2
        {5, 5, 5, 5, WindowFramed | WindowCleared, 0},   // one cell is enough
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X1 << "," << c.Y1 << "-" << c.X2 << "," << c.Y2);
        StartScreenDetached(nullptr);
        // A good window is opened first, so that there is an output area the failed one could
        // disturb.
        OpenWindow(small_, 11, 6, 20, 8, Colors, WindowCleared);
        DrawWindow(small_);
        WriteText("ab");
        const auto before = Snapshot();
        Window w;
        EXPECT_EQ(OpenWindow(w, c.X1, c.Y1, c.X2, c.Y2, Colors, c.Options), c.Status);
        // The status is returned and also kept in the window, where the later calls can find it.
        EXPECT_EQ(w.Status, c.Status);
        // A window that fits has nothing more to show here; the rest is about the failed ones.
        if (c.Status == 0) continue;
        // A caller may go on without looking at the status: adding, drawing and closing a window
        // that failed must change neither the screen nor the output area.
        AddHeader(w, "[ header ]", HeaderBottomLeft);
        AddSeparator(w, 195, 196, 180, 1, SeparatorFullWidth);
        DrawWindow(w);
        EXPECT_TRUE(SameScreen(before, Snapshot()));
        WriteText("c");  // still the small window's stream
        EXPECT_EQ(Cells(6, 11, 13), "abc");
        CloseWindow(w);
        EXPECT_EQ(CursorRow(), 6);
        EXPECT_EQ(CursorColumn(), 14);
    }
}

// A restart clears the cells, the cursor, the output area and the tap. The tap is not detached by
// hand here, because dropping it is part of what is tested.
TEST_F(WindowKitTest, StartScreenDetachedForgetsEverything) {
    std::string tap;
    SetTextStreamTap(&tap);
    OpenWindow(outer_, 2, 2, 79, 24, Colors, WindowFramed | WindowCleared);
    DrawWindow(outer_);
    WriteText("x");
    StartScreenDetached(nullptr);
    for (int row = 1; row <= ScreenRows; ++row) EXPECT_EQ(RowText(row), std::string(80, ' '));
    ExpectCell(25, 80, ' ', 0x07);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(CursorColumn(), 1);
    // outer_ still counts as drawn when the screen restarts. Closing it must not bring back its
    // saved cells, which belong to a screen that is gone.
    CloseWindow(outer_);  // a window of the earlier run restores nothing now
    ExpectCell(1, 1, ' ', 0x07);
    WriteText("y");
    EXPECT_EQ(tap, "x");  // the tap went with the rest
}

// A key source that hands out a fixed list of codes, one for each call.
class ScriptedKeys : public KeySource {
public:
    explicit ScriptedKeys(std::vector<std::uint16_t> keys) : keys_(std::move(keys)) {}
    // Once the list is used up it answers 283 on every further call, the same code ReadKeyCode
    // gives with no source, so a loop that waits for Esc still comes to an end.
    std::uint16_t NextKey() override { return next_ < keys_.size() ? keys_[next_++] : 283; }

private:
    std::vector<std::uint16_t> keys_;
    std::size_t next_ = 0;
};

// The first read has no source and gets 283 at once instead of waiting. After the restart the two
// keys come in their order, and the third read gets the 283 of the exhausted list.
TEST_F(WindowKitTest, KeysComeFromTheSourceAndAreEscWithout) {
    EXPECT_EQ(ReadKeyCode(), 283);
    ScriptedKeys keys({0x1C0D, 0x4800});
    StartScreenDetached(&keys);
    EXPECT_EQ(ReadKeyCode(), 0x1C0D);
    EXPECT_EQ(ReadKeyCode(), 0x4800);
    EXPECT_EQ(ReadKeyCode(), 283);
}

TEST_F(WindowKitTest, CtrlBreakAnswersAKeyWaitWithZero) {
    ScriptedKeys keys({0x1C0D});
    StartScreenDetached(&keys);
    // Noted before the read, so the wait is answered with 0 and no key is taken from the source.
    // Once the break is cleared, the first key is still there to be read.
    NoteCtrlBreak();
    EXPECT_EQ(ReadKeyCode(), 0);
    ClearCtrlBreak();
    EXPECT_EQ(ReadKeyCode(), 0x1C0D);
}

// EXPECT_EXIT runs the block in a child process, so neither the exit nor the noted break touches
// the other tests. The FastWrite calls return, before and after the break; WriteText must end the
// program with code 255. If it returned, the exit(0) behind it would give the wrong code and fail
// the test.
TEST(WindowKitDeathTest, CtrlBreakEndsTheProgramAtTheNextStreamWrite) {
    EXPECT_EXIT(
        {
            StartScreenDetached(nullptr);
            FastWrite("not noticed here", 1, 1, 0x07);
            NoteCtrlBreak();
            FastWrite("nor here", 1, 1, 0x07);
            WriteText("x");
            std::exit(0);
        },
        testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace gx
