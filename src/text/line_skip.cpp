#include "text/line_skip.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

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

// The leftmost occurrence among the starts from..n-Length, or None; byte by byte, for
// the few starts the vector loop leaves.
std::size_t FindOccurrenceFrom(const unsigned char* t, std::size_t from, std::size_t n,
                               const BlockPattern& p) {
    if (p.Length > n) return None;
    for (std::size_t c = from; c + p.Length <= n; ++c) {
        if (p.IgnoreCase ? OccursAt<true>(t + c, p) : OccursAt<false>(t + c, p)) return c;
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

// One pass over t[0..n-1] in steps of 16 starts: each step tests the starts against
// the first and last bytes of the pattern (a filter that lets through every byte that
// could stand for them; with High every byte of 128 or above), checks the starts that
// pass in full, stops at a Ctrl-Z, and adds the step's CRs to a byte-wise tally. Steps stop where the last
// byte of a start would pass the buffer's last byte but one, so no load reaches past
// the text and no CR counted is the last byte.
template <bool IgnoreCase, bool High>
ChunkScan ScanChunks(const unsigned char* t, std::size_t n, const BlockPattern& p) {
    ChunkScan scan;
    const std::size_t back = p.Length - 1;
    if (n < Lane + back + 1) return scan;
    const std::size_t stepsEnd = n - back - 1;  // a step's bytes lie below this
    const __m128i headPrimary = _mm_set1_epi8(static_cast<char>(p.HeadPrimary));
    const __m128i headFold = _mm_set1_epi8(static_cast<char>(p.HeadFold));
    const __m128i tailPrimary = _mm_set1_epi8(static_cast<char>(p.TailPrimary));
    const __m128i tailFold = _mm_set1_epi8(static_cast<char>(p.TailFold));
    const __m128i lineEnd = _mm_set1_epi8(static_cast<char>(LineEndByte));
    const __m128i textEnd = _mm_set1_epi8(static_cast<char>(TextEndByte));
    std::size_t s = 0;
    while (s + Lane <= stepsEnd) {
        __m128i tally = _mm_setzero_si128();
        const std::size_t roundEnd = std::min(stepsEnd, s + StepsPerTally * Lane);
        for (; s + Lane <= roundEnd; s += Lane) {
            const __m128i a = Load(t + s);
            const __m128i b = Load(t + s + back);
            __m128i head = IgnoreCase ? _mm_cmpeq_epi8(_mm_or_si128(a, headFold), headPrimary)
                                      : _mm_cmpeq_epi8(a, headPrimary);
            __m128i tail = IgnoreCase ? _mm_cmpeq_epi8(_mm_or_si128(b, tailFold), tailPrimary)
                                      : _mm_cmpeq_epi8(b, tailPrimary);
            if (High) {
                head = _mm_or_si128(head, a);
                tail = _mm_or_si128(tail, b);
            }
            const unsigned starts = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_and_si128(head, tail), _mm_cmpeq_epi8(a, textEnd))));
            const __m128i ends = _mm_cmpeq_epi8(a, lineEnd);
            for (unsigned m = starts; m != 0; m &= m - 1) {
                const std::size_t at = static_cast<std::size_t>(__builtin_ctz(m));
                if (t[s + at] != TextEndByte && !OccursAt<IgnoreCase>(t + s + at, p)) continue;
                const unsigned before = static_cast<unsigned>(_mm_movemask_epi8(ends)) & ((1u << at) - 1u);
                scan.Stop = s + at;
                scan.ScannedTo = s;
                scan.LineEnds += TallyTotal(tally) + static_cast<std::size_t>(__builtin_popcount(before));
                return scan;
            }
            tally = _mm_sub_epi8(tally, ends);
        }
        scan.LineEnds += TallyTotal(tally);
    }
    scan.ScannedTo = s;
    return scan;
}

#if defined(GX_WIDE_STEPS)
// A target attribute on each function, not a pragma, so that clang builds it too.
#define GX_WIDE_TARGET __attribute__((target("avx2")))

constexpr std::size_t WideLane = 32;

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

// ScanChunks in steps of 32 starts, for processors with AVX2; the same answers.
template <bool IgnoreCase, bool High>
GX_WIDE_TARGET ChunkScan WideScanChunks(const unsigned char* t, std::size_t n, const BlockPattern& p) {
    ChunkScan scan;
    const std::size_t back = p.Length - 1;
    if (n < WideLane + back + 1) return scan;
    const std::size_t stepsEnd = n - back - 1;
    const __m256i headPrimary = _mm256_set1_epi8(static_cast<char>(p.HeadPrimary));
    const __m256i headFold = _mm256_set1_epi8(static_cast<char>(p.HeadFold));
    const __m256i tailPrimary = _mm256_set1_epi8(static_cast<char>(p.TailPrimary));
    const __m256i tailFold = _mm256_set1_epi8(static_cast<char>(p.TailFold));
    const __m256i lineEnd = _mm256_set1_epi8(static_cast<char>(LineEndByte));
    const __m256i textEnd = _mm256_set1_epi8(static_cast<char>(TextEndByte));
    std::size_t s = 0;
    while (s + WideLane <= stepsEnd) {
        __m256i tally = _mm256_setzero_si256();
        const std::size_t roundEnd = std::min(stepsEnd, s + StepsPerTally * WideLane);
        for (; s + WideLane <= roundEnd; s += WideLane) {
            const __m256i a = WideLoad(t + s);
            const __m256i b = WideLoad(t + s + back);
            __m256i head = IgnoreCase ? _mm256_cmpeq_epi8(_mm256_or_si256(a, headFold), headPrimary)
                                      : _mm256_cmpeq_epi8(a, headPrimary);
            __m256i tail = IgnoreCase ? _mm256_cmpeq_epi8(_mm256_or_si256(b, tailFold), tailPrimary)
                                      : _mm256_cmpeq_epi8(b, tailPrimary);
            if (High) {
                head = _mm256_or_si256(head, a);
                tail = _mm256_or_si256(tail, b);
            }
            const std::uint32_t starts = static_cast<std::uint32_t>(_mm256_movemask_epi8(
                _mm256_or_si256(_mm256_and_si256(head, tail), _mm256_cmpeq_epi8(a, textEnd))));
            const __m256i ends = _mm256_cmpeq_epi8(a, lineEnd);
            for (std::uint32_t m = starts; m != 0; m &= m - 1) {
                const std::size_t at = static_cast<std::size_t>(__builtin_ctz(m));
                if (t[s + at] != TextEndByte && !OccursAt<IgnoreCase>(t + s + at, p)) continue;
                const std::uint32_t before = static_cast<std::uint32_t>(_mm256_movemask_epi8(ends)) &
                                             static_cast<std::uint32_t>((std::uint64_t{1} << at) - 1u);
                scan.Stop = s + at;
                scan.ScannedTo = s;
                scan.LineEnds += WideTallyTotal(tally) + static_cast<std::size_t>(__builtin_popcount(before));
                return scan;
            }
            tally = _mm256_sub_epi8(tally, ends);
        }
        scan.LineEnds += WideTallyTotal(tally);
    }
    scan.ScannedTo = s;
    return scan;
}

const bool WideStepsAvailable = __builtin_cpu_supports("avx2");
#endif  // GX_WIDE_STEPS

ChunkScan ScanChunksFor(const unsigned char* t, std::size_t n, const BlockPattern& p) {
#if defined(GX_WIDE_STEPS)
    if (WideStepsAvailable) {
        if (!p.IgnoreCase) return WideScanChunks<false, false>(t, n, p);
        if (p.HeadHigh || p.TailHigh) return WideScanChunks<true, true>(t, n, p);
        return WideScanChunks<true, false>(t, n, p);
    }
#endif
    if (!p.IgnoreCase) return ScanChunks<false, false>(t, n, p);
    if (p.HeadHigh || p.TailHigh) return ScanChunks<true, true>(t, n, p);
    return ScanChunks<true, false>(t, n, p);
}

#else

ChunkScan ScanChunksFor(const unsigned char*, std::size_t, const BlockPattern&) { return {}; }

#endif  // __SSE2__

// True when some byte of 128 or above upper-cases to u.
bool HighByteUpperCasesTo(unsigned char u) {
    return std::memchr(UpperMap.data() + 128, u, 128) != nullptr;
}

}  // namespace

BlockPattern PrepareBlockPattern(const Text& matchString, bool ignoreCase) {
    BlockPattern p;
    p.Bytes = matchString.Bytes();
    p.Length = static_cast<std::uint16_t>(matchString.Length());
    p.IgnoreCase = ignoreCase;
    if (p.Length == 0) return p;
    const unsigned char head = p.Bytes[0];
    const unsigned char tail = p.Bytes[p.Length - 1];
    if (!ignoreCase) {
        p.HeadPrimary = head;
        p.TailPrimary = tail;
        return p;
    }
    // Below 128 only u itself and, for a capital, its small letter upper-case to u;
    // both have u | 0x20 once 0x20 is set. Above, the case map decides.
    p.HeadPrimary = static_cast<unsigned char>(head | 0x20);
    p.HeadFold = 0x20;
    p.HeadHigh = HighByteUpperCasesTo(head);
    p.TailPrimary = static_cast<unsigned char>(tail | 0x20);
    p.TailFold = 0x20;
    p.TailHigh = HighByteUpperCasesTo(tail);
    return p;
}

std::uint16_t SkipLinesWithout(TextInput& file, const BlockPattern& p) {
    if (!file.OpenForInput) return 0;
    const std::size_t n = UnreadCount(file);
    if (n < 2) return 0;
    const unsigned char* t = UnreadBytes(file);
    // A CR in the buffer's last byte is left to ReadTextLine: its LF may open the next
    // block. An empty pattern occurs nowhere, as in the searches.
    std::size_t limit = n - 1;
    std::size_t lineEnds = 0;
    std::size_t counted = 0;  // the CRs below this are in lineEnds
    if (p.Length != 0) {
        const ChunkScan scan = ScanChunksFor(t, n, p);
        lineEnds = scan.LineEnds;
        if (scan.Stop != None) {
            limit = scan.Stop;
            counted = limit;
        } else {
            counted = scan.ScannedTo;
            limit = std::min(limit, FindOccurrenceFrom(t, counted, n, p));
        }
    }
    for (std::size_t i = counted; i < limit; ++i) {
        if (t[i] == TextEndByte) {
            limit = i;
            break;
        }
        lineEnds += t[i] == LineEndByte;
    }
    return ConsumeLines(file, limit, static_cast<std::uint16_t>(lineEnds));
}

}  // namespace gx
