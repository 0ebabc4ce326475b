#pragma once
// Where the windows stand: on the 80 x 25 screen as they always have, and under /U on
// a screen as large as the terminal, every column and row used. Each place is worked
// out from the screen's size, so 80 x 25 gives the same places either way, but for
// the list window, which under /U also takes the row above the lower separator.

#include <cstddef>

#include "platform/screen/virtual_screen.h"

namespace gx {

/// A window's text area, screen cells.
struct WindowPlace {
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

/// The size of the screen /U lays out on a terminal of terminal's size: that size, or
/// 80 x 25 on a terminal smaller either way.
ScreenSize WholeTerminalSize(ScreenSize terminal);
/// The outer window: the whole screen inside its frame.
WindowPlace OuterWindowPlace();
/// The list window between the header and the prompt row; wholeTerminal: also the
/// row above the lower separator.
WindowPlace ListWindowPlace(bool wholeTerminal);
/// The summary window at the lower right, width columns wide (at most the room inside
/// the outer window's frame).
WindowPlace SummaryWindowPlace(std::size_t width);
/// The row of the prompt, inside the outer window's frame.
int PromptRow();
/// The column the prompt starts in.
int PromptColumn();
/// Draws the outer window with its title, notice, separators and match-string header,
/// then the list window, the output area from then on.
void DrawSearchWindows(bool wholeTerminal);

}  // namespace gx
