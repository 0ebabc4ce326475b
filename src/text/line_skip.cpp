#include "text/line_skip.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "text/match_engine.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GX_WIDE_STEPS 1  // 32-byte steps where the processor has them, chosen at run time
#endif

namespace gx {

namespace {

constexpr std::size_t None = static_cast<std::size_t>(-1);

// True when the pattern occurs at t, as the match engine compares: through UpperChar
// when case is ignored, byte for byte otherwise.
template <bool IgnoreCase>
inline bool OccursAt(const unsigned char* t, const BlockPattern& p) {
    if (!IgnoreCase) return std::memcmp(t, p.Bytes, p.Length) == 0;
    for (std::size_t i = 0; i < p.Length; ++i)
        if (UpperMap[t[i]] != p.Bytes[i]) return false;
    return true;
}

// True when the text byte x passes the filter for probe.
inline bool Passes(unsigned char x, const ProbeByte& probe) {
    return static_cast<unsigned char>(x | probe.Fold) == probe.Primary || (probe.High && x >= 128);
}

// The leftmost occurrence among the starts from..n-Length, or None; byte by byte, for
// the few starts the vector loop leaves.
std::size_t FindOccurrenceFrom(const unsigned char* t, std::size_t from, std::size_t n,
                               const BlockPattern& p) {
    if (p.Length > n) return None;
    for (std::size_t c = from; c + p.Length <= n; ++c) {
        if (!Passes(t[c + p.First.At], p.First) || !Passes(t[c + p.Second.At], p.Second)) continue;
        if (p.IgnoreCase ? OccursAt<true>(t + c, p) : OccursAt<false>(t + c, p)) return c;
    }
    return None;
}

// Of the starts marked in starts (bit i: the start at step + i), the first where the
// pattern occurs or a Ctrl-Z stands, or None.
template <bool IgnoreCase>
std::size_t FirstTrueStart(const unsigned char* step, std::uint64_t starts, const BlockPattern& p) {
    for (std::uint64_t m = starts; m != 0; m &= m - 1) {
        const std::size_t at = static_cast<std::size_t>(__builtin_ctzll(m));
        if (step[at] == TextEndByte || OccursAt<IgnoreCase>(step + at, p)) return at;
    }
    return None;
}

// The offset of the last CR in t[0..limit-1], which holds one.
std::size_t LastLineEnd(const unsigned char* t, std::size_t limit) {
    std::size_t end = limit;
#if defined(__SSE2__)
    const __m128i lineEnd = _mm_set1_epi8(static_cast<char>(LineEndByte));
    while (end >= 16) {
        const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + end - 16)), lineEnd)));
        if (hits != 0) return end - 16 + 31 - static_cast<std::size_t>(__builtin_clz(hits));
        end -= 16;
    }
#endif
    while (end > 0 && t[end - 1] != LineEndByte) --end;
    return end - 1;
}

// Consumes the count lines whose CRs lie below limit (limit <= unread - 1), with the
// LF after the last. No Ctrl-Z lies below limit.
std::uint16_t ConsumeLines(TextInput& file, std::size_t limit, std::uint16_t count) {
    if (count == 0) return 0;
    const unsigned char* unread = UnreadBytes(file);
    std::size_t end = LastLineEnd(unread, limit) + 1;  // < unread count, since limit is
    if (unread[end] == LineFeedByte) ++end;
    file.ReadPosition = static_cast<std::uint16_t>(file.ReadPosition + end);
    return count;
}

// What the vector loop found: the first place among the starts it tried where the
// pattern occurs or a Ctrl-Z stands (None when none), how far it got (the starts below
// ScannedTo were tried), and the CRs in the bytes before Stop or before ScannedTo.
// A Ctrl-Z stops the bulk path because after a line end it ends the text; lines that
// end before it are passed over, the line it is in goes through the line reader.
struct ChunkScan {
    std::size_t Stop = None;
    std::size_t ScannedTo = 0;
    std::size_t LineEnds = 0;
};

#if defined(__SSE2__)

constexpr std::size_t Lane = 16;
// Each byte of the CR tally counts one lane's CRs, at most one a step; it is emptied
// into the total before it could pass 255.
constexpr std::size_t StepsPerTally = 255;

inline __m128i Load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline std::size_t TallyTotal(__m128i tally) {
    const __m128i sums = _mm_sad_epu8(tally, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
}

// The starts among 16 that pass the filter for probe, whose bytes are x.
template <bool IgnoreCase, bool High>
inline __m128i Passing(__m128i x, __m128i primary, __m128i fold) {
    __m128i pass = IgnoreCase ? _mm_cmpeq_epi8(_mm_or_si128(x, fold), primary) : _mm_cmpeq_epi8(x, primary);
    if (High) pass = _mm_or_si128(pass, x);  // the top bit of every byte of 128 or above
    return pass;
}

// One pass over t[0..n-1] in steps of 16 starts: each step tests the starts against
// the pattern's two probe bytes (with High, every byte of 128 or above passes too),
// checks the starts that pass in full, stops at a Ctrl-Z, and adds the step's CRs to a
// byte-wise tally. Steps stop where the last byte of a start would pass the buffer's
// last byte but one, so no load reaches past the text and no CR counted is the last
// byte.
template <bool IgnoreCase, bool High>
ChunkScan ScanChunks(const unsigned char* t, std::size_t n, const BlockPattern& p,
                     std::size_t from) {
    ChunkScan scan;
    scan.ScannedTo = from;
    const std::size_t back = p.Length - 1;
    if (n < Lane + back + 1) return scan;
    const std::size_t stepsEnd = n - back - 1;  // a step's bytes lie below this
    const unsigned char* first = t + p.First.At;
    const unsigned char* second = t + p.Second.At;
    const __m128i firstPrimary = _mm_set1_epi8(static_cast<char>(p.First.Primary));
    const __m128i firstFold = _mm_set1_epi8(static_cast<char>(p.First.Fold));
    const __m128i secondPrimary = _mm_set1_epi8(static_cast<char>(p.Second.Primary));
    const __m128i secondFold = _mm_set1_epi8(static_cast<char>(p.Second.Fold));
    const __m128i lineEnd = _mm_set1_epi8(static_cast<char>(LineEndByte));
    const __m128i textEnd = _mm_set1_epi8(static_cast<char>(TextEndByte));
    std::size_t s = from;
    std::size_t lineEnds = 0;
    while (s + Lane <= stepsEnd) {
        __m128i tally = _mm_setzero_si128();
        const std::size_t roundEnd = std::min(stepsEnd, s + StepsPerTally * Lane);
        // The loop over steps without a candidate holds no call, so everything it
        // needs stays in registers.
        unsigned starts = 0;
        __m128i ends = _mm_setzero_si128();
        for (; s + Lane <= roundEnd; s += Lane) {
            const __m128i a = Load(t + s);
            const __m128i one = Passing<IgnoreCase, High>(Load(first + s), firstPrimary, firstFold);
            const __m128i two = Passing<IgnoreCase, High>(Load(second + s), secondPrimary, secondFold);
            starts = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_and_si128(one, two), _mm_cmpeq_epi8(a, textEnd))));
            ends = _mm_cmpeq_epi8(a, lineEnd);
            if (starts != 0) break;
            tally = _mm_sub_epi8(tally, ends);
        }
        lineEnds += TallyTotal(tally);
        if (starts == 0) continue;  // the round ran out
        const std::size_t at = FirstTrueStart<IgnoreCase>(t + s, starts, p);
        const unsigned endBits = static_cast<unsigned>(_mm_movemask_epi8(ends));
        if (at != None) {
            scan.Stop = s + at;
            scan.ScannedTo = s;
            scan.LineEnds = lineEnds + static_cast<std::size_t>(__builtin_popcount(endBits & ((1u << at) - 1u)));
            return scan;
        }
        lineEnds += static_cast<std::size_t>(__builtin_popcount(endBits));
        s += Lane;
    }
    scan.LineEnds = lineEnds;
    scan.ScannedTo = s;
    return scan;
}

#if defined(GX_WIDE_STEPS)
// A target attribute on each function, not a pragma, so that clang builds it too.
#define GX_WIDE_TARGET __attribute__((target("avx2")))
#define GX_WIDEST_TARGET __attribute__((target("avx2,avx512f,avx512bw")))

constexpr std::size_t WideLane = 32;
constexpr std::size_t WidestLane = 64;

GX_WIDE_TARGET inline __m256i WideLoad(const unsigned char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
GX_WIDE_TARGET inline std::size_t WideTallyTotal(__m256i tally) {
    const __m256i sums = _mm256_sad_epu8(tally, _mm256_setzero_si256());
    return static_cast<std::size_t>(_mm256_extract_epi64(sums, 0)) +
           static_cast<std::size_t>(_mm256_extract_epi64(sums, 1)) +
           static_cast<std::size_t>(_mm256_extract_epi64(sums, 2)) +
           static_cast<std::size_t>(_mm256_extract_epi64(sums, 3));
}
template <bool IgnoreCase, bool High>
GX_WIDE_TARGET inline __m256i WidePassing(__m256i x, __m256i primary, __m256i fold) {
    __m256i pass = IgnoreCase ? _mm256_cmpeq_epi8(_mm256_or_si256(x, fold), primary)
                              : _mm256_cmpeq_epi8(x, primary);
    if (High) pass = _mm256_or_si256(pass, x);
    return pass;
}

// ScanChunks in steps of 32 starts, for processors with AVX2; the same answers.
template <bool IgnoreCase, bool High>
GX_WIDE_TARGET ChunkScan WideScanChunks(const unsigned char* t, std::size_t n, const BlockPattern& p,
                     std::size_t from) {
    ChunkScan scan;
    scan.ScannedTo = from;
    const std::size_t back = p.Length - 1;
    if (n < WideLane + back + 1) return scan;
    const std::size_t stepsEnd = n - back - 1;
    const unsigned char* first = t + p.First.At;
    const unsigned char* second = t + p.Second.At;
    const __m256i firstPrimary = _mm256_set1_epi8(static_cast<char>(p.First.Primary));
    const __m256i firstFold = _mm256_set1_epi8(static_cast<char>(p.First.Fold));
    const __m256i secondPrimary = _mm256_set1_epi8(static_cast<char>(p.Second.Primary));
    const __m256i secondFold = _mm256_set1_epi8(static_cast<char>(p.Second.Fold));
    const __m256i lineEnd = _mm256_set1_epi8(static_cast<char>(LineEndByte));
    const __m256i textEnd = _mm256_set1_epi8(static_cast<char>(TextEndByte));
    std::size_t s = from;
    std::size_t lineEnds = 0;
    while (s + WideLane <= stepsEnd) {
        __m256i tally = _mm256_setzero_si256();
        const std::size_t roundEnd = std::min(stepsEnd, s + StepsPerTally * WideLane);
        std::uint32_t starts = 0;
        __m256i ends = _mm256_setzero_si256();
        for (; s + WideLane <= roundEnd; s += WideLane) {
            const __m256i a = WideLoad(t + s);
            const __m256i one = WidePassing<IgnoreCase, High>(WideLoad(first + s), firstPrimary, firstFold);
            const __m256i two = WidePassing<IgnoreCase, High>(WideLoad(second + s), secondPrimary, secondFold);
            starts = static_cast<std::uint32_t>(_mm256_movemask_epi8(
                _mm256_or_si256(_mm256_and_si256(one, two), _mm256_cmpeq_epi8(a, textEnd))));
            ends = _mm256_cmpeq_epi8(a, lineEnd);
            if (starts != 0) break;
            tally = _mm256_sub_epi8(tally, ends);
        }
        lineEnds += WideTallyTotal(tally);
        if (starts == 0) continue;  // the round ran out
        const std::size_t at = FirstTrueStart<IgnoreCase>(t + s, starts, p);
        const std::uint32_t endBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(ends));
        if (at != None) {
            scan.Stop = s + at;
            scan.ScannedTo = s;
            scan.LineEnds = lineEnds + static_cast<std::size_t>(__builtin_popcount(
                                           endBits & static_cast<std::uint32_t>((std::uint64_t{1} << at) - 1u)));
            return scan;
        }
        lineEnds += static_cast<std::size_t>(__builtin_popcount(endBits));
        s += WideLane;
    }
    scan.LineEnds = lineEnds;
    scan.ScannedTo = s;
    return scan;
}

template <bool IgnoreCase, bool High>
GX_WIDEST_TARGET inline __mmask64 WidestPassing(__m512i x, __m512i primary, __m512i fold) {
    __mmask64 pass = IgnoreCase ? _mm512_cmpeq_epi8_mask(_mm512_or_si512(x, fold), primary)
                                : _mm512_cmpeq_epi8_mask(x, primary);
    if (High) pass |= _mm512_movepi8_mask(x);
    return pass;
}

// ScanChunks in steps of 64 starts, for processors with AVX-512BW; the same answers.
// The comparisons give bit masks, so the CRs of a step are counted by one popcount.
template <bool IgnoreCase, bool High>
GX_WIDEST_TARGET ChunkScan WidestScanChunks(const unsigned char* t, std::size_t n, const BlockPattern& p,
                     std::size_t from) {
    ChunkScan scan;
    scan.ScannedTo = from;
    const std::size_t back = p.Length - 1;
    if (n < WidestLane + back + 1) return scan;
    const std::size_t stepsEnd = n - back - 1;
    const unsigned char* first = t + p.First.At;
    const unsigned char* second = t + p.Second.At;
    const __m512i firstPrimary = _mm512_set1_epi8(static_cast<char>(p.First.Primary));
    const __m512i firstFold = _mm512_set1_epi8(static_cast<char>(p.First.Fold));
    const __m512i secondPrimary = _mm512_set1_epi8(static_cast<char>(p.Second.Primary));
    const __m512i secondFold = _mm512_set1_epi8(static_cast<char>(p.Second.Fold));
    const __m512i lineEnd = _mm512_set1_epi8(static_cast<char>(LineEndByte));
    const __m512i textEnd = _mm512_set1_epi8(static_cast<char>(TextEndByte));
    std::size_t s = from;
    std::size_t lineEnds = 0;
    for (;;) {
        // The loop over steps without a candidate holds no call, so everything it
        // needs stays in registers.
        std::uint64_t starts = 0;
        std::uint64_t ends = 0;
        for (; s + WidestLane <= stepsEnd; s += WidestLane) {
            const __m512i a = _mm512_loadu_si512(t + s);
            const __mmask64 one = WidestPassing<IgnoreCase, High>(_mm512_loadu_si512(first + s), firstPrimary, firstFold);
            const __mmask64 two = WidestPassing<IgnoreCase, High>(_mm512_loadu_si512(second + s), secondPrimary, secondFold);
            starts = (one & two) | _mm512_cmpeq_epi8_mask(a, textEnd);
            ends = _mm512_cmpeq_epi8_mask(a, lineEnd);
            if (starts != 0) break;
            lineEnds += static_cast<std::size_t>(__builtin_popcountll(ends));
        }
        if (s + WidestLane > stepsEnd) break;
        const std::size_t at = FirstTrueStart<IgnoreCase>(t + s, starts, p);
        if (at != None) {
            scan.Stop = s + at;
            scan.ScannedTo = s;
            scan.LineEnds = lineEnds + static_cast<std::size_t>(__builtin_popcountll(ends & ((std::uint64_t{1} << at) - 1u)));
            return scan;
        }
        lineEnds += static_cast<std::size_t>(__builtin_popcountll(ends));
        s += WidestLane;
    }
    scan.LineEnds = lineEnds;
    scan.ScannedTo = s;
    return scan;
}

std::size_t ProcessorWidestStep() {
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f")) return WidestLane;
    if (__builtin_cpu_supports("avx2")) return WideLane;
    return Lane;
}
#else
std::size_t ProcessorWidestStep() { return Lane; }
#endif  // GX_WIDE_STEPS

const std::size_t WidestStep = ProcessorWidestStep();
std::size_t StepLimit = WidestStep;

// Adds what a narrower pass found after the wider one to what the wider one found.
void Continue(ChunkScan& scan, const ChunkScan& next) {
    scan.Stop = next.Stop;
    scan.ScannedTo = next.ScannedTo;
    scan.LineEnds += next.LineEnds;
}

// The widest steps allowed first, then narrower ones over the starts they leave.
template <bool IgnoreCase, bool High>
ChunkScan ScanChunksOfWidth(const unsigned char* t, std::size_t n, const BlockPattern& p) {
    ChunkScan scan;
#if defined(GX_WIDE_STEPS)
    if (StepLimit >= WidestLane) {
        Continue(scan, WidestScanChunks<IgnoreCase, High>(t, n, p, scan.ScannedTo));
        if (scan.Stop != None) return scan;
    }
    if (StepLimit >= WideLane) {
        Continue(scan, WideScanChunks<IgnoreCase, High>(t, n, p, scan.ScannedTo));
        if (scan.Stop != None) return scan;
    }
#endif
    Continue(scan, ScanChunks<IgnoreCase, High>(t, n, p, scan.ScannedTo));
    return scan;
}

ChunkScan ScanChunksFor(const unsigned char* t, std::size_t n, const BlockPattern& p) {
    if (StepLimit < Lane) return {};
    if (!p.IgnoreCase) return ScanChunksOfWidth<false, false>(t, n, p);
    if (p.First.High || p.Second.High) return ScanChunksOfWidth<true, true>(t, n, p);
    return ScanChunksOfWidth<true, false>(t, n, p);
}

#else

const std::size_t WidestStep = 1;
std::size_t StepLimit = 1;

ChunkScan ScanChunksFor(const unsigned char*, std::size_t, const BlockPattern&) { return {}; }

#endif  // __SSE2__

// Which bytes some byte of 128 or above upper-cases to, after the current UpperMap.
using HighForms = std::array<bool, 256>;
HighForms UpperFormsOfHighBytes() {
    HighForms forms{};
    for (std::size_t c = 128; c < 256; ++c) forms[UpperMap[c]] = true;
    return forms;
}

// How often each byte turns up in ordinary prose and code, roughly, in parts per ten
// thousand; the filter tests the pattern's rarest bytes, so that few starts pass it.
// Letters after English, capitals an eighth as often as small letters.
constexpr std::array<unsigned short, 256> MakeCommonness() {
    constexpr unsigned short Letters[26] = {
        820, 150, 280, 430, 1270, 220, 200, 610, 700, 20, 80, 400, 240,  // a to m
        670, 750, 190, 10,  600,  630, 910, 280, 100, 240, 20, 200, 10,  // n to z
    };
    constexpr std::string_view Punctuation = ".,;:()'\"=_-/*<>{}[]\t";
    std::array<unsigned short, 256> table{};
    for (int c = 0; c < 256; ++c) {
        unsigned short n = 5;  // control bytes and bytes of 128 and above
        if (c > ' ' && c < 127) n = 30;
        if (c >= '0' && c <= '9') n = 100;
        if (c != 0 && Punctuation.find(static_cast<char>(c)) != std::string_view::npos) n = 100;
        if (c == LineEndByte || c == LineFeedByte) n = 300;
        if (c == ' ') n = 1800;
        if (c >= 'a' && c <= 'z') n = Letters[c - 'a'];
        if (c >= 'A' && c <= 'Z') n = static_cast<unsigned short>(Letters[c - 'A'] / 8);
        table[static_cast<std::size_t>(c)] = n;
    }
    return table;
}
constexpr std::array<unsigned short, 256> CommonnessTable = MakeCommonness();

unsigned Commonness(unsigned char c) { return CommonnessTable[c]; }

// Commonness of what the filter lets through for the match string's byte c.
unsigned FilterCommonness(unsigned char c, bool ignoreCase, const HighForms& high) {
    if (!ignoreCase) return Commonness(c);
    // The filter lets through both bytes that differ from c in 0x20 alone.
    unsigned n = Commonness(static_cast<unsigned char>(c | 0x20)) +
                 Commonness(static_cast<unsigned char>(c & ~0x20u));
    if (high[c]) n += 50;  // every byte of 128 or above passes
    return n;
}

ProbeByte Probe(const unsigned char* bytes, std::uint16_t at, bool ignoreCase, const HighForms& high) {
    ProbeByte probe;
    probe.At = at;
    const unsigned char c = bytes[at];
    if (!ignoreCase) {
        probe.Primary = c;
        return probe;
    }
    // Below 128 only u itself and, for a capital, its small letter upper-case to u;
    // both have u | 0x20 once 0x20 is set. Above, the case map decides.
    probe.Primary = static_cast<unsigned char>(c | 0x20);
    probe.Fold = 0x20;
    probe.High = high[c];
    return probe;
}

}  // namespace

BlockPattern PrepareBlockPattern(const Text& matchString, bool ignoreCase) {
    BlockPattern p;
    p.Bytes = matchString.Bytes();
    p.Length = static_cast<std::uint16_t>(matchString.Length());
    p.IgnoreCase = ignoreCase;
    if (p.Length == 0) return p;
    const HighForms high = ignoreCase ? UpperFormsOfHighBytes() : HighForms{};
    std::uint16_t rarest = 0;
    std::uint16_t next = 0;
    unsigned rarestCount = ~0u;
    unsigned nextCount = ~0u;
    for (std::uint16_t i = 0; i < p.Length; ++i) {
        const unsigned count = FilterCommonness(p.Bytes[i], ignoreCase, high);
        if (count < rarestCount) {
            next = rarest;
            nextCount = rarestCount;
            rarest = i;
            rarestCount = count;
        } else if (count < nextCount) {
            next = i;
            nextCount = count;
        }
    }
    if (p.Length == 1) next = 0;
    p.First = Probe(p.Bytes, rarest, ignoreCase, high);
    p.Second = Probe(p.Bytes, next, ignoreCase, high);
    return p;
}

namespace {

// Where the lines SkipLinesWithout passes end in t[0..n-1] (n >= 2): below the first
// occurrence of p, the first Ctrl-Z and the last byte; and the CRs below that.
struct PassableLines {
    std::size_t Limit = 0;
    std::size_t LineEnds = 0;
};

PassableLines FindPassableLines(const unsigned char* t, std::size_t n, const BlockPattern& p) {
    // A CR in the buffer's last byte is left to ReadTextLine: its LF may open the next
    // block. An empty pattern occurs nowhere, as in the searches.
    PassableLines found{n - 1, 0};
    std::size_t counted = 0;  // the CRs below this are in LineEnds
    if (p.Length != 0) {
        const ChunkScan scan = ScanChunksFor(t, n, p);
        found.LineEnds = scan.LineEnds;
        if (scan.Stop != None) {
            found.Limit = scan.Stop;
            counted = found.Limit;
        } else {
            counted = scan.ScannedTo;
            found.Limit = std::min(found.Limit, FindOccurrenceFrom(t, counted, n, p));
        }
    }
    for (std::size_t i = counted; i < found.Limit; ++i) {
        if (t[i] == TextEndByte) {
            found.Limit = i;
            break;
        }
        found.LineEnds += t[i] == LineEndByte;
    }
    return found;
}

}  // namespace

std::uint16_t SkipLinesWithout(TextInput& file, const BlockPattern& p) {
    if (!file.OpenForInput) return 0;
    const std::size_t n = UnreadCount(file);
    if (n < 2) return 0;
    const PassableLines found = FindPassableLines(UnreadBytes(file), n, p);
    return ConsumeLines(file, found.Limit, static_cast<std::uint16_t>(found.LineEnds));
}

namespace {

// The CRs in t[0..n).
std::size_t CountLineEnds(const unsigned char* t, std::size_t n) {
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // A byte-wise tally, emptied before any of its bytes could pass 255.
    const __m128i lineEnd = _mm_set1_epi8(static_cast<char>(LineEndByte));
    while (i + Lane <= n) {
        __m128i tally = _mm_setzero_si128();
        const std::size_t roundEnd = std::min(n, i + StepsPerTally * Lane);
        for (; i + Lane <= roundEnd; i += Lane) tally = _mm_sub_epi8(tally, _mm_cmpeq_epi8(Load(t + i), lineEnd));
        count += TallyTotal(tally);
    }
#endif
    for (; i < n; ++i) count += t[i] == LineEndByte;
    return count;
}

}  // namespace

std::uint16_t SkipLinesWithoutAny(TextInput& file, const BlockPattern* patterns, std::size_t count,
                                  NextOccurrences& next) {
    if (!file.OpenForInput || count == 0) return 0;
    const std::size_t n = UnreadCount(file);
    if (n < 2) return 0;
    const std::size_t at = file.ReadPosition;
    if (next.Block != file.BlocksRead) next = NextOccurrences{.Block = file.BlocksRead};
    // The lines are counted by the CRs below each place in the block: those below where
    // the last call left it are known, and only the line or so read since is counted.
    const std::size_t endsBeforeAt =
        next.EndsBeforeLeft + CountLineEnds(file.Block + next.Left, at - std::min<std::size_t>(at, next.Left));
    // A stop found from an earlier line start is still the first at or after this one
    // while it lies ahead; it is looked for again only once the lines up to it are read.
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < count && i < MostBlockPatterns; ++i) {
        if (next.Stop[i] < at || (next.Stop[i] == 0 && at == 0)) {
            const PassableLines found = FindPassableLines(file.Block + at, n, patterns[i]);
            next.Stop[i] = static_cast<std::uint16_t>(at + found.Limit);
            next.EndsBefore[i] = static_cast<std::uint16_t>(endsBeforeAt + found.LineEnds);
        }
        if (next.Stop[i] < next.Stop[nearest]) nearest = i;
    }
    const std::uint16_t passed = ConsumeLines(file, next.Stop[nearest] - at,
                                              static_cast<std::uint16_t>(next.EndsBefore[nearest] - endsBeforeAt));
    next.Left = file.ReadPosition;
    next.EndsBeforeLeft = static_cast<std::uint16_t>(endsBeforeAt + passed);
    return passed;
}

std::size_t FindFirstOfAny(const unsigned char* t, std::size_t n, const BlockPattern* patterns, std::size_t count) {
    std::size_t first = n;
    for (std::size_t i = 0; i < count; ++i) {
        const BlockPattern& p = patterns[i];
        if (p.Length == 0) continue;
        // Only the starts before the first place found so far are tried.
        const std::size_t reach = std::min(n, first == n ? n : first + p.Length - 1);
        const ChunkScan scan = ScanChunksFor(t, reach, p);
        const std::size_t at = scan.Stop != None ? scan.Stop : FindOccurrenceFrom(t, scan.ScannedTo, reach, p);
        if (at != None && at < first) first = at;
    }
    return first;
}

std::size_t WidestBlockStep() { return WidestStep; }

void LimitBlockStep(std::size_t bytes) { StepLimit = std::min(bytes, WidestStep); }

}  // namespace gx
