#include "driver/batch_presenter.h"

#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "driver/summary.h"
#include "platform/report/batch_report.h"

namespace gx {

bool BatchPresenter::Match(std::string_view name, std::int32_t lineNumber, const Text&, std::string_view reported) {
    EndIfReportFailed(ReportMatchLine(name, lineNumber, reinterpret_cast<const unsigned char*>(reported.data()),
                                      reported.size(), SearchSettings.ShowLines));
    return true;
}

void BatchPresenter::NotSearched(std::string_view name, std::int32_t lineNumber) {
    WriteStandardErrorLine(NotSearchedWarning(ReportPathText(name), lineNumber));
}

void BatchPresenter::ListName(std::string_view name) { EndIfReportFailed(ReportName(name)); }

void BatchPresenter::ShowSummary() {
    const SummaryText summary = SummaryOfTotals();
    for (const Text* line : {&summary.Files, &summary.Lines, &summary.Matches, &summary.Speed})
        if (!line->Empty()) WriteStandardErrorLine(line->View());
    if (summary.Terminated) WriteStandardErrorLine("Terminated");
}

}  // namespace gx
