#include "driver/file_record.h"

#include <cstring>

namespace gx {

namespace {

enum class EventKind : std::uint8_t {
    Lines,  // a count of lines
    Match,  // lines counted, then a match; its shown and reported bytes follow
    Wrap,   // the rest of the ring is passed over
    NotSearched,  // lines counted, the last of them one that was not searched
    MatchInReported,  // as Match, but its shown bytes are the first of its reported ones,
                      // which follow alone
};

struct EventHead {
    EventKind Kind = EventKind::Lines;
    std::uint8_t MarkFrom = 0;  // a match's mark in its shown bytes
    std::uint16_t ShownLength = 0;
    std::uint16_t ReportedLength = 0;
    std::uint8_t MarkTo = 0;
    std::uint32_t Lines = 0;
    std::int32_t LineNumber = 0;
};
// The mark takes bytes that were padding: the ring's events are as large as before.
static_assert(sizeof(EventHead) == 16);

}  // namespace

unsigned char* RecordWriter::Place(std::size_t size) {
    const std::size_t offset = WrittenBytes % ChunkBytes;
    if (offset != 0 && ChunkBytes - offset < size) {
        // The chunk holds these bytes already: they are passed over, not written.
        const std::size_t left = ChunkBytes - offset;
        if (left >= sizeof(EventHead)) {
            EventHead wrap;
            wrap.Kind = EventKind::Wrap;
            std::memcpy(Chunks.Of(WrittenBytes) + offset, &wrap, sizeof wrap);
        }
        WrittenBytes += left;
    }
    if (!RoomUpTo(WrittenBytes + size)) return nullptr;
    return Chunks.Of(WrittenBytes) + WrittenBytes % ChunkBytes;
}

bool RecordWriter::WriteCountedLines() {
    if (Pending == 0) return true;
    unsigned char* at = Place(sizeof(EventHead));
    if (at == nullptr) return false;
    EventHead head;
    head.Lines = Pending;
    std::memcpy(at, &head, sizeof head);
    WrittenBytes += sizeof head;
    Pending = 0;
    return true;
}

bool RecordWriter::WriteMatch(std::int32_t lineNumber, const Text& shown, ShownMark mark,
                              std::string_view reported) {
    // Most often what is shown is the line's start (or, for the host's text, the very bytes
    // reported), and the record need hold those bytes once.
    const bool inReported =
        shown.Length() <= reported.size() && std::memcmp(shown.Bytes(), reported.data(), shown.Length()) == 0;
    const std::size_t shownBytes = inReported ? 0 : shown.Length();
    const std::size_t size = sizeof(EventHead) + shownBytes + reported.size();
    unsigned char* at = Place(size);
    if (at == nullptr) return false;
    EventHead head;
    head.Kind = inReported ? EventKind::MatchInReported : EventKind::Match;
    head.ShownLength = static_cast<std::uint16_t>(shown.Length());
    head.ReportedLength = static_cast<std::uint16_t>(reported.size());
    head.Lines = Pending;
    head.LineNumber = lineNumber;
    head.MarkFrom = mark.From;
    head.MarkTo = mark.To;
    std::memcpy(at, &head, sizeof head);
    std::memcpy(at + sizeof head, shown.Bytes(), shownBytes);
    std::memcpy(at + sizeof head + shownBytes, reported.data(), reported.size());
    WrittenBytes += size;
    Pending = 0;
    return true;
}

bool RecordWriter::WriteNotSearched(std::int32_t lineNumber) {
    unsigned char* at = Place(sizeof(EventHead));
    if (at == nullptr) return false;
    EventHead head;
    head.Kind = EventKind::NotSearched;
    head.Lines = Pending;
    head.LineNumber = lineNumber;
    std::memcpy(at, &head, sizeof head);
    WrittenBytes += sizeof head;
    Pending = 0;
    return true;
}

bool ReadRecordEvent(const RecordChunks& chunks, std::uint64_t& from, std::uint64_t to, RecordEvent& event) {
    while (from < to) {
        const std::size_t offset = from % ChunkBytes;
        EventHead head;
        if (ChunkBytes - offset >= sizeof head) std::memcpy(&head, chunks.At(from), sizeof head);
        if (ChunkBytes - offset < sizeof head || head.Kind == EventKind::Wrap) {
            from += ChunkBytes - offset;
            continue;
        }
        const unsigned char* at = chunks.At(from) + sizeof head;
        from += sizeof head;
        event.Lines = head.Lines;
        event.IsMatch = head.Kind == EventKind::Match || head.Kind == EventKind::MatchInReported;
        event.IsNotSearched = head.Kind == EventKind::NotSearched;
        if (!event.IsMatch) {
            event.LineNumber = event.IsNotSearched ? head.LineNumber : 0;
            event.Shown.Clear();
            event.Mark = ShownMark{};
            event.Reported = {};
            return true;
        }
        const std::size_t shownBytes = head.Kind == EventKind::MatchInReported ? 0 : head.ShownLength;
        event.LineNumber = head.LineNumber;
        event.Shown.Assign(at, head.ShownLength);
        event.Mark = ShownMark{head.MarkFrom, head.MarkTo};
        event.Reported = std::string_view(reinterpret_cast<const char*>(at + shownBytes), head.ReportedLength);
        from += shownBytes + head.ReportedLength;
        return true;
    }
    return false;
}

}  // namespace gx
