// The picture on a real terminal while GX is busy with the host: changes held back to
// keep the frame rate down still reach the screen while a long read goes on.
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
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

// True when GX_THREADS is unset and more than one processor may run the process: gx
// then reads files on threads of their own, ahead of the screen.
bool ReadersAhead() {
    cpu_set_t cpus;
    return std::getenv("GX_THREADS") == nullptr && sched_getaffinity(0, sizeof cpus, &cpus) == 0 &&
           CPU_COUNT(&cpus) > 1;
}

// A file with a match, then one of lines, a match among them, more lines, and then far
// more NUL bytes without a CR than any machine reads in the test's time (sparse: no
// disk): its last line has no end, so nothing after the lines is counted or written.
// The screen must show the match, the pause and the progress number of the lines after
// it while the file is still read, as it does when the screen's own thread reads it:
// however far ahead of the screen a file is read, what the screen shows of it must not
// wait for its end. With readers, the long file is read while the screen waits at the
// first file's pause, so that it is a reader's, not the screen's; the files after it,
// never reached, make the search one that readers start for.
TEST(BusyScreen, TheMatchesAndTheProgressOfALongFileShowWhileItIsRead) {
    TempTree tree;
    tree.Write("w/a.txt", "needle\r\n");
    std::string lines;
    for (int i = 1; i <= 2000; ++i) lines += i == 1000 ? "a needle\r\n" : "x\r\n";
    tree.Write("w/long.txt", lines);
    for (int n = 1; n <= 8; ++n) tree.Write("w/m" + std::to_string(n) + ".txt", "needle\r\n");
    const std::string path = tree.Path("w/long.txt");
    ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 38), 0);
    const std::string first = tree.DosPath("w/a.txt") + "(1)";
    const std::string name = tree.DosPath("w/long.txt");

    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"needle"}, &error)) << error;
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {first, "needle"});
        DrawPrompt(e);
    }));
    if (ReadersAhead()) {
        ASSERT_TRUE(run.WaitUntil([&] { return HoldsOpen(run.Pid(), path); }, ScreenWaitMs))
            << "no reader reads the next file while the screen pauses";
    }
    run.Type("x");
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {first, "needle", "", "", name + "(1000)", "a needle"});
        DrawPrompt(e);
    }));
    run.Type("x");
    // The number of the last 256th line, and no prompt: the read goes on.
    const std::string progress = name + "(1792)";
    EXPECT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {first, "needle", "", "", name + "(1000)", "a needle", "", "", progress});
        e.Fill(13, 3 + static_cast<int>(progress.size()), 78, U' ', TextAttr);
    }));
    EXPECT_TRUE(HoldsOpen(run.Pid(), path)) << "the read ended: the picture came after it";
}

// A match in the first file and a dozen files after it without one: with readers, they
// have read every file and sleep while the screen waits at the pause after the match.
// Esc there ends the search as with one thread (the first file not counted), and
// Ctrl-C ends the program with 255; either way the sleeping readers are woken and the
// terminal is given back.
TEST(BusyScreen, EscAndCtrlCAtAPauseWhileTheReadersSleep) {
    TempTree tree;
    tree.Write("w/a.txt", "hay\r\nneedle\r\n");
    for (int n = 10; n < 22; ++n) tree.Write("w/b" + std::to_string(n) + ".txt", "hay\r\n");
    const std::vector<std::string> rows = {tree.DosPath("w/a.txt") + "(2)", "needle"};
    for (const char* key : {"\x1b", "\x03"}) {
        SCOPED_TRACE(*key == 0x1b ? "Esc" : "Ctrl-C");
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"needle"}, &error)) << error;
        ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
            DrawOuterLayout(e, "NEEDLE", now);
            DrawListRows(e, rows);
            DrawPrompt(e);
        }));
        if (ReadersAhead()) {
            EXPECT_GT(ThreadCount(run.Pid()), 1) << "no reader started for a dozen files";
            ASSERT_TRUE(run.WaitUntil([&] { return EveryThreadSleeps(run.Pid()); }, ScreenWaitMs))
                << "the readers do not sleep while the screen waits";
        }
        run.Type(key);
        if (*key == 0x1b) {
            const SummaryTotals stopped{0, 2, 1, true};
            ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
                DrawOuterLayout(e, "NEEDLE", now);
                DrawListRows(e, rows);
                DrawSummary(e, "NEEDLE", stopped);
                DrawPrompt(e);
            }));
            run.Type("x");
            ASSERT_TRUE(EndsWithCode(run, 0));
        } else {
            ASSERT_TRUE(EndsWithCode(run, 255));
            const std::vector<std::string> lines = run.NormalScreenLines();
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "^C");
        }
        ExpectTerminalGivenBack(run);
    }
}

}  // namespace
}  // namespace gxtest
