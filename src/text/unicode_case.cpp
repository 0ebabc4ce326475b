/*
 * Decodes UTF-8 one unit at a time, maps units between cases through sorted pair tables, and
 * encodes code points again. A byte that begins no valid sequence becomes a unit of its own,
 * RawUnitBase plus the byte, which the case functions return unchanged. UpperUtf8 runs the whole
 * path: decode, upper-case, encode, append. Nothing is remembered between calls, so a caller
 * decoding text in pieces must keep an unfinished sequence itself.
 */
#include "text/unicode_case.h"

#include <algorithm>

namespace gx {

namespace {

// Binary search: the pairs must ascend by From. A unit without a pair maps to itself.
char32_t Lookup(const CodePointPair* pairs, std::size_t count, char32_t unit) {
    const CodePointPair* end = pairs + count;
    const CodePointPair* at = std::lower_bound(
        pairs, end, unit, [](const CodePointPair& p, char32_t u) { return p.From < u; });
    return at != end && at->From == unit ? at->To : unit;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Reads bytes[0] unchecked, so n must be at least 1. Length 0 comes back only when final is false
// and the bytes end inside a sequence valid so far. E2 82 AC builds 0x2, 0x82, then 0x20AC, with
// length 3.
DecodedUnit DecodeUnit(const unsigned char* bytes, std::size_t n, bool final) {
    const unsigned char lead = bytes[0];
    const DecodedUnit raw{RawUnitBase + lead, 1};
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t cp = 0;
    // The second byte's range rules out overlong forms, surrogates and code points above
    // U+10FFFF, so that every later byte only has to be a continuation byte.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return raw;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= n) return final ? raw : DecodedUnit{0, 0};
        const unsigned char c = bytes[i];
        // A bad byte uses up the lead alone, so decoding resumes right after it: E2 41 gives a raw
        // E2, then 'A'.
        if (i == 1 ? (c < low || c > high) : !IsContinuation(c)) return raw;
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, static_cast<std::uint8_t>(length)};
}

char32_t FoldUnit(char32_t unit) {
    if (unit < 0x80) return unit >= 'A' && unit <= 'Z' ? unit + 32 : unit;
    if (unit >= RawUnitBase) return unit;
    return Lookup(FoldPairs, FoldPairsCount, unit);
}

char32_t UpperUnit(char32_t unit) {
    if (unit < 0x80) return unit >= 'a' && unit <= 'z' ? unit - 32 : unit;
    if (unit >= RawUnitBase) return unit;
    return Lookup(UpperPairs, UpperPairsCount, unit);
}

// Writes up to 4 bytes without a bounds check; cp must be a code point, not a raw unit.
std::size_t EncodeUtf8(char32_t cp, unsigned char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

Text UpperUtf8(const Text& text) {
    Text upper;
    const unsigned char* bytes = text.Bytes();
    const std::size_t n = text.Length();
    for (std::size_t at = 0; at < n;) {
        const DecodedUnit d = DecodeUnit(bytes + at, n - at, true);
        unsigned char encoded[4];
        std::size_t length = 1;
        if (d.Unit >= RawUnitBase)
            encoded[0] = bytes[at];
        else
            length = EncodeUtf8(UpperUnit(d.Unit), encoded);
        // An upper-case form may take more bytes than its letter; one that no longer
        // fits is left out whole rather than cut.
        if (upper.Length() + length > Text::MaxLength) break;
        upper.Append(encoded, length);
        // Advances by the bytes read, not those written, as the two may differ; with final true
        // this is at least 1, so the loop ends.
        at += d.Length;
    }
    return upper;
}

}  // namespace gx
