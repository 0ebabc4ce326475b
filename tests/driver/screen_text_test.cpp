// The driver's own texts: start values, the progress-text primitives, the pause
// prompt and the two ways the program ends early.
#include "driver/screen_text.h"
#include "driver_fixture.h"

namespace gx::testing {
namespace {

// Keys that look at the status row while the program waits for them.
class PromptWatcher : public KeySource {
public:
    // NextKey fills both fields, so they keep these start values, and the comparisons in the test
    // fail, if the program never asks for a key.
    std::string RowDuringWait;
    std::uint8_t AttrDuringWait = 0;
    std::uint16_t NextKey() override {
        // The row text counts from 0 and the cells from 1, so index 40 is column 41, and 29
        // characters run to column 69.
        RowDuringWait = RowText(24).substr(40, 29);
        AttrDuringWait = CellAt(24, 41).Attr;
        // The scan code 0x1E is in the high byte and the character 0x61 in the low one; LastKey
        // must keep both.
        return 0x1E61;  // 'a'
    }
};

using ScreenTextTest = DriverTest;

TEST_F(ScreenTextTest, PromptStandsDuringTheWaitOnlyAndTheKeyIsKept) {
    PromptWatcher watcher;
    StartScreenDetached(&watcher);
    SetTextStreamTap(&tap);
    // Taken before the pause, because the prompt must put the cursor back where it stood.
    const int row = CursorRow(), column = CursorColumn();
    PauseForKey();
    EXPECT_EQ(watcher.RowDuringWait, "Hit any key to continue......");
    EXPECT_EQ(watcher.AttrDuringWait, 0x1E);
    EXPECT_EQ(LastKey, 0x1E61);
    // The prompt is wiped with blanks over its full 29 columns, while its last cell, column 69,
    // still has the prompt's attribute.
    EXPECT_EQ(RowText(24).substr(40, 29), std::string(29, ' '));
    EXPECT_EQ(CellAt(24, 69).Attr, 0x1E);
    EXPECT_EQ(CursorRow(), row);
    EXPECT_EQ(CursorColumn(), column);
    EXPECT_EQ(tap, "");  // straight on the screen, not through the stream
}

TEST_F(ScreenTextTest, ClearProgressBlanksTheCountedCharactersOnce) {
    // With a count of zero nothing is written, not even a carriage return.
    ClearProgress();
    EXPECT_EQ(tap, "");
    // Five counted characters give a return, five blanks over the old text and a second return;
    // the count then drops to 0, so that another clear would write nothing.
    ProgressLine.CharCount = 5;
    ClearProgress();
    EXPECT_EQ(tap, "\r     \r");
    EXPECT_EQ(ProgressLine.CharCount, 0);
}

TEST_F(ScreenTextTest, WriteProgressCountsModulo65536) {
    // 65535 + 3 is 65538, which leaves 2 after the wrap; the text itself is still written whole.
    ProgressLine.CharCount = 65535;
    WriteProgress(Text("(7)"));
    EXPECT_EQ(tap, "(7)");
    EXPECT_EQ(ProgressLine.CharCount, 2);
}

TEST_F(ScreenTextTest, SetDefaultsGivesTheStartValues) {
    // Each value set here differs from the one expected afterwards, so a setting that SetDefaults
    // skipped would show up.
    LastKey = EscKey;
    SearchSettings.SearchPath = "X";
    SearchSettings.FileMask = "*.C";
    SearchSettings.MatchString = "M";
    ProgressLine.CharCount = 9;
    SearchTotals = {1, 2, 3, 4};
    SearchSettings.Subdirectories = true;
    SearchSettings.IgnoreCase = false;
    SearchSettings.ShowLines = false;
    SearchSettings.UseIgnoreList = false;
    SearchSettings.NoPause = true;
    SetDefaults();
    EXPECT_EQ(LastKey, 0);
    EXPECT_TRUE(SearchSettings.SearchPath.Empty());
    EXPECT_EQ(SearchSettings.FileMask, "*.*");
    EXPECT_TRUE(SearchSettings.MatchString.Empty());
    EXPECT_EQ(ProgressLine.CharCount, 0);
    EXPECT_EQ(SearchTotals.FilesSearched, 0);
    EXPECT_EQ(SearchTotals.LinesSearched, 0);
    EXPECT_EQ(SearchTotals.MatchesFound, 0);
    EXPECT_EQ(SearchTotals.ElapsedMs, 4);  // the main sequence's own
    EXPECT_FALSE(SearchSettings.Subdirectories);
    EXPECT_TRUE(SearchSettings.IgnoreCase);
    EXPECT_TRUE(SearchSettings.ShowLines);
    EXPECT_TRUE(SearchSettings.UseIgnoreList);
    EXPECT_FALSE(SearchSettings.NoPause);
}

TEST_F(ScreenTextTest, SetDefaultsSaysWhenTheIgnoreListIsMissing) {
    // No list has been added to the host yet, so the search for one fails and the message appears.
    SetDefaults();
    EXPECT_EQ(tap, "GXIGNORE.DAT does not exist on path... ignoring avoids\r\n");
    dos.AddFile("C:\\WORK\\GXIGNORE.DAT", "EXE\r\n");
    // The tap accumulates, so the first call's message has to go before the silence of the second
    // can be checked.
    tap.clear();
    SetDefaults();
    EXPECT_EQ(tap, "");
    dos.Files.clear();
    SetDefaults();  // not found: the list is empty again for the tests after this one
}

TEST_F(ScreenTextTest, SetDefaultsNamesEachIgnoreListPassedOverInFull) {
    dos.AddFile("C:\\WORK\\GXIGNORE.DAT", "EXE\r\n");
    dos.AddFile("C:\\GX\\GXIGNORE.DAT", "EXE\r\n");
    // Both files exist but neither opens. Each is named by its full path in the order tried, and
    // the closing line follows because no place gave a readable list.
    dos.OpenError = DosAccessDenied;
    SetDefaults();
    EXPECT_EQ(tap,
              "GXIGNORE.DAT at C:\\WORK\\GXIGNORE.DAT cannot be read, passed over\r\n"
              "GXIGNORE.DAT at C:\\GX\\GXIGNORE.DAT cannot be read, passed over\r\n"
              "GXIGNORE.DAT does not exist on path... ignoring avoids\r\n");
    // EXE stands in both lists, yet nothing from a list passed over takes effect.
    EXPECT_FALSE(IsIgnoredExtension("EXE"));
}

TEST_F(ScreenTextTest, AnIgnoreListThatCannotBeStoredIsToldWithTheStoresStatus) {
    // The result picks the wording and the second member is printed as the status; Missing is no
    // storage failure and gives an empty text.
    EXPECT_EQ(IgnoreStoreFailureText({IgnoreListResult::ListNotCreated, 8, {}}).View(),
              "Failed to load File File, status = 8");
    EXPECT_EQ(IgnoreStoreFailureText({IgnoreListResult::EntryNotStored, 0, {}}).View(),
              "Failed to load File list, status = 0");
    EXPECT_TRUE(IgnoreStoreFailureText({IgnoreListResult::Missing, 0, {}}).Empty());
}

using ScreenTextDeathTest = DriverTest;

TEST_F(ScreenTextDeathTest, UsageEndsWithOne) {
    // The call runs in a child process, so its exit ends only the child, whose code is then
    // compared with 1.
    EXPECT_EXIT(ShowUsage(), ::testing::ExitedWithCode(1), "");
}

TEST_F(ScreenTextDeathTest, ErrorExitEndsWithOne) {
    EXPECT_EXIT(ExitWithError(Text("More than one match string specified")),
                ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace gx::testing
