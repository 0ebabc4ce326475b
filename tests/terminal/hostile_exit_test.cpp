// GX on a real terminal, ended from outside: SIGTERM and SIGHUP at a pause and in the
// middle of the walk, Ctrl-C in the middle of the walk, and a run-time error from an
// ignore list the host cannot read. Every time the terminal's mode and its normal
// screen are given back, and the exit is the documented one: the signal itself for
// SIGTERM and SIGHUP, 255 for Ctrl-C, the error's number for a run-time error.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

constexpr int SlowFileCount = 2;

// A tree whose walk takes seconds without a pause: a small matching file, then sparse
// 512 MB files of NUL bytes, each read through in search of a CR.
void MakeSlowTree(const TempTree& tree) {
    tree.Write("w/a.txt", "needle\r\n");
    for (int n = 1; n <= SlowFileCount; ++n) {
        const std::string path = tree.Path("w/huge" + std::to_string(n) + ".txt");
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{1} << 29), 0);
        close(fd);
    }
}

constexpr int WalkWaitMs = 60000;  // a bound only

// True while the process pid holds path open.
bool HoldsOpen(pid_t pid, const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError) == path) return true;
    }
    return false;
}

// Starts a search of the slow tree and waits until it is reading its last file. The
// screen cannot tell: a long read writes nothing, and the frame of the file's start
// may wait for the next write to be sent.
::testing::AssertionResult InTheMiddleOfTheWalk(TerminalRun& run, const TempTree& tree) {
    std::string error;
    if (!StartGx(run, GxSetup{tree}, {"/n", "needle"}, &error)) return ::testing::AssertionFailure() << error;
    const std::string last = tree.Path("w/huge" + std::to_string(SlowFileCount) + ".txt");
    if (!run.WaitUntil([&] { return HoldsOpen(run.Pid(), last); }, WalkWaitMs))
        return ::testing::AssertionFailure() << "never opened " << last << "\n" << run.Dump();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult EndsBySignal(TerminalRun& run, int signal) {
    run.WaitForExit(ExitWaitMs);
    const ExitStatus& s = run.Status();
    if (s.Signalled && s.Signal == signal && !s.TimedOut) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want signal " << signal << ", got " << s.Describe() << "\n" << run.Dump();
}

TEST(HostileExit, TerminationSignalsInTheMiddleOfTheWalkGiveTheTerminalBack) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        TempTree tree;
        MakeSlowTree(tree);
        TerminalRun run;
        ASSERT_TRUE(InTheMiddleOfTheWalk(run, tree));
        run.SendSignal(signal);
        ASSERT_TRUE(EndsBySignal(run, signal));
        ExpectTerminalGivenBack(run);
        EXPECT_FALSE(run.EverShowed(18, 0, "Files searched")) << "the walk had ended before the signal";
    }
}

TEST(HostileExit, TerminationSignalsAtAPauseGiveTheTerminalBack) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        TempTree tree;
        tree.Write("w/a.txt", "needle\r\n");
        tree.Write("w/b.txt", "needle\r\n");
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"needle"}, &error)) << error;
        ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
            DrawOuterLayout(e, "NEEDLE", now);
            DrawListRows(e, {tree.DosPath("w/a.txt") + "(1)", "needle"});
            DrawPrompt(e);
        }));
        run.SendSignal(signal);
        ASSERT_TRUE(EndsBySignal(run, signal));
        ExpectTerminalGivenBack(run);
    }
}

TEST(HostileExit, CtrlCInTheMiddleOfTheWalkEndsWith255AtTheNextWrite) {
    TempTree tree;
    MakeSlowTree(tree);
    TerminalRun run;
    ASSERT_TRUE(InTheMiddleOfTheWalk(run, tree));
    run.Type("\x03");
    // Ctrl-Break is acted on at the next write to the screen, after the file in hand.
    run.WaitForExit(WalkWaitMs);
    ASSERT_TRUE(run.Status().Exited && run.Status().Code == 255) << run.Status().Describe() << "\n" << run.Dump();
    ExpectTerminalGivenBack(run);
    const std::vector<std::string> lines = run.NormalScreenLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "^C") << Joined(lines);
    EXPECT_FALSE(run.EverShowed(18, 0, "Files searched"));
}

TEST(HostileExit, AnIgnoreListTheHostCannotReadIsARunTimeError) {
    // The list is loaded before any window opens, and reading is the only place GX
    // meets a run-time error on this host: the output to the terminal has none.
    TempTree tree;
    tree.MakeDir("path");
    ASSERT_EQ(symlink("/proc/self/mem", tree.Path("path/GXIGNORE.DAT").c_str()), 0);  // its read fails
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree, IgnoreFile::Nowhere}, {"needle"}, &error)) << error;
    ASSERT_TRUE(EndsWithCode(run, 30));
    ExpectTerminalGivenBack(run);
    EXPECT_FALSE(run.AltScreenEntered());
    const std::vector<std::string> lines = run.NormalScreenLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("Runtime error 030 at ", 0), 0u) << Joined(lines);
}

}  // namespace
}  // namespace gxtest
