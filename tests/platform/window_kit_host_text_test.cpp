// The window kit with the host's own text (/U): characters in cells, wide ones in two,
// wrapped whole; characters of no width not shown; every other byte a glyph; headers
// centred and cut by cells. Without it the same bytes stay glyphs, one each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/window_kit.h"

namespace gx {
namespace {

constexpr ColorSet Colors{0x1E, 0x1B, 0x1F};

class WindowKitHostTextTest : public ::testing::Test {
protected:
    void SetUp() override { StartScreenDetached(nullptr); }
    void TearDown() override { StartScreenDetached(nullptr); }
    Window window_;
};

struct Cell {
    char32_t Char;
    CellKind Kind;
};
constexpr CellKind G = CellKind::Glyph;
constexpr CellKind C = CellKind::Character;
constexpr CellKind H = CellKind::WideHead;
constexpr CellKind T = CellKind::WideTail;

// The cells of row from column on.
void ExpectCells(int row, int column, const std::vector<Cell>& want) {
    for (const Cell& w : want) {
        EXPECT_EQ(CellAt(row, column).Char, w.Char) << "row " << row << " column " << column;
        EXPECT_EQ(CellAt(row, column).Kind, w.Kind) << "row " << row << " column " << column;
        ++column;
    }
}

TEST_F(WindowKitHostTextTest, TheTextStreamShowsCharactersInTheirCells) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Cell> cells;
        int cursorColumn;
    };
    const std::vector<Case> cases = {
        {"accented, Greek, Cyrillic", "\xC3\xA9\xCF\x83\xD0\xAF", {{U'é', C}, {U'σ', C}, {U'Я', C}}, 4},
        {"a wide character in two cells", "a\xE4\xB8\xAD" "b", {{'a', G}, {U'中', H}, {0, T}, {'b', G}}, 5},
        {"no cell for a combining mark or a joiner", "e\xCC\x81x\xE2\x80\x8Dy", {{'e', G}, {'x', G}, {'y', G}}, 4},
        {"bytes that are no UTF-8 are glyphs", "\xC3(\xC2\x9B", {{0xC3, G}, {'(', G}, {0xC2, G}, {0x9B, G}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartScreenDetached(nullptr);
        ShowHostText(true);
        WriteText(c.bytes);
        ExpectCells(1, 1, c.cells);
        EXPECT_EQ(CursorColumn(), c.cursorColumn);
    }
}

TEST_F(WindowKitHostTextTest, WithoutHostTextTheSameBytesAreGlyphs) {
    WriteText("a\xE4\xB8\xAD" "b");
    ExpectCells(1, 1, {{'a', G}, {0xE4, G}, {0xB8, G}, {0xAD, G}, {'b', G}});
    EXPECT_EQ(CursorColumn(), 6);
}

TEST_F(WindowKitHostTextTest, AWideCharacterWithOneCellLeftGoesWholeToTheNextRow) {
    ShowHostText(true);
    ASSERT_EQ(OpenWindow(window_, 3, 5, 6, 8, Colors, WindowCleared), 0);
    DrawWindow(window_);
    WriteText("abc\xE4\xB8\xAD" "d\xE6\x96\x87");
    ExpectCells(5, 3, {{'a', G}, {'b', G}, {'c', G}, {' ', G}});
    ExpectCells(6, 3, {{U'中', H}, {0, T}, {'d', G}, {' ', G}});
    // The last one fills the row to its end: the cursor goes to the next row.
    ExpectCells(7, 3, {{U'文', H}, {0, T}});
    EXPECT_EQ(CursorRow(), 7);
    EXPECT_EQ(CursorColumn(), 5);
    WriteText("ef\xE6\x96\x87");
    ExpectCells(7, 5, {{'e', G}, {'f', G}});
    ExpectCells(8, 3, {{U'文', H}, {0, T}});
    EXPECT_EQ(CursorColumn(), 5);
    CloseWindow(window_);
}

TEST_F(WindowKitHostTextTest, AHeaderIsCentredByItsCellsAndCutBeforeAWideCharacterThatWouldPassTheFrame) {
    ShowHostText(true);
    ASSERT_EQ(OpenWindow(window_, 41, 18, 79, 22, Colors, WindowFramed | WindowCleared), 0);
    AddHeader(window_, "[ \xE4\xB8\xAD\xE6\x96\x87 ]", HeaderTopCentred);  // 8 cells in 10 bytes
    DrawWindow(window_);
    ExpectCells(17, 56, {{'[', G}, {' ', G}, {U'中', H}, {0, T}, {U'文', H}, {0, T}, {' ', G}, {']', G}, {205, G}});
    CloseWindow(window_);

    // A header of 38 cells and then a wide character: the frame's last cell before the
    // corner (column 79) has room for one cell only, so the character is left out.
    ASSERT_EQ(OpenWindow(window_, 41, 18, 79, 22, Colors, WindowFramed | WindowCleared), 0);
    AddHeader(window_, Text(std::string(38, 'x') + "\xE4\xB8\xAD"), HeaderBottomLeft);
    DrawWindow(window_);
    ExpectCells(23, 78, {{'x', G}, {205, G}, {190, G}});
    CloseWindow(window_);
}

}  // namespace
}  // namespace gx
