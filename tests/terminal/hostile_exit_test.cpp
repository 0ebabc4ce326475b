// GX on a real terminal, ended or stopped from outside: SIGTERM and SIGHUP at a pause
// and in the middle of the walk, Ctrl-C in the middle of the walk and of one long
// read, Ctrl-Z with a shell that continues GX and where none can, a run-time error
// from a working directory that is gone, and an ignore list the host cannot read. Every
// time the terminal's mode and its normal screen are given back, and the exit is the
// documented one: the signal itself for SIGTERM and SIGHUP, 255 for Ctrl-C, the error's
// number for a run-time error.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

// A tree whose walk is caught in the middle: a small matching file, a sparse file of
// NUL bytes read through in search of a CR (it takes a while, and writes nothing
// to the screen while it is read), and a last small matching file.
constexpr off_t LongFileSize = off_t{1} << 30;

void MakeSlowTree(const TempTree& tree) {
    tree.Write("w/a.txt", "needle\r\n");
    const std::string path = tree.Path("w/long.txt");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, LongFileSize), 0);
    close(fd);
    tree.Write("w/z.txt", "needle\r\n");
}

constexpr int WalkWaitMs = 60000;  // a bound only

// A line of /proc/PID/status ("State:", "ShdPnd:"...) without its label, "" when absent.
std::string StatusField(pid_t pid, std::string_view label) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(label, 0) == 0) return line.substr(line.find_first_not_of(" \t", label.size()));
    return "";
}

// True while signal waits, undelivered, for the whole process pid.
bool SignalPending(pid_t pid, int signal) {
    const std::string mask = StatusField(pid, "ShdPnd:");
    return !mask.empty() && (std::stoull(mask, nullptr, 16) >> (signal - 1) & 1) != 0;
}

// Starts a search of the slow tree and holds it still in the middle of its walk: once
// the screen shows the long file's progress it is stopped (SIGSTOP), and it is seen to
// hold the file open while stopped. What is done to it then happens in the middle of
// the walk, however fast the machine reads and however late the test gets to run. (A
// reader thread opens the file before the screen comes to it: the file open alone
// does not tell that the screen is there.)
::testing::AssertionResult StoppedInTheMiddleOfTheWalk(TerminalRun& run, const TempTree& tree) {
    std::string error;
    if (!StartGx(run, GxSetup{tree}, {"/n", "needle"}, &error)) return ::testing::AssertionFailure() << error;
    const std::string longFile = tree.Path("w/long.txt");
    if (!run.WaitForTextAnywhere(tree.DosPath("w/long.txt") + "(0)", WalkWaitMs))
        return ::testing::AssertionFailure() << "never showed " << longFile << "\n" << run.Dump();
    run.SendSignal(SIGSTOP);
    if (!run.WaitUntil([&] { return StatusField(run.Pid(), "State:").rfind("T", 0) == 0; }, ScreenWaitMs))
        return ::testing::AssertionFailure() << "did not stop\n" << run.Dump();
    if (!HoldsOpen(run.Pid(), longFile))
        return ::testing::AssertionFailure() << "the long file was read through before the stop";
    return ::testing::AssertionSuccess();
}

// Lets the stopped run go on once signal, sent to it or raised by the terminal, waits for it.
::testing::AssertionResult ContinuesWith(TerminalRun& run, int signal) {
    if (!run.WaitUntil([&] { return SignalPending(run.Pid(), signal); }, ScreenWaitMs))
        return ::testing::AssertionFailure() << "signal " << signal << " never reached the process\n" << run.Dump();
    run.SendSignal(SIGCONT);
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
        ASSERT_TRUE(StoppedInTheMiddleOfTheWalk(run, tree));
        run.SendSignal(signal);
        ASSERT_TRUE(ContinuesWith(run, signal));
        // It ends at once, in the middle of the read: the file after it is never reached.
        ASSERT_TRUE(EndsBySignal(run, signal));
        ExpectTerminalGivenBack(run);
        EXPECT_FALSE(run.EverShowed(0, 0, "z.txt")) << "the walk went on after the signal";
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

TEST(HostileExit, CtrlCInTheMiddleOfTheWalkEndsWith255AndTheWalkGoesNoFurther) {
    TempTree tree;
    MakeSlowTree(tree);
    TerminalRun run;
    ASSERT_TRUE(StoppedInTheMiddleOfTheWalk(run, tree));
    run.Type("\x03");
    ASSERT_TRUE(ContinuesWith(run, SIGINT));
    // Ctrl-Break is acted on at the next block read of the long file, or at the next
    // write to the screen should the read have ended first.
    run.WaitForExit(WalkWaitMs);
    ASSERT_TRUE(run.Status().Exited && run.Status().Code == 255) << run.Status().Describe() << "\n" << run.Dump();
    ExpectTerminalGivenBack(run);
    // The normal screen keeps the last picture, the long file's progress text on it,
    // and ^C after it.
    const std::vector<std::string> lines = run.NormalScreenLines();
    ASSERT_GE(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines.back(), "^C") << Joined(lines);
    const std::string progress = tree.DosPath("w/long.txt") + "(0)";
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(progress) != std::string::npos; }),
              lines.end())
        << "want " << progress << " in the last picture\n" << Joined(lines);
    EXPECT_FALSE(run.EverShowed(0, 0, "z.txt")) << "a write went on after Ctrl-Break";
    EXPECT_FALSE(run.EverShowed(18, 0, "Files searched"));
}

TEST(HostileExit, CtrlCInTheMiddleOfALongReadEndsWith255AtTheNextBlock) {
    // A file of NUL bytes without a CR, far larger than the test waits: its read writes
    // nothing to the screen, so only a check at the block read can end it in time.
    TempTree tree;
    tree.Write("w/endless.txt", "");
    const std::string endless = tree.Path("w/endless.txt");
    ASSERT_EQ(::truncate(endless.c_str(), off_t{1} << 38), 0);
    tree.Write("w/z.txt", "needle\r\n");
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/n", "needle"}, &error)) << error;
    const std::string progress = tree.DosPath("w/endless.txt") + "(0)";
    ASSERT_TRUE(run.WaitUntil([&] { return HoldsOpen(run.Pid(), endless); }, WalkWaitMs));
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {progress});
    }));
    run.Type("\x03");
    ASSERT_TRUE(EndsWithCode(run, 255));
    ExpectTerminalGivenBack(run);
    // The normal screen keeps the last picture, the long file's progress text on it,
    // and ^C after it.
    const std::vector<std::string> lines = run.NormalScreenLines();
    ASSERT_GE(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines.back(), "^C") << Joined(lines);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(progress) != std::string::npos; }),
              lines.end())
        << "want " << progress << " in the last picture\n" << Joined(lines);
    EXPECT_FALSE(run.EverShowed(0, 0, "z.txt")) << "the walk went on after Ctrl-Break";
}

TEST(HostileExit, CtrlZStopsGxWithTheTerminalGivenBackAndFgTakesItAgain) {
    // A shell with job control runs GX as its foreground job, waits for a line once GX
    // has stopped, then brings it back with fg.
    TempTree tree;
    tree.Write("w/a.txt", "needle\r\n");
    tree.Write("w/b.txt", "needle\r\n");
    tree.MakeDir("path");
    tree.Write("path/GXIGNORE.DAT", "COM\r\n");
    const std::string a = tree.DosPath("w/a.txt"), b = tree.DosPath("w/b.txt");
    RunSpec spec;
    spec.Program = "/bin/sh";
    spec.Args = {"-c", "set -m; \"$0\" \"$@\"; read line; fg", GxBinary(), "needle"};
    spec.WorkDir = tree.Path("w");
    spec.Env = GxEnvironment(tree.Path("path"));
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(run.Start(spec, &error)) << error;
    const auto atFirstPause = [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {a + "(1)", "needle"});
        DrawPrompt(e);
    };
    ASSERT_TRUE(ScreenBecomes(run, atFirstPause));
    run.Type("\x1a");
    // Stopped: the normal screen and the terminal's own mode, for the shell.
    ASSERT_TRUE(run.WaitUntil([&] { return !run.AltScreenActive() && SameMode(run.ModeBefore(), run.ModeNow()); },
                              ScreenWaitMs))
        << ModeDifference(run.ModeBefore(), run.ModeNow()) << "\n" << run.Dump();
    run.Pump(StandingMs);
    EXPECT_FALSE(run.AltScreenActive()) << "GX went on while stopped\n" << run.Dump();
    run.Type("\n");  // the shell's read ends; fg continues GX
    ASSERT_TRUE(ScreenBecomes(run, atFirstPause));
    EXPECT_TRUE(run.AltScreenActive());
    run.Type("x");
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {a + "(1)", "needle", "", "", b + "(1)", "needle"});
        DrawPrompt(e);
    }));
    run.Type("xx");
    ASSERT_TRUE(EndsWithCode(run, 0));  // fg answers GX's exit code, and so does the shell
    ExpectTerminalGivenBack(run);
}

TEST(HostileExit, CtrlZWhereNoShellCanStopGxLeavesThePictureUp) {
    // Here GX's process group has no parent in its session to continue it (as when it
    // is started by a program that is no shell), so the system discards the stop that
    // Ctrl-Z asks for. GX gives the terminal back for the stop all the same and must
    // take it again at once: the picture and the raw keyboard stay, and the pause goes on.
    TempTree tree;
    tree.Write("w/a.txt", "needle\r\n");
    tree.Write("w/b.txt", "needle\r\n");
    const std::string a = tree.DosPath("w/a.txt"), b = tree.DosPath("w/b.txt");
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"needle"}, &error)) << error;
    const auto atFirstPause = [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {a + "(1)", "needle"});
        DrawPrompt(e);
    };
    ASSERT_TRUE(ScreenBecomes(run, atFirstPause));
    const std::size_t before = run.Output().size();
    run.Type("\x1a");
    // The stop was asked for and taken back: the terminal saw the picture leave and return.
    ASSERT_TRUE(run.WaitUntil([&] { return run.Output().find("\x1b[?1049h", before) != std::string::npos; },
                              ScreenWaitMs))
        << "the picture never came back\n" << run.Dump();
    ASSERT_TRUE(ScreenBecomes(run, atFirstPause));
    EXPECT_TRUE(run.AltScreenActive());
    EXPECT_TRUE(run.Status().Running);
    run.Type("x");  // not echoed: the keyboard is raw again
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {a + "(1)", "needle", "", "", b + "(1)", "needle"});
        DrawPrompt(e);
    }));
    run.Type("xx");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

TEST(HostileExit, CtrlZWhereNoShellCanStopGxRepaintsThePictureInTheMiddleOfALongRead) {
    // Taking the terminal again clears it; the picture must come back while the read
    // goes on, not when it ends. The file is far larger than the test waits.
    TempTree tree;
    tree.MakeDir("w");
    const std::string endless = tree.Path("w/endless.txt");
    tree.Write("w/endless.txt", "");
    ASSERT_EQ(::truncate(endless.c_str(), off_t{1} << 38), 0);
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/n", "needle"}, &error)) << error;
    const std::string progress = tree.DosPath("w/endless.txt") + "(0)";
    const auto whileReading = [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {progress});
    };
    ASSERT_TRUE(run.WaitUntil([&] { return HoldsOpen(run.Pid(), endless); }, WalkWaitMs));
    ASSERT_TRUE(ScreenBecomes(run, whileReading));
    const std::size_t before = run.Output().size();
    run.Type("\x1a");
    ASSERT_TRUE(run.WaitUntil([&] { return run.Output().find("\x1b[?1049h", before) != std::string::npos; },
                              ScreenWaitMs))
        << "the picture never came back\n" << run.Dump();
    EXPECT_TRUE(ScreenBecomes(run, whileReading));
    EXPECT_TRUE(HoldsOpen(run.Pid(), endless)) << "the read ended: the picture came after it";
}

TEST(HostileExit, AWorkingDirectoryThatIsGoneIsARunTimeErrorBeforeAnyWindow) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"needle"}, std::vector<std::string>{"/u", "/s", "needle"}}) {
        SCOPED_TRACE(args[0]);
        TempTree tree;
        tree.MakeDir("w/gone");
        RunSpec spec;
        std::string error;
        ASSERT_TRUE(PrepareGx(GxSetup{tree}, args, spec, &error)) << error;
        spec.WorkDir = tree.Path("w/gone");
        spec.RemoveWorkDir = true;
        TerminalRun run;
        ASSERT_TRUE(run.Start(spec, &error)) << error;
        ASSERT_TRUE(EndsWithCode(run, 3));
        ExpectTerminalGivenBack(run);
        EXPECT_FALSE(run.AltScreenEntered());
        EXPECT_EQ(Joined(run.NormalScreenLines()), Joined({"Runtime error 003 at CurrentDirectory."}));
    }
}

TEST(HostileExit, AnIgnoreListTheHostCannotReadIsPassedOverWithANotice) {
    // The list is loaded before any window opens, with /I too: the notice stays on the
    // normal screen, above the missing-list notice, and the search goes on.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"needle"}, std::vector<std::string>{"/i", "needle"}}) {
        SCOPED_TRACE(args[0]);
        TempTree tree;
        tree.MakeDir("path");
        ASSERT_EQ(symlink("/proc/self/mem", tree.Path("path/GXIGNORE.DAT").c_str()), 0);  // its read fails
        TerminalRun run;
        std::string error;
        GxSetup setup{tree, IgnoreFile::Nowhere};
        setup.Input = InputKind::DevNull;  // every key Esc: the final prompt ends at once
        ASSERT_TRUE(StartGx(run, setup, args, &error)) << error;
        ASSERT_TRUE(EndsWithCode(run, 0));
        ExpectTerminalGivenBack(run);
        EXPECT_TRUE(run.AltScreenEntered());
        const std::string notice =
            "GXIGNORE.DAT at " + tree.DosPath("path/GXIGNORE.DAT") + " cannot be read, passed over";
        EXPECT_EQ(Joined(run.NormalScreenLines()), Joined({notice, std::string(IgnoreMissingText)}));
    }
}

}  // namespace
}  // namespace gxtest
