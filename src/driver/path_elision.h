#pragma once
// A host path too wide for its row (/U): the middle of the path gives way to a mark, so
// that its start, the file's own name and the number after it stay in view on one row:
// C:\usr\include\…\struct_timespec.h(12).

#include <cstddef>
#include <string_view>

namespace gx {

/// What stands where the middle of a path was left out: a horizontal ellipsis, one cell.
inline constexpr std::string_view ElisionMark = "\xE2\x80\xA6";

/// Where a path is cut to fit its cells: its bytes from HeadStart to HeadEnd, the mark,
/// and its bytes from TailStart on. Elided is false when the whole path fits.
struct PathElision {
    bool Elided = false;
    std::size_t HeadStart = 0;
    std::size_t HeadEnd = 0;
    std::size_t TailStart = 0;
};

/// How path is shown in at most cells cells (at least 3). The tail is the file's own
/// name with the backslash before it, the head the longest start of the path that ends
/// at a backslash (or, when not even the drive fits, any start) in the cells left. A
/// name that does not fit with the mark even alone is shown without its directories:
/// its start and its end (at most half the cells, so its extension shows), the mark
/// between them.
PathElision ElidePath(std::string_view path, std::size_t cells);

}  // namespace gx
