#include "text/host_match.h"

#include <algorithm>
#include <cstring>

#include "text/unicode_case.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gx {

namespace {

constexpr unsigned char Cr = 13;
constexpr unsigned char Lf = 10;

bool VectorFilter = true;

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
bool MakeProbe(const bool (&bytes)[256], std::uint16_t at, HostProbe& probe, unsigned& commonness) {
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

// The first start in [from, last] that passes both probes and matches, or NoHostMatch.
std::size_t ScanUsual(const unsigned char* t, std::size_t from, std::size_t last, std::size_t n,
                      bool final, const HostPattern& p) {
    std::size_t s = from;
#if defined(__SSE2__)
    if (VectorFilter) {
        const auto passing = [](const unsigned char* at, const HostProbe& probe) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            __m128i hits = _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(static_cast<char>(probe.Fold[0]))),
                                          _mm_set1_epi8(static_cast<char>(probe.Value[0])));
            for (std::uint8_t i = 1; i < probe.Count; ++i)
                hits = _mm_or_si128(
                    hits, _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(static_cast<char>(probe.Fold[i]))),
                                         _mm_set1_epi8(static_cast<char>(probe.Value[i]))));
            return hits;
        };
        const unsigned char* first = t + p.First.At;
        const unsigned char* second = t + p.Second.At;
        // 64 starts a step, as four 16-byte compares per probe; the loads of the last
        // step end at the last start's probe bytes, inside the text.
        for (; s + 64 <= last + 1; s += 64) {
            std::uint64_t m = 0;
            for (int k = 0; k < 4; ++k) {
                const __m128i both = _mm_and_si128(passing(first + s + 16 * k, p.First),
                                                   passing(second + s + 16 * k, p.Second));
                m |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(both))) << (16 * k);
            }
            for (; m != 0; m &= m - 1) {
                const std::size_t at = s + static_cast<std::size_t>(__builtin_ctzll(m));
                if (UsualMatchAt(t, at, n, final, p)) return at;
            }
        }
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
    static bool placeBytes[Text::MaxLength * 4][256];
    std::memset(placeBytes, 0, sizeof placeBytes);
    std::size_t longest = 0;
    std::size_t usual = 0;
    if (!ignoreCase) {
        for (std::size_t i = 0; i < n; ++i) placeBytes[i][bytes[i]] = true;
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
                    for (std::size_t k = 0; k < length; ++k) placeBytes[usual + k][encoded[k]] = true;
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

void UseHostVectorFilter(bool on) { VectorFilter = on; }

}  // namespace gx
