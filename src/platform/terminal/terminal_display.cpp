// The terminal display: each call goes to the part of the terminal that does it.
#include "platform/terminal/terminal_display.h"

namespace gx {

std::uint16_t TerminalDisplay::ReadKey() {
    renderer_.SetKeyAwaited(true);
    renderer_.FlushPicture();
    const std::uint16_t key = keyboard_.ReadKey(&renderer_);
    renderer_.SetKeyAwaited(false);
    return key;
}

}  // namespace gx
