// The frame encoder: ANSI cursor moves and colours, and cp437 glyphs as UTF-8.
#include "platform/frame_encoder.h"

#include <cstring>

#include "platform/cp437.h"

namespace gx {
namespace {

constexpr std::string_view HideCursor = "\x1b[?25l";
constexpr std::string_view ShowCursor = "\x1b[?25h";
constexpr std::string_view ResetColours = "\x1b[0m";
constexpr std::string_view ClearTerminal = "\x1b[2J";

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

// The cell's glyph, after its colours when they are not the terminal's current ones.
void AppendCell(TerminalBytes& out, const ScreenCell& cell, int& attrShown) {
    if (cell.Attr != attrShown) {
        AppendAttr(out, cell.Attr);
        attrShown = cell.Attr;
    }
    out.Append(GlyphUtf8(cell.Char));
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
            const ScreenCell& cell = wanted.Cells[i];
            if (shown.Valid && SameCell(cell, shown.Cells[i])) continue;
            if (!hidden) {
                out.Append(HideCursor);
                hidden = true;
            }
            if (row != atRow || column != atColumn) AppendCursorMove(out, row, column);
            AppendCell(out, cell, shown.Attr);
            shown.Cells[i] = cell;
            atRow = row;
            atColumn = column < size.Columns ? column + 1 : 0;  // the last column keeps it there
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
        for (int column = 1; column <= columns; ++column) AppendCell(out, cells[CellIndex(row, column)], attrShown);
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
