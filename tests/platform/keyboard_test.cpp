// Keys read from standard input when it is not a terminal: its bytes are the keys, a
// lone Esc is told by the wait, and at its end every read answers Esc; the same on the
// terminal display and on the batch display.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/host_display.h"

namespace gx {
namespace {

// In a child: standard input is a pipe holding bytes (its write end left open when
// keepOpen), standard output goes nowhere. Exits 0 when the keys a fresh display
// (batch or not) reads are want.
[[noreturn]] void ReadKeysFromPipe(bool batch, const std::string& bytes, bool keepOpen,
                                   const std::vector<std::uint16_t>& want) {
    ::alarm(10);  // a wait that never ends kills the child and fails the test
    int p[2];
    if (::pipe(p) != 0) std::_Exit(20);
    if (::write(p[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::_Exit(21);
    if (!keepOpen) ::close(p[1]);
    ::dup2(p[0], 0);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    const std::unique_ptr<HostDisplay> display = MakeHostDisplay(DisplayChoice{batch, false});
    display->Attach();
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::uint16_t key = display->ReadKey();
        if (key != want[i]) {
            std::fprintf(stderr, "key %zu: want %04x got %04x\n", i, want[i], key);
            std::_Exit(1);
        }
    }
    std::_Exit(0);
}

TEST(KeyboardDeathTest, PipedBytesAreKeysAndTheirEndAnswersEsc) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch display" : "terminal display");
        EXPECT_EXIT(
            ReadKeysFromPipe(batch, "a\r\x1b[A\x1bOP", false, {0x1E61, 0x1C0D, 0x4800, 0x3B00, 283, 283, 283}),
            testing::ExitedWithCode(0), "");
        EXPECT_EXIT(ReadKeysFromPipe(batch, "\x1b", false, {283, 283}), testing::ExitedWithCode(0), "");
        EXPECT_EXIT(ReadKeysFromPipe(batch, "", false, {283}), testing::ExitedWithCode(0), "");
    }
}

TEST(KeyboardDeathTest, ALoneEscIsAKeyAfterAShortWait) {
    // The pipe stays open: nothing more comes, and Esc must not wait for ever.
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch display" : "terminal display");
        EXPECT_EXIT(ReadKeysFromPipe(batch, "x\x1b", true, {0x2D78, 283}), testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace gx
