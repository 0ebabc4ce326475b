#pragma once
// Checks the terminal tests share, on top of the harness.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/gx_screen.h"
#include "terminal/vterm_harness.h"

namespace gxtest {

/// The terminal is back as it was: the normal screen shows and the mode is the one
/// taken before the program started.
inline void ExpectTerminalGivenBack(const TerminalRun& run) {
    EXPECT_FALSE(run.AltScreenActive()) << "still on the alternate screen\n" << run.Dump();
    EXPECT_EQ(ModeDifference(run.ModeBefore(), run.ModeNow()), "") << "terminal mode not given back";
}

/// Waits until the screen matches what draw() describes (it is given the current
/// picture, for the parts taken from it); on the bound, fails listing the cells that differ.
template <typename Draw>
::testing::AssertionResult ScreenBecomes(TerminalRun& run, Draw draw, int ms = ScreenWaitMs) {
    std::string problem;
    const bool ok = run.WaitUntil(
        [&] {
            const Picture now = run.Snapshot();
            ExpectedScreen e;
            draw(e, now);
            problem = e.Compare(now);
            return problem.empty();
        },
        ms);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen differs:\n" << problem << run.Dump();
}

/// The same, for a picture already taken.
template <typename Draw>
::testing::AssertionResult PictureIs(const Picture& picture, Draw draw) {
    ExpectedScreen e;
    draw(e, picture);
    const std::string problem = e.Compare(picture);
    if (problem.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the picture differs:\n" << problem << picture.Dump();
}

/// Waits for the program to end by exit with code.
inline ::testing::AssertionResult EndsWithCode(TerminalRun& run, int code) {
    run.WaitForExit(ExitWaitMs);
    const ExitStatus& s = run.Status();
    if (s.Exited && s.Code == code && !s.TimedOut) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want exit " << code << ", got " << s.Describe() << "\n" << run.Dump();
}

/// Lines as one text, for readable failure messages.
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "[" + l + "]\n";
    return s;
}

}  // namespace gxtest
