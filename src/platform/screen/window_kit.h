#pragma once
// The text window kit on a virtual 80 x 25 screen of (cp437 byte, attribute) cells:
// framed windows with headers and separators that save and restore what lies
// beneath, direct writes, key reading, and a text stream into the active window
// with DOS's handling of CR, LF, BS and BEL (a file's BS and BEL show as glyphs),
// wrapping and scrolling.
//
// The kit works on the virtual screen alone and tells its display (the terminal, the
// batch display, or none in tests) when the picture changes. The program starts it on
// the display of the run (StartScreen, platform/program.h).
// Rows and columns count from 1 at the top left.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bounded_string.h"
#include "platform/screen/display.h"
#include "platform/screen/virtual_screen.h"

namespace gx {

/// The attributes a window uses for its text, frame and headers.
struct ColorSet {
    std::uint8_t TextAttr;
    std::uint8_t FrameAttr;
    std::uint8_t HeaderAttr;
    std::uint8_t MarkAttr = 0x1F;        ///< the bytes that matched, in a list row (/U)
    std::uint8_t SelectAttr = 0x30;      ///< the selection bar over a match (/U)
    std::uint8_t SelectMarkAttr = 0x3F;  ///< the bytes that matched, under the bar
};

/// The colour set every GX window uses on a colour screen: yellow text, light cyan
/// frame and white headers, all on blue; the bytes that matched white, as the match
/// string is in the headers; the selection bar black on cyan, white where matched.
inline constexpr ColorSet ColourWindowColors{0x1E, 0x1B, 0x1F, 0x1F, 0x30, 0x3F};
/// The set a monochrome display uses: bright text and frame, reverse headers, the
/// bytes that matched bright and underlined, the selection bar reverse (bright where
/// matched).
inline constexpr ColorSet MonochromeWindowColors{0x1B, 0x1A, 0x70, 0x09, 0x70, 0x78};
/// The set of this display, given to every window: one of the two above, chosen when
/// the screen starts (the colour set until then, and without a terminal).
extern ColorSet WindowColors;

/// Window options.
inline constexpr std::uint8_t WindowFramed = 1;   ///< a frame on the cells around the text area
inline constexpr std::uint8_t WindowCleared = 2;  ///< the text area is cleared when drawn

/// Header positions.
inline constexpr std::uint8_t HeaderTopCentred = 3;
inline constexpr std::uint8_t HeaderBottomLeft = 5;  ///< from the cell right of the left corner
inline constexpr std::uint8_t HeaderBottomCentred = 6;

/// Separator kind 4: a line over the full frame width.
inline constexpr std::uint8_t SeparatorFullWidth = 4;

/// Status of a window whose frame does not fit on the screen (8: no memory).
inline constexpr std::uint16_t WindowDoesNotFit = 8100;

inline constexpr int WindowMaxHeaders = 4;
inline constexpr int WindowMaxSeparators = 4;

struct WindowHeader {
    Text Title;
    std::uint8_t Position = 0;
};

struct WindowSeparator {
    unsigned char Left = 0, Middle = 0, Right = 0;
    std::uint8_t Row = 0;  ///< frame row, the top edge being row 0
    std::uint8_t Kind = 0;
};

/// A text window. Held in static storage by its owner for the whole run; the save
/// area for the screen beneath is allocated when the window is first drawn, as large
/// as the screen then, and again only for a larger screen.
struct Window {
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  ///< the text area, screen cells
    ColorSet Colors{0x07, 0x07, 0x07};
    std::uint8_t Options = 0;
    std::uint16_t Status = 0;  ///< 0, or WindowDoesNotFit
    std::array<WindowHeader, WindowMaxHeaders> Headers{};
    int HeaderCount = 0;
    std::array<WindowSeparator, WindowMaxSeparators> Separators{};
    int SeparatorCount = 0;
    bool Drawn = false;
    int CursorRow = 0, CursorColumn = 0;  ///< the text stream's cursor, screen cells
    Window* Below = nullptr;               ///< the output area before this window was drawn
    std::vector<ScreenCell> Beneath;  ///< the screen's cells in use when it was drawn
};

/// Sets up a window whose text area is (x1,y1)-(x2,y2); 0, or WindowDoesNotFit
/// when its frame lies off the screen or x1 > x2 or y1 > y2.
std::uint16_t OpenWindow(Window& window, int x1, int y1, int x2, int y2, const ColorSet& colors,
                         std::uint8_t options);
/// Adds a header at HeaderTopCentred, HeaderBottomLeft or HeaderBottomCentred.
void AddHeader(Window& window, const Text& title, std::uint8_t position);
/// Adds a separator of kind 4 on frame row (top edge = 0).
void AddSeparator(Window& window, unsigned char left, unsigned char middle, unsigned char right,
                  std::uint8_t row, std::uint8_t kind);
/// Saves the screen beneath, clears if asked, draws frame, separators and headers,
/// and makes the window the output area with its cursor at the top-left text cell.
void DrawWindow(Window& window);
/// Restores the screen beneath; the previous output area returns.
void CloseWindow(Window& window);

/// Writes text on row of the output area (1 = its top), centred; no cursor move.
void WriteCentered(const Text& text, int row, std::uint8_t attr);
/// Writes text from the absolute cell (row, column) on; no cursor move, no control bytes.
void FastWrite(const Text& text, int row, int column, std::uint8_t attr);

/// Waits for a key: scan code x 256 + character (0 for extended keys); Esc is 283.
/// The picture is complete on the terminal before the wait.
std::uint16_t ReadKeyCode();

/// The text stream: bytes at the cursor of the output area, in its text attribute.
/// After Ctrl-Break the next write puts ^C, CR, LF and ends the program with 255.
void WriteText(std::string_view bytes);
template <std::size_t Max>
void WriteText(const BoundedString<Max>& text) {
    WriteText(text.View());
}
/// A file's bytes through the text stream, as WriteText puts them but for BS and BEL:
/// those show as their glyphs (8 as ◘, 7 as •) and move the cursor on as any byte does,
/// so no byte of a file rubs out text or sounds the bell; CR and LF still act. For the
/// picture's windows: with none open the bytes go to the plain stream as WriteText's do.
void WriteFileText(std::string_view bytes);
/// The rows firstRow to lastRow of window (1 its top) show the selection bar (selected)
/// or not: every cell takes the window's select or text attribute, a cell in its mark
/// attribute (or the select mark) its select mark or mark attribute.
void SelectRows(const Window& window, int firstRow, int lastRow, bool selected);
/// WriteFileText with the bytes' cells in attr instead of the output area's text
/// attribute; rows the stream scrolls in are blank in the text attribute as ever.
void WriteFileTextIn(std::string_view bytes, std::uint8_t attr);
/// CR LF through the text stream.
void WriteLine();
/// After Ctrl-Break puts ^C, CR, LF and ends the program with 255, as the next write
/// would; nothing otherwise. Long host work that writes nothing (block reads) calls it.
void EndIfCtrlBreak();

/// From now on text written through the kit is the host's own (/U): valid UTF-8
/// shows as its characters, wide ones in two cells, characters of no width not at all,
/// every other byte as its glyph (see base/shown_text.h). Off at the start.
void ShowHostText(bool on);

/// Lays the screen out anew at size (clamped to the largest screen), every cell blank
/// as at the start and the whole screen the output area: windows still open are let
/// go unclosed, the picture staying up for the windows drawn next. The screen is
/// 80 x 25 until then.
void SetScreenSize(ScreenSize size);
/// The size of the terminal the kit shows itself on: 80 x 25 without one.
ScreenSize TerminalScreenSize();
/// on: a key wait ends with KeyResized when the terminal's size changes, for the
/// caller to lay its picture out again; off (at the start): the wait goes on.
void AnswerResizesWithKey(bool on);

/// Once the picture is left: one match on the normal screen as the report writes it,
/// "path:line:text", the bytes [markFrom, markTo) of text marked, to stay in the
/// scrollback. Nothing without a terminal.
void WriteResultLine(std::string_view path, std::int32_t lineNumber, std::string_view text, std::size_t markFrom,
                     std::size_t markTo);
/// Once the picture is left: a line of GX's own text and CR LF on the normal screen.
void WriteResultText(std::string_view line);

/// What is left on the normal screen when Ctrl-Break ends the program with windows
/// open, instead of the last picture.
class BreakResults {
public:
    /// Writes it, the terminal's picture left already.
    virtual void WriteAfterPicture() = 0;

protected:
    ~BreakResults() = default;
};
/// Ctrl-Break leaves the picture for results to write (nullptr: the last picture is
/// printed on the normal screen, as at the start).
void SetBreakResults(BreakResults* results);

/// Where keys come from when there is no display.
class KeySource {
public:
    virtual ~KeySource() = default;
    /// The next key code.
    virtual std::uint16_t NextKey() = 0;
};

/// Starts the kit afresh: every cell blank in 0x07, no window open, the whole screen
/// the output area with the cursor at the top left, no tap. The kit shows itself on
/// display; with none, keys come from keys (with nullptr every key read is Esc, 283)
/// and a pending Ctrl-Break answers every key read with 0.
void StartWindowKit(Display* display, KeySource* keys);
/// How the program ends with an exit code, the terminal given back.
using EndProgramCall = void (*)(int exitCode);
/// Sets how Ctrl-Break ends the program (after its picture is left on the screen and
/// "^C" written); at first the process simply exits.
void SetProgramEnd(EndProgramCall end);

// --- For tests: the kit without a terminal -------------------------------------

/// Starts the kit afresh on the virtual screen alone (no terminal, no output): every
/// cell blank in 0x07, no window open, the cursor at the top left, no tap, no pending
/// Ctrl-Break. Keys come from keys; with nullptr every key read is Esc (283).
void StartScreenDetached(KeySource* keys);
/// The cell at (row, column) of the virtual screen.
const ScreenCell& CellAt(int row, int column);
/// The row of the virtual screen as its bytes, one for each column (a Unicode character
/// as '?').
std::string RowText(int row);
/// The text stream's cursor on the screen.
int CursorRow();
int CursorColumn();
/// Appends every byte the text stream receives to tap (nullptr: no tap).
void SetTextStreamTap(std::string* tap);

}  // namespace gx
