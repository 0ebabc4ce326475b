// What a match's text takes in the list window under /U: tabs as blanks to the next
// multiple of 8 with the mark moved along, and the rows the stream wraps it into.
#include <gtest/gtest.h>

#include <string>

#include "driver/screen_presenter.h"

namespace gx {
namespace {

TEST(MatchRows, TabsBecomeBlanksToTheNextMultipleOfEightAndTheMarkMovesAlong) {
    const struct {
        const char* Shown;
        ShownMark Mark;
        const char* Expanded;
        std::size_t From, To;
    } cases[] = {
        {"\tx", {1, 2}, "        x", 8, 9},
        {"abcdefg\tx", {8, 9}, "abcdefg x", 8, 9},
        {"abcdefgh\tx", {9, 10}, "abcdefgh        x", 16, 17},
        {"a\tb\tc", {2, 3}, "a       b       c", 8, 9},
        {"x\tneedle\t", {0, 8}, "x       needle  ", 0, 14},  // a tab inside the mark
        {"\xE4\xB8\xAD\tx", {0, 3}, "\xE4\xB8\xAD      x", 0, 3},  // a wide character takes two cells
        {"no tab", {0, 0}, "no tab", 0, 0},                    // no mark
        {"needle", {0, 6}, "needle", 0, 6},
    };
    ExpandedText out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        ExpandTabs(c.Shown, c.Mark, out);
        EXPECT_EQ(out.Text, c.Expanded);
        EXPECT_EQ(out.Mark.From, c.From);
        EXPECT_EQ(out.Mark.To, c.To);
    }
}

TEST(MatchRows, TextWrapsAtTheLastColumnAndAWideCharacterGoesWholeToTheNextRow) {
    const std::string wide = "\xE4\xB8\xAD";
    const struct {
        std::string Shown;
        int Columns;
        int Rows;
    } cases[] = {
        {"", 76, 1},
        {std::string(76, 'a'), 76, 1},
        {std::string(77, 'a'), 76, 2},
        {std::string(152, 'a'), 76, 2},
        {std::string(153, 'a'), 76, 3},
        {std::string(75, 'a') + wide, 76, 2},  // one cell left: the wide character wraps
        {std::string(74, 'a') + wide, 76, 1},
        {"e\xCC\x81" + std::string(75, 'a'), 76, 1},  // a combining mark takes no cell
        {std::string(255, 'a'), 196, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Shown.size()) + " bytes in " + std::to_string(c.Columns));
        EXPECT_EQ(ShownRows(c.Shown, c.Columns), c.Rows);
    }
}

}  // namespace
}  // namespace gx
