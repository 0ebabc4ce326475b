// The search on the screen. The screen is written at the start of a file, at every
// 256th line and at matches, never once per line.
#include "driver/screen_presenter.h"

#include "base/shown_text.h"
#include "driver/path_elision.h"
#include "driver/screen_layout.h"
#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "driver/summary.h"
#include "platform/program.h"
#include "platform/report/batch_report.h"
#include "platform/screen/key_decoder.h"
#include "platform/screen/window_kit.h"
#include "text/text_helpers.h"

namespace gx {

namespace {

constexpr unsigned char Backspace = 8;
// The largest power of ten a 32-bit signed number holds; no line number reaches the next.
constexpr std::int32_t LargestNumberLimit = 1'000'000'000;
// Stands for "above every 32-bit number": once reached, the width no longer grows.
constexpr std::int32_t BeyondEveryNumber = 2'147'483'647;

// Tabs in a match's text are blanks up to the next multiple of this many cells.
constexpr std::size_t TabWidth = 8;

// The cells a progress text may take on its row: the list window's width but one, so
// that the cursor stays on the row after it and the number can be erased there.
std::size_t ProgressRowCells() {
    const int cells = ListWindow.X2 - ListWindow.X1;
    return cells >= 3 ? static_cast<std::size_t>(cells) : 75;
}

// e (or E) and F4 open the selected match in the editor.
bool IsEditorKey(std::uint16_t key) {
    const unsigned char c = static_cast<unsigned char>(key & 0xFF);
    return key == KeyF4 || c == 'e' || c == 'E';
}

int ListRows() { return ListWindow.Y2 - ListWindow.Y1 + 1; }
int ListColumns() { return ListWindow.X2 - ListWindow.X1 + 1; }

}  // namespace

ScreenPresenter::ScreenPresenter(bool wholeTerminal) : WholeTerminal(wholeTerminal) {
    if (WholeTerminal) SetBreakResults(&AtBreak);
}

ScreenPresenter::~ScreenPresenter() {
    if (WholeTerminal) SetBreakResults(nullptr);
}

void ScreenPresenter::WriteResults() const {
    if (!WholeTerminal) return;
    if (Kept.LetGo() != 0) {
        const std::string count = std::to_string(Kept.LetGo());
        WriteResultText(count + (Kept.LetGo() == 1 ? " match before these is not kept" : " matches before these are not kept"));
    }
    for (std::size_t i = 0; i < Kept.Count(); ++i) {
        const KeptMatch& match = Kept.At(i);
        WriteResultLine(Kept.PathOf(match), match.Line, match.Shown.View(), match.MarkFrom, match.MarkTo);
    }
    if (SearchSettings.MatchString.Empty()) return;
    const SummaryText summary = SummaryOfTotals();
    // As batch mode writes them.
    for (const Text* line : summary.ReportLines())
        if (!line->Empty()) WriteResultText(line->View());
    if (Terminated) WriteResultText("Terminated");
}

void ScreenPresenter::ShapeShownName(std::string_view name, std::size_t numberCells) {
    const std::size_t row = ProgressRowCells();
    const PathElision e = ElidePath(name, row > numberCells + 3 ? row - numberCells : 3);
    ShownName.Clear();
    ShownName.Append(name.substr(e.HeadStart, e.HeadEnd - e.HeadStart));
    if (e.Elided) {
        ShownName.Append(ElisionMark);
        ShownName.Append(name.substr(e.TailStart));
    }
    ShownNameCells = ShownWidth(ShownName.View());
}

void ScreenPresenter::WriteProgressName(std::string_view name, std::size_t numberCells) {
    if (!SearchSettings.HostText) {
        WriteProgress(Text(name));
        return;
    }
    ShapeShownName(name, numberCells);
    WriteText(ShownName.View());
    ProgressLine.CharCount = static_cast<std::uint16_t>(ProgressLine.CharCount + ShownNameCells);
}

void ScreenPresenter::ShowNumber(std::int32_t n, bool erase) {
    ShownLine = n;
    const std::size_t numberCells = NumberText(n).Length() + 2;  // with its brackets
    if (SearchSettings.HostText && !ProgressName.empty() && ShownNameCells != 0 &&
        ShownNameCells + numberCells > ProgressRowCells()) {
        // /U: the number has grown past the row, so the name gives way further; the
        // whole progress text is written again.
        ClearProgress();
        WriteProgressName(ProgressName, numberCells);
        erase = false;
    }
    ShowLineNumber(n, erase);
}

void ScreenPresenter::BeginFile(const FoundFile& file) {
    const std::string_view name = file.Name;
    ProgressName = name;
    ProgressLine.NumberWidth = 3;
    ProgressLine.NumberLimit = 10;
    ClearProgress();
    WriteProgressName(name, 3);
    ShowNumber(0, false);
}

void ScreenPresenter::PassLines(std::int32_t before, std::uint32_t count) {
    const std::uint32_t from = static_cast<std::uint32_t>(before);
    for (std::uint32_t step = 256u - (from & 0xFFu); step <= count; step += 256u)
        ShowNumber(static_cast<std::int32_t>(from + step), true);
}

// The row with name and number stays, the line (what is shown of it) follows, then the
// pause. The line's BS and BEL show as glyphs, so that the line cannot rub out its own
// text or sound the bell; its LFs (a file with LF line ends is one line) still start
// new rows.
bool ScreenPresenter::Match(const FoundFile& file, std::int32_t lineNumber, const Text& shown, ShownMark mark,
                            std::string_view) {
    if (WholeTerminal && SearchSettings.ShowLines) return ShowMatchOnPage(file, lineNumber, shown, mark);
    ShowNumber(lineNumber, true);
    WriteLine();
    ProgressLine.CharCount = 0;
    ShownNameCells = 0;  // the row with the name is done
    if (!SearchSettings.ShowLines) return true;
    WriteFileText(shown.View());
    WriteLine();
    if (!SearchSettings.NoPause) PauseForKey();
    if (LastKey == EscKey) return false;
    WriteText("\r\n\r\n");
    WriteProgressName(file.Name, NumberText(lineNumber).Length() + 2);
    ShowNumber(lineNumber, false);
    return true;
}

// The heading row of a match is its progress text, with the line number; the text
// rows follow, and the next progress text starts on the row after them.
bool ScreenPresenter::ShowMatchOnPage(const FoundFile& file, std::int32_t lineNumber, const Text& shown,
                                      ShownMark mark) {
    LayOutAgainIfResized();
    ExpandTabs(shown.View(), mark, Expanded);
    const int rows = 1 + ShownRows(Expanded.Text, ListColumns());
    // The progress text below the matches keeps its row.
    const bool pageFull = OneMore || RowsSincePause + rows + 1 > ListRows();
    if (!SearchSettings.NoPause && RowsSincePause > 0 && pageFull && !PauseAtPageEnd()) return false;
    ShowNumber(lineNumber, true);
    WriteLine();
    ProgressLine.CharCount = 0;
    ShownNameCells = 0;
    WriteMatchText(Expanded);
    RowsSincePause += rows;
    // The path as the report writes it: standard input goes by its name, and no editor
    // opens it.
    const std::string_view hostPath = file.StandardInput ? file.Name : file.HostPath;
    Kept.Add(file.Name, Kept.SameFileAsLast(file.Name) ? std::string() : ReportPathText(file.Name, hostPath),
             lineNumber, shown, mark.From, mark.To);
    if (file.StandardInput) Kept.MarkLastUnopenable();
    WriteProgressName(file.Name, NumberText(lineNumber).Length() + 2);
    ShowNumber(lineNumber, false);
    return true;
}

void ScreenPresenter::WriteMatchText(const ExpandedText& shown) {
    const std::string_view text = shown.Text;
    WriteFileText(text.substr(0, shown.Mark.From));
    WriteFileTextIn(text.substr(shown.Mark.From, shown.Mark.To - shown.Mark.From), WindowColors.MarkAttr);
    WriteFileText(text.substr(shown.Mark.To));
    // A row filled to its last column has moved the cursor to the next row already.
    if (text.empty() || CursorColumn() != ListWindow.X1) WriteLine();
}

bool ScreenPresenter::PauseAtPageEnd() {
    PageAnswer answer{*this};
    WaitAtPause(answer);
    LayOutAgainIfResized();
    if (LastKey == EscKey) return false;
    OneMore = (LastKey & 0xFF) == '\r';
    RowsSincePause = 0;
    return true;
}

void ScreenPresenter::LayOutAgainIfResized() {
    const ScreenSize want = WholeTerminalSize(TerminalScreenSize());
    const ScreenSize& now = TheScreen().Size;
    if (want.Rows == now.Rows && want.Columns == now.Columns) return;
    SetScreenSize(want);
    DrawSearchWindows(true);
    DrawLiveView();
}

namespace {

// The list window cleared for a view drawn anew.
void ClearListWindow() {
    CloseWindow(ListWindow);
    DrawWindow(ListWindow);
}

}  // namespace

void ScreenPresenter::WriteKeptMatch(const KeptMatch& match) {
    ShapeShownName(Kept.NameOf(match), NumberText(match.Line).Length() + 2);
    WriteText(ShownName.View());
    WriteText("(" + NumberText(match.Line) + ")");
    WriteLine();
    ExpandTabs(match.Shown.View(), ShownMark{match.MarkFrom, match.MarkTo}, Redrawn);
    WriteMatchText(Redrawn);
}

int ScreenPresenter::KeptRows(std::size_t i) {
    ExpandTabs(Kept.At(i).Shown.View(), ShownMark{}, Redrawn);
    return 1 + ShownRows(Redrawn.Text, ListColumns());
}

// The last kept matches that fit above the progress text, oldest first, from the
// list window's top; the progress text after them.
void ScreenPresenter::DrawLiveView() {
    ClearListWindow();
    const int room = ListRows() - 1;
    int used = 0;
    std::size_t first = Kept.Count();
    while (first > 0) {
        const int rows = KeptRows(first - 1);
        if (used + rows > room && used > 0) break;
        used += rows;
        --first;
    }
    for (std::size_t i = first; i < Kept.Count(); ++i) WriteKeptMatch(Kept.At(i));
    RowsSincePause = std::min(RowsSincePause, used);
    ProgressLine.CharCount = 0;
    ShownNameCells = 0;
    if (!ProgressName.empty()) {
        WriteProgressName(ProgressName, ProgressLine.NumberWidth);
        WriteProgress("(" + NumberText(ShownLine) + ")");
    }
}

// The rows the browse view may take: those of the list window above the summary at
// the last prompt, else all but its last row, where the stream would scroll.
int ScreenPresenter::BrowseRows() const {
    if (AtLastPrompt) return SummaryWindow.Y1 - 1 - ListWindow.Y1;
    return ListRows() - 1;
}

// The kept matches from the first shown on, as many as fit, the selected one under
// the bar; at the last prompt the summary drawn again over the list.
void ScreenPresenter::DrawBrowseView() {
    if (Selected < FirstShown) FirstShown = Selected;
    const int room = BrowseRows();
    for (;;) {
        int rows = 0;
        for (std::size_t i = FirstShown; i <= Selected; ++i) rows += KeptRows(i);
        if (rows <= room || FirstShown == Selected) break;
        ++FirstShown;
    }
    if (AtLastPrompt) CloseWindow(SummaryWindow);
    ClearListWindow();
    int used = 0;
    ShownInView = 0;
    for (std::size_t i = FirstShown; i < Kept.Count(); ++i) {
        const int rows = KeptRows(i);
        if (used + rows > room && i > Selected) break;
        WriteKeptMatch(Kept.At(i));
        if (i == Selected) SelectRows(ListWindow, used + 1, used + rows, true);
        used += rows;
        ++ShownInView;
    }
    ProgressLine.CharCount = 0;
    if (AtLastPrompt) {
        if (!SearchSettings.MatchString.Empty()) gx::ShowSummary(Terminated);
        ShowNotSearchedNote();
    }
}

// At a pause of the live view the bar stands on the last match, just above the
// progress text.
void ScreenPresenter::SelectLastInLiveView(bool selected) {
    if (Kept.Count() == 0) return;
    const int rows = KeptRows(Kept.Count() - 1);
    const int progressRow = CursorRow() - ListWindow.Y1 + 1;
    if (progressRow - rows >= 1) SelectRows(ListWindow, progressRow - rows, progressRow - 1, selected);
}

bool ScreenPresenter::MoveSelection(std::uint16_t key) {
    if (Kept.Count() == 0) return false;
    const std::size_t last = Kept.Count() - 1;
    const std::size_t page = std::max<std::size_t>(ShownInView > 1 ? ShownInView - 1 : 1, 1);
    switch (key) {
        case KeyUp: Selected = Selected > 0 ? Selected - 1 : 0; break;
        case KeyDown: Selected = std::min(Selected + 1, last); break;
        case KeyPageUp:
            Selected = Selected > page ? Selected - page : 0;
            FirstShown = Selected;
            break;
        case KeyPageDown: Selected = std::min(Selected + page, last); break;
        case KeyHome: Selected = 0; break;
        case KeyEnd: Selected = last; break;
        default: return false;
    }
    return true;
}

void ScreenPresenter::WaitAtPause(ResizeAnswer& answer) {
    Selected = Kept.Count() > 0 ? Kept.Count() - 1 : 0;
    // The browse view starts where the live view does, as far as it can.
    FirstShown = Selected;
    for (int rows = Kept.Count() > 0 ? KeptRows(Selected) : 0; FirstShown > 0;) {
        rows += KeptRows(FirstShown - 1);
        if (rows > BrowseRows()) break;
        --FirstShown;
    }
    ShownInView = 0;
    Browsing = false;
    // At the last prompt the summary is the picture; the bar comes up with the first
    // key that moves it.
    if (!AtLastPrompt) SelectLastInLiveView(true);
    for (;;) {
        PauseForPage(answer);
        if (EditorProblemShown) {
            ClearEditorProblem();
            EditorProblemShown = false;
        }
        if (IsEditorKey(LastKey)) {
            OpenSelectedInEditor(answer);
            continue;
        }
        if (!MoveSelection(LastKey)) break;
        Browsing = true;
        DrawBrowseView();
    }
    if (AtLastPrompt) return;
    if (Browsing) {
        DrawLiveView();
    } else {
        SelectLastInLiveView(false);
    }
}

void ScreenPresenter::OpenSelectedInEditor(ResizeAnswer& answer) {
    if (Kept.Count() == 0 || !Kept.At(Selected).Openable) return;
    const KeptMatch& match = Kept.At(Selected);
    const EditorRun run = OpenInEditor(match.Line, Kept.PathOf(match));
    // The terminal may have another size now; the pause is drawn again either way.
    answer.LayOutAgain();
    if (!run.Started) {
        ShowEditorProblem(run.Command);
        EditorProblemShown = true;
    }
}

void ScreenPresenter::ShowSelectionAgain() {
    if (Browsing) {
        DrawBrowseView();
    } else if (!AtLastPrompt) {
        SelectLastInLiveView(true);
    }
}

// Counted in the totals by the scan; the screen says so once, at the last pause.
void ScreenPresenter::NotSearched(const FoundFile&, std::int32_t) {}

// Counted in the totals; under /U the summary says how many, without /U nothing does.
void ScreenPresenter::FileNotRead(const FoundFile&, std::uint16_t) {}
void ScreenPresenter::DirectoryNotRead(std::string_view, std::uint16_t) {}

void ScreenPresenter::EndFile() { ProgressName = {}; }

void ScreenPresenter::ListName(const FoundFile& file) {
    const std::string_view name = file.Name;
    if (SearchSettings.HostText) {
        ShapeShownName(name, 0);
        WriteText(ShownName.View());
    } else {
        WriteText(Text(name));
    }
    WriteLine();
}

void ScreenPresenter::ShowSummary() {
    Terminated = LastKey == EscKey;
    gx::ShowSummary(Terminated);
}

void ScreenPresenter::FinalPause() {
    ShowNotSearchedNote();
    if (!WholeTerminal) {
        PauseForKey();
        return;
    }
    SummaryAnswer answer{*this};
    AtLastPrompt = true;
    WaitAtPause(answer);
}

void ScreenPresenter::PageAnswer::LayOutAgain() {
    Shows.LayOutAgainIfResized();
    Shows.ShowSelectionAgain();
}

void ScreenPresenter::SummaryAnswer::LayOutAgain() {
    Shows.LayOutAgainIfResized();
    if (!SearchSettings.MatchString.Empty()) gx::ShowSummary(Shows.Terminated);
    ShowNotSearchedNote();
    Shows.ShowSelectionAgain();
}

void ExpandTabs(std::string_view shown, ShownMark mark, ExpandedText& out) {
    out.Text.clear();
    std::size_t cells = 0;
    std::size_t markFrom = 0;
    std::size_t markTo = 0;
    for (std::size_t at = 0; at <= shown.size();) {
        if (at == mark.From) markFrom = out.Text.size();
        if (at == mark.To) markTo = out.Text.size();
        if (at == shown.size()) break;
        if (shown[at] == '\t') {
            const std::size_t blanks = TabWidth - cells % TabWidth;
            out.Text.append(blanks, ' ');
            cells += blanks;
            ++at;
            continue;
        }
        const ShownChar c = NextShownChar(shown, at);
        out.Text.append(shown.substr(at, c.Length));
        cells += c.Width;
        // A mark never starts or ends inside a character; should it, it moves to the
        // character's end.
        for (std::size_t inside = at + 1; inside < at + c.Length; ++inside) {
            if (inside == mark.From) markFrom = out.Text.size();
            if (inside == mark.To) markTo = out.Text.size();
        }
        at += c.Length;
    }
    out.Mark = mark.To > mark.From ? ExpandedMark{markFrom, std::max(markFrom, markTo)} : ExpandedMark{};
}

int ShownRows(std::string_view shown, int columns) {
    int rows = 1;
    int used = 0;  // cells taken on the last row
    for (std::size_t at = 0; at < shown.size();) {
        const ShownChar c = NextShownChar(shown, at);
        at += c.Length;
        if (c.Width == 0) continue;
        if (used + c.Width > columns) {
            ++rows;
            used = 0;
        }
        used += c.Width;
    }
    return rows;
}

void ShowLineNumber(std::int32_t n, bool erase) {
    const Text number = "(" + NumberText(n) + ")";
    if (erase) {
        WriteText(RepeatChar(Backspace, static_cast<std::uint8_t>(ProgressLine.NumberWidth & 0xFF)));
        // May pass below zero for a moment (after a match with /F); the number written
        // next brings it back.
        ProgressLine.CharCount =
            static_cast<std::uint16_t>(ProgressLine.CharCount - ProgressLine.NumberWidth);
    }
    WriteProgress(number);
    // Widen by one digit per power of ten passed. Ten times 10^9 does not fit in 32
    // bits, and wrapped products would widen wrongly or never end, so the limit stops
    // above every 32-bit number there.
    while (n >= ProgressLine.NumberLimit && ProgressLine.NumberLimit != BeyondEveryNumber) {
        ProgressLine.NumberWidth = static_cast<std::uint16_t>(ProgressLine.NumberWidth + 1);
        ProgressLine.NumberLimit = ProgressLine.NumberLimit >= LargestNumberLimit
                                       ? BeyondEveryNumber
                                       : ProgressLine.NumberLimit * 10;
    }
}

}  // namespace gx
