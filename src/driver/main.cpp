// GX: the entry and the main sequence, from start-up to the exit code.
#include <string>
#include <string_view>

#include "driver/batch_presenter.h"
#include "driver/command_line.h"
#include "driver/directory_walk.h"
#include "driver/parallel_scan.h"
#include "driver/screen_layout.h"
#include "driver/screen_presenter.h"
#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "driver/summary.h"
#include "base/dos_services.h"
#include "platform/posix/background_threads.h"
#include "platform/report/batch_report.h"
#include "platform/terminal/display_mode.h"
#include "platform/program.h"
#include "platform/screen/window_kit.h"
#include "text/match_engine.h"
#include "text/text_helpers.h"

#include <algorithm>

namespace gx {
namespace {

// Where a run-time error for a working directory that cannot be had arises.
constexpr std::string_view CurrentDirectoryPlace = "CurrentDirectory";

// A path is relative unless it begins at a root: a backslash, or a drive, colon and
// backslash.
bool IsRelativePath(std::string_view path) {
    if (!path.empty() && path[0] == '\\') return false;
    return !(path.size() >= 3 && path[1] == ':' && path[2] == '\\');
}

// The mask that stands for standard input (/U).
constexpr std::string_view StandardInputMask = "-";

// True when the run searches standard input (/U): a mask "-", or a match string and no
// mask at all with standard input a pipe or a file, as grep reads it.
bool SearchesStandardInput() {
    if (!SearchSettings.HostText) return false;
    for (const std::string& mask : SearchSettings.HostMasks)
        if (mask == StandardInputMask) return true;
    return SearchSettings.HostMasks.empty() && !SearchSettings.MatchString.Empty() && StandardInputIsData();
}

// A search that starts from a working directory that cannot be had is refused before
// a window is drawn: there is no directory to search, and the drive's root is not the
// one meant. relative becomes true when start is relative.
void CheckWalkStart(const HostPathText& start, bool& relative) {
    if (const std::uint16_t error = StartDirectoryError(start); error != 0) RunTimeError(error, CurrentDirectoryPlace);
    relative = relative || IsRelativePath(start.View());
}

// Checks the start of every walk of the run (each mask's directory part), and makes
// the report's paths relative when any of them is, or when no tree is walked.
void CheckWalkStarts(bool standardInput) {
    bool relative = false;
    bool walks = false;
    if (!SearchSettings.HostText || SearchSettings.HostMasks.empty()) {
        walks = !standardInput;
        if (walks) CheckWalkStart(SearchSettings.SearchPath, relative);
    } else {
        for (const std::string& mask : SearchSettings.HostMasks) {
            if (mask == StandardInputMask) continue;
            walks = true;
            CheckWalkStart(HostDirectoryPart(mask), relative);
        }
    }
    SetReportPathsRelative(relative || !walks);
}

// /U: the walk of every mask in turn, as each alone would be walked, into one sink;
// standard input where its mask stands, or alone when it is searched without one.
void WalkHostMasks(bool standardInput, FileSink& sink) {
    if (SearchSettings.HostMasks.empty()) {
        if (standardInput) {
            OfferStandardInput(sink);
            sink.DirectoryDone();
        } else if (const std::uint16_t start = WalkHostTree(SearchSettings.SearchPath, sink); start != 0) {
            RunTimeError(start, CurrentDirectoryPlace);  // gone since the check: nowhere to start
        }
        return;
    }
    for (const std::string& mask : SearchSettings.HostMasks) {
        if (LastKey == EscKey) return;
        if (mask == StandardInputMask) {
            OfferStandardInput(sink);
            sink.DirectoryDone();
        } else if (const std::uint16_t start = WalkHostMask(mask, sink); start != 0) {
            RunTimeError(start, CurrentDirectoryPlace);
        }
    }
}

// The exit status of a search that ran to its end. On the screen without /U it is 0,
// as it always was; in batch mode and under /U it says what scripts ask, as grep does:
// 0 when a match was found or a name listed, 1 when nothing was, and 2, whatever was
// found, when a file or directory could not be read.
int SearchExitStatus() {
    if (!BatchMode() && !SearchSettings.HostText) return 0;
    if (SearchTotals.FilesNotRead != 0 || SearchTotals.DirectoriesNotRead != 0) return 2;
    return SearchTotals.MatchesFound != 0 || SearchTotals.NamesListed != 0 ? 0 : 1;
}

[[noreturn]] void RunMainSequence() {
    LoadCaseMap();
    // The command line is read before the display is chosen, since a search of
    // standard input takes the keys from the terminal; what it says is shown once the
    // screen is started, after the ignore list's messages.
    ResetSearchState();
    const CommandLineError error = ParseCommandLine();
    const bool searched = error.Problem == CommandLineProblem::None && error.Request == CommandLineRequest::Search;
    const bool standardInput = searched && SearchesStandardInput();
    StartScreen(standardInput);
    LoadIgnoreListShown();
    if (ParamCount() == 0) ShowUsage();
    if (error.Problem != CommandLineProblem::None) ExitWithError(CommandLineErrorText(error));
    if (error.Request == CommandLineRequest::Help) ShowHelp();
    if (error.Request == CommandLineRequest::Version) ShowVersion();
    CheckWalkStarts(standardInput);
    const Text threads = EnvironmentValue(Text("GX_THREADS"));
    EndIfNoThreadSetting(threads);
    const ReaderThreadChoice readers = ReaderThreadsWanted(threads.View(), UsableProcessors());
    ReportReaderThreads(readers);
    ShowHostText(SearchSettings.HostText);
    SetReportHostText(SearchSettings.HostText);

    // Under /U the picture fills the terminal.
    const bool wholeTerminal = SearchSettings.HostText && !BatchMode();
    if (wholeTerminal) {
        SetScreenSize(WholeTerminalSize(TerminalScreenSize()));
        AnswerResizesWithKey(true);
    }
    DrawSearchWindows(wholeTerminal);

    // One presenter for the run: the screen, or the plain report where none can be drawn.
    ScreenPresenter screen(wholeTerminal);
    BatchPresenter batch;
    Presenter& presenter = BatchMode() ? static_cast<Presenter&>(batch) : screen;
    ScanSetup setup = MakeScanSetup();
    // The plain report writes a match's line as read: what the screen would show of it
    // is never made, here or by the readers, nor kept in their records.
    setup.ShownText = !BatchMode();

    // The timed interval is the whole walk, the time at every pause included.
    SearchTotals.ElapsedMs = TimeOfDayMs();
    // Never more readers than processors: one more would only wait for a CPU.
    SearchSinks sinks(std::min(readers.Threads, UsableProcessors()), setup, presenter);
    FileSink& sink = sinks.Chosen();
    if (SearchSettings.HostText) {
        WalkHostMasks(standardInput, sink);
    } else {
        WalkDirectory(Text(SearchSettings.SearchPath), sink);  // at most 64 without /U
    }
    sink.Finish();
    // The report's last bytes go out before the summary, which says nothing of a
    // report cut short.
    EndIfReportFailed(FlushReport());
    // Two's complement: a walk past midnight gives a negative duration.
    SearchTotals.ElapsedMs = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(TimeOfDayMs()) - static_cast<std::uint32_t>(SearchTotals.ElapsedMs));

    const bool withSummary = !SearchSettings.MatchString.Empty();
    if (withSummary) presenter.ShowSummary();
    presenter.FinalPause();
    if (withSummary) CloseWindow(SummaryWindow);
    CloseWindow(ListWindow);
    CloseWindow(OuterWindow);
    // Under /U what the screen showed stays in the scrollback.
    screen.WriteResults();
    EndProgram(SearchExitStatus());
}

}  // namespace
}  // namespace gx

int main(int argc, char** argv) {
    gx::StartPlatform(argc, argv);
    gx::RunMainSequence();
}
