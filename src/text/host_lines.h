#pragma once
// The lines of the host's own text files (/U), read block by block: a line ends at LF,
// at CR, or at CR LF (one end); Ctrl-Z is an ordinary byte; the last line needs no end.
// A line is searched whole however long it is, and never held whole: only the block,
// the few bytes before it that a match across the seam needs, and the part of the line
// that is shown are kept, so a line of any length takes the same fixed memory.
//
// The scan passes the lines without a match in bulk: the block is searched once as a
// whole, and the line ends before the first occurrence are only counted.

#include <cstddef>
#include <cstdint>

#include "base/bounded_string.h"
#include "base/shown_text.h"
#include "text/host_match.h"
#include "text/line_reader.h"

namespace gx {

/// Bytes asked for by every block read.
inline constexpr std::size_t HostBlockSize = 8192;
/// Room before the block for the end of the line read so far.
inline constexpr std::size_t HostCarryRoom = 1024;
/// The most bytes of a matching line that are shown, the mark included.
inline constexpr std::size_t HostShownLimit = 255;
/// Bytes shown before the first occurrence when the start of the line is left out.
inline constexpr std::size_t HostShownLead = 24;
/// Stands where the start of a line is left out: U+2026, "…".
inline constexpr unsigned char HostLeftOutMark[] = {0xE2, 0x80, 0xA6};

/// Where the part of a matching line that is shown begins, as offsets in the line: the
/// line's start when the first occurrence ends within the first HostShownLimit bytes,
/// else HostShownLead bytes before the occurrence (fewer for a long one), so that the
/// occurrence is in view after the mark; the scan moves a start inside a character on
/// to the character's start.
std::uint64_t ShownWindowStart(std::uint64_t matchStart, std::uint64_t matchEnd);
/// How many bytes of the line are shown from that start: all the room, or the room
/// the mark leaves.
std::size_t ShownWindowLength(std::uint64_t windowStart);

/// The text shown for a matching line: the mark when the line's start is left out, then
/// the bytes kept; when the line goes on past them, a character they cut at the end is
/// left out whole.
Text ShownLineText(const unsigned char* bytes, std::size_t count, bool startLeftOut, bool cut);

/// What one call of ScanHostLines found.
struct HostScanStep {
    std::uint32_t PassedLines = 0;  ///< lines without a match that ended, before the rest
    bool MatchingLine = false;      ///< then a line with a match ended: HostShownText
    bool Ended = false;             ///< no line is left (the text ended, or a read failed)
};

/// The scan of one file; fixed buffers only. The bytes at hand are Data[Start..End):
/// the carry and the block in Buffer, or a block left where the host holds it.
struct HostLineScan {
    unsigned char Buffer[HostCarryRoom + HostBlockSize];
    const unsigned char* Data = Buffer;  ///< Buffer, or the host's block (valid until its next read)
    std::size_t Start = HostCarryRoom;  ///< the first byte kept
    std::size_t Pos = HostCarryRoom;    ///< the next byte whose line end is not counted
    std::size_t SearchFrom = HostCarryRoom;
    std::size_t End = HostCarryRoom;    ///< one past the last byte read
    std::uint64_t BufferOrigin = 0;     ///< file offset of Data[0], modulo 2^64
    std::uint64_t LineStart = 0;        ///< file offset of the current line's first byte
    bool TextEnded = false;             ///< the last read delivered nothing: the data is final
    bool Matched = false;               ///< the current line holds a match
    bool Done = false;
    // The first bytes of the current line (up to HostShownLimit of them, as far as read),
    // kept when the line runs on past a block.
    unsigned char Head[HostShownLimit];
    std::size_t HeadLength = 0;
    std::uint64_t HeadLine = ~std::uint64_t{0};  ///< LineStart the head belongs to
    // The part of the matching line that is shown, as file offsets, and its bytes.
    unsigned char Window[HostShownLimit];
    std::uint64_t WindowFrom = 0;
    std::uint64_t WindowTo = 0;
    std::uint64_t WindowFill = 0;  ///< the bytes below this are in Window
    bool WindowLeftOut = false;    ///< the line's start is not shown
    std::uint64_t LineEnd = 0;     ///< file offset of the matching line's end
    std::uint64_t MatchFrom = 0;   ///< the line's first occurrence, from the shown part's start
    std::uint64_t MatchTo = 0;
};

/// Makes scan ready for a new file.
void StartHostScan(HostLineScan& scan);
/// Goes on with the file open in file (only its handle is used; ReadFailed is set when
/// a read fails) until a matching line ends, the text ends, or a block has been used
/// up with lines passed. A line that a failed read cuts off is dropped.
HostScanStep ScanHostLines(HostLineScan& scan, TextInput& file, const HostPattern& pattern);
/// The shown text of the matching line the last step reported.
Text HostShownText(const HostLineScan& scan);
/// The bytes of shown, that text, the line's first occurrence takes.
ShownMark HostShownMark(const HostLineScan& scan, const Text& shown);
/// The bytes of a shown text of length bytes that an occurrence at [matchStart,
/// matchEnd) from the start of the part shown takes, after the mark when startLeftOut;
/// cut at the text's end.
ShownMark MarkInShown(bool startLeftOut, std::uint64_t matchStart, std::uint64_t matchEnd, std::size_t length);

}  // namespace gx
