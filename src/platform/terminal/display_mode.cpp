#include "platform/terminal/display_mode.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace gx {
namespace {

constexpr int OutputFd = 1;
// Fewer colours than DOS's eight background colours cannot show the colour picture.
constexpr int LeastColours = 8;

struct DisplayState {
    bool Chosen = false;
    DisplayChoice Choice;
};

// The choice is the process's (its standard output, its environment), made once at
// start-up and only read after, by the main sequence through BatchMode().
DisplayState Mode;

}  // namespace

DisplayChoice ChooseDisplay(bool outputIsTerminal, const char* term, const char* noColor,
                            const TerminalCapabilities& capabilities) {
    DisplayChoice choice;
    const bool dumb = term != nullptr && std::string_view(term) == "dumb";
    choice.Batch = !outputIsTerminal || dumb || !capabilities.AddressesCursor;
    choice.Monochrome = (noColor != nullptr && *noColor != '\0') || capabilities.Colors < LeastColours;
    return choice;
}

DisplayChoice ChooseThisDisplay() {
    if (Mode.Chosen) return Mode.Choice;
    Mode.Chosen = true;
    const bool outputIsTerminal = ::isatty(OutputFd) == 1;
    // Only a terminal has a terminfo entry worth reading.
    const TerminalCapabilities capabilities = outputIsTerminal ? CapabilitiesOfThisTerminal() : TerminalCapabilities{};
    Mode.Choice = ChooseDisplay(outputIsTerminal, std::getenv("TERM"), std::getenv("NO_COLOR"), capabilities);
    return Mode.Choice;
}

void ChooseBatchMode() {
    ChooseThisDisplay();
    Mode.Choice.Batch = true;
}

bool BatchMode() { return Mode.Choice.Batch; }

}  // namespace gx
