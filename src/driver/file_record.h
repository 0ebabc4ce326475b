#pragma once
// A file's record: what a scan on a reader thread tells, kept in a ring of bytes until
// the screen's thread shows it. The record is a run of events: counts of lines, and
// matches with what is shown and reported of them. An event is never split by the
// ring's end: the writer passes over the bytes left there (marking them where a head
// fits), so that every event is read whole from where it begins.
//
// The codec alone, without threads: a writer asks its owner for room before it writes,
// and the owner decides whether to wait for the screen or to give the record up.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "base/shown_text.h"

namespace gx {

/// Bytes of one file's record held at once.
inline constexpr std::size_t RecordCapacity = 16 * 1024;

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

/// Writes a scan's events into a record's ring, asking RoomUpTo before every write.
class RecordWriter {
public:
    /// Writes into ring, RecordCapacity bytes, from its start.
    explicit RecordWriter(unsigned char* ring) : Ring(ring) {}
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
    /// True once the ring may hold the record's bytes up to end beside those not yet
    /// shown (end - shown <= RecordCapacity); false gives the record up.
    virtual bool RoomUpTo(std::uint64_t end) = 0;

private:
    // Where the next size bytes go, whole before the ring's end; nullptr without room.
    unsigned char* Place(std::size_t size);

    unsigned char* Ring;
    std::uint64_t WrittenBytes = 0;  // bytes of the record written
    std::uint32_t Pending = 0;       // lines counted and not yet written
};

/// Reads the event of ring's record at from, before to, passing over the bytes left at
/// the ring's end; false when no event begins before to. Moves from past the event.
bool ReadRecordEvent(const unsigned char* ring, std::uint64_t& from, std::uint64_t to, RecordEvent& event);

}  // namespace gx
