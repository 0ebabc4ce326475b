// Making the display of the run, and the program's lines as a terminal shows them.
#include "platform/terminal/host_display.h"

#include <string>

#include "platform/screen/window_kit.h"
#include "platform/terminal/batch_display.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_output.h"

namespace gx {

std::unique_ptr<HostDisplay> MakeHostDisplay(const DisplayChoice& choice) {
    if (choice.Batch) return std::make_unique<BatchDisplay>();
    return std::make_unique<TerminalDisplay>(choice.Monochrome);
}

ReportWrites WriteOutputLineOnScreen(std::string_view text) {
    WriteText(text);
    WriteLine();
    return ReportWrites{};
}

void WriteErrorLineOnConsole(std::string_view line) {
    std::string bytes(line);
    bytes += "\r\n";
    WriteOutput(bytes);
}

}  // namespace gx
