/*
 * Hands out a text's lines one at a time from blocks read as they are needed. Start must run
 * before the first Next of a file. Next refills the block, passes lines that cannot match, and
 * then either points into the block or, for a line that runs over a block's end, joins its pieces
 * through Gather. Between steps Pos stands at a line's start unless Gathering is set, and AfterCr
 * carries a CR at a block's end over to the next block.
 */
#include "text/whole_lines.h"

#include <cstdlib>
#include <cstring>

namespace gx {

namespace {

constexpr unsigned char Cr = 13;
constexpr unsigned char Lf = 10;

// The first CR or LF in t[from..to), or to.
std::size_t LineEndFrom(const unsigned char* t, std::size_t from, std::size_t to) {
    const void* cr = std::memchr(t + from, Cr, to - from);
    const std::size_t crAt = cr == nullptr ? to : static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - t);
    // The LF is sought only before the CR just found, so the nearer one wins: with CR at 5 and LF
    // at 6 the answer is 5.
    const void* lf = std::memchr(t + from, Lf, crAt - from);
    return lf == nullptr ? crAt : static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - t);
}

// The first byte of t[from..to) that is one of needed's, or to.
std::size_t FirstNeeded(const unsigned char* t, std::size_t from, std::size_t to, const RequiredBytes& needed) {
    std::size_t stop = to;
    for (std::uint8_t i = 0; i < needed.Count; ++i) {
        const void* at = std::memchr(t + from, needed.Bytes[i], stop - from);
        // Each hit narrows the search for the bytes that follow, so stop ends as the smallest
        // place.
        if (at != nullptr) stop = static_cast<std::size_t>(static_cast<const unsigned char*>(at) - t);
    }
    return stop;
}

}  // namespace

WholeLineScan::~WholeLineScan() { std::free(Gathered); }

// Gathered and GatheredRoom are kept, so the next file reuses the memory.
void WholeLineScan::Start() {
    Data = Buffer;
    Pos = End = 0;
    AfterCr = TextEnded = Done = false;
    GatheredLength = 0;
    Gathering = Overlong = false;
}

bool WholeLineScan::Refill(TextInput& file) {
    const unsigned char* block = nullptr;
    std::uint16_t delivered = 0;
    if (const std::uint16_t error = file.Reader->ReadBlockInPlace(
            file.Handle, Buffer, static_cast<std::uint16_t>(HostBlockSize), block, delivered);
        error != 0) {
        NoteReadFailure(file, error);
        return false;
    }
    Data = block != nullptr ? block : Buffer;
    End = delivered < HostBlockSize ? delivered : HostBlockSize;
    Pos = 0;
    // A short block does not end the text; only an empty one does.
    TextEnded = delivered == 0;
    // When that LF is the whole block, Pos equals End and Next reads on.
    if (AfterCr && End != 0 && Data[0] == Lf) Pos = 1;
    if (End != 0) AfterCr = false;
    return true;
}

// Adds bytes to the line gathered so far; past the limit, or without the memory, the
// line is only counted.
void WholeLineScan::Gather(const unsigned char* bytes, std::size_t n) {
    // Set before the checks, so that a line too long to hold is still reported when its end comes.
    Gathering = true;
    if (Overlong || n == 0) return;
    if (GatheredLength + n > WholeLineLimit) {
        Overlong = true;
        return;
    }
    if (GatheredLength + n > GatheredRoom) {
        std::size_t room = GatheredRoom == 0 ? HostBlockSize : GatheredRoom;
        while (room < GatheredLength + n) room *= 2;
        auto* grown = static_cast<unsigned char*>(std::realloc(Gathered, room));
        // A failed realloc leaves the old memory in place, so Gathered and GatheredRoom still hold
        // for later lines.
        if (grown == nullptr) {
            Overlong = true;
            return;
        }
        Gathered = grown;
        GatheredRoom = room;
    }
    std::memcpy(Gathered + GatheredLength, bytes, n);
    GatheredLength += n;
}

// Passes the whole lines from Pos that end before the line holding stop, the first
// byte of the block a match could hold; Pos must be a line's start.
std::uint32_t WholeLineScan::PassLinesBefore(std::size_t stop) {
    // Walks back from stop to its line's start. With LF at 2 and 5 and stop at 7, lineStart
    // becomes 6: the two ends before it are counted and Pos moves to 6.
    std::size_t lineStart = stop;
    while (lineStart > Pos && Data[lineStart - 1] != Cr && Data[lineStart - 1] != Lf) --lineStart;
    if (lineStart == Pos) return 0;
    if (Data[lineStart - 1] == Cr && lineStart < stop && Data[lineStart] == Lf) ++lineStart;
    const std::size_t ends = CountHostLineEnds(Data, Pos, lineStart);
    if (lineStart == End && Data[End - 1] == Cr) AfterCr = true;
    Pos = lineStart;
    return static_cast<std::uint32_t>(ends);
}

WholeLineStep WholeLineScan::Next(TextInput& file, const RequiredBytes* needed, const BlockPattern* literals,
                                  std::size_t literalCount) {
    WholeLineStep step;
    while (!Done) {
        if (Pos >= End) {
            if (TextEnded) {
                // Set before the last line is returned, so the call after it answers Ended without
                // another read.
                Done = true;
                if (!Gathering) break;
                // The last line, without an end.
                step.HasLine = true;
                step.TooLong = Overlong;
                step.Line = Gathered;
                step.Length = GatheredLength;
                Gathering = false;
                return step;
            }
            if (step.PassedLines != 0) return step;
            if (!Refill(file)) {
                Done = true;
                break;
            }
            continue;
        }
        // A line already begun must be taken whole, whatever its bytes, since Pos is then not a
        // line's start.
        if (!Gathering && literalCount != 0) {
            step.PassedLines += PassLinesBefore(Pos + FindFirstOfAny(Data + Pos, End - Pos, literals, literalCount));
            if (Pos >= End) continue;
        } else if (!Gathering && needed != nullptr && needed->Count != 0) {
            step.PassedLines += PassLinesBefore(FirstNeeded(Data, Pos, End, *needed));
            if (Pos >= End) continue;
        }
        const std::size_t e = LineEndFrom(Data, Pos, End);
        if (e == End) {
            Gather(Data + Pos, End - Pos);
            Pos = End;
            continue;
        }
        step.HasLine = true;
        if (Gathering) {
            Gather(Data + Pos, e - Pos);
            step.TooLong = Overlong;
            step.Line = Gathered;
            step.Length = GatheredLength;
        } else {
            step.Line = Data + Pos;
            step.Length = e - Pos;
        }
        Pos = e + 1;
        if (Data[e] == Cr) {
            if (Pos < End && Data[Pos] == Lf) ++Pos;
            if (e + 1 == End) AfterCr = true;  // a LF that opens the next block is this line's
        }
        // Only the counts are reset; the bytes step.Line points at stay until a later call gathers
        // over them.
        GatheredLength = 0;
        Gathering = Overlong = false;
        return step;
    }
    step.Ended = true;
    return step;
}

}  // namespace gx
