#pragma once
// Block reads served from one larger read of the host. A read of 8 KB costs a system
// call and a copy out of the page cache; asking the host for a few hundred KB at a
// time into a page-aligned buffer and handing the program its blocks from there costs
// far fewer calls, and the copy into an aligned buffer is the host's fast one.
//
// The program sees the blocks it would see reading the file itself: a block is cut
// short only where one of the host's reads stopped short (the end of the data at that
// moment, or the bytes before a read error), and the next block after that is asked
// of the host afresh, so an end, an error or data added later come at the same block.
// Nothing is taken from the file's size.

#include <cstddef>

namespace gx {

/// One read of the host: like read(2), the bytes read, 0 at the end, -1 with errno.
using HostReadCall = long (*)(int fd, void* buffer, std::size_t size);

/// The read-ahead buffer and the one file whose bytes it holds.
/// Invariant: Start <= End <= Capacity <= Room while Owner >= 0.
struct ReadAheadBuffer {
    unsigned char* Data = nullptr;  ///< page-aligned, Capacity bytes; null until first used
    std::size_t Room = 0;           ///< bytes allocated at Data
    std::size_t Capacity = 0;       ///< bytes asked of the host at each read; 0: none
    int Owner = -1;                 ///< the file served from Data; -1 for none
    std::size_t Start = 0;          ///< the next byte to hand out
    std::size_t End = 0;            ///< one past the last byte the host gave
    bool HostStopped = false;       ///< the host's last read gave less than asked
};

/// Lets buffer serve fd, which must be a regular file just opened, when it serves no
/// other file and its room can be had; false leaves fd to be read directly.
bool ClaimReadAhead(ReadAheadBuffer& buffer, int fd);
/// Gives the buffer up when it serves fd (which is being closed).
void ReleaseReadAhead(ReadAheadBuffer& buffer, int fd);
/// Gives the buffer up and frees its room (its owner's end); the room is made again when
/// it is next claimed.
void FreeReadAheadRoom(ReadAheadBuffer& buffer);
/// Asks for capacity bytes at each host read from now on (0: no read-ahead); takes
/// effect while the buffer serves no file, the room made when it is next claimed.
void SetReadAheadCapacity(ReadAheadBuffer& buffer, std::size_t capacity);

/// Reads up to size bytes of fd into block, as read(2) would give them: through the
/// buffer when it serves fd, else directly. A read interrupted by a signal is tried
/// again. Answers 0 with delivered set (0 at the end), or the host's errno.
int ReadThrough(ReadAheadBuffer& buffer, int fd, unsigned char* block, std::size_t size,
                std::size_t& delivered, HostReadCall hostRead);
/// Reads as ReadThrough does, the same bytes in the same blocks, but leaves a block
/// that lies whole in the buffer there: data points at the bytes delivered, in block
/// or in the buffer, valid until the next read or release.
int ReadInPlace(ReadAheadBuffer& buffer, int fd, unsigned char* block, std::size_t size,
                const unsigned char*& data, std::size_t& delivered, HostReadCall hostRead);

}  // namespace gx
