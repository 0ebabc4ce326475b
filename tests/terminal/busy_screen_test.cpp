// The picture on a real terminal while GX is busy with the host: changes held back to
// keep the frame rate down still reach the screen while a long read goes on.
#include <unistd.h>

#include <string>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

// Reading this takes far longer than a frame interval on any machine, with no write to
// the screen between the file's progress text and its end. Sparse: it takes no disk.
constexpr off_t LongFileSize = off_t{2} << 30;
// A loaded machine or a sanitizer build reads it much more slowly.
constexpr int LongReadWaitMs = 120000;

TEST(BusyScreen, TheWholePictureIsShownWhileOneLongFileIsRead) {
    TempTree tree;
    tree.MakeDir("w");
    const std::string big = tree.Path("w/big.txt");
    tree.Write("w/big.txt", "");
    ASSERT_EQ(::truncate(big.c_str(), LongFileSize), 0);

    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/N", "zzz"}, &error)) << error;
    // Title, notice and the progress text of the file, while the prompt that follows
    // the read is not there yet: the read is still going on.
    EXPECT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "ZZZ", now);
        DrawListRows(e, {tree.DosPath("w/big.txt") + "(0)"});
        e.Fill(24, 2, 79, U' ', TextAttr);
    }));
    ASSERT_TRUE(run.WaitForText(24, 41, PromptText, LongReadWaitMs)) << run.Dump();
    run.Type("x");
    EXPECT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

}  // namespace
}  // namespace gxtest
