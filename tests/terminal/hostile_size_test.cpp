// GX on a real terminal with files far larger than any line or block: a 1 GB file of
// one line without CR (sparse, so it costs no disk) and a file of ten million short
// lines. The counts are right and the memory stays flat: the peak resident size of
// the process, read from /proc while it waits at its final prompt, stays under 10 MB.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;  // the sanitizers' shadow memory dwarfs what GX uses
#else
constexpr bool Sanitized = false;
#endif

constexpr long PeakLimitKb = 10 * 1024;
constexpr int LongRunMs = 120000;  // a bound only: reading 1 GB takes seconds

// The peak resident size of pid in kB (VmHWM), -1 when it cannot be read.
long PeakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

void ExpectFlatMemory(const TerminalRun& run) {
    const long peak = PeakResidentKb(run.Pid());
    ASSERT_GT(peak, 0) << "no VmHWM for the process";
    if (Sanitized) return;
    EXPECT_LT(peak, PeakLimitKb) << "peak resident size " << peak << " kB";
}

TEST(HostileSize, AOneGigabyteLineWithoutCrIsReadThroughInFlatMemory) {
    TempTree tree;
    tree.MakeDir("w");
    const std::string path = tree.Path("w/huge.txt");
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "needle", 6), 6);  // then NUL bytes to the end, and no CR
        ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
        close(fd);
    }
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/n", "huge.txt", "needle"}, &error)) << error;
    const std::string name = tree.DosPath("w/huge.txt");
    // One line, its first 1024 bytes kept: shown up to its first NUL.
    ASSERT_TRUE(ScreenBecomes(
        run,
        [&](ExpectedScreen& e, const Picture& now) {
            DrawOuterLayout(e, "NEEDLE", now);
            DrawListRows(e, {name + "(1)", "needle", "", "", name + "(1)"});
            DrawSummary(e, "NEEDLE", SummaryTotals{1, 1, 1, false});
            DrawPrompt(e);
        },
        LongRunMs));
    ExpectFlatMemory(run);
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

TEST(HostileSize, TenMillionLinesAreCountedInFlatMemory) {
    constexpr int LineCount = 10000000;
    TempTree tree;
    tree.MakeDir("w");
    {
        std::ofstream out(tree.Path("w/many.txt"), std::ios::binary);
        const std::string chunk = [] {
            std::string s;
            for (int i = 0; i < 10000; ++i) s += "ab\r\n";
            return s;
        }();
        for (int i = 0; i < LineCount / 10000 - 1; ++i) out << chunk;
        out << chunk.substr(0, chunk.size() - 4) << "needle\r\n";  // the last line matches
    }
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/n", "many.txt", "needle"}, &error)) << error;
    const std::string report = tree.DosPath("w/many.txt") + "(" + std::to_string(LineCount) + ")";
    ASSERT_TRUE(ScreenBecomes(
        run,
        [&](ExpectedScreen& e, const Picture& now) {
            DrawOuterLayout(e, "NEEDLE", now);
            DrawListRows(e, {report, "needle", "", "", report});
            DrawSummary(e, "NEEDLE", SummaryTotals{1, 0, 1, false});
            // Ten million lines do not fit the picture "###,###": the count shows as stars.
            e.Put(19, 41, "***,*** Lines searched", TextAttr);
            DrawPrompt(e);
        },
        LongRunMs));
    ExpectFlatMemory(run);
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

// When one long read follows another, the first change after the quiet spell goes out
// at once and the rest of the same burst is held back by coalescing; a long read
// writes nothing, so the held frame must go out during the read, or the terminal would
// show a blank progress row, not the name of the file being read, for all the seconds
// it takes. The second file is far larger than any machine reads in the test's time
// (sparse, so it costs no disk); the run is ended at the test's end.
TEST(HostileSize, TheFileBeingReadShowsWhileItIsRead) {
    TempTree tree;
    tree.MakeDir("w");
    const std::vector<std::pair<std::string, off_t>> files = {{"w/huge1.txt", off_t{1} << 29},
                                                              {"w/huge2.txt", off_t{1} << 38}};
    for (const auto& [name, size] : files) {
        const int fd = open(tree.Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
    }
    const std::string second = tree.Path("w/huge2.txt");
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/n", "needle"}, &error)) << error;
    ASSERT_TRUE(run.WaitUntil([&] { return HoldsOpen(run.Pid(), second); }, LongRunMs)) << run.Dump();
    const std::string progress = tree.DosPath("w/huge2.txt") + "(0)";
    EXPECT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {progress});
        e.Fill(5, 3 + static_cast<int>(progress.size()), 78, U' ', TextAttr);
    }, LongRunMs));  // after the first file's 512 MB, which a fresh sparse file makes slow to read
    EXPECT_TRUE(HoldsOpen(run.Pid(), second)) << "the read ended: the picture came after it";
}

}  // namespace
}  // namespace gxtest
