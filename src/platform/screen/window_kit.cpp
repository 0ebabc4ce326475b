// The window kit on the virtual screen. Everything here is plain cell arithmetic; the
// display is told when the picture changes and does the showing.
#include "platform/screen/window_kit.h"

#include <algorithm>
#include <cstdlib>

#include "base/shown_text.h"
#include "platform/screen/ctrl_break.h"
#include "platform/screen/key_decoder.h"

namespace gx {
namespace {

// Frame characters, code page 437.
constexpr unsigned char FrameTopLeft = 213;
constexpr unsigned char FrameTopRight = 184;
constexpr unsigned char FrameBottomLeft = 212;
constexpr unsigned char FrameBottomRight = 190;
constexpr unsigned char FrameHorizontal = 205;
constexpr unsigned char FrameVertical = 179;

// Light grey on black: the host has no "cell under the cursor" to take the attribute
// from, and this is what a terminal shows by default.
constexpr std::uint8_t StartTextAttr = 0x07;

// Windows drawn and not yet closed, more than GX ever needs; a window drawn beyond
// that is left undrawn, harmlessly.
constexpr int MaxOpenWindows = 16;

struct KitState {
    Display* ShownOn = nullptr;  // where the picture is shown (null: nowhere)
    Window Whole;  // the whole screen: the output area while no window is open
    std::array<Window*, MaxOpenWindows> Open{};
    int OpenCount = 0;
    KeySource* Keys = nullptr;  // no display: where keys come from (null: always Esc)
    std::string* Tap = nullptr;
    bool HostText = false;  // text shows valid UTF-8 as its characters (/U)
    int CellAttr = -1;      // the stream's cells in this attribute (-1: the text's)
    BreakResults* AtBreak = nullptr;  // what Ctrl-Break leaves instead of the picture
};

KitState Kit;  // the kit's state for the whole run

[[noreturn]] void ExitProgram(int exitCode) { std::exit(exitCode); }
EndProgramCall ProgramEnd = ExitProgram;  // how Ctrl-Break ends the program; set at start-up

}  // namespace

ColorSet WindowColors = ColourWindowColors;

namespace {

Window& OutputArea() { return Kit.OpenCount > 0 ? *Kit.Open[Kit.OpenCount - 1] : Kit.Whole; }

ScreenCells& Cells() { return TheScreen().Cells; }

bool Framed(const Window& w) { return (w.Options & WindowFramed) != 0; }

// The screen's cursor is the output area's, and so is the frame a smaller terminal keeps
// in sight: set after everything that moves the one or changes the other, so the
// display finds them there whenever it shows the picture.
void PublishCursor() {
    const Window& area = OutputArea();
    VirtualScreen& screen = TheScreen();
    screen.Cursor = ScreenCursor{area.CursorRow, area.CursorColumn};
    screen.Focus.OutputFrame = Kit.OpenCount > 0 && Framed(area)
                                   ? CellRect{area.X1 - 1, area.Y1 - 1, area.X2 + 1, area.Y2 + 1}
                                   : CellRect{};
}

// The whole screen blank in the start attribute, as the output area with no window
// open, its cursor at the top left.
void ClearWholeScreen() {
    const ScreenSize& size = TheScreen().Size;
    std::fill_n(Cells().begin(), size.Rows * size.Columns, ScreenCell{' ', StartTextAttr});
    Kit.Whole = Window{};
    Kit.Whole.X1 = 1;
    Kit.Whole.Y1 = 1;
    Kit.Whole.X2 = size.Columns;
    Kit.Whole.Y2 = size.Rows;
    Kit.Whole.Colors = ColorSet{StartTextAttr, StartTextAttr, StartTextAttr};
    Kit.Whole.CursorRow = 1;
    Kit.Whole.CursorColumn = 1;
}

void ResetKit() {
    TheScreen().Size = ScreenSize{};
    ClearWholeScreen();
    Kit.Open.fill(nullptr);
    Kit.OpenCount = 0;
    Kit.Keys = nullptr;
    Kit.Tap = nullptr;
    Kit.ShownOn = nullptr;
    TheScreen().Focus.DirectWrite = CellRect{};
    Kit.HostText = false;
    Kit.CellAttr = -1;
    Kit.AtBreak = nullptr;
    PublishCursor();
}

void PutCell(int row, int column, unsigned char c, std::uint8_t attr) {
    if (OnScreen(row, column)) Cells()[CellIndex(row, column)] = ScreenCell{c, attr};
}

// Puts the character c of width cells (1 or 2) at (row, column): a wide one fills the
// cell after it with its right half.
void PutCharacter(int row, int column, char32_t c, int width, std::uint8_t attr) {
    if (!OnScreen(row, column)) return;
    if (width == 2 && OnScreen(row, column + 1)) {
        Cells()[CellIndex(row, column)] = ScreenCell{c, attr, CellKind::WideHead};
        Cells()[CellIndex(row, column + 1)] = ScreenCell{0, attr, CellKind::WideTail};
    } else {
        Cells()[CellIndex(row, column)] = ScreenCell{c, attr, CellKind::Character};
    }
}

// The cells text takes as the kit shows it.
std::size_t TextCells(std::string_view bytes) { return Kit.HostText ? ShownWidth(bytes) : bytes.size(); }

// Writes text from (row, column) on along the row up to lastColumn, dropping what falls
// off; with host text a wide character that would pass lastColumn is left out whole.
void PutText(std::string_view bytes, int row, int column, int lastColumn, std::uint8_t attr) {
    if (!Kit.HostText) {
        for (unsigned char c : bytes) {
            if (column > lastColumn) break;
            PutCell(row, column, c, attr);
            ++column;
        }
        return;
    }
    for (std::size_t at = 0; at < bytes.size();) {
        const ShownChar c = NextShownChar(bytes, at);
        at += c.Length;
        if (c.Width == 0) continue;
        if (column + c.Width - 1 > lastColumn) break;
        if (c.Kind == ShownKind::Glyph) {
            PutCell(row, column, static_cast<unsigned char>(c.CodePoint), attr);
        } else {
            PutCharacter(row, column, c.CodePoint, c.Width, attr);
        }
        column += c.Width;
    }
}


// The rectangle the window covers on the screen: its text area, with the frame if any.
struct Rect {
    int Left, Top, Right, Bottom;
};
Rect CoveredRect(const Window& w) {
    const int f = Framed(w) ? 1 : 0;
    return Rect{w.X1 - f, w.Y1 - f, w.X2 + f, w.Y2 + f};
}

// The part of r that lies on the screen; empty (Left > Right or Top > Bottom) when none.
Rect OnScreenPart(const Rect& r) {
    const ScreenSize& size = TheScreen().Size;
    return Rect{std::max(r.Left, 1), std::max(r.Top, 1), std::min(r.Right, size.Columns),
                std::min(r.Bottom, size.Rows)};
}

// Rows are filled and copied whole: cell by cell, with the screen asked for its size
// at each, the windows of a small search cost more than the search.
void FillRect(const Rect& r, unsigned char c, std::uint8_t attr) {
    const Rect part = OnScreenPart(r);
    if (part.Left > part.Right) return;
    ScreenCells& cells = Cells();
    const std::size_t width = static_cast<std::size_t>(part.Right - part.Left + 1);
    for (int row = part.Top; row <= part.Bottom; ++row)
        std::fill_n(cells.begin() + CellIndex(row, part.Left), width, ScreenCell{c, attr});
}

void DrawFrame(const Window& w) {
    const Rect r = CoveredRect(w);
    const std::uint8_t a = w.Colors.FrameAttr;
    for (int column = r.Left + 1; column < r.Right; ++column) {
        PutCell(r.Top, column, FrameHorizontal, a);
        PutCell(r.Bottom, column, FrameHorizontal, a);
    }
    for (int row = r.Top + 1; row < r.Bottom; ++row) {
        PutCell(row, r.Left, FrameVertical, a);
        PutCell(row, r.Right, FrameVertical, a);
    }
    PutCell(r.Top, r.Left, FrameTopLeft, a);
    PutCell(r.Top, r.Right, FrameTopRight, a);
    PutCell(r.Bottom, r.Left, FrameBottomLeft, a);
    PutCell(r.Bottom, r.Right, FrameBottomRight, a);
}

void DrawSeparator(const Window& w, const WindowSeparator& s) {
    if (s.Kind != SeparatorFullWidth) return;
    const Rect r = CoveredRect(w);
    const int row = r.Top + s.Row;
    if (row > r.Bottom) return;
    const std::uint8_t a = w.Colors.FrameAttr;
    PutCell(row, r.Left, s.Left, a);
    for (int column = r.Left + 1; column < r.Right; ++column) PutCell(row, column, s.Middle, a);
    PutCell(row, r.Right, s.Right, a);
}

// A header lies on the top or bottom edge, starting at the cell right of the left
// corner; centred ones are moved in by half the room left over, never left of that
// cell. What passes the last cell before the right corner is cut.
void DrawHeader(const Window& w, const WindowHeader& h) {
    const Rect r = CoveredRect(w);
    int row = 0;
    bool centred = false;
    switch (h.Position) {
        case HeaderTopCentred: row = r.Top; centred = true; break;
        case HeaderBottomLeft: row = r.Bottom; break;
        case HeaderBottomCentred: row = r.Bottom; centred = true; break;
        default: return;
    }
    const int width = w.X2 - w.X1 + 1;
    const int length = static_cast<int>(TextCells(h.Title.View()));
    const int start = w.X1 + (centred && width > length ? (width - length) / 2 : 0);
    PutText(h.Title.View(), row, start, w.X2, w.Colors.HeaderAttr);
}

// The output area's cursor moves to the start of its next row, the area scrolling up
// one row at its bottom with the new row blank in the text attribute.
void NewLine(Window& w) {
    if (w.CursorRow < w.Y2) {
        ++w.CursorRow;
        return;
    }
    const std::uint8_t blankAttr = w.Colors.TextAttr;
    ScreenCells& cells = Cells();
    for (int row = w.Y1; row < w.Y2; ++row) {
        for (int column = w.X1; column <= w.X2; ++column) {
            if (OnScreen(row, column)) cells[CellIndex(row, column)] = cells[CellIndex(row + 1, column)];
        }
    }
    for (int column = w.X1; column <= w.X2; ++column) PutCell(w.Y2, column, ' ', blankAttr);
}

// Which bytes act on the text stream. GX's own text uses all four controls (its
// progress number is rubbed out with BS); a file's bytes only move to a new row or its
// start, so that no BS can hide what a line holds and no BEL can sound: those two show
// as their glyphs, as every other control byte does.
enum class StreamControls { All, LineEnds };

bool IsStreamControl(unsigned char c, StreamControls controls) {
    if (c == '\r' || c == '\n') return true;
    return controls == StreamControls::All && (c == '\b' || c == '\a');
}

// Does what the control c (CR, LF, BS or BEL) does to the stream.
void ActOnControl(Window& w, unsigned char c) {
    switch (c) {
        case '\r': w.CursorColumn = w.X1; return;
        case '\n': NewLine(w); return;
        case '\b':
            if (w.CursorColumn > w.X1) --w.CursorColumn;
            return;
        case '\a':
            if (Kit.ShownOn != nullptr) Kit.ShownOn->RingBell();
            return;
        default: return;
    }
}

// The attribute the stream's characters take in w.
std::uint8_t CellAttrOf(const Window& w) {
    return Kit.CellAttr >= 0 ? static_cast<std::uint8_t>(Kit.CellAttr) : w.Colors.TextAttr;
}

void StreamByte(Window& w, unsigned char c, StreamControls controls) {
    if (IsStreamControl(c, controls)) {
        ActOnControl(w, c);
        return;
    }
    PutCell(w.CursorRow, w.CursorColumn, c, CellAttrOf(w));
    if (w.CursorColumn < w.X2) {
        ++w.CursorColumn;
    } else {
        w.CursorColumn = w.X1;
        NewLine(w);
    }
}

// Puts bytes into the window as StreamByte does, one after another. A byte that is no
// control and lands left of the row's last column only fills its cell and moves the
// cursor on, so a run of such bytes is put in one go.
void StreamBytes(Window& w, std::string_view bytes, StreamControls controls) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t run = 0;
        const int room = w.X2 - w.CursorColumn;  // columns left of the last one
        if (room > 0 && OnScreen(w.CursorRow, w.CursorColumn) && OnScreen(w.CursorRow, w.X2 - 1)) {
            const std::size_t most = std::min(static_cast<std::size_t>(room), bytes.size() - i);
            while (run < most && !IsStreamControl(static_cast<unsigned char>(bytes[i + run]), controls)) ++run;
        }
        if (run == 0) {
            StreamByte(w, static_cast<unsigned char>(bytes[i]), controls);
            ++i;
            continue;
        }
        ScreenCell* cell = &Cells()[CellIndex(w.CursorRow, w.CursorColumn)];
        const std::uint8_t attr = CellAttrOf(w);
        for (std::size_t k = 0; k < run; ++k) cell[k] = ScreenCell{static_cast<unsigned char>(bytes[i + k]), attr};
        w.CursorColumn += static_cast<int>(run);
        i += run;
    }
}

// Host text into the window as StreamBytes puts bytes: a character shows in its cells
// at the cursor, a wide one that finds one cell left on the row goes to the next row
// (the cell left blank), one of no width is not shown; every other byte goes as
// StreamByte puts it, controls acting as they do there.
void StreamHostText(Window& w, std::string_view bytes, StreamControls controls) {
    for (std::size_t at = 0; at < bytes.size();) {
        // An ASCII byte is a glyph of its own: a run of them goes as StreamBytes puts
        // it (the progress numbers are written so for every 256 lines).
        std::size_t ascii = at;
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
        if (ascii != at) {
            StreamBytes(w, bytes.substr(at, ascii - at), controls);
            at = ascii;
            continue;
        }
        const ShownChar c = NextShownChar(bytes, at);
        at += c.Length;
        if (c.Kind == ShownKind::Glyph) {
            StreamByte(w, static_cast<unsigned char>(c.CodePoint), controls);
            continue;
        }
        if (c.Width == 0) continue;
        if (c.Width == 2 && w.CursorColumn >= w.X2) {
            if (w.X1 == w.X2) continue;  // a one-column window has no room for it
            PutCell(w.CursorRow, w.CursorColumn, ' ', w.Colors.TextAttr);
            w.CursorColumn = w.X1;
            NewLine(w);
        }
        PutCharacter(w.CursorRow, w.CursorColumn, c.CodePoint, c.Width, CellAttrOf(w));
        if (w.CursorColumn + c.Width <= w.X2) {
            w.CursorColumn += c.Width;
        } else {
            w.CursorColumn = w.X1;
            NewLine(w);
        }
    }
}

int OpenIndexOf(const Window& w) {
    for (int i = 0; i < Kit.OpenCount; ++i) {
        if (Kit.Open[i] == &w) return i;
    }
    return -1;
}

void TellPictureChanged() {
    if (Kit.ShownOn != nullptr) Kit.ShownOn->PictureChanged();
}

[[noreturn]] void EndOnCtrlBreak() {
    if (Kit.ShownOn != nullptr && Kit.AtBreak != nullptr && Kit.OpenCount > 0) {
        BreakResults* results = Kit.AtBreak;
        Kit.AtBreak = nullptr;  // once, should writing them come back here
        Kit.ShownOn->LeavePicture();
        results->WriteAfterPicture();
        Kit.ShownOn->WritePlainStream("^C\r\n");
    } else if (Kit.ShownOn != nullptr) {
        Kit.ShownOn->LeavePictureKeepingIt();
        Kit.ShownOn->WritePlainStream("^C\r\n");
    }
    ProgramEnd(255);
    std::exit(255);  // should the end set return, the process ends all the same
}

}  // namespace

std::uint16_t OpenWindow(Window& window, int x1, int y1, int x2, int y2, const ColorSet& colors,
                         std::uint8_t options) {
    // A window opened again starts afresh; one still on the screen is left to the kit's
    // own list, which is what CloseWindow consults.
    window.X1 = x1;
    window.Y1 = y1;
    window.X2 = x2;
    window.Y2 = y2;
    window.Colors = colors;
    window.Options = options;
    window.HeaderCount = 0;
    window.SeparatorCount = 0;
    window.Drawn = false;
    window.Below = nullptr;
    window.CursorRow = y1;
    window.CursorColumn = x1;
    const Rect r = CoveredRect(window);
    const bool fits = x1 <= x2 && y1 <= y2 && OnScreen(r.Top, r.Left) && OnScreen(r.Bottom, r.Right);
    window.Status = fits ? 0 : WindowDoesNotFit;
    PublishCursor();  // the window may be the output area still
    return window.Status;
}

void AddHeader(Window& window, const Text& title, std::uint8_t position) {
    if (window.HeaderCount >= WindowMaxHeaders) return;
    window.Headers[window.HeaderCount++] = WindowHeader{title, position};
}

void AddSeparator(Window& window, unsigned char left, unsigned char middle, unsigned char right,
                  std::uint8_t row, std::uint8_t kind) {
    if (window.SeparatorCount >= WindowMaxSeparators) return;
    window.Separators[window.SeparatorCount++] = WindowSeparator{left, middle, right, row, kind};
}

void DrawWindow(Window& window) {
    // A window that did not fit, is already up, or finds the list full stays undrawn:
    // the caller does not check, so drawing it must be harmless.
    if (window.Status != 0 || OpenIndexOf(window) >= 0 || Kit.OpenCount >= MaxOpenWindows) return;
    const ScreenSize& size = TheScreen().Size;
    window.Beneath.assign(Cells().begin(), Cells().begin() + size.Rows * size.Columns);
    window.Below = &OutputArea();
    if ((window.Options & WindowCleared) != 0) {
        FillRect(Rect{window.X1, window.Y1, window.X2, window.Y2}, ' ', window.Colors.TextAttr);
    }
    if (Framed(window)) {
        DrawFrame(window);
        for (int i = 0; i < window.SeparatorCount; ++i) DrawSeparator(window, window.Separators[i]);
        for (int i = 0; i < window.HeaderCount; ++i) DrawHeader(window, window.Headers[i]);
    }
    window.CursorRow = window.Y1;
    window.CursorColumn = window.X1;
    window.Drawn = true;
    Kit.Open[Kit.OpenCount++] = &window;
    PublishCursor();
    if (Kit.OpenCount == 1 && Kit.ShownOn != nullptr) Kit.ShownOn->EnterPicture();
    TellPictureChanged();
}

void CloseWindow(Window& window) {
    const int index = OpenIndexOf(window);
    if (index < 0) return;  // never drawn, failed, or closed already
    const Rect r = OnScreenPart(CoveredRect(window));
    ScreenCells& cells = Cells();
    for (int row = r.Top; row <= r.Bottom && r.Left <= r.Right; ++row) {
        const int from = CellIndex(row, r.Left);
        std::copy(window.Beneath.begin() + from, window.Beneath.begin() + CellIndex(row, r.Right) + 1,
                  cells.begin() + from);
    }
    for (int i = index; i + 1 < Kit.OpenCount; ++i) Kit.Open[i] = Kit.Open[i + 1];
    --Kit.OpenCount;
    Kit.Open[Kit.OpenCount] = nullptr;
    if (index < Kit.OpenCount) Kit.Open[index]->Below = window.Below;
    window.Drawn = false;
    PublishCursor();
    if (Kit.OpenCount > 0) {
        TellPictureChanged();
    } else if (Kit.ShownOn != nullptr) {
        Kit.ShownOn->LeavePicture();
    }
}

void WriteCentered(const Text& text, int row, std::uint8_t attr) {
    const Window& area = OutputArea();
    const int left0 = area.X1 - 1;
    const int right0 = area.X2 - 1;
    const int column = (left0 + right0 + 1) / 2 - static_cast<int>(text.Length()) / 2 + 1;
    const int screenRow = area.Y1 + row - 1;
    for (std::size_t i = 0; i < text.Length(); ++i) {
        PutCell(screenRow, column + static_cast<int>(i), text.At(i + 1), attr);
    }
    TellPictureChanged();
}

void FastWrite(const Text& text, int row, int column, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.Length(); ++i) {
        PutCell(row, column + static_cast<int>(i), text.At(i + 1), attr);
    }
    // Only what lies on the screen counts as written.
    const int left = std::max(column, 1);
    const ScreenSize& size = TheScreen().Size;
    const int right = std::min(column + static_cast<int>(text.Length()) - 1, size.Columns);
    if (row >= 1 && row <= size.Rows && left <= right) TheScreen().Focus.DirectWrite = CellRect{left, row, right, row};
    TellPictureChanged();
}

std::uint16_t ReadKeyCode() {
    if (Kit.ShownOn != nullptr) return Kit.ShownOn->ReadKey();
    if (CtrlBreakPending()) return 0;
    return Kit.Keys != nullptr ? Kit.Keys->NextKey() : KeyEsc;
}

namespace {

void WriteStream(std::string_view bytes, StreamControls controls) {
    EndIfCtrlBreak();
    if (Kit.Tap != nullptr) Kit.Tap->append(bytes);
    if (Kit.HostText) {
        StreamHostText(OutputArea(), bytes, controls);
    } else {
        StreamBytes(OutputArea(), bytes, controls);
    }
    PublishCursor();
    if (Kit.OpenCount > 0) {
        TellPictureChanged();
    } else if (Kit.ShownOn != nullptr) {
        Kit.ShownOn->WritePlainStream(bytes);
    }
}

}  // namespace

void WriteText(std::string_view bytes) { WriteStream(bytes, StreamControls::All); }

void WriteFileText(std::string_view bytes) { WriteStream(bytes, StreamControls::LineEnds); }

void SelectRows(const Window& w, int firstRow, int lastRow, bool selected) {
    const ColorSet& c = w.Colors;
    for (int row = w.Y1 + firstRow - 1; row <= std::min(w.Y1 + lastRow - 1, w.Y2); ++row) {
        for (int column = w.X1; column <= w.X2; ++column) {
            if (!OnScreen(row, column)) continue;
            ScreenCell& cell = Cells()[CellIndex(row, column)];
            const bool marked = cell.Attr == c.MarkAttr || cell.Attr == c.SelectMarkAttr;
            cell.Attr = marked ? (selected ? c.SelectMarkAttr : c.MarkAttr) : (selected ? c.SelectAttr : c.TextAttr);
        }
    }
    TellPictureChanged();
}

void WriteFileTextIn(std::string_view bytes, std::uint8_t attr) {
    Kit.CellAttr = attr;
    WriteStream(bytes, StreamControls::LineEnds);
    Kit.CellAttr = -1;
}

void WriteLine() { WriteText("\r\n"); }

void EndIfCtrlBreak() {
    if (CtrlBreakPending()) EndOnCtrlBreak();
}

void ShowHostText(bool on) { Kit.HostText = on; }

void WriteResultLine(std::string_view path, std::int32_t lineNumber, std::string_view text, std::size_t markFrom,
                     std::size_t markTo) {
    if (Kit.ShownOn != nullptr) Kit.ShownOn->WriteResultLine(path, lineNumber, text, markFrom, markTo);
}

void WriteResultText(std::string_view line) {
    if (Kit.ShownOn == nullptr) return;
    Kit.ShownOn->WritePlainStream(line);
    Kit.ShownOn->WritePlainStream("\r\n");
}

void SetBreakResults(BreakResults* results) { Kit.AtBreak = results; }

void SetScreenSize(ScreenSize size) {
    // The windows are let go, not closed: what lay beneath them has no place on a
    // screen of another size, and the picture stays up for the windows drawn next.
    for (int i = 0; i < Kit.OpenCount; ++i) Kit.Open[i]->Drawn = false;
    Kit.Open.fill(nullptr);
    Kit.OpenCount = 0;
    size.Rows = std::clamp(size.Rows, 1, MaxScreenRows);
    size.Columns = std::clamp(size.Columns, 1, MaxScreenColumns);
    TheScreen().Size = size;
    ClearWholeScreen();
    PublishCursor();
}

ScreenSize TerminalScreenSize() { return Kit.ShownOn != nullptr ? Kit.ShownOn->TerminalCells() : ScreenSize{}; }

void AnswerResizesWithKey(bool on) {
    if (Kit.ShownOn != nullptr) Kit.ShownOn->AnswerResizes(on);
}

void SetProgramEnd(EndProgramCall end) { ProgramEnd = end; }

void StartWindowKit(Display* display, KeySource* keys) {
    ResetKit();
    Kit.ShownOn = display;
    Kit.Keys = keys;
}

void StartScreenDetached(KeySource* keys) {
    ClearCtrlBreak();
    StartWindowKit(nullptr, keys);
    WindowColors = ColourWindowColors;
}

const ScreenCell& CellAt(int row, int column) {
    static const ScreenCell offScreen{};
    return OnScreen(row, column) ? Cells()[CellIndex(row, column)] : offScreen;
}

std::string RowText(int row) {
    const ScreenSize& size = TheScreen().Size;
    std::string text(static_cast<std::size_t>(size.Columns), ' ');
    if (row < 1 || row > size.Rows) return text;
    for (int column = 1; column <= size.Columns; ++column) {
        const ScreenCell& cell = Cells()[CellIndex(row, column)];
        text[column - 1] = cell.Kind == CellKind::Glyph ? static_cast<char>(cell.Char) : '?';
    }
    return text;
}

int CursorRow() { return OutputArea().CursorRow; }
int CursorColumn() { return OutputArea().CursorColumn; }

void SetTextStreamTap(std::string* tap) { Kit.Tap = tap; }

}  // namespace gx
