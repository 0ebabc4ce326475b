// What GX writes to standard output arrives whole, even when the output is a
// non-blocking descriptor that fills up (a terminal or pipe that another program left
// in non-blocking mode).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/terminal/terminal_output.h"

namespace gx {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int BoundMs = 10000;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(TerminalOutput, AFullNonBlockingOutputLosesNoByte) {
    // Many times what a pipe holds, so the writer must meet a full pipe.
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);

    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(BoundMs / 1000);  // a writer that never ends fails the test, not hangs it
        ::close(p[0]);
        ::fcntl(p[1], F_SETFL, ::fcntl(p[1], F_GETFL) | O_NONBLOCK);
        ::dup2(p[1], 1);
        WriteOutput(bytes);
        std::_Exit(0);
    }
    ::close(p[1]);

    // Read nothing until the pipe is full or the writer has given up, so a writer that
    // drops what does not fit at once is caught every time.
    const int capacity = ::fcntl(p[0], F_GETPIPE_SZ);
    const auto start = Clock::now();
    int status = 0;
    bool ended = false;
    for (;;) {
        int queued = 0;
        ASSERT_EQ(::ioctl(p[0], FIONREAD, &queued), 0);
        if (queued >= capacity) break;
        if (::waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        ASSERT_LT(MsSince(start), BoundMs) << "the pipe neither filled nor did the writer end";
        ::usleep(1000);
    }

    std::string received;
    char chunk[65536];
    for (;;) {
        pollfd in{p[0], POLLIN, 0};
        const long long left = BoundMs - MsSince(start);
        ASSERT_GT(left, 0) << "the writer did not finish";
        if (::poll(&in, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = ::read(p[0], chunk, sizeof chunk);
        if (n <= 0) break;
        received.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(p[0]);
    if (!ended) {
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes) << "the bytes arrived changed";
}

}  // namespace
}  // namespace gx
