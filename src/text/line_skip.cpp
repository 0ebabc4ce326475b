#include "text/line_skip.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gx {

namespace {

// SkipLinesBefore for a stretch that holds a Ctrl-Z: line by line, stopping at a line
// that begins with one (the first line included). limit <= FillEnd - ReadPosition - 1,
// so the byte after every CR below it is in the buffer.
std::uint16_t SkipLinesOneByOne(TextInput& file, std::size_t limit) {
    const unsigned char* unread = UnreadBytes(file);
    std::size_t at = 0;
    std::uint16_t count = 0;
    while (at < limit && unread[at] != TextEndByte) {
        const void* lineEnd = std::memchr(unread + at, LineEndByte, limit - at);
        if (lineEnd == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const unsigned char*>(lineEnd) - unread) + 1;
        if (unread[at] == LineFeedByte) ++at;
        ++count;
    }
    file.ReadPosition = static_cast<std::uint16_t>(file.ReadPosition + at);
    return count;
}

}  // namespace

std::uint16_t CountLineEnds(const unsigned char* text, std::uint16_t n, std::uint16_t& last) {
    std::size_t count = 0;
    std::size_t lastAt = n;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Two pieces of 16 at a time: most such stretches of text hold one line end or none.
    const __m128i lineEnd = _mm_set1_epi8(static_cast<char>(LineEndByte));
    for (; i + 32 <= n; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 16));
        const std::uint32_t hits =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, lineEnd))) |
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, lineEnd))) << 16;
        if (hits != 0) {
            count += static_cast<std::size_t>(__builtin_popcount(hits));
            lastAt = i + 31 - static_cast<std::size_t>(__builtin_clz(hits));
        }
    }
#endif
    for (; i < n; ++i) {
        if (text[i] == LineEndByte) {
            ++count;
            lastAt = i;
        }
    }
    last = static_cast<std::uint16_t>(lastAt);
    return static_cast<std::uint16_t>(count);
}

// The lines are counted by their CRs in one pass; a CR always ends exactly one line,
// and the LF after it is part of that line end. Only a Ctrl-Z can end the text in the
// middle of the stretch, and only right after a line end, so a stretch without one is
// passed over whole.
std::uint16_t SkipLinesBefore(TextInput& file, std::uint16_t before) {
    if (!file.OpenForInput) return 0;
    const std::size_t n = UnreadCount(file);
    if (n < 2) return 0;
    // A CR in the buffer's last byte is left to ReadTextLine: its LF may open the next
    // block.
    const std::size_t limit = before < n - 1 ? before : n - 1;
    const unsigned char* unread = UnreadBytes(file);
    std::uint16_t last = 0;
    const std::uint16_t count = CountLineEnds(unread, static_cast<std::uint16_t>(limit), last);
    if (count == 0) return 0;
    std::size_t end = static_cast<std::size_t>(last) + 1;  // < n, since last < n - 1
    if (unread[end] == LineFeedByte) ++end;
    if (std::memchr(unread, TextEndByte, end) != nullptr) return SkipLinesOneByOne(file, limit);
    file.ReadPosition = static_cast<std::uint16_t>(file.ReadPosition + end);
    return count;
}

}  // namespace gx
