#pragma once
// A file's record: what a scan on a reader thread tells, kept in chunks of bytes until
// the screen's thread shows it. The record is a run of events: counts of lines, and
// matches with what is shown and reported of them. An event is never split by a
// chunk's end: the writer passes over the bytes left there (marking them where a head
// fits), so that every event is read whole from where it begins.
//
// The codec alone, without threads: a writer asks its owner for room before it writes,
// and the owner places the chunk the bytes fall in, waits for the screen to free one,
// or gives the record up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "base/shown_text.h"

namespace gx {

/// Bytes of one chunk of a record; an event never crosses a chunk's end.
inline constexpr std::size_t ChunkBytes = 8 * 1024;
/// Chunks a record may hold at once, shown or not.
inline constexpr std::size_t ChunkTableSize = 512;
/// Bytes of a record every queued file holds on its own: two chunks.
inline constexpr std::size_t RecordCapacity = 2 * ChunkBytes;

/// Where a record's bytes lie: byte n in the chunk at Chunk[(n / ChunkBytes) %
/// ChunkTableSize], at n % ChunkBytes. The writer's owner places each chunk before the
/// writer writes into it; an entry is read only once placed.
struct RecordChunks {
    /// Where each chunk held lies.
    std::array<unsigned char*, ChunkTableSize> Chunk;
    /// The chunk byte n falls in.
    unsigned char*& Of(std::uint64_t n) { return Chunk[(n / ChunkBytes) % ChunkTableSize]; }
    /// Where byte n lies.
    const unsigned char* At(std::uint64_t n) const { return Chunk[(n / ChunkBytes) % ChunkTableSize] + n % ChunkBytes; }
};

/// One event of a record, as the screen shows it.
struct RecordEvent {
    std::uint32_t Lines = 0;       ///< lines passed before it (a matching line included)
    bool IsMatch = false;          ///< a match follows those lines
    bool IsNotSearched = false;    ///< /R: the line LineNumber, counted in them, was not searched
    std::int32_t LineNumber = 0;   ///< of the match
    Text Shown;                    ///< of the match: its text as the list row shows it
    ShownMark Mark;                ///< of the match: the bytes of Shown that matched
    std::string_view Reported;     ///< of the match: its bytes as the report writes them
};

/// Writes a scan's events into a record's chunks, asking RoomUpTo before every write.
class RecordWriter {
public:
    /// Writes into the chunks placed in chunks, from the record's start.
    explicit RecordWriter(RecordChunks& chunks) : Chunks(chunks) {}
    /// Counts lines passed; they go into the record with the next event written.
    void CountLines(std::uint32_t count) { Pending += count; }
    /// Writes the lines counted since the last event as an event of their own; false
    /// when the room for it could not be had (the record is then given up).
    [[nodiscard]] bool WriteCountedLines();
    /// Writes a match after the lines counted since the last event; false when the room
    /// for it could not be had (the record is then given up).
    [[nodiscard]] bool WriteMatch(std::int32_t lineNumber, const Text& shown, ShownMark mark,
                                  std::string_view reported);
    /// Writes that the line lineNumber, counted already, was not searched; false as
    /// WriteMatch.
    [[nodiscard]] bool WriteNotSearched(std::int32_t lineNumber);
    /// Bytes of the record written so far.
    std::uint64_t Written() const { return WrittenBytes; }

protected:
    ~RecordWriter() = default;
    /// True once the record may hold its bytes up to end, which lie in the chunk of byte
    /// Written() or, when that begins a chunk, in that chunk: placed in the chunks by then;
    /// false gives the record up.
    virtual bool RoomUpTo(std::uint64_t end) = 0;

private:
    // Where the next size bytes go, whole before a chunk's end; nullptr without room.
    unsigned char* Place(std::size_t size);

    RecordChunks& Chunks;
    std::uint64_t WrittenBytes = 0;  // bytes of the record written
    std::uint32_t Pending = 0;       // lines counted and not yet written
};

/// Reads the event of the record in chunks at from, before to, passing over the bytes left
/// at a chunk's end; false when no event begins before to. Moves from past the event.
bool ReadRecordEvent(const RecordChunks& chunks, std::uint64_t& from, std::uint64_t to, RecordEvent& event);

}  // namespace gx
