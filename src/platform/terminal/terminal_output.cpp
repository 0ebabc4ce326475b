// Writing standard output whole.
#include "platform/terminal/terminal_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace gx {
namespace {

constexpr int OutputFd = 1;

// Waits until standard output takes more bytes; false when it never will.
bool WaitUntilWritable() {
    for (;;) {
        pollfd p{OutputFd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
    }
}

}  // namespace

void WriteOutput(std::string_view bytes) {
    const char* next = bytes.data();
    std::size_t length = bytes.size();
    while (length > 0) {
        const ssize_t n = ::write(OutputFd, next, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            // An output left non-blocking by another program is full for a moment:
            // wait for room as a blocking one would, rather than drop part of a frame.
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilWritable()) continue;
            return;  // nowhere to show it: the output is gone
        }
        next += n;
        length -= static_cast<std::size_t>(n);
    }
}

}  // namespace gx
