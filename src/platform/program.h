#pragma once
// The program's way in and out on the host: taking the shell's words, the display of
// the run chosen once, ending with an exit code, and the run-time error exit. Every way
// out gives the terminal back.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/report/batch_report.h"

namespace gx {

/// Opens each of standard input, output and error that is closed on /dev/null (input
/// for reading, the others for writing), so that no file opened later takes its place.
void OpenClosedStandardDescriptors();

/// Opens the closed standard descriptors, takes the host's arguments (the command
/// tail) and puts the POSIX DOS services in use; call first.
void StartPlatform(int argc, char** argv);

/// True when standard input is a pipe or a regular file: data, not keys.
bool StandardInputIsData();

/// Chooses the display of the run, once (the terminal, or the batch display when
/// standard output is not a terminal GX can draw on), and starts the window kit on it:
/// the whole screen is the output area, the cursor at the top left, text in 0x07. Also
/// takes the terminal's mode (given back at every way out) and catches Ctrl-Break
/// (SIGINT) and the signals that end a run. With searchesStandardInput (/U), standard
/// input's bytes are kept aside for the search and a screen's keys come from the
/// controlling terminal; where there is none, or standard input is that terminal, the
/// run is in batch mode.
void StartScreen(bool searchesStandardInput);

/// What a block read does on the program's thread, for a wait on other threads' reads:
/// the picture held back goes out once its frame is due, and Ctrl-Break is acted on.
void UpdateScreenAndCheckBreak();

/// A line of the program's own output on standard output (the help and version
/// texts): LF-ended in batch mode, failed as the report's writes are; through the text
/// stream on a terminal, where it is never failed.
[[nodiscard]] ReportWrites ReportOutputLine(std::string_view text);

/// The host's own words for a failure of the DOS error code, as its C library says
/// them: "Permission denied" for access denied.
std::string HostErrorReason(std::uint16_t code);
/// How opening a file in the editor went.
struct EditorRun {
    bool Started = false;  ///< the editor ran (whatever it ended with)
    std::string Command;   ///< the editor's command, as the environment gives it
};
/// Opens path at line in the editor: $VISUAL, else $EDITOR, else vi, its words split
/// as a shell splits them (no command substitution), then "+LINE" and the path ("./"
/// before a path that starts with - or +). The terminal is given back in its normal
/// mode while the editor runs and Ctrl-C meanwhile is the editor's alone; then the
/// picture is taken up again and sent whole.
EditorRun OpenInEditor(std::int32_t line, std::string_view path);

/// Ends the program with exitCode after giving the terminal back.
[[noreturn]] void EndProgram(int exitCode);

/// Writes "Runtime error NNN at PLACE." and CR LF, then ends with code as exit code.
/// While windows are open the last picture is first left on the normal screen.
[[noreturn]] void RunTimeError(std::uint16_t code, std::string_view place);

}  // namespace gx
