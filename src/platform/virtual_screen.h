#pragma once
// The truth of what GX shows: 80 x 25 cells of (cp437 byte, attribute), a flat array
// indexed by (row - 1) * 80 + (column - 1). The window kit writes it; the renderer
// sends its changes to the terminal.

#include <array>

#include "platform/window_kit.h"

namespace gx {

inline constexpr int ScreenCellCount = ScreenColumns * ScreenRows;

/// The cells of the screen.
struct VirtualScreen {
    std::array<ScreenCell, ScreenCellCount> Cells{};
};

/// True when a and b show the same.
inline constexpr bool SameCell(const ScreenCell& a, const ScreenCell& b) {
    return a.Char == b.Char && a.Attr == b.Attr;
}

/// The index of (row, column), both counted from 1.
inline constexpr int CellIndex(int row, int column) {
    return (row - 1) * ScreenColumns + (column - 1);
}

/// True when (row, column) lies on the screen.
inline constexpr bool OnScreen(int row, int column) {
    return row >= 1 && row <= ScreenRows && column >= 1 && column <= ScreenColumns;
}

/// The one screen of the run.
VirtualScreen& TheScreen();

}  // namespace gx
