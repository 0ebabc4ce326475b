// The display of the run, as a fresh object: where each kind sends the plain stream and
// the program's own lines, the picture only on the terminal display, the terminal given
// back when a display goes, and nothing touched before it is attached.
#include "platform/terminal/host_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/report/batch_report.h"
#include "platform/screen/window_kit.h"

namespace gx {
namespace {

// The alternate screen entered, and the normal screen given back.
constexpr std::string_view EnterAlternate = "\x1b[?1049h";
constexpr std::string_view LeaveAlternate = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a script in a child whose standard input holds input's bytes and whose standard
// output and error go to files; the script's display is fresh, made in the child.
class HostDisplayDeathTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::remove(outPath_.c_str());
        std::remove(errPath_.c_str());
        std::remove(inPath_.c_str());
    }

    // In the child: the standard descriptors on the files.
    void RedirectStandardStreams() const {
        const int in = ::open(inPath_.c_str(), O_RDONLY);
        const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) std::_Exit(20);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
    }

    template <class Script>
    void Run(const std::string& input, Script script) {
        std::ofstream(inPath_, std::ios::binary) << input;
        EXPECT_EXIT(
            {
                ::alarm(10);  // a wait that never ends kills the child and fails the test
                RedirectStandardStreams();
                script();
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), "");
        Out = ReadFile(outPath_);
        Err = ReadFile(errPath_);
    }

    std::string Out;  // what the child wrote to standard output
    std::string Err;  // ... and to standard error

private:
    // Named in the parent: the child has a process id of its own.
    const std::string base_ = testing::TempDir() + "gx_host_display_test_" + std::to_string(::getpid());
    const std::string outPath_ = base_ + ".out";
    const std::string errPath_ = base_ + ".err";
    const std::string inPath_ = base_ + ".in";
};

std::unique_ptr<HostDisplay> AttachedDisplay(bool batch) {
    std::unique_ptr<HostDisplay> display = MakeHostDisplay(DisplayChoice{batch, false});
    StartWindowKit(display.get(), nullptr);
    display->Attach();
    return display;
}

TEST_F(HostDisplayDeathTest, EachDisplaySendsThePlainStreamAndTheProgramsLinesWhereItShowsThem) {
    const struct {
        bool Batch;
        const char* Out;
        const char* Err;
    } cases[] = {
        // The terminal: everything on standard output as a terminal takes it.
        {false, "a\r\nb\rc\rHelp\r\nRuntime error 002 at X.\r\n", ""},
        // Batch: messages on standard error with LF line ends (the last CR not yet known
        // to end a line), the program's own output line on standard output.
        {true, "Help\n", "a\nb\rcRuntime error 002 at X.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Batch ? "batch display" : "terminal display");
        Run("", [&] {
            const std::unique_ptr<HostDisplay> display = AttachedDisplay(c.Batch);
            WriteText("a\r\nb\rc\r");
            if (display->WriteOutputLine("Help").Failed()) std::_Exit(21);
            display->WriteErrorLine("Runtime error 002 at X.");
            FlushReport();
        });
        EXPECT_EQ(Out, c.Out);
        EXPECT_EQ(Err, c.Err);
    }
}

TEST_F(HostDisplayDeathTest, OnlyTheTerminalDisplayShowsAPicture) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch display" : "terminal display");
        Run("", [&] {
            const std::unique_ptr<HostDisplay> display = AttachedDisplay(batch);
            Window window;
            OpenWindow(window, 2, 2, 20, 5, ColourWindowColors, WindowFramed | WindowCleared);
            DrawWindow(window);
            WriteText("inside");
            display->RingBell();
            display->FlushPicture();
            CloseWindow(window);
        });
        if (batch) {
            EXPECT_EQ(Out, "");
            EXPECT_EQ(Err, "");
        } else {
            EXPECT_EQ(Out.find(EnterAlternate), 0u);
            EXPECT_NE(Out.find("inside"), std::string::npos);
            EXPECT_NE(Out.find('\a'), std::string::npos);
            EXPECT_EQ(Out.substr(Out.size() - LeaveAlternate.size()), LeaveAlternate);
            EXPECT_EQ(Err, "");
        }
    }
}

TEST_F(HostDisplayDeathTest, AFreshDisplayStartsCleanAndOneThatGoesGivesTheTerminalBack) {
    Run("", [] {
        {
            const std::unique_ptr<HostDisplay> first = AttachedDisplay(false);
            Window window;
            OpenWindow(window, 2, 2, 20, 5, ColourWindowColors, WindowFramed);
            DrawWindow(window);  // gone with the picture up
        }
        if (::write(1, "|", 1) != 1) std::_Exit(21);
        {
            const std::unique_ptr<HostDisplay> earlier = AttachedDisplay(true);
            WriteText("x\r");  // the CR is held, not yet known to end a line
        }
        const std::unique_ptr<HostDisplay> second = AttachedDisplay(true);
        WriteText("y\r\n");
    });
    const std::size_t mark = Out.find('|');
    ASSERT_NE(mark, std::string::npos);
    EXPECT_EQ(Out.substr(0, EnterAlternate.size()), EnterAlternate);
    EXPECT_EQ(Out.substr(mark - LeaveAlternate.size()), std::string(LeaveAlternate) + "|");
    EXPECT_EQ(Err, "xy\n");  // no CR of the earlier display's stream
}

TEST_F(HostDisplayDeathTest, ADisplayNotAttachedTouchesNothingAndReadsEsc) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch display" : "terminal display");
        Run("a", [&] {
            const std::unique_ptr<HostDisplay> display = MakeHostDisplay(DisplayChoice{batch, false});
            StartWindowKit(display.get(), nullptr);
            WriteText("plain\r\n");
            Window window;
            OpenWindow(window, 2, 2, 20, 5, ColourWindowColors, WindowFramed);
            DrawWindow(window);
            WriteText("inside");
            display->FlushPicture();
            display->LeavePictureKeepingIt();
            display->GiveTerminalBack();
            if (ReadKeyCode() != 283) std::_Exit(22);
        });
        EXPECT_EQ(Out, "");
        EXPECT_EQ(Err, "");
    }
}

}  // namespace
}  // namespace gx
