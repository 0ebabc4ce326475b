#pragma once
// The host's own text (/U) read as whole lines, for a regular expression, which needs
// a line whole to match it: a line ends at LF, at CR, or at CR LF (one end); the last
// line needs no end. A line that lies in one block is handed out where it lies; one
// that runs on past a block is gathered into a buffer that grows with it, up to
// WholeLineLimit bytes. Where every matching line must hold one of a few bytes, the
// lines before the first such byte of a block are only counted.

#include <cstddef>
#include <cstdint>

#include "text/host_lines.h"
#include "text/line_reader.h"
#include "text/line_skip.h"
#include "text/regex_match.h"

namespace gx {

/// The most bytes of one line that are gathered; a longer line is not searched.
inline constexpr std::size_t WholeLineLimit = 32 * 1024 * 1024;

/// What one call of NextWholeLine found.
struct WholeLineStep {
    std::uint32_t PassedLines = 0;         ///< lines passed without a byte the pattern needs
    bool HasLine = false;                  ///< then a line follows them
    bool TooLong = false;                  ///< that line is over WholeLineLimit: not held
    const unsigned char* Line = nullptr;   ///< its bytes, valid until the next call
    std::size_t Length = 0;                ///< how many
    bool Ended = false;                    ///< no line is left (the text ended, or a read failed)
};

/// The whole-line reading of one file: the block buffer, and the line gathered across
/// blocks. One for each thread that scans.
class WholeLineScan {
public:
    WholeLineScan() = default;
    ~WholeLineScan();
    WholeLineScan(const WholeLineScan&) = delete;
    WholeLineScan& operator=(const WholeLineScan&) = delete;

    /// Makes the scan ready for a new file.
    void Start();
    /// The next line of file (only its handle and reader are used; ReadFailed is set
    /// when a read fails), after the lines passed before it; with needed, the lines
    /// before the first byte of a block that is one of them are passed, and with
    /// literals[0..literalCount) instead, those before the first place one of them
    /// occurs. Returns with lines passed and no line when a block is used up, so that
    /// progress keeps up. A line that a failed read cuts off is dropped.
    WholeLineStep Next(TextInput& file, const RequiredBytes* needed, const BlockPattern* literals = nullptr,
                       std::size_t literalCount = 0);

private:
    bool Refill(TextInput& file);
    void Gather(const unsigned char* bytes, std::size_t n);
    std::uint32_t PassLinesBefore(std::size_t stop);

    unsigned char Buffer[HostBlockSize];
    const unsigned char* Data = Buffer;  // the block at hand: Buffer, or the host's
    std::size_t Pos = 0;                 // the next byte not taken
    std::size_t End = 0;                 // one past the block's last byte
    bool AfterCr = false;                // the block before ended with a CR: a LF first belongs to it
    bool TextEnded = false;              // the last read delivered nothing
    bool Done = false;
    unsigned char* Gathered = nullptr;   // the line so far, when it began in an earlier block
    std::size_t GatheredLength = 0;
    std::size_t GatheredRoom = 0;
    bool Gathering = false;              // a line has begun and not ended
    bool Overlong = false;               // that line passed WholeLineLimit
};

}  // namespace gx
