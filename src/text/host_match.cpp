#include "text/host_match.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "text/unicode_case.h"

#include "text/host_vector.h"

namespace gx {

namespace {

constexpr unsigned char Cr = 13;
constexpr unsigned char Lf = 10;

std::size_t StepLimit = 64;  // the widest vector step allowed, in bytes; 0: none

// Every code point whose fold is unit, the unit itself first; answers their count.
std::size_t FormsOf(char32_t unit, char32_t* forms, std::size_t limit) {
    std::size_t count = 0;
    forms[count++] = unit;
    if (unit >= RawUnitBase) return count;
    if (unit >= 'a' && unit <= 'z') forms[count++] = unit - 32;
    for (std::size_t i = 0; i < FoldPairsCount && count < limit; ++i)
        if (FoldPairs[i].To == unit) forms[count++] = FoldPairs[i].From;
    return count;
}

// How often a byte turns up in ordinary prose and code, roughly, in parts per ten
// thousand: letters after English, capitals an eighth as often as small letters.
unsigned Commonness(unsigned char c) {
    static constexpr unsigned short Letters[26] = {
        820, 150, 280, 430, 1270, 220, 200, 610, 700, 20, 80, 400, 240,
        670, 750, 190, 10,  600,  630, 910, 280, 100, 240, 20, 200, 10,
    };
    if (c >= 'a' && c <= 'z') return Letters[c - 'a'];
    if (c >= 'A' && c <= 'Z') return Letters[c - 'A'] / 8u;
    if (c == ' ') return 1800;
    if (c >= '0' && c <= '9') return 100;
    if (c >= 0x80) return 40;  // lead and continuation bytes of UTF-8 text
    if (c > ' ' && c < 127) return 60;
    return 5;
}

// The probe for the bytes at one place: pairs that differ in 0x20 alone share an entry.
// False when they need more entries than a probe holds.
bool MakeProbe(const std::bitset<256>& bytes, std::uint16_t at, HostProbe& probe, unsigned& commonness) {
    probe = HostProbe{};
    probe.At = at;
    commonness = 0;
    bool taken[256] = {};
    for (int c = 0; c < 256; ++c) {
        if (!bytes[c] || taken[c]) continue;
        if (probe.Count == probe.Value.size()) return false;
        const int other = c ^ 0x20;
        const bool pair = bytes[other] && !taken[other];
        taken[c] = true;
        commonness += Commonness(static_cast<unsigned char>(c));
        if (pair) {
            taken[other] = true;
            commonness += Commonness(static_cast<unsigned char>(other));
        }
        probe.Value[probe.Count] = static_cast<std::uint8_t>(pair ? (c | 0x20) : c);
        probe.Fold[probe.Count] = pair ? 0x20 : 0;
        ++probe.Count;
    }
    return probe.Count != 0;
}

inline bool Passes(unsigned char x, const HostProbe& probe) {
    for (std::uint8_t i = 0; i < probe.Count; ++i)
        if (static_cast<unsigned char>(x | probe.Fold[i]) == probe.Value[i]) return true;
    return false;
}

// True when the match string occurs at t[at] with every character in its usual length.
bool UsualMatchAt(const unsigned char* t, std::size_t at, std::size_t n, bool final,
                  const HostPattern& p) {
    if (!p.IgnoreCase) return std::memcmp(t + at, p.Bytes.Bytes(), p.UsualLength) == 0;
    for (std::uint16_t i = 0; i < p.UnitCount; ++i) {
        const HostUnit& u = p.Units[i];
        const std::size_t place = at + u.Offset;
        const unsigned char c = t[place];
        if (u.Unit < 0x80) {
            const unsigned char folded = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
            if (folded != u.Unit) return false;
            continue;
        }
        const DecodedUnit d = DecodeUnit(t + place, n - place, final);
        if (d.Length != u.Width || FoldUnit(d.Unit) != u.Unit) return false;
    }
    return true;
}

// The first of the candidate starts m (bit k standing for step + k) where the match
// string lies whole, as its offset in the step; 64 when none does.
unsigned FirstWholeMatch(const unsigned char* t, std::size_t step, std::uint64_t m, std::size_t n, bool final,
                         const HostPattern& p) {
    for (; m != 0; m &= m - 1) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctzll(m));
        if (UsualMatchAt(t, step + bit, n, final, p)) return bit;
    }
    return 64;
}

// The line ends of a step's mask ends that stand before its offset bit.
std::size_t EndsBefore(std::uint64_t ends, unsigned bit) {
    return static_cast<std::size_t>(__builtin_popcountll(ends & ((std::uint64_t{1} << bit) - 1)));
}

#if defined(__SSE2__)
// The starts of one 16-byte step whose byte at x passes probe: broadcasts made once.
struct NarrowProbe {
    std::uint8_t Count;
    __m128i Value[4];
    __m128i Fold[4];
};
inline NarrowProbe Broadcast(const HostProbe& probe) {
    NarrowProbe v{probe.Count, {}, {}};
    for (int i = 0; i < 4; ++i) {
        v.Value[i] = _mm_set1_epi8(static_cast<char>(probe.Value[i]));
        v.Fold[i] = _mm_set1_epi8(static_cast<char>(probe.Fold[i]));
    }
    return v;
}
inline __m128i Passing(const unsigned char* at, const NarrowProbe& v) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i hits = _mm_cmpeq_epi8(_mm_or_si128(x, v.Fold[0]), v.Value[0]);
    if (v.Count > 1) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_or_si128(x, v.Fold[1]), v.Value[1]));
    if (v.Count > 2) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_or_si128(x, v.Fold[2]), v.Value[2]));
    if (v.Count > 3) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_or_si128(x, v.Fold[3]), v.Value[3]));
    return hits;
}

// The starts from s on, 64 a step, as four 16-byte compares per probe; the loads of
// the last step end at the last start's probe bytes, inside the text. Answers the
// first start that matches, or NoHostMatch with s at the first start not tried.
std::size_t NarrowScan(const unsigned char* t, std::size_t& s, std::size_t last, std::size_t n,
                       bool final, const HostPattern& p) {
    const NarrowProbe one = Broadcast(p.First);
    const NarrowProbe two = Broadcast(p.Second);
    const unsigned char* first = t + p.First.At;
    const unsigned char* second = t + p.Second.At;
    for (; s + 64 <= last + 1; s += 64) {
        std::uint64_t m = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i both = _mm_and_si128(Passing(first + s + 16 * k, one), Passing(second + s + 16 * k, two));
            m |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(both))) << (16 * k);
        }
        const unsigned bit = FirstWholeMatch(t, s, m, n, final, p);
        if (bit != 64) return s + bit;
    }
    return NoHostMatch;
}
#endif

#if defined(GX_HOST_WIDE)
struct WideProbe {
    std::uint8_t Count;
    __m256i Value[4];
    __m256i Fold[4];
};
GX_HOST_WIDE_TARGET inline WideProbe WideBroadcast(const HostProbe& probe) {
    WideProbe v{probe.Count, {}, {}};
    for (int i = 0; i < 4; ++i) {
        v.Value[i] = _mm256_set1_epi8(static_cast<char>(probe.Value[i]));
        v.Fold[i] = _mm256_set1_epi8(static_cast<char>(probe.Fold[i]));
    }
    return v;
}
GX_HOST_WIDE_TARGET inline __m256i WidePassing(const unsigned char* at, const WideProbe& v) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i hits = _mm256_cmpeq_epi8(_mm256_or_si256(x, v.Fold[0]), v.Value[0]);
    if (v.Count > 1) hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(_mm256_or_si256(x, v.Fold[1]), v.Value[1]));
    if (v.Count > 2) hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(_mm256_or_si256(x, v.Fold[2]), v.Value[2]));
    if (v.Count > 3) hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(_mm256_or_si256(x, v.Fold[3]), v.Value[3]));
    return hits;
}

// The 64 starts whose bytes at first and at second pass the probes one and two, a bit
// each.
GX_HOST_WIDE_TARGET inline std::uint64_t WideCandidates(const unsigned char* first, const unsigned char* second,
                                                        const WideProbe& one, const WideProbe& two) {
    const __m256i low = _mm256_and_si256(WidePassing(first, one), WidePassing(second, two));
    const __m256i high = _mm256_and_si256(WidePassing(first + 32, one), WidePassing(second + 32, two));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32);
}

// NarrowScan in two 32-byte compares per probe and step, for processors with AVX2.
GX_HOST_WIDE_TARGET std::size_t WideScan(const unsigned char* t, std::size_t& s, std::size_t last,
                                         std::size_t n, bool final, const HostPattern& p) {
    const WideProbe one = WideBroadcast(p.First);
    const WideProbe two = WideBroadcast(p.Second);
    const unsigned char* first = t + p.First.At;
    const unsigned char* second = t + p.Second.At;
    for (; s + 64 <= last + 1; s += 64) {
        std::uint64_t m = WideCandidates(first + s, second + s, one, two);
        const unsigned bit = FirstWholeMatch(t, s, m, n, final, p);
        if (bit != 64) return s + bit;
    }
    return NoHostMatch;
}

// WideScan that also counts the line ends of the bytes it passes (from s on; carry:
// the byte before s was a CR), up to the start it answers.
GX_HOST_WIDE_TARGET std::size_t WideScanCounting(const unsigned char* t, std::size_t& s, std::size_t last,
                                                 std::size_t n, bool final, const HostPattern& p,
                                                 std::uint64_t& carry, std::size_t& lineEnds) {
    const WideProbe one = WideBroadcast(p.First);
    const WideProbe two = WideBroadcast(p.Second);
    const __m256i cr = _mm256_set1_epi8(13);
    const __m256i lf = _mm256_set1_epi8(10);
    const unsigned char* first = t + p.First.At;
    const unsigned char* second = t + p.Second.At;
    for (; s + 64 <= last + 1; s += 64) {
        std::uint64_t m = WideCandidates(first + s, second + s, one, two);
        const std::uint64_t crs = WideMask64(t + s, cr);
        const std::uint64_t ends = LineEndBits(crs, WideMask64(t + s, lf), carry);
        const unsigned bit = FirstWholeMatch(t, s, m, n, final, p);
        if (bit != 64) {
            lineEnds += EndsBefore(ends, bit);
            return s + bit;
        }
        lineEnds += static_cast<std::size_t>(__builtin_popcountll(ends));
        carry = crs >> 63;
    }
    return NoHostMatch;
}

// The broadcasts of one probe for 64-byte steps.
struct WidestProbe {
    __m512i Value[4];
    __m512i Fold[4];
};
// The bytes of x that pass a probe of Count entries; Count 0 stands for one entry
// without a fold, compared as it is.
template <int Count>
GX_HOST_WIDEST_TARGET inline __mmask64 WidestPassingBytes(__m512i x, const WidestProbe& v) {
    if constexpr (Count == 0) return _mm512_cmpeq_epi8_mask(x, v.Value[0]);
    __mmask64 hits = _mm512_cmpeq_epi8_mask(_mm512_or_si512(x, v.Fold[0]), v.Value[0]);
    for (int i = 1; i < Count; ++i) hits |= _mm512_cmpeq_epi8_mask(_mm512_or_si512(x, v.Fold[i]), v.Value[i]);
    return hits;
}
template <int Count>
GX_HOST_WIDEST_TARGET inline __mmask64 WidestPassing(const unsigned char* at, const WidestProbe& v) {
    return WidestPassingBytes<Count>(_mm512_loadu_si512(at), v);
}

// WidestPassing for the bytes at at[0..available-1] alone (all 64 when available is
// 64 or more); the bytes past them are not read.
template <int Count>
GX_HOST_WIDEST_TARGET inline __mmask64 WidestPassingMasked(const unsigned char* at, std::size_t available,
                                                           const WidestProbe& v) {
    const __mmask64 within = available >= 64 ? ~__mmask64{0} : (__mmask64{1} << available) - 1;
    return WidestPassingBytes<Count>(_mm512_maskz_loadu_epi8(within, at), v) & within;
}

// WideScanCounting in one 64-byte compare per probe entry and step, for AVX-512BW; Count
// entries tested per probe (1 for most, or the most either probe holds; 0 for one entry
// without a fold, as with case kept). The loop over steps without a candidate holds no
// call, so that all it needs stays in registers.
template <int Count>
GX_HOST_WIDEST_TARGET std::size_t WidestScanCounting(const unsigned char* t, std::size_t& s, std::size_t last,
                                                     std::size_t n, bool final, const HostPattern& p,
                                                     std::uint64_t& carry, std::size_t& lineEnds) {
    WidestProbe one;
    WidestProbe two;
    for (int i = 0; i < 4; ++i) {
        // An entry a probe lacks repeats its first, which passes nothing more.
        const int k1 = i < p.First.Count ? i : 0;
        const int k2 = i < p.Second.Count ? i : 0;
        one.Value[i] = _mm512_set1_epi8(static_cast<char>(p.First.Value[k1]));
        one.Fold[i] = _mm512_set1_epi8(static_cast<char>(p.First.Fold[k1]));
        two.Value[i] = _mm512_set1_epi8(static_cast<char>(p.Second.Value[k2]));
        two.Fold[i] = _mm512_set1_epi8(static_cast<char>(p.Second.Fold[k2]));
    }
    const __m512i cr = _mm512_set1_epi8(13);
    const __m512i lf = _mm512_set1_epi8(10);
    const unsigned char* first = t + p.First.At;
    const unsigned char* second = t + p.Second.At;
    std::size_t count = 0;
    std::uint64_t after = carry;
    std::size_t at = s;
    for (;;) {
        std::uint64_t m = 0;
        std::uint64_t ends = 0;
        std::uint64_t crs = 0;
        // LineEndBits in mask registers: the masks need not go through the general
        // registers but for the count.
        __mmask64 afterMask = after;
        // Two steps at a time while neither has a candidate; a pair with one is gone
        // over again one step at a time below.
        for (; at + 128 <= last + 1; at += 128) {
            const __mmask64 low = WidestPassing<Count>(first + at, one) & WidestPassing<Count>(second + at, two);
            const __mmask64 high =
                WidestPassing<Count>(first + at + 64, one) & WidestPassing<Count>(second + at + 64, two);
            if (!_ktestz_mask64_u8(_kor_mask64(low, high), _kor_mask64(low, high))) break;
            const __m512i x0 = _mm512_loadu_si512(t + at);
            const __m512i x1 = _mm512_loadu_si512(t + at + 64);
            const __mmask64 cr0 = _mm512_cmpeq_epi8_mask(x0, cr);
            const __mmask64 cr1 = _mm512_cmpeq_epi8_mask(x1, cr);
            const __mmask64 paired0 = _kor_mask64(_kshiftli_mask64(cr0, 1), afterMask);
            const __mmask64 paired1 = _kor_mask64(_kshiftli_mask64(cr1, 1), _kshiftri_mask64(cr0, 63));
            const __mmask64 ends0 = _kor_mask64(cr0, _mm512_mask_cmpeq_epi8_mask(_knot_mask64(paired0), x0, lf));
            const __mmask64 ends1 = _kor_mask64(cr1, _mm512_mask_cmpeq_epi8_mask(_knot_mask64(paired1), x1, lf));
            count += static_cast<std::size_t>(__builtin_popcountll(ends0) + __builtin_popcountll(ends1));
            afterMask = _kshiftri_mask64(cr1, 63);
        }
        for (; at + 64 <= last + 1; at += 64) {
            const __mmask64 candidates = WidestPassing<Count>(first + at, one) & WidestPassing<Count>(second + at, two);
            const __m512i x = _mm512_loadu_si512(t + at);
            const __mmask64 crMask = _mm512_cmpeq_epi8_mask(x, cr);
            const __mmask64 paired = _kor_mask64(_kshiftli_mask64(crMask, 1), afterMask);
            const __mmask64 endMask = _kor_mask64(crMask, _mm512_mask_cmpeq_epi8_mask(_knot_mask64(paired), x, lf));
            if (!_ktestz_mask64_u8(candidates, candidates)) {
                m = candidates;
                crs = crMask;
                ends = endMask;
                break;
            }
            count += static_cast<std::size_t>(__builtin_popcountll(endMask));
            afterMask = _kshiftri_mask64(crMask, 63);
        }
        after = afterMask;
        std::size_t width = 64;  // the starts this step looks at
        if (at + 64 > last + 1) {
            if (at > last) break;
            // The last starts, fewer than 64: masked loads read no byte from n on, and
            // the bits past the last start are dropped, so the byte-by-byte tail is
            // left only the line ends of the bytes after it.
            const std::size_t left = last + 1 - at;
            const std::uint64_t startBits = (std::uint64_t{1} << left) - 1;
            m = WidestPassingMasked<Count>(first + at, n - (at + p.First.At), one) &
                WidestPassingMasked<Count>(second + at, n - (at + p.Second.At), two) & startBits;
            const __m512i x = _mm512_maskz_loadu_epi8(startBits, t + at);
            crs = _mm512_cmpeq_epi8_mask(x, cr) & startBits;
            ends = LineEndBits(crs, _mm512_cmpeq_epi8_mask(x, lf) & startBits, after);
            width = left;
        }
        const unsigned bit = FirstWholeMatch(t, at, m, n, final, p);
        if (bit != 64) {
            s = at;
            lineEnds += count + EndsBefore(ends, bit);
            return at + bit;
        }
        count += static_cast<std::size_t>(__builtin_popcountll(ends));
        after = (crs >> (width - 1)) & 1;
        at += width;
        if (width < 64) break;  // the last starts were looked at
    }
    s = at;
    carry = after;
    lineEnds += count;
    return NoHostMatch;
}

GX_HOST_WIDEST_TARGET std::size_t WidestScanCountingFor(const unsigned char* t, std::size_t& s, std::size_t last,
                                                        std::size_t n, bool final, const HostPattern& p,
                                                        std::uint64_t& carry, std::size_t& lineEnds) {
    switch (std::max(p.First.Count, p.Second.Count)) {
        case 1:
            if (p.First.Fold[0] == 0 && p.Second.Fold[0] == 0)
                return WidestScanCounting<0>(t, s, last, n, final, p, carry, lineEnds);
            return WidestScanCounting<1>(t, s, last, n, final, p, carry, lineEnds);
        case 2: return WidestScanCounting<2>(t, s, last, n, final, p, carry, lineEnds);
        default: return WidestScanCounting<4>(t, s, last, n, final, p, carry, lineEnds);
    }
}
#endif

// The first start in [from, last] that passes both probes and matches, or NoHostMatch.
std::size_t ScanUsual(const unsigned char* t, std::size_t from, std::size_t last, std::size_t n,
                      bool final, const HostPattern& p) {
    std::size_t s = from;
    // The vector steps are set up only where a whole step is left.
#if defined(GX_HOST_WIDE)
    if (StepLimit >= 32 && s + 64 <= last + 1 && HasWideSteps()) {
        const std::size_t at = WideScan(t, s, last, n, final, p);
        if (at != NoHostMatch) return at;
    }
#endif
#if defined(__SSE2__)
    if (StepLimit >= 16 && s + 64 <= last + 1) {
        const std::size_t at = NarrowScan(t, s, last, n, final, p);
        if (at != NoHostMatch) return at;
    }
#endif
    for (; s <= last; ++s)
        if (Passes(t[s + p.First.At], p.First) && Passes(t[s + p.Second.At], p.Second) &&
            UsualMatchAt(t, s, n, final, p))
            return s;
    return NoHostMatch;
}

// The place of the next occurrence of form in t[from..n-1], or NoHostMatch.
std::size_t FindForm(const unsigned char* t, std::size_t from, std::size_t n, const OddForm& form) {
    while (from + form.Length <= n) {
        const void* hit = std::memchr(t + from, form.Bytes[0], n - form.Length + 1 - from);
        if (hit == nullptr) return NoHostMatch;
        const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - t);
        if (std::memcmp(t + at, form.Bytes.data(), form.Length) == 0) return at;
        from = at + 1;
    }
    return NoHostMatch;
}

}  // namespace

HostPattern PrepareHostPattern(const Text& matchString, bool ignoreCase) {
    HostPattern p;
    p.IgnoreCase = ignoreCase;
    p.Bytes = matchString;
    const std::size_t n = matchString.Length();
    const unsigned char* bytes = matchString.Bytes();
    p.Never = n == 0 || std::memchr(bytes, Cr, n) != nullptr || std::memchr(bytes, Lf, n) != nullptr;
    if (p.Never) return p;

    // The places of a match in the usual lengths, with the bytes each may hold.
    // 32 bytes a place, so that preparing the match string touches little memory.
    static std::array<std::bitset<256>, Text::MaxLength * 4> placeBytes;
    // Only the places such a match of n bytes can take are cleared: a character takes
    // at most 4 bytes, and n bytes hold at most n characters. The whole table is 32 KB.
    std::fill_n(placeBytes.begin(), std::min(placeBytes.size(), n * 4), std::bitset<256>{});
    std::size_t longest = 0;
    std::size_t usual = 0;
    if (!ignoreCase) {
        for (std::size_t i = 0; i < n; ++i) placeBytes[i].set(bytes[i]);
        usual = longest = n;
    } else {
        for (std::size_t at = 0; at < n;) {
            const DecodedUnit d = DecodeUnit(bytes + at, n - at, true);
            HostUnit& u = p.Units[p.UnitCount++];
            u.Unit = FoldUnit(d.Unit);
            u.Offset = static_cast<std::uint16_t>(usual);
            char32_t forms[16];
            const std::size_t count = FormsOf(u.Unit, forms, 16);
            unsigned char usualBytes[4];
            u.Width = static_cast<std::uint8_t>(u.Unit >= RawUnitBase ? 1 : EncodeUtf8(u.Unit, usualBytes));
            std::size_t widest = u.Width;
            for (std::size_t f = 0; f < count; ++f) {
                unsigned char encoded[4];
                std::size_t length = 1;
                if (forms[f] >= RawUnitBase)
                    encoded[0] = static_cast<unsigned char>(forms[f] - RawUnitBase);
                else
                    length = EncodeUtf8(forms[f], encoded);
                widest = std::max(widest, length);
                if (length == u.Width) {
                    for (std::size_t k = 0; k < length; ++k) placeBytes[usual + k].set(encoded[k]);
                    continue;
                }
                OddForm odd;
                odd.Length = static_cast<std::uint8_t>(length);
                std::memcpy(odd.Bytes.data(), encoded, length);
                bool known = false;
                for (std::uint8_t k = 0; k < p.OddCount; ++k)
                    known = known || (p.Odd[k].Length == odd.Length && p.Odd[k].Bytes == odd.Bytes);
                if (!known && p.OddCount < p.Odd.size()) p.Odd[p.OddCount++] = odd;
            }
            usual += u.Width;
            longest += widest;
            at += d.Length;
        }
    }
    p.UsualLength = static_cast<std::uint16_t>(usual);
    p.LongestSpan = static_cast<std::uint16_t>(longest);

    // The filter tests the two places whose bytes are rarest in ordinary text.
    unsigned rarest = ~0u;
    unsigned next = ~0u;
    for (std::size_t at = 0; at < usual; ++at) {
        HostProbe probe;
        unsigned commonness = 0;
        if (!MakeProbe(placeBytes[at], static_cast<std::uint16_t>(at), probe, commonness)) continue;
        if (commonness < rarest) {
            p.Second = p.First;
            next = rarest;
            p.First = probe;
            rarest = commonness;
        } else if (commonness < next) {
            p.Second = probe;
            next = commonness;
        }
    }
    if (rarest == ~0u) {
        // No place has few enough bytes for a probe: one that lets every byte through
        // ((x | 0xFF) == 0xFF) leaves every start to the full check.
        p.First = HostProbe{};
        p.First.Count = 1;
        p.First.Value[0] = 0xFF;
        p.First.Fold[0] = 0xFF;
    }
    if (next == ~0u) p.Second = p.First;
    return p;
}

bool HostMatchAt(const unsigned char* t, std::size_t at, std::size_t n, bool final,
                 const HostPattern& p, std::size_t& end) {
    if (p.Never) return false;
    if (!p.IgnoreCase) {
        if (at + p.UsualLength > n || std::memcmp(t + at, p.Bytes.Bytes(), p.UsualLength) != 0) return false;
        end = at + p.UsualLength;
        return true;
    }
    std::size_t place = at;
    for (std::uint16_t i = 0; i < p.UnitCount; ++i) {
        if (place >= n) return false;
        const DecodedUnit d = DecodeUnit(t + place, n - place, final);
        if (d.Length == 0 || FoldUnit(d.Unit) != p.Units[i].Unit) return false;
        place += d.Length;
    }
    end = place;
    return true;
}

HostMatch FindHostMatch(const unsigned char* t, std::size_t from, std::size_t n, bool final,
                        const HostPattern& p) {
    HostMatch best;
    if (p.Never || from >= n) return best;
    if (n - from >= p.UsualLength) {
        const std::size_t at = ScanUsual(t, from, n - p.UsualLength, n, final, p);
        if (at != NoHostMatch) best = {at, at + p.UsualLength};
    }
    // A match that holds an odd form holds all of that form's bytes; its start lies at
    // most LongestSpan - 1 bytes before them.
    const std::size_t reach = p.LongestSpan - 1u;
    for (std::uint8_t k = 0; k < p.OddCount; ++k) {
        std::size_t tried = from;  // the starts below this were tried for this form
        for (std::size_t o = FindForm(t, from, n, p.Odd[k]); o != NoHostMatch;
             o = FindForm(t, o + 1, n, p.Odd[k])) {
            // Only a start left of the best so far can change the answer.
            const std::size_t limit = std::min(o + 1, best.Start);
            const std::size_t lowest = std::max(tried, o >= reach ? o - reach : std::size_t{0});
            if (lowest >= best.Start) break;
            for (std::size_t s = lowest; s < limit; ++s) {
                std::size_t end = 0;
                if (HostMatchAt(t, s, n, final, p, end)) {
                    best = {s, end};
                    break;
                }
            }
            tried = std::max(tried, limit);
        }
    }
    return best;
}

HostMatch FindHostMatchCountingEnds(const unsigned char* t, std::size_t from, std::size_t n, bool final,
                                    const HostPattern& p, std::size_t& lineEnds) {
#if defined(GX_HOST_WIDE)
    // Without odd forms the filter's answer is the answer, so the line ends can be
    // counted in the same pass; else a form found later may lie before it.
    if (!p.Never && p.OddCount == 0 && StepLimit >= 32 && HasWideSteps() && n - from >= p.UsualLength + 64u) {
        std::size_t s = from;
        std::uint64_t carry = 0;
        std::size_t ends = 0;
        std::size_t at = StepLimit >= 64 && HasWidestSteps()
                             ? WidestScanCountingFor(t, s, n - p.UsualLength, n, final, p, carry, ends)
                             : WideScanCounting(t, s, n - p.UsualLength, n, final, p, carry, ends);
        if (at == NoHostMatch) {
            // The starts the steps left, and the rest of the line ends counted on from
            // s, where an LF may still belong to the CR before.
            if (s <= n - p.UsualLength) at = ScanUsual(t, s, n - p.UsualLength, n, final, p);
            const std::size_t stop = at == NoHostMatch ? n : at;
            ends += CountHostLineEnds(t, s, stop);
            if (carry != 0 && s < stop && t[s] == 10) --ends;
        }
        lineEnds += ends;
        return at == NoHostMatch ? HostMatch{} : HostMatch{at, at + p.UsualLength};
    }
#endif
    const HostMatch m = FindHostMatch(t, from, n, final, p);
    lineEnds += CountHostLineEnds(t, from, m.Start == NoHostMatch ? n : m.Start);
    return m;
}

void LimitHostVectorSteps(std::size_t bytes) { StepLimit = bytes; }

std::size_t HostVectorSteps() { return StepLimit; }

}  // namespace gx
