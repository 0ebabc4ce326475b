#include "driver/file_record.h"

#include <cstring>

namespace gx {

namespace {

enum class EventKind : std::uint8_t {
    Lines,  // a count of lines
    Match,  // lines counted, then a match; its shown and reported bytes follow
    Wrap,   // the rest of the ring is passed over
    NotSearched,  // lines counted, the last of them one that was not searched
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
    const std::size_t offset = WrittenBytes % RecordCapacity;
    if (RecordCapacity - offset < size) {
        const std::size_t left = RecordCapacity - offset;
        if (!RoomUpTo(WrittenBytes + left)) return nullptr;
        if (left >= sizeof(EventHead)) {
            EventHead wrap;
            wrap.Kind = EventKind::Wrap;
            std::memcpy(Ring + offset, &wrap, sizeof wrap);
        }
        WrittenBytes += left;
    }
    if (!RoomUpTo(WrittenBytes + size)) return nullptr;
    return Ring + WrittenBytes % RecordCapacity;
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
    const std::size_t size = sizeof(EventHead) + shown.Length() + reported.size();
    unsigned char* at = Place(size);
    if (at == nullptr) return false;
    EventHead head;
    head.Kind = EventKind::Match;
    head.ShownLength = static_cast<std::uint16_t>(shown.Length());
    head.ReportedLength = static_cast<std::uint16_t>(reported.size());
    head.Lines = Pending;
    head.LineNumber = lineNumber;
    head.MarkFrom = mark.From;
    head.MarkTo = mark.To;
    std::memcpy(at, &head, sizeof head);
    std::memcpy(at + sizeof head, shown.Bytes(), shown.Length());
    std::memcpy(at + sizeof head + shown.Length(), reported.data(), reported.size());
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

bool ReadRecordEvent(const unsigned char* ring, std::uint64_t& from, std::uint64_t to, RecordEvent& event) {
    while (from < to) {
        const std::size_t offset = from % RecordCapacity;
        EventHead head;
        if (RecordCapacity - offset >= sizeof head) std::memcpy(&head, ring + offset, sizeof head);
        if (RecordCapacity - offset < sizeof head || head.Kind == EventKind::Wrap) {
            from += RecordCapacity - offset;
            continue;
        }
        const unsigned char* at = ring + offset + sizeof head;
        from += sizeof head;
        event.Lines = head.Lines;
        event.IsMatch = head.Kind == EventKind::Match;
        event.IsNotSearched = head.Kind == EventKind::NotSearched;
        if (!event.IsMatch) {
            event.LineNumber = event.IsNotSearched ? head.LineNumber : 0;
            event.Shown.Clear();
            event.Mark = ShownMark{};
            event.Reported = {};
            return true;
        }
        event.LineNumber = head.LineNumber;
        event.Shown.Assign(at, head.ShownLength);
        event.Mark = ShownMark{head.MarkFrom, head.MarkTo};
        event.Reported = std::string_view(reinterpret_cast<const char*>(at + head.ShownLength), head.ReportedLength);
        from += head.ShownLength + head.ReportedLength;
        return true;
    }
    return false;
}

}  // namespace gx
