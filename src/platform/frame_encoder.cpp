// The frame encoder: ANSI cursor moves and colours, and cp437 glyphs as UTF-8.
#include "platform/frame_encoder.h"

#include <cstring>

#include "platform/attribute_look.h"
#include "platform/cp437.h"

namespace gx {
namespace {

constexpr std::string_view HideCursor = "\x1b[?25l";
constexpr std::string_view ShowCursor = "\x1b[?25h";
constexpr std::string_view ResetColours = "\x1b[0m";
constexpr std::string_view ClearTerminal = "\x1b[2J";

void AppendNumber(TerminalBytes& out, int n) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && count < 12);
    char text[12];
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    out.Append(std::string_view(text, static_cast<std::size_t>(count)));
}

void AppendCursorMove(TerminalBytes& out, int row, int column) {
    out.Append("\x1b[");
    AppendNumber(out, row);
    out.Append(";");
    AppendNumber(out, column);
    out.Append("H");
}

// The cell's glyph, after its attribute when it is not the terminal's current one. A
// monochrome display shows nothing of a character in black on black.
void AppendCell(TerminalBytes& out, const ScreenCell& cell, int& attrShown, bool monochrome = false) {
    if (cell.Attr != attrShown) {
        SgrText sgr;
        out.Append(AttributeSgr(cell.Attr, monochrome, sgr));
        attrShown = cell.Attr;
    }
    const bool hidden = monochrome && MonochromeLookOf(cell.Attr).Hidden;
    out.Append(GlyphUtf8(hidden ? ' ' : cell.Char));
}

// The cell the terminal shows at (row, column) of the shown part, both from 1.
ScreenCell WantedCell(const VirtualScreen& wanted, const PicturePlacement& p, int row, int column) {
    if (p.PromptOnBottomRow && row == p.Rows.Length) {
        const CellRect& prompt = wanted.Focus.DirectWrite;
        const ScreenCell first = wanted.Cells[CellIndex(prompt.Top, prompt.Left)];
        if (column > prompt.Right - prompt.Left + 1) return ScreenCell{' ', first.Attr};
        return wanted.Cells[CellIndex(prompt.Top, prompt.Left + column - 1)];
    }
    return wanted.Cells[CellIndex(p.Rows.First + row - 1, p.Columns.First + column - 1)];
}

}  // namespace

void TerminalBytes::Append(std::string_view bytes) {
    const std::size_t n = bytes.size() <= Room() ? bytes.size() : Room();
    std::memcpy(Bytes.data() + Length, bytes.data(), n);
    Length += n;
}

FrameLayout TopLeftLayout(const TerminalSize& size) {
    FrameLayout layout;
    layout.Placement.Rows = AxisPlacement{0, 1, size.Rows};
    layout.Placement.Columns = AxisPlacement{0, 1, size.Columns};
    return layout;
}

void EncodeFrame(const VirtualScreen& wanted, const TerminalSize& size, ShownPicture& shown, TerminalBytes& out) {
    EncodeFrame(wanted, TopLeftLayout(size), shown, out);
}

void EncodeFrame(const VirtualScreen& wanted, const FrameLayout& layout, ShownPicture& shown, TerminalBytes& out) {
    const PicturePlacement& p = layout.Placement;
    const int rowOffset = p.Rows.Offset;
    const int columnOffset = p.Columns.Offset;
    bool hidden = false;
    int atRow = 0;  // where the terminal's cursor is while painting, 0 unknown
    int atColumn = 0;
    for (int row = 1; row <= p.Rows.Length; ++row) {
        for (int column = 1; column <= p.Columns.Length; ++column) {
            const int i = CellIndex(row, column);
            const ScreenCell cell = WantedCell(wanted, p, row, column);
            if (shown.Valid && SameCell(cell, shown.Cells[i])) continue;
            if (!hidden) {
                out.Append(HideCursor);
                hidden = true;
            }
            if (row != atRow || column != atColumn) AppendCursorMove(out, rowOffset + row, columnOffset + column);
            AppendCell(out, cell, shown.Attr, layout.Monochrome);
            shown.Cells[i] = cell;
            atRow = row;
            atColumn = column < p.Columns.Length ? column + 1 : 0;  // the last column keeps it there
        }
    }
    shown.Valid = true;
    // The cursor, where the shown part holds it and the prompt does not cover it.
    const int cursorRow = wanted.Cursor.Row - p.Rows.First + 1;
    const int cursorColumn = wanted.Cursor.Column - p.Columns.First + 1;
    const int lastRow = p.Rows.Length - (p.PromptOnBottomRow ? 1 : 0);
    const bool cursorVisible =
        cursorRow >= 1 && cursorRow <= lastRow && cursorColumn >= 1 && cursorColumn <= p.Columns.Length;
    const int wantRow = cursorVisible ? rowOffset + cursorRow : 0;
    const int wantColumn = cursorVisible ? columnOffset + cursorColumn : 0;
    if (hidden || wantRow != shown.CursorRow || wantColumn != shown.CursorColumn) {
        if (cursorVisible) {
            AppendCursorMove(out, wantRow, wantColumn);
            out.Append(ShowCursor);
        } else if (!hidden) {
            out.Append(HideCursor);
        }
        shown.CursorRow = wantRow;
        shown.CursorColumn = wantColumn;
    }
}

void EncodeClear(ShownPicture& shown, TerminalBytes& out) {
    out.Append(ResetColours);
    out.Append(ClearTerminal);
    ForgetShown(shown);
}

void ForgetShown(ShownPicture& shown) {
    shown.Valid = false;
    shown.Attr = -1;
    shown.CursorRow = 0;
    shown.CursorColumn = 0;
}

void EncodeKeptPicture(const ScreenCells& cells, int columns, TerminalBytes& out) {
    EncodeKeptPicture(cells, 1, columns, false, out);
}

void EncodeKeptPicture(const ScreenCells& cells, int firstColumn, int columns, bool monochrome, TerminalBytes& out) {
    for (int row = 1; row <= ScreenRows; ++row) {
        int attrShown = -1;
        for (int column = firstColumn; column < firstColumn + columns; ++column)
            AppendCell(out, cells[CellIndex(row, column)], attrShown, monochrome);
        out.Append(ResetColours);
        out.Append("\r\n");
    }
}

std::string_view PlainStreamBytes(unsigned char byte) {
    switch (byte) {
        case '\r': return "\r";
        case '\n': return "\n";
        case '\b': return "\b";
        case '\a': return "\a";
        default: return GlyphUtf8(byte);
    }
}

}  // namespace gx
