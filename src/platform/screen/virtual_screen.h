#pragma once
// The truth of what GX shows: 80 x 25 cells of (character, attribute), or under /U as
// many as the terminal has (up to a limit), a flat array indexed by
// (row - 1) * columns + (column - 1), and the text stream's cursor. The window
// kit writes them; the renderer shows them on the terminal. Neither knows the other:
// both know this.
// Rows and columns count from 1 at the top left.

#include <array>
#include <cstdint>

namespace gx {

/// The DOS screen's size, the screen's size unless /U lays it out on the terminal.
inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;
inline constexpr int ScreenCellCount = ScreenColumns * ScreenRows;
/// The largest screen: a larger terminal shows it centred.
inline constexpr int MaxScreenColumns = 256;
inline constexpr int MaxScreenRows = 100;
inline constexpr int MaxScreenCellCount = MaxScreenColumns * MaxScreenRows;

/// What a cell holds.
enum class CellKind : std::uint8_t {
    Glyph,      ///< a code page 437 byte, shown as its glyph
    Character,  ///< a Unicode character one cell wide (the host's text, /U)
    WideHead,   ///< a Unicode character two cells wide, whose right half is the next cell
    WideTail,   ///< the right half of the wide character in the cell before
};

/// One screen cell: what it shows and a DOS attribute (background x 16 + foreground).
struct ScreenCell {
    char32_t Char = ' ';  ///< the byte of a Glyph, the code point of a character, 0 in a WideTail
    std::uint8_t Attr = 0x07;
    CellKind Kind = CellKind::Glyph;
};

/// Every cell of the screen, row after row, in room for the largest screen.
using ScreenCells = std::array<ScreenCell, MaxScreenCellCount>;

/// How many rows and columns the screen has.
struct ScreenSize {
    int Rows = ScreenRows;        ///< rows, counted from 1
    int Columns = ScreenColumns;  ///< columns, and the cells from one row to the next
};

/// Where the text stream writes next; the hardware cursor is shown there.
struct ScreenCursor {
    int Row = 1;
    int Column = 1;
};

/// A rectangle of cells; empty when Right < Left or Bottom < Top.
struct CellRect {
    int Left = 1, Top = 1, Right = 0, Bottom = 0;
};

/// What a terminal smaller than the screen must keep in sight, besides the cursor.
struct ScreenFocus {
    CellRect OutputFrame;  ///< the output area's frame, when it is a framed window
    CellRect DirectWrite;  ///< the cells of the last direct write (a prompt)
};

/// The cells of the screen, its cursor and its focus.
struct VirtualScreen {
    ScreenCells Cells{};
    ScreenCursor Cursor{};
    ScreenFocus Focus{};
    ScreenSize Size{};
};

/// True when a and b show the same.
inline constexpr bool SameCell(const ScreenCell& a, const ScreenCell& b) {
    return a.Char == b.Char && a.Attr == b.Attr && a.Kind == b.Kind;
}

/// The index of (row, column), both counted from 1, on a screen columns wide.
inline constexpr int CellIndexIn(int columns, int row, int column) { return (row - 1) * columns + (column - 1); }

/// The one screen of the run.
VirtualScreen& TheScreen();

/// The index of (row, column), both counted from 1, on the screen of the run.
inline int CellIndex(int row, int column) { return CellIndexIn(TheScreen().Size.Columns, row, column); }

/// True when (row, column) lies on the screen of the run.
inline bool OnScreen(int row, int column) {
    const ScreenSize& size = TheScreen().Size;
    return row >= 1 && row <= size.Rows && column >= 1 && column <= size.Columns;
}

}  // namespace gx
