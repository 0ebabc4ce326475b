// The driver's texts, the platform's way out and the text stream, as the fuzz build
// has them: the same interfaces, but an exit throws FuzzExit for the target to catch,
// and what would go to the screen is only counted, and kept where a tap asks for it.
// SetDefaults gives the start values without loading the ignore list; the ignore-list
// target loads it through its host.
#include "fuzz_stand_ins.h"

#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "platform/command_tail.h"
#include "platform/program.h"
#include "platform/terminal.h"
#include "platform/window_kit.h"

namespace gx {

namespace {
fuzz::ExitCounts exitCounts;
std::string* streamTap = nullptr;  // where the text stream's bytes go as well
}  // namespace

const std::string_view CopyrightNotice = "Copyright (c) the GX developers";

void StartPlatform(int argc, char** argv) { SetCommandTailFromWords(argc, argv); }

void EndProgram(int exitCode) {
    ++exitCounts.EndProgram;
    throw fuzz::FuzzExit{exitCode, {}};
}

void RunTimeError(std::uint16_t code, std::string_view place) {
    ++exitCounts.RunTimeError;
    throw fuzz::FuzzExit{code, "Runtime error at " + std::string(place)};
}

void SetDefaults() {
    ResetSearchState();
}

void ShowUsage() {
    ++exitCounts.EndProgram;
    throw fuzz::FuzzExit{1, "usage"};
}

void ExitWithError(const Text& message) {
    ++exitCounts.ExitWithError;
    throw fuzz::FuzzExit{1, std::string(message.View())};
}

void ClearProgress() { ProgressLine.CharCount = 0; }

void WriteProgress(const Text& text) {
    ProgressLine.CharCount = static_cast<std::uint16_t>(ProgressLine.CharCount + text.Length());
}

void PauseForKey() { LastKey = 0; }

void WriteText(std::string_view bytes) {
    exitCounts.BytesWritten += bytes.size();
    if (streamTap != nullptr) streamTap->append(bytes);
}
void WriteLine() { WriteText("\r\n"); }

void StartScreenDetached(KeySource*) { streamTap = nullptr; }
void SetTextStreamTap(std::string* tap) { streamTap = tap; }

namespace fuzz {

ExitCounts& TakenExits() { return exitCounts; }
void ResetExitCounts() { exitCounts = ExitCounts{}; }

}  // namespace fuzz
}  // namespace gx
