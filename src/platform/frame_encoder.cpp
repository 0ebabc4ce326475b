// The frame encoder: ANSI cursor moves and colours, cp437 glyphs and the host's
// characters (/U) as UTF-8.
#include "platform/frame_encoder.h"

#include <cstring>

#include "platform/cp437.h"

namespace gx {
namespace {

constexpr std::string_view HideCursor = "\x1b[?25l";
constexpr std::string_view ShowCursor = "\x1b[?25h";
constexpr std::string_view ResetColours = "\x1b[0m";
constexpr std::string_view ClearTerminal = "\x1b[2J";

// What is shown where a wide character's right half was left without its left one:
// no cell of a screen is this, so the cell is always sent again.
constexpr ScreenCell BrokenCell{0xFFFFFFFF, 0, CellKind::Glyph};

// ANSI colour index of each DOS colour number 0-7 (DOS counts blue as 1, ANSI red).
constexpr std::array<int, 8> AnsiOfDos = {0, 4, 2, 6, 1, 5, 3, 7};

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

void AppendAttr(TerminalBytes& out, std::uint8_t attr) {
    const int fg = attr & 0x0F;
    const int bg = attr >> 4;
    out.Append("\x1b[");
    AppendNumber(out, (fg >= 8 ? 90 : 30) + AnsiOfDos[fg & 7]);
    out.Append(";");
    AppendNumber(out, (bg >= 8 ? 100 : 40) + AnsiOfDos[bg & 7]);
    out.Append("m");
}

void AppendCodePoint(TerminalBytes& out, char32_t c) {
    char bytes[4];
    std::size_t length = 0;
    if (c < 0x80) {
        bytes[length++] = static_cast<char>(c);
    } else if (c < 0x800) {
        bytes[length++] = static_cast<char>(0xC0 | (c >> 6));
        bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes[length++] = static_cast<char>(0xE0 | (c >> 12));
        bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes[length++] = static_cast<char>(0xF0 | (c >> 18));
        bytes[length++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    out.Append(std::string_view(bytes, length));
}

// True when the cell at (row, column) is a wide character a terminal of columns
// columns can show whole: its right half follows it, within those columns.
bool ShowsWide(const ScreenCells& cells, int row, int column, int columns) {
    return cells[CellIndex(row, column)].Kind == CellKind::WideHead && column < columns &&
           cells[CellIndex(row, column + 1)].Kind == CellKind::WideTail;
}

// The cell at (row, column), after its colours when they are not the terminal's current
// ones; answers the cells the terminal filled (2 for a wide character). A wide
// character cut from its right half, and a right half without its character, show as
// blanks, so that nothing spills into a neighbouring cell.
int AppendCell(TerminalBytes& out, const ScreenCells& cells, int row, int column, int columns, int& attrShown) {
    const ScreenCell& cell = cells[CellIndex(row, column)];
    if (cell.Attr != attrShown) {
        AppendAttr(out, cell.Attr);
        attrShown = cell.Attr;
    }
    switch (cell.Kind) {
        case CellKind::Glyph: out.Append(GlyphUtf8(static_cast<unsigned char>(cell.Char))); return 1;
        case CellKind::Character: AppendCodePoint(out, cell.Char); return 1;
        case CellKind::WideHead:
            if (!ShowsWide(cells, row, column, columns)) break;
            AppendCodePoint(out, cell.Char);
            return 2;
        case CellKind::WideTail: break;
    }
    out.Append(" ");
    return 1;
}

// True when the cell at index i of wanted, or the half of a wide character paired with
// it, differs from what is shown.
bool CellChanged(const ScreenCells& wanted, const ScreenCells& shown, int i, int column) {
    const ScreenCell& cell = wanted[i];
    if (!SameCell(cell, shown[i])) return true;
    if (cell.Kind == CellKind::WideHead && column < ScreenColumns) return !SameCell(wanted[i + 1], shown[i + 1]);
    if (cell.Kind == CellKind::WideTail && column > 1) return !SameCell(wanted[i - 1], shown[i - 1]);
    return false;
}

}  // namespace

void TerminalBytes::Append(std::string_view bytes) {
    const std::size_t n = bytes.size() <= Room() ? bytes.size() : Room();
    std::memcpy(Bytes.data() + Length, bytes.data(), n);
    Length += n;
}

void EncodeFrame(const VirtualScreen& wanted, const TerminalSize& size, ShownPicture& shown, TerminalBytes& out) {
    bool hidden = false;
    int atRow = 0;  // where the terminal's cursor is while painting, 0 unknown
    int atColumn = 0;
    for (int row = 1; row <= size.Rows; ++row) {
        for (int column = 1; column <= size.Columns; ++column) {
            const int i = CellIndex(row, column);
            if (shown.Valid && !CellChanged(wanted.Cells, shown.Cells, i, column)) continue;
            if (!hidden) {
                out.Append(HideCursor);
                hidden = true;
            }
            if (row != atRow || column != atColumn) AppendCursorMove(out, row, column);
            const int filled = AppendCell(out, wanted.Cells, row, column, size.Columns, shown.Attr);
            // A wide character shown over these cells and reaching past them has lost
            // its left half: its right half is left on the terminal, to be sent again.
            if (column + filled <= ScreenColumns && shown.Cells[i + filled].Kind == CellKind::WideTail)
                shown.Cells[i + filled] = BrokenCell;
            for (int k = 0; k < filled; ++k) shown.Cells[i + k] = wanted.Cells[i + k];
            atRow = row;
            // The last column keeps the cursor there. After a Unicode character the
            // terminal's idea of its width may differ from ours, so the next cell is
            // placed afresh.
            const bool placed = wanted.Cells[i].Kind == CellKind::Glyph && column < size.Columns;
            atColumn = placed ? column + 1 : 0;
            column += filled - 1;
        }
    }
    shown.Valid = true;
    const ScreenCursor cursor = wanted.Cursor;
    const bool cursorVisible =
        cursor.Row >= 1 && cursor.Row <= size.Rows && cursor.Column >= 1 && cursor.Column <= size.Columns;
    const int wantRow = cursorVisible ? cursor.Row : 0;
    const int wantColumn = cursorVisible ? cursor.Column : 0;
    if (hidden || wantRow != shown.CursorRow || wantColumn != shown.CursorColumn) {
        if (cursorVisible) {
            AppendCursorMove(out, cursor.Row, cursor.Column);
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
    for (int row = 1; row <= ScreenRows; ++row) {
        int attrShown = -1;
        for (int column = 1; column <= columns;) column += AppendCell(out, cells, row, column, columns, attrShown);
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
