#pragma once
// Whole lines passed over inside the line reader's buffer, for the scan's fast path:
// when the unread bytes of a block cannot hold the match string before some offset,
// every line that ends before it is counted without being copied or searched. The
// lines passed over are exactly those ReadTextLine would have delivered, one by one,
// with the caller's end test before each.

#include <cstdint>

#include "text/bounded_string.h"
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

/// The match string prepared for SkipLinesWithout: its first and last bytes as a
/// vector filter that lets through every text byte that could stand for them.
struct BlockPattern {
    const unsigned char* Bytes = nullptr;  ///< the match string (upper case when IgnoreCase)
    std::uint16_t Length = 0;
    bool IgnoreCase = false;
    unsigned char HeadPrimary = 0;  ///< a byte x passes for the first byte when
    unsigned char HeadFold = 0;     ///< (x | HeadFold) == HeadPrimary,
    bool HeadHigh = false;          ///< or x >= 128 when HeadHigh
    unsigned char TailPrimary = 0;  ///< the same for the last byte
    unsigned char TailFold = 0;
    bool TailHigh = false;
};

/// Prepares matchString (non-empty, upper case when ignoreCase) for SkipLinesWithout,
/// after the current UpperChar rule.
BlockPattern PrepareBlockPattern(const Text& matchString, bool ignoreCase);

/// Consumes the whole lines at the start of the unread part (which must be the start
/// of a line) that end before the first occurrence of the pattern in the unread bytes,
/// as FindMatchNoCase (ignoring case) or FindMatch find it, and before the first
/// Ctrl-Z; a CR in the buffer's last byte is left alone. Each line's CR goes with it,
/// and the LF after the last. Answers the lines passed.
std::uint16_t SkipLinesWithout(TextInput& file, const BlockPattern& pattern);

}  // namespace gx
