// Where the picture stands on terminals of every size, and how an attribute looks in
// colour and on a monochrome display.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen/attribute_look.h"
#include "platform/screen/picture_placement.h"

namespace gx {
namespace {

TEST(AttributeLook, ColourAndMonochromeSequences) {
    const struct {
        std::uint8_t Attr;
        const char* Colour;
        const char* Monochrome;
    } cases[] = {
        {0x07, "\x1b[37;40m", "\x1b[0m"},      // normal
        {0x0F, "\x1b[97;40m", "\x1b[0;1m"},    // bright
        {0x01, "\x1b[34;40m", "\x1b[0;4m"},    // underline
        {0x09, "\x1b[94;40m", "\x1b[0;1;4m"},  // bright underline
        {0x70, "\x1b[30;47m", "\x1b[0;7m"},    // reverse
        {0x78, "\x1b[90;47m", "\x1b[0;1;7m"},
        {0x1B, "\x1b[96;44m", "\x1b[0;1m"},    // the windows' text on a monochrome display
        {0x1A, "\x1b[92;44m", "\x1b[0;1m"},    // their frames
        {0x1E, "\x1b[93;44m", "\x1b[0;1m"},    // the prompt, on every display
        {0x1F, "\x1b[97;44m", "\x1b[0;1m"},    // the title, on every display
        {0x00, "\x1b[30;40m", "\x1b[0m"},      // hidden
        {0xF4, "\x1b[31;107m", "\x1b[0m"},
    };
    for (const auto& c : cases) {
        SgrText text;
        EXPECT_EQ(AttributeSgr(c.Attr, false, text), c.Colour) << int(c.Attr);
        EXPECT_EQ(AttributeSgr(c.Attr, true, text), c.Monochrome) << int(c.Attr);
    }
    EXPECT_TRUE(MonochromeLookOf(0x00).Hidden);
    EXPECT_TRUE(MonochromeLookOf(0x08).Hidden);
    EXPECT_FALSE(MonochromeLookOf(0x10).Hidden);
}

constexpr int Rows = 25;
constexpr int Columns = 80;
const CellRect Summary{40, 17, 80, 23};
const CellRect Prompt{41, 24, 69, 24};

PicturePlacement Place(int rows, int columns, const PictureFocus& focus, const PicturePlacement& previous = {}) {
    return PlacePicture(rows, columns, Rows, Columns, focus, previous);
}

TEST(PicturePlacement, ALargerTerminalShowsThePictureCentred) {
    const struct {
        int TermRows, TermColumns, RowOffset, ColumnOffset;
    } cases[] = {{25, 80, 0, 0}, {40, 120, 7, 20}, {26, 81, 0, 0}, {27, 83, 1, 1}, {200, 300, 87, 110}};
    for (const auto& c : cases) {
        PictureFocus focus;
        focus.CursorRow = 21;
        focus.CursorColumn = 3;
        focus.Waiting = true;
        focus.Prompt = Prompt;
        const PicturePlacement p = Place(c.TermRows, c.TermColumns, focus);
        EXPECT_EQ(p.Rows.Offset, c.RowOffset);
        EXPECT_EQ(p.Columns.Offset, c.ColumnOffset);
        EXPECT_EQ(p.Rows.First, 1);
        EXPECT_EQ(p.Columns.First, 1);
        EXPECT_EQ(p.Rows.Length, Rows);
        EXPECT_EQ(p.Columns.Length, Columns);
        EXPECT_FALSE(p.PromptOnBottomRow);
    }
}

TEST(PicturePlacement, ASmallerTerminalFollowsTheCursorAndThePrompt) {
    // The walk at 60 x 20: the view starts where it stood until the cursor leaves it.
    PictureFocus walk;
    walk.CursorRow = 10;
    walk.CursorColumn = 30;
    PicturePlacement p = Place(20, 60, walk);
    EXPECT_EQ(p.Rows.First, 1);
    EXPECT_EQ(p.Columns.First, 1);
    EXPECT_EQ(p.Rows.Length, 20);
    EXPECT_EQ(p.Columns.Length, 60);
    walk.CursorRow = 21;
    walk.CursorColumn = 70;
    p = Place(20, 60, walk, p);
    EXPECT_EQ(p.Rows.First, 2);  // just far enough for row 21
    EXPECT_EQ(p.Columns.First, 11);
    walk.CursorColumn = 3;
    p = Place(20, 60, walk, p);
    EXPECT_EQ(p.Columns.First, 3);

    // A pause: the prompt's row comes into view with the cursor's; its columns cannot
    // be had beside the cursor's, so the prompt goes to the bottom row.
    PictureFocus pause = walk;
    pause.Waiting = true;
    pause.Prompt = Prompt;
    p = Place(20, 60, pause, p);
    EXPECT_EQ(p.Rows.First, 5);
    EXPECT_EQ(p.Columns.First, 3);
    EXPECT_TRUE(p.PromptOnBottomRow);
    EXPECT_TRUE(CellShown(p, 21, 3));

    // Wide enough for both: the prompt in its place.
    p = Place(20, 70, pause, p);
    EXPECT_FALSE(p.PromptOnBottomRow);
    EXPECT_TRUE(CellShown(p, 24, 41) && CellShown(p, 24, 69) && CellShown(p, 21, 3));
}

TEST(PicturePlacement, TheSummaryAndThePromptComeBeforeTheListOnASmallTerminal) {
    PictureFocus end;
    end.OutputWindow = Summary;
    end.CursorRow = 22;
    end.CursorColumn = 79;
    end.Waiting = true;
    end.Prompt = Prompt;
    for (const auto& [rows, columns] : {std::pair{20, 60}, std::pair{8, 41}, std::pair{25, 41}, std::pair{8, 80}}) {
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
        const PicturePlacement p = Place(rows, columns, end);
        EXPECT_TRUE(CellShown(p, 17, 40) && CellShown(p, 23, 80)) << "the summary window";
        EXPECT_TRUE(CellShown(p, 24, 41) && CellShown(p, 24, 69)) << "the prompt in place";
        EXPECT_FALSE(p.PromptOnBottomRow);
    }
    // Too small for the window: the part of it around the cursor, and the prompt on
    // the bottom row.
    const PicturePlacement p = Place(5, 30, end);
    EXPECT_TRUE(CellShown(p, 22, 79));
    EXPECT_GE(p.Rows.First, 17);
    EXPECT_LE(p.Columns.First + p.Columns.Length - 1, 80);
    EXPECT_TRUE(p.PromptOnBottomRow);
    // One cell.
    const PicturePlacement one = Place(1, 1, end);
    EXPECT_EQ(one.Rows.Length, 1);
    EXPECT_EQ(one.Columns.Length, 1);
}

}  // namespace
}  // namespace gx
