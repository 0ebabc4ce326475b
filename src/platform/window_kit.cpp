// Placeholder kit: a plain stream on standard output until the real kit lands.
#include "platform/window_kit.h"

#include <unistd.h>

namespace gx {

namespace {
// CellAt returns a reference to this one cell for every position, so it must outlive the calls.
ScreenCell blank;
// Borrowed, not owned: the string must outlive its use here, or be replaced through
// SetTextStreamTap first; null means no copy is kept.
std::string* tap = nullptr;
KeySource* keys = nullptr;
}  // namespace

std::uint16_t OpenWindow(Window& window, int x1, int y1, int x2, int y2, const ColorSet& colors,
                         std::uint8_t options) {
    window.X1 = x1;
    window.Y1 = y1;
    window.X2 = x2;
    window.Y2 = y2;
    window.Colors = colors;
    window.Options = options;
    return 0;
}
void AddHeader(Window&, const Text&, std::uint8_t) {}
void AddSeparator(Window&, unsigned char, unsigned char, unsigned char, std::uint8_t,
                  std::uint8_t) {}
void DrawWindow(Window&) {}
void CloseWindow(Window&) {}
void WriteCentered(const Text&, int, std::uint8_t) {}
void FastWrite(const Text&, int, int, std::uint8_t) {}
// Without a key source this returns 283 at once instead of waiting for input.
std::uint16_t ReadKeyCode() { return keys != nullptr ? keys->NextKey() : 283; }
void WriteText(std::string_view bytes) {
    // The copy comes before the write, so the tap receives the bytes even when output is detached
    // or fails.
    if (tap != nullptr) tap->append(bytes);
    if (keys == nullptr && ::write(1, bytes.data(), bytes.size()) < 0) return;
}
void WriteLine() { WriteText("\r\n"); }
void StartScreen() {}
// A non-null source also silences standard output, since WriteText tests the same pointer; null
// turns it back on.
void StartScreenDetached(KeySource* source) { keys = source; }
const ScreenCell& CellAt(int, int) { return blank; }
std::string RowText(int) { return std::string(80, ' '); }
int CursorRow() { return 1; }
int CursorColumn() { return 1; }
void SetTextStreamTap(std::string* t) { tap = t; }

}  // namespace gx
