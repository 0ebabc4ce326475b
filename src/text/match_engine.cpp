#include "text/match_engine.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gx {

namespace {

constexpr std::array<std::uint8_t, 256> UpperMapOf(
    const std::array<std::uint8_t, UpperTableSize>& table) {
    std::array<std::uint8_t, 256> map{};
    for (int c = 0; c < 256; ++c) {
        if (c >= 'a' && c <= 'z')
            map[c] = static_cast<std::uint8_t>(c - 32);
        else if (c >= 128 && c < 128 + UpperTableSize)
            map[c] = table[c - 128];
        else
            map[c] = static_cast<std::uint8_t>(c);
    }
    return map;
}

// The text bytes whose upper-case form is one value u, in the shape the vector prefilter
// tests: x belongs when (x | Fold) == Primary or x is one of Extras. Fold is 0x20 for a
// letter, so one compare takes both its cases; the Extras are the accented bytes (128
// and above) that upper-case to u, so a block of plain ASCII is never tested for them.
constexpr int MaxExtras = 7;
struct ByteClass {
    std::uint8_t Primary = 0;
    std::uint8_t Fold = 0;
    std::uint8_t ExtraCount = 0;
    bool Empty = true;  // no byte upper-cases to u: a pattern holding u never matches
    bool Wide = false;  // more members than the prefilter holds: the shift loop is used
    std::array<std::uint8_t, MaxExtras> Extras{};
};
using ClassTable = std::array<ByteClass, 256>;

constexpr ClassTable ClassesOf(const std::array<std::uint8_t, 256>& map) {
    ClassTable classes{};
    for (int u = 0; u < 256; ++u) {
        ByteClass& k = classes[u];
        const bool letter = u >= 'A' && u <= 'Z' && map[u] == u && map[u + 32] == u;
        if (letter) {
            k.Primary = static_cast<std::uint8_t>(u | 0x20);
            k.Fold = 0x20;
            k.Empty = false;
        }
        for (int c = 0; c < 256; ++c) {
            if (map[c] != u || (letter && (c == u || c == u + 32))) continue;
            if (k.Empty) {
                k.Primary = static_cast<std::uint8_t>(c);
                k.Empty = false;
            } else if (c < 128 || k.ExtraCount == MaxExtras) {
                k.Wide = true;
            } else {
                k.Extras[k.ExtraCount++] = static_cast<std::uint8_t>(c);
            }
        }
    }
    return classes;
}

constinit ClassTable Classes = ClassesOf(UpperMapOf(DefaultUpperTable));  // by ApplyUpperTable

// A table entry of 0 belongs only to the empty match string, which never gets here; a
// table made for another string must still not stop the search from moving on.
inline std::size_t Step(std::uint8_t shift) { return shift != 0 ? shift : 1u; }

// Boyer-Moore-Horspool over text[0..n-1] for p[0..length-1], length >= 1. With Fold
// every text byte read is upper-cased first, and the upper-cased byte indexes table.
template <bool Fold>
std::uint16_t ShiftSearch(const unsigned char* text, std::size_t n, const ShiftTable& table,
                          const unsigned char* p, std::size_t length) {
    const unsigned char last = p[length - 1];
    std::size_t j = length - 1;
    while (j < n) {
        const unsigned char c = Fold ? UpperMap[text[j]] : text[j];
        if (c != last) {
            j += Step(table[c]);
            continue;
        }
        std::size_t k = 1;
        while (k < length && p[length - 1 - k] == (Fold ? UpperMap[text[j - k]] : text[j - k]))
            ++k;
        if (k == length) return static_cast<std::uint16_t>(j - length + 1);
        j += Step(table[last]);
    }
    return NoMatch;
}

#if defined(__SSE2__)

constexpr std::size_t Lane = 16;  // candidate starts tested by one vector step

inline unsigned Bits(__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }
inline __m128i Load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Tries the candidate starts 0..count-1 (count >= Lane) in blocks of Lane, leftmost
// first; candidates(s) gives the bit mask of the starts s..s+15 that pass the filter,
// verify(at) the full check. The last block is moved back to end at count, so no load
// reaches past the text; starts it shares with the block before are masked off.
template <typename Candidates, typename Verify>
inline std::uint16_t ScanBlocks(std::size_t count, Candidates candidates, Verify verify) {
    std::size_t s = 0;
    for (; s + Lane <= count; s += Lane)
        for (unsigned m = candidates(s); m != 0; m &= m - 1) {
            const std::size_t at = s + static_cast<std::size_t>(__builtin_ctz(m));
            if (verify(at)) return static_cast<std::uint16_t>(at);
        }
    if (s < count) {
        const std::size_t t = count - Lane;
        for (unsigned m = candidates(t) & (0xFFFFu << (s - t)); m != 0; m &= m - 1) {
            const std::size_t at = t + static_cast<std::size_t>(__builtin_ctz(m));
            if (verify(at)) return static_cast<std::uint16_t>(at);
        }
    }
    return NoMatch;
}

// True when t[0..length-1] equals p[0..length-1], the filter having checked the first
// and last bytes: in 16-byte pieces when it is that long (the last piece moved back to
// end with the string), else the bytes between one by one. Inline, as a call per
// candidate would cost more than the check.
inline bool RestMatches(const unsigned char* t, const unsigned char* p, std::size_t length) {
    if (length < Lane) {
        for (std::size_t i = 1; i + 1 < length; ++i)
            if (t[i] != p[i]) return false;
        return true;
    }
    const auto same = [&](std::size_t at) {
        return Bits(_mm_cmpeq_epi8(Load(t + at), Load(p + at))) == 0xFFFF;
    };
    std::size_t i = 0;
    for (; i + Lane <= length; i += Lane)
        if (!same(i)) return false;
    return i == length || same(length - Lane);
}

// Exact search, length >= 2, n - length + 1 >= Lane: a start is a candidate when its
// first and last bytes are the pattern's; the bytes between are compared after.
std::uint16_t PrefilterSearch(const unsigned char* text, std::size_t n, const unsigned char* p,
                              std::size_t length) {
    const std::size_t back = length - 1;
    const __m128i first = _mm_set1_epi8(static_cast<char>(p[0]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(p[back]));
    return ScanBlocks(
        n - back,
        [&](std::size_t s) {
            return Bits(_mm_and_si128(_mm_cmpeq_epi8(Load(text + s), first),
                                      _mm_cmpeq_epi8(Load(text + s + back), last)));
        },
        [&](std::size_t at) { return length <= 2 || RestMatches(text + at, p, length); });
}

// The bytes of x that are among k's Extras.
inline __m128i ExtraHits(__m128i x, const ByteClass& k) {
    __m128i hits = _mm_setzero_si128();
    for (int i = 0; i < k.ExtraCount; ++i)
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(k.Extras[i]))));
    return hits;
}

// True when t[at..at+15] upper-cases to p[at..at+15]. A piece of plain ASCII is
// upper-cased and compared at once; one holding a byte of 128 or above goes through
// UpperMap byte by byte.
inline bool PieceMatchesNoCase(const unsigned char* t, const unsigned char* p, std::size_t at) {
    const __m128i x = Load(t + at);
    if (Bits(x) != 0) {
        for (std::size_t k = at; k < at + Lane; ++k)
            if (UpperMap[t[k]] != p[k]) return false;
        return true;
    }
    // Every byte is below 128 here, so the signed compares order them rightly.
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(x, _mm_set1_epi8('z' + 1)));
    const __m128i upper = _mm_sub_epi8(x, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
    return Bits(_mm_cmpeq_epi8(upper, Load(p + at))) == 0xFFFF;
}

// True when t[0..length-1] upper-cases to p[0..length-1], the filter having checked the
// first and last bytes: in 16-byte pieces when it is that long (the last piece moved
// back to end with the string), else the bytes between one by one.
inline bool RestMatchesNoCase(const unsigned char* t, const unsigned char* p, std::size_t length) {
    if (length < Lane) {
        for (std::size_t i = 1; i + 1 < length; ++i)
            if (UpperMap[t[i]] != p[i]) return false;
        return true;
    }
    std::size_t i = 0;
    for (; i + Lane <= length; i += Lane)
        if (!PieceMatchesNoCase(t, p, i)) return false;
    return i == length || PieceMatchesNoCase(t, p, length - Lane);
}

// Case-ignoring search, n - length + 1 >= Lane, neither class empty or wide: a start is
// a candidate when its first and last bytes upper-case to the pattern's; the bytes
// between are upper-cased and compared after. Nothing is upper-cased ahead of need.
std::uint16_t PrefilterSearchNoCase(const unsigned char* text, std::size_t n,
                                    const unsigned char* p, std::size_t length,
                                    const ByteClass& head, const ByteClass& tail) {
    const std::size_t back = length - 1;
    const __m128i headPrimary = _mm_set1_epi8(static_cast<char>(head.Primary));
    const __m128i headFold = _mm_set1_epi8(static_cast<char>(head.Fold));
    const __m128i tailPrimary = _mm_set1_epi8(static_cast<char>(tail.Primary));
    const __m128i tailFold = _mm_set1_epi8(static_cast<char>(tail.Fold));
    const bool extras = head.ExtraCount + tail.ExtraCount != 0;
    return ScanBlocks(
        n - back,
        [&](std::size_t s) {
            const __m128i a = Load(text + s);
            const __m128i b = Load(text + s + back);
            __m128i ha = _mm_cmpeq_epi8(_mm_or_si128(a, headFold), headPrimary);
            __m128i hb = _mm_cmpeq_epi8(_mm_or_si128(b, tailFold), tailPrimary);
            if (extras && Bits(_mm_or_si128(a, b)) != 0) {
                ha = _mm_or_si128(ha, ExtraHits(a, head));
                hb = _mm_or_si128(hb, ExtraHits(b, tail));
            }
            return Bits(_mm_and_si128(ha, hb));
        },
        [&](std::size_t at) { return length <= 2 || RestMatchesNoCase(text + at, p, length); });
}

#endif  // __SSE2__

}  // namespace

std::array<std::uint8_t, UpperTableSize> UpperTable = DefaultUpperTable;
constinit std::array<std::uint8_t, 256> UpperMap = UpperMapOf(DefaultUpperTable);

void ApplyUpperTable() {
    // The classes are always those of the map in use: made again only for a new map,
    // for they cost 256 passes over the 256 bytes, more than a small search itself.
    const std::array<std::uint8_t, 256> map = UpperMapOf(UpperTable);
    if (map == UpperMap) return;
    UpperMap = map;
    Classes = ClassesOf(UpperMap);
}

void LoadCaseMap() {
    // The host has no DOS country information: the default table stays in use.
    UpperTable = DefaultUpperTable;
    ApplyUpperTable();
}

void BuildMatchTable(const Text& matchString, ShiftTable& table) {
    const std::size_t length = matchString.Length();
    table.fill(static_cast<std::uint8_t>(length));
    if (length <= 1) return;
    // Left to right, so a repeated byte keeps the shift of its rightmost place before
    // the last; the last place itself is never entered.
    for (std::size_t i = 1; i <= length - 1; ++i)
        table[matchString.At(i)] = static_cast<std::uint8_t>(length - i);
}

std::uint16_t FindMatchPortable(const unsigned char* text, std::uint16_t n,
                                const ShiftTable& table, const Text& matchString) {
    const std::size_t length = matchString.Length();
    if (length == 0 || length > n) return NoMatch;
    const unsigned char* p = matchString.Bytes();
    if (length == 1) {
        const void* hit = std::memchr(text, p[0], n);
        return hit == nullptr ? NoMatch
                              : static_cast<std::uint16_t>(static_cast<const unsigned char*>(hit) - text);
    }
    return ShiftSearch<false>(text, n, table, p, length);
}

std::uint16_t FindMatchNoCasePortable(const unsigned char* text, std::uint16_t n,
                                      const ShiftTable& table, const Text& matchString) {
    const std::size_t length = matchString.Length();
    if (length == 0 || length > n) return NoMatch;
    return ShiftSearch<true>(text, n, table, matchString.Bytes(), length);
}

std::uint16_t FindMatch(const unsigned char* text, std::uint16_t n, const ShiftTable& table,
                        const Text& matchString) {
#if defined(__SSE2__)
    const std::size_t length = matchString.Length();
    if (length >= 2 && n >= length + Lane - 1)
        return PrefilterSearch(text, n, matchString.Bytes(), length);
#endif
    return FindMatchPortable(text, n, table, matchString);
}

std::uint16_t FindMatchNoCase(const unsigned char* text, std::uint16_t n,
                              const ShiftTable& table, const Text& matchString) {
#if defined(__SSE2__)
    const std::size_t length = matchString.Length();
    if (length == 0) return NoMatch;
    const unsigned char* p = matchString.Bytes();
    const ByteClass& head = Classes[p[0]];
    const ByteClass& tail = Classes[p[length - 1]];
    if (head.Empty || tail.Empty) return NoMatch;  // a byte no text byte upper-cases to
    if (n >= length + Lane - 1 && !head.Wide && !tail.Wide)
        return PrefilterSearchNoCase(text, n, p, length, head, tail);
#endif
    return FindMatchNoCasePortable(text, n, table, matchString);
}

}  // namespace gx
