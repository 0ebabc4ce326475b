// Keys read from standard input when it is not a terminal: its bytes are the keys, a
// lone Esc is told by the wait, and at its end every read answers Esc.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/screen/window_kit.h"

namespace gx {
namespace {

// In a child: standard input is a pipe holding bytes (its write end left open when
// keepOpen), standard output goes nowhere. Exits 0 when the keys read are want.
[[noreturn]] void ReadKeysFromPipe(const std::string& bytes, bool keepOpen, const std::vector<std::uint16_t>& want) {
    ::alarm(10);  // a wait that never ends kills the child and fails the test
    int p[2];
    if (::pipe(p) != 0) std::_Exit(20);
    if (::write(p[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::_Exit(21);
    if (!keepOpen) ::close(p[1]);
    ::dup2(p[0], 0);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    StartScreen();
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::uint16_t key = ReadKeyCode();
        if (key != want[i]) {
            std::fprintf(stderr, "key %zu: want %04x got %04x\n", i, want[i], key);
            std::_Exit(1);
        }
    }
    std::_Exit(0);
}

TEST(KeyboardDeathTest, PipedBytesAreKeysAndTheirEndAnswersEsc) {
    EXPECT_EXIT(ReadKeysFromPipe("a\r\x1b[A\x1bOP", false, {0x1E61, 0x1C0D, 0x4800, 0x3B00, 283, 283, 283}),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ReadKeysFromPipe("\x1b", false, {283, 283}), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ReadKeysFromPipe("", false, {283}), testing::ExitedWithCode(0), "");
}

TEST(KeyboardDeathTest, ALoneEscIsAKeyAfterAShortWait) {
    // The pipe stays open: nothing more comes, and Esc must not wait for ever.
    EXPECT_EXIT(ReadKeysFromPipe("x\x1b", true, {0x2D78, 283}), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace gx
