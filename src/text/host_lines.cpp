#include "text/host_lines.h"

#include <algorithm>
#include <cstring>

#include "base/dos_services.h"
#include "text/host_vector.h"

namespace gx {

namespace {

constexpr unsigned char Cr = 13;
constexpr unsigned char Lf = 10;
constexpr std::size_t MarkLength = sizeof HostLeftOutMark;
// The carry holds any match across a seam: a character of the match string takes at
// most 3 bytes in the text (k and the Kelvin sign), plus a character's worth to tell
// the last one valid, plus the lead shown before it.
static_assert(HostCarryRoom >= 3 * Text::MaxLength + 4 + HostShownLead, "the carry holds any match");

bool IsLineEnd(unsigned char c) { return c == Cr || c == Lf; }

#if defined(GX_HOST_WIDE)
// The 64-byte steps of CountHostLineEnds from i on; carry tells whether the byte before
// was a CR.
GX_HOST_WIDE_TARGET std::size_t WideCountEnds(const unsigned char* t, std::size_t& i, std::size_t to,
                                              std::uint64_t& carry) {
    const __m256i cr = _mm256_set1_epi8(static_cast<char>(Cr));
    const __m256i lf = _mm256_set1_epi8(static_cast<char>(Lf));
    std::size_t count = 0;
    for (; i + 64 <= to; i += 64) {
        const std::uint64_t crs = WideMask64(t + i, cr);
        count += static_cast<std::size_t>(__builtin_popcountll(LineEndBits(crs, WideMask64(t + i, lf), carry)));
        carry = crs >> 63;
    }
    return count;
}

GX_HOST_WIDE_TARGET std::size_t WideNextLineEnd(const unsigned char* t, std::size_t& i, std::size_t to) {
    const __m256i cr = _mm256_set1_epi8(static_cast<char>(Cr));
    const __m256i lf = _mm256_set1_epi8(static_cast<char>(Lf));
    for (; i + 64 <= to; i += 64) {
        const std::uint64_t m = WideMask64(t + i, cr) | WideMask64(t + i, lf);
        if (m != 0) return i + static_cast<std::size_t>(__builtin_ctzll(m));
    }
    return to;
}
#endif

// The first CR or LF in t[from..to-1], or to.
std::size_t NextLineEnd(const unsigned char* t, std::size_t from, std::size_t to) {
    std::size_t i = from;
#if defined(GX_HOST_WIDE)
    if (HostVectorSteps() >= 32 && HasWideSteps()) {
        const std::size_t at = WideNextLineEnd(t, i, to);
        if (at != to) return at;
    }
#endif
#if defined(__SSE2__)
    if (HostVectorSteps() >= 16) {
        const __m128i cr = _mm_set1_epi8(static_cast<char>(Cr));
        const __m128i lf = _mm_set1_epi8(static_cast<char>(Lf));
        for (; i + 64 <= to; i += 64) {
            const std::uint64_t m = Mask64(t + i, cr) | Mask64(t + i, lf);
            if (m != 0) return i + static_cast<std::size_t>(__builtin_ctzll(m));
        }
    }
#endif
    while (i < to && !IsLineEnd(t[i])) ++i;
    return i;
}

// The last CR or LF in t[from..to-1], which holds one.
std::size_t LastLineEnd(const unsigned char* t, std::size_t from, std::size_t to) {
    std::size_t i = to;
    while (i > from && !IsLineEnd(t[i - 1])) --i;
    return i - 1;
}

// The most bytes of the line read so far that are kept before the next block: its
// start, for the part shown, when it is short; else enough for any match across the
// seam (with the bytes a character after it needs to be told valid) and the lead shown
// before it.
std::size_t CarryKeep(const HostPattern& p) {
    return std::max<std::size_t>(HostShownLimit, p.LongestSpan + 4u + HostShownLead);
}

std::uint64_t OffsetOf(const HostLineScan& s, std::size_t i) { return s.BufferOrigin + i; }

// Copies into Window the shown bytes below the buffer's index upTo.
void CaptureWindow(HostLineScan& s, std::size_t upTo) {
    const std::uint64_t to = std::min(s.WindowTo, OffsetOf(s, upTo));
    if (s.WindowFill >= to) return;
    const std::size_t from = static_cast<std::size_t>(s.WindowFill - s.BufferOrigin);
    std::memcpy(s.Window + (s.WindowFill - s.WindowFrom), s.Data + from,
                static_cast<std::size_t>(to - s.WindowFill));
    s.WindowFill = to;
}

// The line holding the match m begins to be shown; its end is looked for next.
void BeginMatch(HostLineScan& s, const HostMatch& m) {
    const std::uint64_t matchStart = OffsetOf(s, m.Start) - s.LineStart;
    const std::uint64_t matchEnd = OffsetOf(s, m.End) - s.LineStart;
    std::uint64_t start = ShownWindowStart(matchStart, matchEnd);
    if (start != 0) {
        // The bytes before the occurrence are still in the buffer (the carry keeps
        // them); a start inside a character moves on to the character's start.
        const std::uint64_t kept = OffsetOf(s, s.Start);
        if (kept > s.LineStart) start = std::max(start, kept - s.LineStart);
        while (start < matchStart &&
               (s.Data[static_cast<std::size_t>(s.LineStart + start - s.BufferOrigin)] & 0xC0) == 0x80)
            ++start;
    }
    s.WindowFrom = s.LineStart + start;
    s.WindowTo = s.WindowFrom + ShownWindowLength(start);
    s.WindowFill = s.WindowFrom;
    s.WindowLeftOut = start != 0;
    s.MatchFrom = matchStart - start;
    s.MatchTo = matchEnd - start;
    if (s.WindowFrom < OffsetOf(s, s.Start)) {
        // The line's start has left the buffer: its first bytes were kept as its head.
        std::memcpy(s.Window, s.Head, s.HeadLength);
        s.WindowFill = s.WindowFrom + s.HeadLength;
    }
    s.Matched = true;
    s.Pos = m.Start;
}

// Passes the line end at t[e]; the next line starts after it.
void PassLineEnd(HostLineScan& s, std::size_t e) {
    std::size_t next = e + 1;
    if (s.Data[e] == Cr && next < s.End && s.Data[next] == Lf) ++next;
    s.Pos = s.SearchFrom = next;
    s.LineStart = OffsetOf(s, next);
}

// Keeps the first bytes of the current line, up to HostShownLimit, as its head, for
// when its start leaves the bytes at hand: the head grows with the line until full.
void KeepHead(HostLineScan& s) {
    if (s.HeadLine != s.LineStart) {
        s.HeadLine = s.LineStart;
        s.HeadLength = 0;
    }
    const std::uint64_t lineSoFar = OffsetOf(s, s.End) - s.LineStart;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(lineSoFar, HostShownLimit));
    if (s.HeadLength >= want) return;
    const std::size_t from = static_cast<std::size_t>(s.LineStart + s.HeadLength - s.BufferOrigin);
    std::memcpy(s.Head + s.HeadLength, s.Data + from, want - s.HeadLength);
    s.HeadLength = want;
}

// True when a match could start in the carry, or so near the block's start that the
// lead shown before it reaches into the carry; the carry lies at Buffer[from..
// HostCarryRoom) and the block at block, delivered bytes. Such a block is searched
// after the carry in Buffer; any other block where it lies. The starts tried are
// rounded up to whole vector steps (the answer for the later ones is not used), so that
// none is left to the byte-by-byte tail.
bool SeamHoldsMatch(HostLineScan& s, std::size_t from, const unsigned char* block, std::size_t delivered,
                    const HostPattern& p) {
    const std::size_t starts = HostCarryRoom + HostShownLead;  // the starts up to here are told
    const std::size_t needed = starts + p.LongestSpan + 4u;    // by the bytes up to here
    const std::size_t tried = (needed - p.UsualLength + 1u - from + 63u) / 64u * 64u;
    const std::size_t n = from + tried + p.UsualLength - 1u;
    if (delivered < n - HostCarryRoom) return true;  // too few bytes to tell: searched the usual way
    std::memcpy(s.Buffer + HostCarryRoom, block, n - HostCarryRoom);
    const HostMatch m = FindHostMatch(s.Buffer, from, n, false, p);
    return m.Start != NoHostMatch && m.Start < starts;
}

// Reads the next block after the end of the line read so far (the part of it a match
// or the shown text may need). The block is left where the host holds it when the
// scan needs nothing of what came before it but the head and the line's counts; else
// it is searched after the carry in Buffer. False when the read fails.
bool Refill(HostLineScan& s, TextInput& file, const HostPattern& p) {
    const bool afterCr = OffsetOf(s, s.End) > 0 && s.Data[s.End - 1] == Cr;
    std::size_t keep = 0;
    if (!s.Matched) {
        const std::uint64_t lineSoFar = OffsetOf(s, s.End) - s.LineStart;
        keep = static_cast<std::size_t>(std::min<std::uint64_t>(lineSoFar, CarryKeep(p)));
        if (lineSoFar != 0) KeepHead(s);
    }
    std::memmove(s.Buffer + HostCarryRoom - keep, s.Data + s.End - keep, keep);
    const std::uint64_t blockOrigin = OffsetOf(s, s.End);
    s.Data = s.Buffer;
    s.BufferOrigin = blockOrigin - HostCarryRoom;
    s.Start = s.Pos = s.SearchFrom = HostCarryRoom - keep;
    s.End = HostCarryRoom;
    const unsigned char* block = nullptr;
    std::uint16_t delivered = 0;
    if (const std::uint16_t error = file.Reader->ReadBlockInPlace(
            file.Handle, s.Buffer + HostCarryRoom, static_cast<std::uint16_t>(HostBlockSize), block, delivered);
        error != 0) {
        NoteReadFailure(file, error);
        return false;
    }
    const std::size_t got = std::min<std::size_t>(delivered, HostBlockSize);
    s.TextEnded = delivered == 0;
    if (block != nullptr && block != s.Buffer + HostCarryRoom) {
        // A block left in place must hold the carry the next block needs.
        if (got >= CarryKeep(p) && (keep == 0 || !SeamHoldsMatch(s, s.Start, block, got, p))) {
            s.Data = block;
            s.BufferOrigin = blockOrigin;
            s.Start = s.Pos = s.SearchFrom = 0;
        } else {
            std::memcpy(s.Buffer + HostCarryRoom, block, got);
        }
    }
    s.End = static_cast<std::size_t>(blockOrigin - s.BufferOrigin) + got;
    const std::size_t first = static_cast<std::size_t>(blockOrigin - s.BufferOrigin);
    if (afterCr && s.End > first && s.Data[first] == Lf) {
        // The LF belongs to the CR that ended the block before: the line starts after it.
        s.Pos = s.SearchFrom = first + 1;
        s.LineStart = OffsetOf(s, s.Pos);
    }
    return true;
}

// The text has ended: the last line, when it has no end, is passed or reported.
HostScanStep Finish(HostLineScan& s, HostScanStep step) {
    const std::uint64_t end = OffsetOf(s, s.End);
    if (s.Matched) {
        s.Matched = false;
        s.LineEnd = end;
        s.LineStart = end;
        step.MatchingLine = true;
        return step;
    }
    if (end > s.LineStart) {
        ++step.PassedLines;
        s.LineStart = end;
    }
    s.Done = true;
    step.Ended = true;
    return step;
}

}  // namespace

std::uint64_t ShownWindowStart(std::uint64_t matchStart, std::uint64_t matchEnd) {
    if (matchEnd <= HostShownLimit) return 0;
    const std::uint64_t room = HostShownLimit - MarkLength;
    const std::uint64_t length = matchEnd - matchStart;
    const std::uint64_t lead = length >= room ? 0 : std::min<std::uint64_t>(HostShownLead, room - length);
    return matchStart - std::min(lead, matchStart);
}

std::size_t ShownWindowLength(std::uint64_t windowStart) {
    return windowStart == 0 ? HostShownLimit : HostShownLimit - MarkLength;
}

Text ShownLineText(const unsigned char* bytes, std::size_t count, bool startLeftOut, bool cut) {
    if (cut) {
        // A character cut off at the end is left out whole: its lead byte and the
        // continuation bytes after it, when they are fewer than it needs.
        std::size_t lead = count;
        while (lead > 0 && count - lead < 3 && (bytes[lead - 1] & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            const unsigned char c = bytes[lead - 1];
            const std::size_t needs = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (c >= 0xC0 && count - (lead - 1) < needs) count = lead - 1;
        }
    }
    Text text;
    if (startLeftOut) text.Append(HostLeftOutMark, MarkLength);
    text.Append(bytes, count);
    return text;
}

std::size_t CountHostLineEnds(const unsigned char* t, std::size_t from, std::size_t to) {
    std::size_t count = 0;
    std::size_t i = from;
    std::uint64_t carry = 0;  // the byte before i was a CR
#if defined(GX_HOST_WIDE)
    if (HostVectorSteps() >= 32 && HasWideSteps()) count += WideCountEnds(t, i, to, carry);
#endif
#if defined(__SSE2__)
    if (HostVectorSteps() >= 16) {
        const __m128i cr = _mm_set1_epi8(static_cast<char>(Cr));
        const __m128i lf = _mm_set1_epi8(static_cast<char>(Lf));
        for (; i + 64 <= to; i += 64) {
            const std::uint64_t crs = Mask64(t + i, cr);
            count += static_cast<std::size_t>(__builtin_popcountll(LineEndBits(crs, Mask64(t + i, lf), carry)));
            carry = crs >> 63;
        }
    }
#endif
    bool afterCr = carry != 0;
    for (; i < to; ++i) {
        const unsigned char c = t[i];
        if (c == Lf && !afterCr) ++count;
        if (c == Cr) ++count;
        afterCr = c == Cr;
    }
    return count;
}

void StartHostScan(HostLineScan& s) {
    s.Data = s.Buffer;
    s.Start = s.Pos = s.SearchFrom = s.End = HostCarryRoom;
    s.BufferOrigin = std::uint64_t{0} - HostCarryRoom;  // offset 0 at the first block's start (modulo 2^64)
    s.LineStart = 0;
    s.WindowLeftOut = false;
    s.TextEnded = false;
    s.Matched = false;
    s.Done = false;
    s.HeadLength = 0;
    s.HeadLine = ~std::uint64_t{0};
    s.WindowFrom = s.WindowTo = s.WindowFill = s.LineEnd = 0;
}

HostScanStep ScanHostLines(HostLineScan& s, TextInput& file, const HostPattern& p) {
    HostScanStep step;
    if (s.Done) {
        step.Ended = true;
        return step;
    }
    for (;;) {
        if (s.Pos >= s.End) {
            if (s.TextEnded) return Finish(s, step);
            // The lines passed in this block are told before the next is read, so that
            // the progress shown keeps up with the reading.
            if (step.PassedLines != 0) return step;
            if (!Refill(s, file, p)) {
                s.Done = true;
                step.Ended = true;
                return step;
            }
            continue;
        }
        if (s.Matched) {
            const std::size_t e = NextLineEnd(s.Data, s.Pos, s.End);
            CaptureWindow(s, e);
            if (e == s.End) {
                s.Pos = s.End;
                continue;
            }
            s.LineEnd = OffsetOf(s, e);
            PassLineEnd(s, e);
            s.Matched = false;
            step.MatchingLine = true;
            return step;
        }
        // The bytes from SearchFrom to Pos are the carried end of the current line and
        // hold no line end, so the ends are counted from where the search starts.
        std::size_t ends = 0;
        const HostMatch m = FindHostMatchCountingEnds(s.Data, s.SearchFrom, s.End, s.TextEnded, p, ends);
        const std::size_t stop = m.Start == NoHostMatch ? s.End : m.Start;
        if (ends != 0) {
            step.PassedLines += static_cast<std::uint32_t>(ends);
            s.LineStart = OffsetOf(s, LastLineEnd(s.Data, s.Pos, stop) + 1);
        }
        s.Pos = stop;
        if (m.Start != NoHostMatch) BeginMatch(s, m);
    }
}

Text HostShownText(const HostLineScan& s) {
    return ShownLineText(s.Window, static_cast<std::size_t>(s.WindowFill - s.WindowFrom),
                         s.WindowLeftOut, s.LineEnd > s.WindowTo);
}

ShownMark HostShownMark(const HostLineScan& s, const Text& shown) {
    return MarkInShown(s.WindowLeftOut, s.MatchFrom, s.MatchTo, shown.Length());
}

ShownMark MarkInShown(bool startLeftOut, std::uint64_t matchStart, std::uint64_t matchEnd, std::size_t length) {
    const std::uint64_t lead = startLeftOut ? MarkLength : 0;
    const std::uint64_t from = lead + matchStart;
    const std::uint64_t to = lead + matchEnd;
    ShownMark mark;
    mark.From = static_cast<std::uint8_t>(std::min<std::uint64_t>(from, length));
    mark.To = static_cast<std::uint8_t>(std::min<std::uint64_t>(std::max(from, to), length));
    return mark;
}

}  // namespace gx
