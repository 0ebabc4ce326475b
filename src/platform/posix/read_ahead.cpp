#include "platform/posix/read_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace gx {

namespace {

// One host read, tried again when a signal interrupts it.
long HostReadRetrying(HostReadCall hostRead, int fd, void* into, std::size_t size) {
    for (;;) {
        const long got = hostRead(fd, into, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Room for capacity bytes at a page boundary: a copy out of the page cache into a
// buffer off the page grain loses most of what the larger reads gain.
bool MakeRoom(ReadAheadBuffer& buffer) {
    if (buffer.Data != nullptr && buffer.Room == buffer.Capacity) return true;
    std::free(buffer.Data);
    buffer.Data = nullptr;
    buffer.Room = 0;
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t grain = page > 0 ? static_cast<std::size_t>(page) : 4096;
    const std::size_t room = (buffer.Capacity + grain - 1) / grain * grain;
    buffer.Data = static_cast<unsigned char*>(std::aligned_alloc(grain, room));
    if (buffer.Data == nullptr) return false;
    buffer.Room = buffer.Capacity;
    return true;
}

// Fills the emptied buffer with the host's next read: 0, or the host's errno.
int Refill(ReadAheadBuffer& buffer, int fd, HostReadCall hostRead) {
    buffer.Start = 0;
    buffer.End = 0;
    buffer.HostStopped = false;
    const long got = HostReadRetrying(hostRead, fd, buffer.Data, buffer.Capacity);
    if (got < 0) return errno;
    buffer.End = std::min(static_cast<std::size_t>(got), buffer.Capacity);
    buffer.HostStopped = buffer.End < buffer.Capacity;
    return 0;
}

}  // namespace

bool ClaimReadAhead(ReadAheadBuffer& buffer, int fd) {
    if (buffer.Owner >= 0 || buffer.Capacity == 0 || fd < 0 || !MakeRoom(buffer)) return false;
    buffer.Owner = fd;
    buffer.Start = 0;
    buffer.End = 0;
    buffer.HostStopped = false;
    return true;
}

void ReleaseReadAhead(ReadAheadBuffer& buffer, int fd) {
    if (buffer.Owner != fd || fd < 0) return;
    buffer.Owner = -1;
    buffer.Start = 0;
    buffer.End = 0;
    buffer.HostStopped = false;
}

void FreeReadAheadRoom(ReadAheadBuffer& buffer) {
    ReleaseReadAhead(buffer, buffer.Owner);
    std::free(buffer.Data);
    buffer.Data = nullptr;
    buffer.Room = 0;
}

void SetReadAheadCapacity(ReadAheadBuffer& buffer, std::size_t capacity) {
    if (buffer.Owner < 0) buffer.Capacity = capacity;
}

int ReadThrough(ReadAheadBuffer& buffer, int fd, unsigned char* block, std::size_t size,
                std::size_t& delivered, HostReadCall hostRead) {
    delivered = 0;
    if (fd < 0 || fd != buffer.Owner) {
        const long got = HostReadRetrying(hostRead, fd, block, size);
        if (got < 0) return errno;
        delivered = static_cast<std::size_t>(got);
        return 0;
    }
    while (delivered < size) {
        if (buffer.Start == buffer.End) {
            // Where the host stopped short, a read of the file itself would have
            // stopped too: the block ends here, and the next is asked for afresh.
            if (buffer.HostStopped && delivered > 0) {
                buffer.HostStopped = false;
                break;
            }
            if (const int error = Refill(buffer, fd, hostRead)) {
                // With bytes in hand, the read gives those; the next finds the error
                // where the file's own next read would.
                if (delivered > 0) break;
                return error;
            }
            if (buffer.End == 0) break;
        }
        const std::size_t n = std::min(size - delivered, buffer.End - buffer.Start);
        std::memcpy(block + delivered, buffer.Data + buffer.Start, n);
        buffer.Start += n;
        delivered += n;
    }
    return 0;
}

int ReadInPlace(ReadAheadBuffer& buffer, int fd, unsigned char* block, std::size_t size,
                const unsigned char*& data, std::size_t& delivered, HostReadCall hostRead) {
    data = block;
    delivered = 0;
    if (fd < 0 || fd != buffer.Owner) return ReadThrough(buffer, fd, block, size, delivered, hostRead);
    if (buffer.Start == buffer.End) {
        if (const int error = Refill(buffer, fd, hostRead)) return error;
    }
    const std::size_t available = buffer.End - buffer.Start;
    // A block that runs on into the host's next read is gathered in block.
    if (available < size && !buffer.HostStopped)
        return ReadThrough(buffer, fd, block, size, delivered, hostRead);
    delivered = std::min(size, available);
    data = buffer.Data + buffer.Start;
    buffer.Start += delivered;
    return 0;
}

}  // namespace gx
