// The frame encoder: ANSI cursor moves and colours, cp437 glyphs and the host's
// characters (/U) as UTF-8.
#include "platform/screen/frame_encoder.h"

#include <algorithm>
#include <cstring>

#include "base/shown_text.h"

#include "platform/screen/attribute_look.h"
#include "platform/screen/cp437.h"

namespace gx {
namespace {

constexpr std::string_view HideCursor = "\x1b[?25l";
constexpr std::string_view ShowCursor = "\x1b[?25h";
constexpr std::string_view ResetColours = "\x1b[0m";
constexpr std::string_view ClearTerminal = "\x1b[2J";

// What is shown where a wide character's right half was left without its left one:
// no cell of a screen is this, so the cell is always sent again.
constexpr ScreenCell BrokenCell{0xFFFFFFFF, 0, CellKind::Glyph};

// The decimal digits of n (at least 0), in digits.
std::string_view NumberDigits(std::uint64_t n, TerminalBytes::Digits& digits) {
    std::size_t at = digits.size();
    do {
        digits[--at] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && at > 0);
    return std::string_view(digits.data() + at, digits.size() - at);
}

void AppendNumber(TerminalBytes& out, int n) {
    TerminalBytes::Digits digits;
    out.Append(NumberDigits(static_cast<std::uint64_t>(n < 0 ? 0 : n), digits));
}

void AppendCursorMove(TerminalBytes& out, int row, int column) {
    out.Append("\x1b[");
    AppendNumber(out, row);
    out.Append(";");
    AppendNumber(out, column);
    out.Append("H");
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

// The cell, after its attribute when it is not the terminal's current one; answers the
// cells the terminal filled (2 for a wide character shown whole). A wide character
// cut from its right half (wideWhole false), and a right half without its character,
// show as blanks, so that nothing spills into a neighbouring cell. A monochrome display
// shows nothing of a character in black on black.
int AppendCell(TerminalBytes& out, const ScreenCell& cell, bool wideWhole, int& attrShown, bool monochrome) {
    if (cell.Attr != attrShown) {
        SgrText sgr;
        out.Append(AttributeSgr(cell.Attr, monochrome, sgr));
        attrShown = cell.Attr;
    }
    const bool hidden = monochrome && MonochromeLookOf(cell.Attr).Hidden;
    switch (cell.Kind) {
        case CellKind::Glyph:
            out.Append(GlyphUtf8(hidden ? ' ' : static_cast<unsigned char>(cell.Char)));
            return 1;
        case CellKind::Character:
            if (hidden) break;
            AppendCodePoint(out, cell.Char);
            return 1;
        case CellKind::WideHead:
            if (!wideWhole) break;
            if (hidden) {
                out.Append("  ");
            } else {
                AppendCodePoint(out, cell.Char);
            }
            return 2;
        case CellKind::WideTail: break;
    }
    out.Append(" ");
    return 1;
}

// The cell the terminal shows at (row, column) of the shown part, both from 1.
ScreenCell WantedCell(const VirtualScreen& wanted, const PicturePlacement& p, int row, int column) {
    if (p.PromptOnBottomRow && row == p.Rows.Length) {
        const CellRect& prompt = wanted.Focus.DirectWrite;
        const ScreenCell first = wanted.Cells[CellIndexIn(wanted.Size.Columns, prompt.Top, prompt.Left)];
        if (column > prompt.Right - prompt.Left + 1) return ScreenCell{' ', first.Attr};
        return wanted.Cells[CellIndexIn(wanted.Size.Columns, prompt.Top, prompt.Left + column - 1)];
    }
    return wanted.Cells[CellIndexIn(wanted.Size.Columns, p.Rows.First + row - 1, p.Columns.First + column - 1)];
}


// True when the shown part's cell (row, column) is a wide character whose right half
// follows it within the shown part.
bool ShowsWide(const VirtualScreen& wanted, const PicturePlacement& p, int row, int column) {
    return WantedCell(wanted, p, row, column).Kind == CellKind::WideHead && column < p.Columns.Length &&
           WantedCell(wanted, p, row, column + 1).Kind == CellKind::WideTail;
}

// True when the shown part's cell (row, column) at index i, or the half of a wide
// character paired with it, differs from what is shown.
bool CellChanged(const VirtualScreen& wanted, const PicturePlacement& p, const ShownPicture& shown, int row,
                 int column, int i) {
    const ScreenCell cell = WantedCell(wanted, p, row, column);
    if (!shown.Valid || !SameCell(cell, shown.Cells[i])) return true;
    if (cell.Kind == CellKind::WideHead && column < p.Columns.Length)
        return !SameCell(WantedCell(wanted, p, row, column + 1), shown.Cells[i + 1]);
    if (cell.Kind == CellKind::WideTail && column > 1)
        return !SameCell(WantedCell(wanted, p, row, column - 1), shown.Cells[i - 1]);
    return false;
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
            const int i = CellIndexIn(wanted.Size.Columns, row, column);
            if (!CellChanged(wanted, p, shown, row, column, i)) continue;
            if (!hidden) {
                out.Append(HideCursor);
                hidden = true;
            }
            if (row != atRow || column != atColumn) AppendCursorMove(out, rowOffset + row, columnOffset + column);
            const ScreenCell cell = WantedCell(wanted, p, row, column);
            const int filled =
                AppendCell(out, cell, ShowsWide(wanted, p, row, column), shown.Attr, layout.Monochrome);
            // A wide character shown over these cells and reaching past them has lost
            // its left half: its right half is left on the terminal, to be sent again.
            if (column + filled <= p.Columns.Length && shown.Cells[i + filled].Kind == CellKind::WideTail)
                shown.Cells[i + filled] = BrokenCell;
            for (int k = 0; k < filled; ++k) shown.Cells[i + k] = WantedCell(wanted, p, row, column + k);
            atRow = row;
            // The last column keeps the cursor there. After a Unicode character the
            // terminal's idea of its width may differ from ours, so the next cell is
            // placed afresh.
            const bool placed = cell.Kind == CellKind::Glyph && column < p.Columns.Length;
            atColumn = placed ? column + 1 : 0;
            column += filled - 1;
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

namespace {

void EncodeKeptRows(const ScreenCells& cells, const ScreenSize& size, int firstColumn, int columns, bool monochrome,
                    TerminalBytes& out) {
    for (int row = 1; row <= size.Rows; ++row) {
        int attrShown = -1;
        const int end = firstColumn + columns;
        for (int column = firstColumn; column < end;) {
            const ScreenCell& cell = cells[CellIndexIn(size.Columns, row, column)];
            const bool wideWhole = cell.Kind == CellKind::WideHead && column + 1 < end &&
                                   cells[CellIndexIn(size.Columns, row, column + 1)].Kind == CellKind::WideTail;
            column += AppendCell(out, cell, wideWhole, attrShown, monochrome);
        }
        out.Append(ResetColours);
        out.Append("\r\n");
    }
}

}  // namespace

void EncodeKeptPicture(const ScreenCells& cells, int columns, TerminalBytes& out) {
    EncodeKeptRows(cells, ScreenSize{}, 1, columns, false, out);
}

void EncodeKeptPicture(const VirtualScreen& screen, int firstColumn, int columns, bool monochrome, TerminalBytes& out) {
    EncodeKeptRows(screen.Cells, screen.Size, firstColumn, columns, monochrome, out);
}

namespace {

// The host's text as the screen shows it, for the normal screen.
void AppendShownText(std::string_view text, TerminalBytes& out) {
    for (std::size_t at = 0; at < text.size();) {
        const ShownChar c = NextShownChar(text, at);
        if (text[at] == '\t') {
            out.Append("\t");
        } else if (c.Kind == ShownKind::Glyph) {
            out.Append(GlyphUtf8(static_cast<unsigned char>(text[at])));
        } else if (c.Kind == ShownKind::Character) {
            out.Append(text.substr(at, c.Length));
        }
        at += c.Length;
    }
}

// Text in the colour sgr (none when monochrome), the colours reset after it.
void AppendInColour(std::string_view text, std::string_view sgr, bool monochrome, TerminalBytes& out) {
    if (text.empty()) return;
    if (!monochrome) out.Append(sgr);
    AppendShownText(text, out);
    if (!monochrome) out.Append(ResetColours);
}

}  // namespace

void EncodeResultLine(std::string_view path, std::int32_t lineNumber, std::string_view text, std::size_t markFrom,
                      std::size_t markTo, bool monochrome, TerminalBytes& out) {
    markTo = std::min(markTo, text.size());
    markFrom = std::min(markFrom, markTo);
    AppendInColour(path, "\x1b[35m", monochrome, out);
    AppendInColour(":", "\x1b[36m", monochrome, out);
    TerminalBytes::Digits digits;
    AppendInColour(NumberDigits(static_cast<std::uint32_t>(lineNumber), digits), "\x1b[32m", monochrome, out);
    AppendInColour(":", "\x1b[36m", monochrome, out);
    AppendShownText(text.substr(0, markFrom), out);
    AppendInColour(text.substr(markFrom, markTo - markFrom), "\x1b[1;31m", monochrome, out);
    AppendShownText(text.substr(markTo), out);
    out.Append("\r\n");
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
