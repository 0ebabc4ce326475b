#include "driver/screen_layout.h"

#include <algorithm>

#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "platform/screen/window_kit.h"

namespace gx {
namespace {

// The title and the notice are white on blue on every display.
constexpr std::uint8_t TitleAttribute = 0x1F;
// The prompt stands this far left of the screen's right edge, over the summary
// window's narrowest left edge.
constexpr int PromptFromRight = 39;

const ScreenSize& Size() { return TheScreen().Size; }

}  // namespace

ScreenSize WholeTerminalSize(ScreenSize terminal) {
    if (terminal.Rows < ScreenRows || terminal.Columns < ScreenColumns) return ScreenSize{};
    return ScreenSize{std::min(terminal.Rows, MaxScreenRows), std::min(terminal.Columns, MaxScreenColumns)};
}

WindowPlace OuterWindowPlace() { return WindowPlace{2, 2, Size().Columns - 1, Size().Rows - 1}; }

WindowPlace ListWindowPlace(bool wholeTerminal) {
    return WindowPlace{3, 5, Size().Columns - 2, Size().Rows - (wholeTerminal ? 3 : 4)};
}

WindowPlace SummaryWindowPlace(std::size_t width) {
    const int most = Size().Columns - 3;  // inside the outer window's frame
    const int columns = std::min(static_cast<int>(std::min<std::size_t>(width, 4096)), most);
    const int right = Size().Columns - 1;
    return WindowPlace{right + 1 - columns, Size().Rows - 7, right, Size().Rows - 3};
}

int PromptRow() { return Size().Rows - 1; }

int PromptColumn() { return Size().Columns - PromptFromRight; }

// The results of OpenWindow are not looked at: every place lies on a screen of at
// least 80 x 25, so every window of the layout fits.
void DrawSearchWindows(bool wholeTerminal) {
    const WindowPlace outer = OuterWindowPlace();
    OpenWindow(OuterWindow, outer.X1, outer.Y1, outer.X2, outer.Y2, WindowColors, WindowFramed | WindowCleared);
    AddHeader(OuterWindow, MatchStringHeader(), HeaderBottomLeft);
    AddSeparator(OuterWindow, 195, 196, 180, 3, SeparatorFullWidth);
    AddSeparator(OuterWindow, 195, 196, 180, static_cast<std::uint8_t>(outer.Y2 - 2), SeparatorFullWidth);
    DrawWindow(OuterWindow);
    WriteCentered(Text(ProgramTitle), 1, TitleAttribute);
    WriteCentered(Text(CopyrightNotice), 2, TitleAttribute);
    // From here on everything the walk writes lands in the list window.
    const WindowPlace list = ListWindowPlace(wholeTerminal);
    OpenWindow(ListWindow, list.X1, list.Y1, list.X2, list.Y2, WindowColors, WindowCleared);
    DrawWindow(ListWindow);
}

}  // namespace gx
