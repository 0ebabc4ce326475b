// A file's record at the edges of its chunks, on one thread: events that end one byte
// before, at and one byte after a chunk's end, and the bytes left there too few for a
// head; a record that fills its room exactly and then cannot take its last count.
#include "driver/file_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gx::testing {
namespace {

// What a record tells, event by event, as the screen would see it.
struct Told {
    std::uint32_t Lines;
    bool IsMatch;
    std::int32_t LineNumber;
    std::string Shown;
    std::string Reported;
    std::uint8_t MarkFrom = 0;  // the bytes of Shown that matched
    std::uint8_t MarkTo = 0;
    bool operator==(const Told&) const = default;
};

void PrintTo(const Told& t, std::ostream* os) {
    *os << (t.IsMatch ? "match " : "lines ") << t.Lines << " @" << t.LineNumber << " '" << t.Shown << "' marked "
        << int{t.MarkFrom} << "-" << int{t.MarkTo};
}

// A record in two chunks of a ring, as a slot's own, whose room is made by the screen
// taking all that is written (Drain), or never made, as for the screen's own thread,
// which gives the record up (GiveUp).
class TestRecord final : public RecordWriter {
public:
    enum Policy { Drain, GiveUp };
    explicit TestRecord(Policy policy) : RecordWriter(Chunks), Rule(policy) {}

    std::vector<Told> Seen;

    // Takes every event written so far.
    void TakeAll() {
        RecordEvent event;
        while (ReadRecordEvent(Chunks, Taken, Written(), event))
            Seen.push_back({event.Lines, event.IsMatch, event.LineNumber, std::string(event.Shown.View()),
                            std::string(event.Reported), event.Mark.From, event.Mark.To});
        Taken = Written();
    }

private:
    // A new chunk takes the half of the ring that the chunk two before it held, once
    // that one is shown.
    bool RoomUpTo(std::uint64_t) override {
        const std::uint64_t chunk = Written() / ChunkBytes;
        if (chunk < Placed) return true;
        if (chunk >= 2 && Taken < (chunk - 1) * ChunkBytes) {
            if (Rule == GiveUp) return false;
            TakeAll();
        }
        Chunks.Of(Written()) = Ring + chunk % 2 * ChunkBytes;
        Placed = chunk + 1;
        return true;
    }

    unsigned char Ring[RecordCapacity] = {};
    RecordChunks Chunks{};
    Policy Rule;
    std::uint64_t Taken = 0;
    std::uint64_t Placed = 0;  // chunks placed
};

constexpr std::size_t HeadSize = 16;           // a head's bytes: what a count of lines takes
constexpr std::size_t LargestMatch = HeadSize + 255 + 1024;  // shown at most 255, reported 1024

// A match whose event takes exactly size bytes (a head and at least two bytes more).
// Every other one shows the start of what it reports, which the record holds once.
Told MatchOfSize(std::size_t size, std::int32_t lineNumber) {
    const std::size_t text = size - HeadSize;
    const std::size_t shown = std::min<std::size_t>(text / 2, 255);
    // The mark differs from match to match, and may take the whole shown text.
    const auto markTo = static_cast<std::uint8_t>(shown);
    const auto markFrom = static_cast<std::uint8_t>(std::min<std::size_t>(static_cast<std::size_t>(lineNumber), shown));
    if (lineNumber % 2 == 1) {
        const std::string reported = std::string(text / 3, 'a') + std::string(text - text / 3, 'b');
        return {1, true, lineNumber, reported.substr(0, shown), reported, markFrom, markTo};
    }
    return {1, true, lineNumber, std::string(shown, 's'), std::string(text - shown, 'r'), markFrom, markTo};
}

// Matches of at most LargestMatch bytes that take exactly bytes together.
std::vector<Told> MatchesOfBytes(std::size_t bytes, std::size_t each) {
    std::vector<Told> matches;
    while (bytes > each + HeadSize + 2) {
        matches.push_back(MatchOfSize(each, static_cast<std::int32_t>(matches.size() + 1)));
        bytes -= each;
    }
    matches.push_back(MatchOfSize(bytes, static_cast<std::int32_t>(matches.size() + 1)));
    return matches;
}

bool Write(TestRecord& record, const Told& t) {
    record.CountLines(t.Lines);
    if (!t.IsMatch) return record.WriteCountedLines();
    Text shown(t.Shown);
    return record.WriteMatch(t.LineNumber, shown, ShownMark{t.MarkFrom, t.MarkTo}, t.Reported);
}

// Events that leave a chunk's end 0 to HeadSize + 1 bytes short (too few for a head,
// just a head, one more), then a count and matches of every size going round the ring
// twice more: all is read back as written, in order.
TEST(FileRecord, EventsAtAChunksEndAreReadBackWhole) {
    for (std::size_t left = 0; left <= HeadSize + 1; ++left) {
        SCOPED_TRACE(::testing::Message() << left << " bytes left before the chunk's end");
        TestRecord record(TestRecord::Drain);
        std::vector<Told> written = MatchesOfBytes(ChunkBytes - left, 1000);
        written.push_back({7, false, 0, "", ""});
        for (std::size_t size : {HeadSize + 2, HeadSize + left + 2, LargestMatch}) written.push_back(MatchOfSize(size, 5));
        for (const Told& t : MatchesOfBytes(2 * RecordCapacity - 3, LargestMatch)) written.push_back(t);
        written.push_back({2, false, 0, "", ""});
        for (const Told& t : written) ASSERT_TRUE(Write(record, t));
        record.TakeAll();
        EXPECT_EQ(record.Seen, written);
    }
}

// The screen's thread reading ahead cannot wait for room: records of matches that end
// one byte before, at and after the room's end, with and without a last count of
// lines. What fits is written whole; what does not is refused and never read, so the
// caller knows to give the record up.
TEST(FileRecord, ARecordThatFillsItsRoomRefusesWhatNoLongerFits) {
    struct Case {
        std::size_t MatchBytes;  // bytes of matches written first
        bool LastCount;          // then a count of lines
        bool Whole;              // everything fits
    };
    const Case cases[] = {
        {RecordCapacity - HeadSize - 1, true, true}, {RecordCapacity - HeadSize, true, true},
        {RecordCapacity - HeadSize + 1, true, false}, {RecordCapacity - 1, false, true},
        {RecordCapacity, false, true},                {RecordCapacity, true, false},
        {RecordCapacity + 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.MatchBytes << " bytes of matches, last count " << c.LastCount);
        TestRecord record(TestRecord::GiveUp);
        // The first chunk filled to its end, the rest in the second. 30: needle0 shown and reported.
        std::vector<Told> matches = MatchesOfBytes(ChunkBytes, 30);
        for (const Told& t : MatchesOfBytes(c.MatchBytes - ChunkBytes, 30)) matches.push_back(t);
        std::vector<Told> accepted;
        bool whole = true;
        for (const Told& t : matches) {
            if (!Write(record, t)) {
                whole = false;
                break;
            }
            accepted.push_back(t);
        }
        const Told count{3, false, 0, "", ""};
        if (whole && c.LastCount) {
            whole = Write(record, count);
            if (whole) accepted.push_back(count);
        }
        EXPECT_EQ(whole, c.Whole);
        record.TakeAll();
        EXPECT_EQ(record.Seen, accepted);
    }
}

}  // namespace
}  // namespace gx::testing
