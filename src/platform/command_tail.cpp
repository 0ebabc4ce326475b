// Placeholder tail: the words joined with blanks, until the real rebuild lands.
#include "platform/command_tail.h"

namespace gx {

namespace {
std::string tail;
}  // namespace

void SetCommandTailFromWords(int argc, const char* const* argv) {
    tail.clear();
    for (int i = 1; i < argc; ++i) {
        tail += ' ';
        tail += argv[i];
    }
}
void SetCommandTail(std::string_view text) { tail = std::string(text); }
std::string_view CommandTail() { return tail; }

}  // namespace gx
