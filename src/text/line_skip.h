#pragma once
// Whole lines passed over inside the line reader's buffer, for the scan's fast path:
// when the unread bytes of a block cannot hold the match string before some offset,
// every line that ends before it is counted without being copied or searched. The
// lines passed over are exactly those ReadTextLine would have delivered, one by one,
// with the caller's end test before each.

#include <cstdint>

#include "text/line_reader.h"

namespace gx {

/// The unread bytes of the file's buffer (FillEnd - ReadPosition of them).
inline const unsigned char* UnreadBytes(const TextInput& file) {
    return file.Buffer + file.ReadPosition;
}
/// How many bytes of the file's buffer are not read yet.
inline std::uint16_t UnreadCount(const TextInput& file) {
    return static_cast<std::uint16_t>(file.FillEnd - file.ReadPosition);
}

/// Consumes the whole lines at the start of the unread part whose CR lies before
/// offset before (of the unread part) and is not the buffer's last byte, with the LF
/// after each CR; stops at a line end that a Ctrl-Z follows, so the caller's end test
/// sees it. The read position must be at the start of a line. Answers the lines passed.
std::uint16_t SkipLinesBefore(TextInput& file, std::uint16_t before);

/// The number of CR bytes in text[0..n-1], and in last the offset of the last one (n
/// when there is none).
std::uint16_t CountLineEnds(const unsigned char* text, std::uint16_t n, std::uint16_t& last);

}  // namespace gx
