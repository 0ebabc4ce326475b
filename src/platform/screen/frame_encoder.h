#pragma once
// The frame encoder: the bytes that bring a terminal from what it shows to the virtual
// screen. Pure: the wanted screen with its cursor, what the terminal shows and the
// terminal's size go in; bytes come out, and what is shown is brought up to date.
//
// A cell shows a code page glyph or, with the host's text (/U), a Unicode character; a
// wide character is sent with its left half and fills both cells, and one whose right
// half is gone (another window covers it) shows as a blank, so nothing spills over.
// After a Unicode character the next cell is placed with a cursor move of its own, so
// a terminal that counts a width otherwise cannot shift the rest of the row.
//
// A frame sends only the cells that differ from what is shown, each run of neighbours
// after one cursor move, a colour change only where the colour changes, the cursor
// hidden while painting and put at the text stream's cursor after. The terminal's
// autowrap is off while the picture is up, so writing the last column leaves the
// cursor there: the cell after it always gets a cursor move of its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/screen/picture_placement.h"
#include "platform/screen/virtual_screen.h"

namespace gx {

/// The part of the screen the terminal can show: the screen's size, less where the
/// terminal is smaller (what lies beyond is not sent, so nothing wraps or scrolls).
struct TerminalSize {
    int Rows = ScreenRows;
    int Columns = ScreenColumns;
};

/// What the terminal shows, as the bytes sent so far left it.
struct ShownPicture {
    ScreenCells Cells{};   ///< the cells last sent (meaningful while Valid)
    bool Valid = false;    ///< false: every cell is sent with the next frame
    int Attr = -1;         ///< the terminal's current colours, -1 unknown
    int CursorRow = 0;     ///< where the hardware cursor stands, 0 hidden
    int CursorColumn = 0;
};

/// Bytes for the terminal, in a buffer set aside once.
struct TerminalBytes {
    /// Room for the largest frame: a cursor move ("\x1b[25;80H"), a colour change
    /// ("\x1b[97;107m") and a character of up to four bytes for every cell, and a
    /// little more.
    static constexpr std::size_t Capacity = MaxScreenCellCount * (8 + 10 + 4) + 1024;
    std::array<char, Capacity> Bytes;  ///< the bytes, Length of them in use
    /// Room for the digits of a number.
    using Digits = std::array<char, 20>;
    std::size_t Length = 0;            ///< set to 0 once the bytes are sent

    /// The bytes in use.
    std::string_view View() const { return std::string_view(Bytes.data(), Length); }
    /// How many more bytes fit.
    std::size_t Room() const { return Capacity - Length; }
    /// Appends bytes; the caller has made room (a frame always fits), and what would
    /// not fit is dropped rather than written past the end.
    void Append(std::string_view bytes);
};

/// The longest frame EncodeFrame, with EncodeClear before it, can append.
inline constexpr std::size_t MaxFrameBytes = MaxScreenCellCount * (8 + 10 + 4) + 64;
static_assert(MaxFrameBytes <= TerminalBytes::Capacity);
/// The longest kept picture EncodeKeptPicture can append.
inline constexpr std::size_t MaxKeptPictureBytes = MaxScreenRows * (MaxScreenColumns * (10 + 4) + 6);
static_assert(MaxKeptPictureBytes <= TerminalBytes::Capacity);

/// Where and how a frame shows the screen on a terminal of any size.
struct FrameLayout {
    PicturePlacement Placement;  ///< the shown part of the screen and where it stands
    bool Monochrome = false;     ///< attributes as a monochrome display shows them
};

/// The layout of a picture shown from the terminal's top left cell on, as much as
/// size holds, in colour.
FrameLayout TopLeftLayout(const TerminalSize& size);

/// Appends to out what brings the terminal from shown to wanted on its first
/// size.Rows x size.Columns cells, with the cursor at wanted.Cursor (hidden when that
/// lies outside them); shown then matches. Nothing is appended when nothing differs.
void EncodeFrame(const VirtualScreen& wanted, const TerminalSize& size, ShownPicture& shown, TerminalBytes& out);
/// The same for the part of wanted that layout shows, where layout places it; while
/// the prompt stands on the bottom row (layout.Placement.PromptOnBottomRow), that row
/// shows wanted.Focus.DirectWrite's cells from its left edge, then blanks. shown's
/// cells are those of the shown part, counted from its top left. The caller clears the
/// terminal (EncodeClear) whenever the layout differs from the last frame's.
void EncodeFrame(const VirtualScreen& wanted, const FrameLayout& layout, ShownPicture& shown, TerminalBytes& out);

/// Appends a colour reset and a clear of the whole terminal, and forgets what was shown:
/// the next frame sends every cell. For a terminal whose size changed, or that was
/// taken again after a stop.
void EncodeClear(ShownPicture& shown, TerminalBytes& out);

/// Forgets what the terminal shows (a picture just entered or left).
void ForgetShown(ShownPicture& shown);

/// Appends the 80 x 25 screen as plain lines for the normal screen: every row, its
/// first columns cells in their colours, then a colour reset and CR LF, so the last
/// picture stays in the scrollback.
void EncodeKeptPicture(const ScreenCells& cells, int columns, TerminalBytes& out);
/// The same for screen at its size, for the columns from firstColumn on, in monochrome
/// when asked.
void EncodeKeptPicture(const VirtualScreen& screen, int firstColumn, int columns, bool monochrome, TerminalBytes& out);

/// Appends one match as a line for the normal screen, as the report writes it,
/// "path:line:text", then CR LF. Path and text show as the screen shows the host's
/// text: a character as itself, a character of no width not at all, a tab as a tab,
/// every other byte as its glyph, so that nothing in them acts on the terminal. In
/// colour unless monochrome: the path magenta, the line number green, the colons cyan
/// and text's bytes [markFrom, markTo) bold red. What would pass the room left is cut.
void EncodeResultLine(std::string_view path, std::int32_t lineNumber, std::string_view text, std::size_t markFrom,
                      std::size_t markTo, bool monochrome, TerminalBytes& out);

/// The bytes that show one text-stream byte in the plain stream: CR, LF, BS and BEL as
/// they are, every other byte as its glyph.
std::string_view PlainStreamBytes(unsigned char byte);

}  // namespace gx
