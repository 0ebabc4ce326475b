/*
 * Turns the search's events into plain lines: matches and listed names go through the report
 * functions, warnings and the summary to standard error. Each report write passes its result to
 * EndIfReportFailed, so a failure is dealt with there and not by the caller. The class holds no
 * state of its own; the settings and totals come from the shared search state.
 */
#include "driver/batch_presenter.h"

#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "driver/summary.h"
#include "platform/program.h"
#include "platform/report/batch_report.h"

namespace gx {

namespace {

// The path the report gives file: standard input goes by its name.
std::string_view ReportedHostPath(const FoundFile& file) { return file.StandardInput ? file.Name : file.HostPath; }

}  // namespace

bool BatchPresenter::Match(const FoundFile& file, std::int32_t lineNumber, const Text&, ShownMark,
                           std::string_view reported) {
    // The line written is reported, not the text prepared for a screen, and its size goes along
    // with the pointer because a string_view need not end in a null.
    EndIfReportFailed(ReportMatchLine(file.Name, ReportedHostPath(file), lineNumber, reinterpret_cast<const unsigned char*>(reported.data()),
                                      reported.size(), SearchSettings.ShowLines));
    return true;
}

void BatchPresenter::NotSearched(const FoundFile& file, std::int32_t lineNumber) {
    WriteStandardErrorLine(NotSearchedWarning(ReportPathText(file.Name, ReportedHostPath(file)), lineNumber));
}

void BatchPresenter::FileNotRead(const FoundFile& file, std::uint16_t code) {
    WriteStandardErrorLine(NotReadWarning(ReportPathText(file.Name, ReportedHostPath(file)), code));
}

void BatchPresenter::DirectoryNotRead(std::string_view directory, std::uint16_t code) {
    // Named without its last backslash, as the user types a directory.
    std::string_view name = directory;
    // "C:\SRC\" becomes "C:\SRC", while "\" and "C:\" keep their backslash, since without it they
    // would no longer name a root.
    if (name.size() > 1 && name.back() == '\\' && name[name.size() - 2] != ':') name.remove_suffix(1);
    WriteStandardErrorLine(NotReadWarning(ReportPathText(name, {}), code));
}

void BatchPresenter::ListName(const FoundFile& file) { EndIfReportFailed(ReportName(file.Name, ReportedHostPath(file))); }

void BatchPresenter::ShowSummary() {
    const SummaryText summary = SummaryOfTotals();
    for (const Text* line : summary.ReportLines())
        if (!line->Empty()) WriteStandardErrorLine(line->View());
    if (summary.Terminated) WriteStandardErrorLine("Terminated");
}

}  // namespace gx
