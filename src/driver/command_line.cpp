// Placeholder parser: the last word is the match string, until the real parser lands.
#include "driver/command_line.h"

#include "driver/search_state.h"
#include "platform/command_tail.h"

namespace gx {

std::int16_t ParamCount() {
    std::int16_t count = 0;
    bool between = true;
    for (unsigned char c : CommandTail()) {
        if (c <= 32) {
            between = true;
        } else if (between) {
            ++count;
            between = false;
        }
    }
    return count;
}

Text ParamStr(std::int16_t) { return Text(); }
Text TailWord(std::string_view, std::int16_t, std::size_t& position) {
    position = 0;
    return Text();
}
Text QuotedParameter(std::int16_t&, bool& found) {
    found = false;
    return Text();
}
void NextParameter(std::int16_t&, bool, bool, Text&) {}
Text DecodeCharCodes(const Text& text, bool) { return text; }
void ParseCommandLine() {}

}  // namespace gx
