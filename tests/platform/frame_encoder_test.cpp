// The frame encoder's bytes: what a frame sends for the decisive cases, and, replayed
// through a terminal emulator, that a run of diffed frames leaves the terminal showing
// what one full repaint of the last screen shows.
#include "platform/screen/frame_encoder.h"

#include <vterm.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/cp437.h"

namespace gx {
namespace {

// The picture is entered with autowrap off (the terminal mode does it), which the
// encoder's last-column rule relies on.
constexpr std::string_view AutowrapOff = "\x1b[?7l";

// Cells put on the screen: Bytes from (Row, Column) on in Attr.
struct Put {
    int Row, Column;
    std::string_view Bytes;
    std::uint8_t Attr;
};

void Apply(VirtualScreen& screen, const std::vector<Put>& puts) {
    for (const Put& p : puts) {
        for (std::size_t i = 0; i < p.Bytes.size(); ++i) {
            screen.Cells[CellIndex(p.Row, p.Column + static_cast<int>(i))] =
                ScreenCell{static_cast<unsigned char>(p.Bytes[i]), p.Attr};
        }
    }
}

TEST(FrameEncoder, SendsOnlyWhatDiffersFromWhatIsShown) {
    const struct {
        const char* What;
        TerminalSize Size;
        bool FirstFrame;  // nothing shown yet; else the blank screen is shown, cursor at 1,1
        std::vector<Put> Puts;
        ScreenCursor Cursor;
        std::string Want;
    } cases[] = {
        {"first frame: every cell, each row after a cursor move, colours where they change",
         {2, 3}, true, {{1, 2, "A", 0x1E}}, {2, 2},
         "\x1b[?25l\x1b[1;1H\x1b[37;40m \x1b[93;44mA\x1b[37;40m \x1b[2;1H   \x1b[2;2H\x1b[?25h"},
        {"nothing changed: nothing sent", {}, false, {}, {1, 1}, ""},
        {"only the cursor moved", {}, false, {}, {7, 3}, "\x1b[7;3H\x1b[?25h"},
        {"one changed cell in the colours shown", {}, false, {{5, 10, "Z", 0x07}}, {1, 1},
         "\x1b[?25l\x1b[5;10HZ\x1b[1;1H\x1b[?25h"},
        {"a run in one attribute: one move, one colour change", {}, false, {{3, 5, "ab\xCD" "d", 0x1F}}, {1, 1},
         "\x1b[?25l\x1b[3;5H\x1b[97;44mab\xE2\x95\x90" "d\x1b[1;1H\x1b[?25h"},
        {"a run in two attributes: no move between them", {}, false, {{3, 5, "ab", 0x1F}, {3, 7, "cd", 0x4E}}, {1, 1},
         "\x1b[?25l\x1b[3;5H\x1b[97;44mab\x1b[93;41mcd\x1b[1;1H\x1b[?25h"},
        {"two runs on one row: a move over the unchanged cells", {}, false, {{4, 1, "x", 0x07}, {4, 3, "y", 0x07}}, {1, 1},
         "\x1b[?25l\x1b[4;1Hx\x1b[4;3Hy\x1b[1;1H\x1b[?25h"},
        {"the last column leaves the cursor there: the next row's cell gets its move", {}, false,
         {{1, 80, "X", 0x07}, {2, 1, "Y", 0x07}}, {1, 1},
         "\x1b[?25l\x1b[1;80HX\x1b[2;1HY\x1b[1;1H\x1b[?25h"},
        {"the bottom-right cell is written like any other", {}, false, {{25, 80, "Q", 0x70}}, {25, 80},
         "\x1b[?25l\x1b[25;80H\x1b[30;47mQ\x1b[25;80H\x1b[?25h"},
        {"a smaller terminal: cells beyond it are not sent", {10, 20}, false,
         {{12, 5, "gone", 0x07}, {3, 18, "edge", 0x07}}, {1, 1},
         "\x1b[?25l\x1b[3;18Hedg\x1b[1;1H\x1b[?25h"},
        {"a smaller terminal: a cursor beyond it is hidden", {10, 20}, false, {}, {12, 5}, "\x1b[?25l"},
    };
    auto scratch = std::make_unique<TerminalBytes>();
    auto out = std::make_unique<TerminalBytes>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        VirtualScreen screen;
        ShownPicture shown;
        if (!c.FirstFrame) EncodeFrame(screen, c.Size, shown, *scratch);
        Apply(screen, c.Puts);
        screen.Cursor = c.Cursor;
        out->Length = 0;
        EncodeFrame(screen, c.Size, shown, *out);
        EXPECT_EQ(out->View(), c.Want);
        out->Length = 0;
        EncodeFrame(screen, c.Size, shown, *out);
        EXPECT_EQ(out->View(), "") << "what was sent is shown now";
    }
}

TEST(FrameEncoder, AClearSendsEveryCellAgain) {
    auto out = std::make_unique<TerminalBytes>();
    VirtualScreen screen;
    ShownPicture shown;
    const TerminalSize size{1, 2};
    EncodeFrame(screen, size, shown, *out);
    out->Length = 0;
    EncodeClear(shown, *out);
    EncodeFrame(screen, size, shown, *out);
    EXPECT_EQ(out->View(), "\x1b[0m\x1b[2J\x1b[?25l\x1b[1;1H\x1b[37;40m  \x1b[1;1H\x1b[?25h");
}

TEST(FrameEncoder, AKeptPictureIsPlainLinesEachEndingInTheTerminalsColours) {
    auto out = std::make_unique<TerminalBytes>();
    VirtualScreen screen;
    Apply(screen, {{1, 1, "ab", 0x1E}});
    EncodeKeptPicture(screen.Cells, 3, *out);
    std::string want = "\x1b[93;44mab\x1b[37;40m \x1b[0m\r\n";
    for (int row = 2; row <= ScreenRows; ++row) want += "\x1b[37;40m   \x1b[0m\r\n";
    EXPECT_EQ(out->View(), want);
}

// A terminal emulator fed bytes, read back as cells.
class Emulator {
public:
    Emulator(int rows, int columns) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    // The cell at (row, column), counted from 1, as "code point/fg/bg"; the right half
    // of a wide character as "tail".
    std::string CellAt(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        if (cell.chars[0] == 0xFFFFFFFF) return "tail";
        return std::to_string(cell.chars[0]) + "/" + ColorName(cell.fg) + "/" + ColorName(cell.bg);
    }
    VTermPos Cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

private:
    static std::string ColorName(const VTermColor& c) {
        return VTERM_COLOR_IS_INDEXED(&c) ? std::to_string(c.indexed.idx) : "other";
    }
    VTerm* vt_;
    VTermScreen* screen_;
};

// A code point in an attribute, in the emulator's terms.
std::string ShownAs(char32_t c, std::uint8_t attr) {
    constexpr int AnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const auto ansi = [&](int dos) { return std::to_string(AnsiOfDos[dos & 7] + (dos >= 8 ? 8 : 0)); };
    return std::to_string(c) + "/" + ansi(attr & 0x0F) + "/" + ansi(attr >> 4);
}

// The cell a person should see for a screen cell, in the emulator's terms.
std::string WantedCell(const ScreenCell& cell) {
    return ShownAs(GlyphCodePoint(static_cast<unsigned char>(cell.Char)), cell.Attr);
}

// The same on a screen that holds the host's characters: a wide character shows whole
// when its right half follows within the terminal's columns, and a blank where it
// cannot, as does a right half without its character.
std::string WantedHostCell(const ScreenCells& cells, int row, int column, int columns) {
    const auto whole = [&](int c) {
        return cells[CellIndex(row, c)].Kind == CellKind::WideHead && c < columns &&
               cells[CellIndex(row, c + 1)].Kind == CellKind::WideTail;
    };
    const ScreenCell& cell = cells[CellIndex(row, column)];
    switch (cell.Kind) {
        case CellKind::Glyph: return WantedCell(cell);
        case CellKind::Character: return ShownAs(cell.Char, cell.Attr);
        case CellKind::WideHead: return ShownAs(whole(column) ? cell.Char : U' ', cell.Attr);
        case CellKind::WideTail: return column > 1 && whole(column - 1) ? "tail" : ShownAs(U' ', cell.Attr);
    }
    return {};
}

// Random numbers below n, from a seeded generator.
using Below = std::function<int(int)>;

// Encodes frames frames on a terminal of size, each after change(screen, below) and now
// and then a move of the cursor, with a clear halfway as after a resize, and checks
// that the diffs show on one emulator what a full repaint of the last screen shows on
// another, cell by cell as wanted(screen, row, column) says. Then more(diffed,
// repainted, screen) for what else a test compares.
void ExpectDiffedFramesShowTheRepaint(
    const TerminalSize& size, unsigned seed, int frames,
    const std::function<void(VirtualScreen&, const Below&)>& change,
    const std::function<std::string(const VirtualScreen&, int, int)>& wanted,
    const std::function<void(const Emulator&, const Emulator&, const VirtualScreen&)>& more = {}) {
    SCOPED_TRACE(std::to_string(size.Rows) + " x " + std::to_string(size.Columns));
    std::mt19937 random(seed);
    const Below below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Emulator diffed(size.Rows, size.Columns);
    diffed.Feed(AutowrapOff);
    auto out = std::make_unique<TerminalBytes>();
    VirtualScreen screen;
    ShownPicture shown;
    for (int frame = 0; frame < frames; ++frame) {
        change(screen, below);
        if (below(3) == 0) screen.Cursor = ScreenCursor{1 + below(ScreenRows), 1 + below(ScreenColumns)};
        if (frame == frames / 2) EncodeClear(shown, *out);  // as after a resize
        EncodeFrame(screen, size, shown, *out);
        diffed.Feed(out->View());
        out->Length = 0;
    }
    Emulator repainted(size.Rows, size.Columns);
    repainted.Feed(AutowrapOff);
    ShownPicture nothingShown;
    EncodeFrame(screen, size, nothingShown, *out);
    repainted.Feed(out->View());

    int differing = 0;
    for (int row = 1; row <= size.Rows; ++row) {
        for (int column = 1; column <= size.Columns; ++column) {
            const std::string want = wanted(screen, row, column);
            EXPECT_EQ(repainted.CellAt(row, column), want) << "repaint, row " << row << " column " << column;
            if (diffed.CellAt(row, column) != want && ++differing <= 5) {
                ADD_FAILURE() << "diffed, row " << row << " column " << column << ": "
                              << diffed.CellAt(row, column) << ", want " << want;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    if (more) more(diffed, repainted, screen);
}

TEST(FrameEncoder, DiffedFramesShowWhatAFullRepaintShows) {
    // Runs of cells in one colour, single cells, and now and then a whole row, anywhere
    // on the screen (also beyond a smaller terminal), and the cursor anywhere, also off
    // the terminal.
    const auto change = [](VirtualScreen& screen, const Below& below) {
        for (int change = below(5); change > 0; --change) {
            const int start = below(ScreenCellCount);
            const int length = below(4) == 0 ? ScreenColumns : 1 + below(12);
            const auto attr = static_cast<std::uint8_t>(below(256));
            for (int i = start; i < start + length && i < ScreenCellCount; ++i)
                screen.Cells[i] = ScreenCell{static_cast<unsigned char>(below(256)), attr};
        }
    };
    const auto wanted = [](const VirtualScreen& screen, int row, int column) {
        return WantedCell(screen.Cells[CellIndex(row, column)]);
    };
    const TerminalSize sizes[] = {{ScreenRows, ScreenColumns}, {11, 37}};
    for (const TerminalSize& size : sizes) {
        const auto sameCursor = [&size](const Emulator& diffed, const Emulator& repainted,
                                        const VirtualScreen& screen) {
            const bool cursorOnTerminal = screen.Cursor.Row <= size.Rows && screen.Cursor.Column <= size.Columns;
            if (cursorOnTerminal) {
                EXPECT_EQ(diffed.Cursor().row, screen.Cursor.Row - 1);
                EXPECT_EQ(diffed.Cursor().col, screen.Cursor.Column - 1);
                EXPECT_EQ(repainted.Cursor().row, diffed.Cursor().row);
                EXPECT_EQ(repainted.Cursor().col, diffed.Cursor().col);
            }
        };
        ExpectDiffedFramesShowTheRepaint(size, 20240611, 200, change, wanted, sameCursor);
    }
}

TEST(FrameEncoder, TheHostsCharactersAreSentAsUtf8AndTheNextCellPlacedAfresh) {
    auto scratch = std::make_unique<TerminalBytes>();
    auto out = std::make_unique<TerminalBytes>();
    const struct {
        const char* What;
        std::vector<std::pair<int, ScreenCell>> Cells;  // column of row 2, cell
        std::string Want;
    } cases[] = {
        {"a character, then a move for the glyph after it",
         {{1, {U'é', 0x07, CellKind::Character}}, {2, {'x', 0x07, CellKind::Glyph}}},
         "\x1b[?25l\x1b[2;1H\xC3\xA9\x1b[2;2Hx\x1b[1;1H\x1b[?25h"},
        {"a wide character fills its two cells with one send",
         {{5, {U'中', 0x07, CellKind::WideHead}}, {6, {0, 0x07, CellKind::WideTail}}, {7, {'y', 0x07, CellKind::Glyph}}},
         "\x1b[?25l\x1b[2;5H\xE4\xB8\xAD\x1b[2;7Hy\x1b[1;1H\x1b[?25h"},
        {"a wide character without its right half is a blank, and so is the half alone",
         {{5, {U'中', 0x07, CellKind::WideHead}}, {9, {0, 0x07, CellKind::WideTail}}},
         "\x1b[?25l\x1b[2;5H \x1b[2;9H \x1b[1;1H\x1b[?25h"},
        {"a wide character in the last column is a blank",
         {{80, {U'中', 0x07, CellKind::WideHead}}},
         "\x1b[?25l\x1b[2;80H \x1b[1;1H\x1b[?25h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        VirtualScreen screen;
        ShownPicture shown;
        EncodeFrame(screen, TerminalSize{}, shown, *scratch);
        for (const auto& [column, cell] : c.Cells) screen.Cells[CellIndex(2, column)] = cell;
        out->Length = 0;
        EncodeFrame(screen, TerminalSize{}, shown, *out);
        EXPECT_EQ(out->View(), c.Want);
        out->Length = 0;
        EncodeFrame(screen, TerminalSize{}, shown, *out);
        EXPECT_EQ(out->View(), "") << "what was sent is shown now";
    }

    // A right half that changes alone sends its character again.
    VirtualScreen screen;
    ShownPicture shown;
    screen.Cells[CellIndex(3, 10)] = ScreenCell{U'文', 0x07, CellKind::WideHead};
    screen.Cells[CellIndex(3, 11)] = ScreenCell{0, 0x07, CellKind::WideTail};
    EncodeFrame(screen, TerminalSize{}, shown, *scratch);
    screen.Cells[CellIndex(3, 11)] = ScreenCell{'z', 0x07, CellKind::Glyph};
    out->Length = 0;
    EncodeFrame(screen, TerminalSize{}, shown, *out);
    EXPECT_EQ(out->View(), "\x1b[?25l\x1b[3;10H \x1b[3;11Hz\x1b[1;1H\x1b[?25h");
}

TEST(FrameEncoder, DiffedFramesOfTheHostsCharactersShowWhatAFullRepaintShows) {
    // Narrow and wide characters both widths agree on with the emulator.
    constexpr char32_t Narrow[] = {U'é', U'Σ', U'Я', U'…'};
    constexpr char32_t Wide[] = {U'中', U'文', U'ｗ', U'語'};
    // Runs of glyphs, narrow characters or wide pairs, and now and then a half of a wide
    // character alone, as a window over the other half leaves it.
    const auto change = [&](VirtualScreen& screen, const Below& below) {
        for (int change = below(6); change > 0; --change) {
            const int row = 1 + below(ScreenRows);
            int column = 1 + below(ScreenColumns);
            const auto attr = static_cast<std::uint8_t>(below(256));
            const int kind = below(5);
            for (int n = 1 + below(10); n > 0 && column <= ScreenColumns; --n) {
                ScreenCell& cell = screen.Cells[CellIndex(row, column)];
                if (kind == 0) {
                    cell = ScreenCell{static_cast<unsigned char>(below(256)), attr, CellKind::Glyph};
                } else if (kind == 1) {
                    cell = ScreenCell{Narrow[below(4)], attr, CellKind::Character};
                } else if (kind == 2 && column < ScreenColumns) {
                    cell = ScreenCell{Wide[below(4)], attr, CellKind::WideHead};
                    screen.Cells[CellIndex(row, ++column)] = ScreenCell{0, attr, CellKind::WideTail};
                } else if (kind == 3) {
                    cell = ScreenCell{0, attr, CellKind::WideTail};
                } else {
                    cell = ScreenCell{Wide[below(4)], attr, CellKind::WideHead};
                }
                ++column;
            }
        }
    };
    const TerminalSize sizes[] = {{ScreenRows, ScreenColumns}, {11, 37}};
    for (const TerminalSize& size : sizes) {
        const auto wanted = [&size](const VirtualScreen& screen, int row, int column) {
            return WantedHostCell(screen.Cells, row, column, size.Columns);
        };
        ExpectDiffedFramesShowTheRepaint(size, 20261221, 300, change, wanted);
    }
}

}  // namespace
}  // namespace gx

namespace gx {
namespace {

// A layout of the picture's part from (firstRow, firstColumn) on, rows x columns of it,
// rowOffset and columnOffset cells in from the terminal's top left.
FrameLayout LayoutOf(int rowOffset, int firstRow, int rows, int columnOffset, int firstColumn, int columns) {
    FrameLayout layout;
    layout.Placement.Rows = AxisPlacement{rowOffset, firstRow, rows};
    layout.Placement.Columns = AxisPlacement{columnOffset, firstColumn, columns};
    return layout;
}

TEST(FrameEncoder, ALayoutShowsItsPartOfTheScreenWhereItPlacesIt) {
    VirtualScreen screen;
    for (int i = 0; i < ScreenCellCount; ++i)
        screen.Cells[i] = ScreenCell{static_cast<unsigned char>('A' + i % 26), static_cast<std::uint8_t>(0x10 + i % 7)};
    screen.Cursor = ScreenCursor{21, 3};
    screen.Focus.DirectWrite = CellRect{41, 24, 69, 24};
    for (int c = 41; c <= 69; ++c) screen.Cells[CellIndex(24, c)] = ScreenCell{'p', 0x1E};
    const struct {
        const char* Name;
        int TermRows, TermColumns;
        FrameLayout Layout;
        bool PromptOnBottomRow;
    } cases[] = {
        {"centred", 40, 120, LayoutOf(7, 1, 25, 20, 1, 80), false},
        {"a view", 20, 60, LayoutOf(0, 5, 20, 0, 3, 60), false},
        {"a view with the prompt on its bottom row", 20, 60, LayoutOf(0, 5, 20, 0, 3, 60), true},
        {"centred across, a view down", 20, 100, LayoutOf(0, 6, 20, 10, 1, 80), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FrameLayout layout = c.Layout;
        layout.Placement.PromptOnBottomRow = c.PromptOnBottomRow;
        Emulator terminal(c.TermRows, c.TermColumns);
        terminal.Feed(AutowrapOff);
        auto out = std::make_unique<TerminalBytes>();
        ShownPicture shown;
        EncodeFrame(screen, layout, shown, *out);
        terminal.Feed(out->View());
        const AxisPlacement& rows = layout.Placement.Rows;
        const AxisPlacement& columns = layout.Placement.Columns;
        for (int row = 1; row <= c.TermRows; ++row) {
            for (int column = 1; column <= c.TermColumns; ++column) {
                const int r = row - rows.Offset, k = column - columns.Offset;  // in the shown part
                std::string want = "0/7/0";                                     // never written
                if (r >= 1 && r <= rows.Length && k >= 1 && k <= columns.Length) {
                    ScreenCell cell = screen.Cells[CellIndex(rows.First + r - 1, columns.First + k - 1)];
                    if (c.PromptOnBottomRow && r == rows.Length) cell = k <= 29 ? ScreenCell{'p', 0x1E} : ScreenCell{' ', 0x1E};
                    want = WantedCell(cell);
                }
                const std::string got = terminal.CellAt(row, column);
                if (want == "0/7/0" && got.rfind("0/", 0) == 0) continue;  // a blank in any colour
                ASSERT_EQ(got, want) << "row " << row << " column " << column;
            }
        }
        // The cursor at the text stream's cursor, moved with the part shown.
        const VTermPos cursor = terminal.Cursor();
        EXPECT_EQ(cursor.row + 1, rows.Offset + 21 - rows.First + 1);
        EXPECT_EQ(cursor.col + 1, columns.Offset + 3 - columns.First + 1);
    }
}

TEST(FrameEncoder, AMonochromeLayoutSendsNoColour) {
    VirtualScreen screen;
    for (int i = 0; i < ScreenCellCount; ++i)
        screen.Cells[i] = ScreenCell{'x', static_cast<std::uint8_t>(i % 256)};
    FrameLayout layout = LayoutOf(0, 1, ScreenRows, 0, 1, ScreenColumns);
    layout.Monochrome = true;
    auto out = std::make_unique<TerminalBytes>();
    ShownPicture shown;
    EncodeFrame(screen, layout, shown, *out);
    const std::string_view bytes = out->View();
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        ASSERT_NE(end, std::string_view::npos);
        if (bytes[end] != 'm') continue;
        const std::string_view sgr = bytes.substr(at, end - at + 1);
        EXPECT_TRUE(sgr == "\x1b[0m" || sgr == "\x1b[0;1m" || sgr == "\x1b[0;4m" || sgr == "\x1b[0;1;4m" ||
                    sgr == "\x1b[0;7m" || sgr == "\x1b[0;1;7m")
            << std::string(sgr.substr(1));
    }
    // Black on black shows nothing.
    EXPECT_NE(bytes.find("\x1b[0m "), std::string_view::npos);
}

}  // namespace
}  // namespace gx
