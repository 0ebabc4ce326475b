// Placeholder way out until the terminal layer lands.
#include "platform/program.h"

#include <cstdio>
#include <cstdlib>

#include "platform/command_tail.h"

namespace gx {

void StartPlatform(int argc, char** argv) { SetCommandTailFromWords(argc, argv); }

void EndProgram(int exitCode) { std::exit(exitCode); }

void RunTimeError(std::uint16_t code, std::string_view place) {
    std::printf("Runtime error %03u at %.*s.\r\n", static_cast<unsigned>(code),
                static_cast<int>(place.size()), place.data());
    std::exit(code);
}

}  // namespace gx
