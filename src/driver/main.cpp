// GX: the entry and the main sequence, from start-up to the exit code.
#include "driver/batch_presenter.h"
#include "driver/command_line.h"
#include "driver/directory_walk.h"
#include "driver/parallel_scan.h"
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

namespace gx {
namespace {

// The results of OpenWindow are not looked at: the virtual screen is always 80 x 25,
// so every window of the layout fits.

// The title and the notice are white on blue on every display.
constexpr std::uint8_t TitleAttribute = 0x1F;

// Draws the outer window with its title, notice, separators and match-string header.
void DrawOuterWindow() {
    OpenWindow(OuterWindow, 2, 2, 79, 24, WindowColors, WindowFramed | WindowCleared);
    AddHeader(OuterWindow, MatchStringHeader(), HeaderBottomLeft);
    AddSeparator(OuterWindow, 195, 196, 180, 3, SeparatorFullWidth);
    AddSeparator(OuterWindow, 195, 196, 180, 22, SeparatorFullWidth);
    DrawWindow(OuterWindow);
    WriteCentered(Text(ProgramTitle), 1, TitleAttribute);
    WriteCentered(Text(CopyrightNotice), 2, TitleAttribute);
}

// Where a run-time error for a working directory that cannot be had arises.
constexpr std::string_view CurrentDirectoryPlace = "CurrentDirectory";

// A path is relative unless it begins at a root: a backslash, or a drive, colon and
// backslash.
bool IsRelativePath(const HostPathText& path) {
    if (!path.Empty() && path.At(1) == '\\') return false;
    return !(path.Length() >= 3 && path.At(2) == ':' && path.At(3) == '\\');
}

[[noreturn]] void RunMainSequence() {
    LoadCaseMap();
    StartScreen();
    SetDefaults();
    if (ParamCount() == 0) ShowUsage();
    const CommandLineError error = ParseCommandLine();
    if (error.Problem != CommandLineProblem::None) ExitWithError(CommandLineErrorText(error));
    if (error.Request == CommandLineRequest::Help) ShowHelp();
    if (error.Request == CommandLineRequest::Version) ShowVersion();
    // A search that starts from a working directory that cannot be had is refused
    // before a window is drawn: there is no directory to search, and the drive's root
    // is not the one meant.
    if (const std::uint16_t start = StartDirectoryError(SearchSettings.SearchPath); start != 0)
        RunTimeError(start, CurrentDirectoryPlace);
    const ReaderThreadChoice readers =
        ReaderThreadsWanted(EnvironmentValue(Text("GX_THREADS")).View(), UsableProcessors());
    ReportReaderThreads(readers);
    SetReportPathsRelative(IsRelativePath(SearchSettings.SearchPath));
    ShowHostText(SearchSettings.HostText);

    DrawOuterWindow();
    // From here on everything the walk writes lands in the list window.
    OpenWindow(ListWindow, 3, 5, 78, 21, WindowColors, WindowCleared);
    DrawWindow(ListWindow);

    // One presenter for the run: the screen, or the plain report where none can be drawn.
    ScreenPresenter screen;
    BatchPresenter batch;
    Presenter& presenter = BatchMode() ? static_cast<Presenter&>(batch) : screen;
    const ScanSetup setup = MakeScanSetup();

    // The timed interval is the whole walk, the time at every pause included.
    SearchTotals.ElapsedMs = TimeOfDayMs();
    SearchSinks sinks(readers.Threads, setup, presenter);
    FileSink& sink = sinks.Chosen();
    if (SearchSettings.HostText) {
        // Gone since the check above: the walk has nowhere to start.
        if (const std::uint16_t start = WalkHostTree(SearchSettings.SearchPath, sink); start != 0)
            RunTimeError(start, CurrentDirectoryPlace);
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
    EndProgram(0);
}

}  // namespace
}  // namespace gx

int main(int argc, char** argv) {
    gx::StartPlatform(argc, argv);
    gx::RunMainSequence();
}
