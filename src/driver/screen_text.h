#pragma once
// The driver's own texts and prompt: start values, the usage text, the error exits
// (the one place where what a module found wrong becomes a message and an exit code),
// the progress-text primitives and the pause prompt on the status row.

#include <string>
#include <string_view>

#include "base/bounded_string.h"
#include "driver/command_line.h"
#include "driver/parallel_scan.h"
#include "ignore/ignore_list.h"
#include "platform/report/batch_report.h"

namespace gx {

/// The title on screen row 2.
inline constexpr std::string_view ProgramTitle = "Quennel Utilities Text Finder v 1.2";
/// The copyright notice on screen row 3.
extern const std::string_view CopyrightNotice;

/// Gives the shared records their start values, then loads the ignore list: each list
/// passed over since it cannot be read is said on one line, and so is a missing list;
/// one that cannot be stored ends the program with exit code 3.
void SetDefaults();
/// SetDefaults' second half: the ignore list loaded, and what went wrong said.
void LoadIgnoreListShown();
/// Writes the 16 lines of the usage text and ends with exit code 1.
[[noreturn]] void ShowUsage();
/// Writes the help (every option, the environment, batch mode and the exit status) on
/// standard output, asked for, and ends with exit code 0.
[[noreturn]] void ShowHelp();
/// Writes the title and the notice on standard output and ends with exit code 0.
[[noreturn]] void ShowVersion();
/// Ends the program with the run-time error of a failed write of the report, at once:
/// nothing that follows the report (the summary) is written as if all went well.
/// Nothing when every write went out.
void EndIfReportFailed(const ReportWrites& writes);
/// Says on one line, before the first window, that GX_THREADS asked for more reader
/// threads than there can be, and how many are used; nothing otherwise.
void ReportReaderThreads(const ReaderThreadChoice& readers);
/// True for a GX_THREADS the run can take: empty, "all" or digits.
bool IsThreadSetting(std::string_view setting);
/// Ends the program with exit code 1 and a message naming GX_THREADS when setting (its
/// value) is none the run can take; nothing otherwise.
void EndIfNoThreadSetting(const Text& setting);
/// Blanks the progress text, writes message and CR LF, ends with exit code 1.
[[noreturn]] void ExitWithError(const Text& message);
/// The message a command-line error is shown with.
Text CommandLineErrorText(const CommandLineError& error);
/// The warning of batch mode for a line of the file at path that /R did not search.
std::string NotSearchedWarning(std::string_view path, std::int32_t lineNumber);
/// The warning of batch mode for a file or directory at path that could not be read:
/// "gx: PATH: " and the host's reason for the DOS error code.
std::string NotReadWarning(std::string_view path, std::uint16_t code);
/// After a run with lines /R did not search, says how many on the prompt row, left of
/// the prompt; nothing after any other run.
void ShowNotSearchedNote();
/// The line (without CR LF) that says the ignore list could not be stored, with the
/// store's status; empty for an outcome that is no store failure.
Text IgnoreStoreFailureText(const IgnoreListOutcome& outcome);
/// The match string as the windows' headers show it, "[ " and " ]" round it: under /U
/// with case ignored upper-cased by the search's own Unicode rule (the match string is
/// kept as typed there), otherwise as it is held.
Text MatchStringHeader();
/// Blanks the progress text, if any, leaving the cursor at the left of its row.
void ClearProgress();
/// Writes text at the cursor and adds its length to the progress count.
void WriteProgress(const Text& text);
/// Shows the prompt on row 24, waits for a key into LastKey, blanks the prompt.
void PauseForKey();
/// Says on the prompt row, left of the prompt, that the editor command could not be
/// started; blank draws the row's left part blank again.
void ShowEditorProblem(std::string_view command);
/// Blanks what ShowEditorProblem said.
void ClearEditorProblem();
/// What a pause does when the terminal's size changes during it.
class ResizeAnswer {
public:
    /// Draws the picture again at the terminal's new size.
    virtual void LayOutAgain() = 0;

protected:
    ~ResizeAnswer() = default;
};
/// PauseForKey for a page of matches (/U): q or Q is taken as Esc; a resize during the
/// wait has answer lay the picture out again, and the wait goes on.
void PauseForPage(ResizeAnswer& answer);

}  // namespace gx
