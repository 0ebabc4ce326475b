#pragma once
// The search shown on the screen: each file's progress text in the list window (its
// name and the number of the line reached, every 256th line and at matches), each
// match under its file's name and line number with the pause after it, the names
// listed without a match string, and the summary window.
//
// Under /U on a terminal the screen is as large as the terminal: a match takes its
// heading row and its text rows, no blank rows, and the search pauses once the matches
// since the last pause fill the list window; a resize lays the picture out again with
// the last matches shown.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bounded_string.h"
#include "driver/kept_matches.h"
#include "driver/presenter.h"
#include "driver/screen_text.h"
#include "platform/screen/window_kit.h"

namespace gx {

/// Bytes of an expanded text that matched, [From, To).
struct ExpandedMark {
    std::size_t From = 0;  ///< the first byte that matched
    std::size_t To = 0;    ///< one past the last
};

/// A match's text as its rows show it: tabs made blanks, the mark moved with them.
struct ExpandedText {
    std::string Text;   ///< the bytes, tabs replaced
    ExpandedMark Mark;  ///< where the bytes that matched are now
};

/// Puts shown into out with every tab replaced by blanks up to the next multiple of 8
/// cells from the text's start, and mark moved along.
void ExpandTabs(std::string_view shown, ShownMark mark, ExpandedText& out);

class ScreenPresenter final : public Presenter {
public:
    /// wholeTerminal: the /U screen as large as the terminal, a page at a time, and
    /// what it showed left on the normal screen at the end, also after Ctrl-Break.
    explicit ScreenPresenter(bool wholeTerminal = false);
    ~ScreenPresenter();
    ScreenPresenter(const ScreenPresenter&) = delete;
    ScreenPresenter& operator=(const ScreenPresenter&) = delete;
    /// With the whole terminal, once the picture is left: the matches shown, as the
    /// report writes them, and the summary's lines; nothing otherwise.
    void WriteResults() const;
    void BeginFile(const FoundFile& file) override;
    void PassLines(std::int32_t before, std::uint32_t count) override;
    bool Match(const FoundFile& file, std::int32_t lineNumber, const Text& shown, ShownMark mark,
               std::string_view reported) override;
    void NotSearched(const FoundFile& file, std::int32_t lineNumber) override;
    void FileNotRead(const FoundFile& file, std::uint16_t code) override;
    void DirectoryNotRead(std::string_view directory, std::uint16_t code) override;
    void EndFile() override;
    void ListName(const FoundFile& file) override;
    void ShowSummary() override;
    void FinalPause() override;

private:
    // Shows n in brackets after the name, over the number shown before when erase;
    // under /U the name gives way further when the number outgrows its row.
    void ShowNumber(std::int32_t n, bool erase);
    // /U: name as it fits its row with numberCells cells after it, into ShownName.
    void ShapeShownName(std::string_view name, std::size_t numberCells);
    // Writes name as the start of the progress text; under /U elided to leave
    // numberCells cells for the number on the row.
    void WriteProgressName(std::string_view name, std::size_t numberCells);

    // /U on a terminal: the match on the rows it needs, paused for when it would push
    // the first match since the last pause out of the list window.
    bool ShowMatchOnPage(const FoundFile& file, std::int32_t lineNumber, const Text& shown, ShownMark mark);
    // Writes what the text rows of a match show, the mark in its own attribute, and
    // ends its last row.
    void WriteMatchText(const ExpandedText& shown);
    // A key at a page's end; false when it stops the search.
    bool PauseAtPageEnd();
    // The terminal's size changed: every window drawn again at the new size, the last
    // kept matches in the list window and the progress text below them.
    void LayOutAgainIfResized();
    // The list window as the search left it: the last kept matches, the progress text.
    void DrawLiveView();
    // The heading and text rows of a kept match.
    void WriteKeptMatch(const KeptMatch& match);
    // The list rows the kept match i takes.
    int KeptRows(std::size_t i);
    // Browsing: the rows the view may take; the view drawn with the bar on Selected.
    int BrowseRows() const;
    void DrawBrowseView();
    // The bar on the last match of the live view, or taken off it.
    void SelectLastInLiveView(bool selected);
    // Moves Selected as key asks; false for a key that does not browse.
    bool MoveSelection(std::uint16_t key);
    // A pause at the whole terminal: browse keys move the bar over the kept matches,
    // any other key ends the pause, in LastKey; the live view is back after it.
    void WaitAtPause(ResizeAnswer& answer);
    // After the picture was laid out again: the bar where it was.
    void ShowSelectionAgain();
    // The selected match opened in the editor, the pause drawn again after it.
    void OpenSelectedInEditor(ResizeAnswer& answer);

    // A resize at a page's end: the list laid out again.
    struct PageAnswer final : ResizeAnswer {
        explicit PageAnswer(ScreenPresenter& shows) : Shows(shows) {}
        void LayOutAgain() override;
        ScreenPresenter& Shows;
    };
    // A resize at the last prompt: the list and the summary laid out again.
    struct SummaryAnswer final : ResizeAnswer {
        explicit SummaryAnswer(ScreenPresenter& shows) : Shows(shows) {}
        void LayOutAgain() override;
        ScreenPresenter& Shows;
    };

    // Ctrl-Break: the results, instead of the last picture.
    struct ResultsAtBreak final : BreakResults {
        explicit ResultsAtBreak(const ScreenPresenter& shows) : Shows(shows) {}
        void WriteAfterPicture() override { Shows.WriteResults(); }
        const ScreenPresenter& Shows;
    };

    const bool WholeTerminal;
    ResultsAtBreak AtBreak{*this};
    int RowsSincePause = 0;          // list rows the matches since the last pause took
    bool OneMore = false;            // Enter at the last pause: pause after one match
    bool AtLastPrompt = false;       // the pause is the last prompt, under the summary
    bool Terminated = false;         // the summary says Esc or q stopped the search
    bool Browsing = false;           // a key moved the bar at this pause
    bool EditorProblemShown = false; // the prompt row says the editor did not start
    std::size_t Selected = 0;        // the kept match under the bar
    std::size_t FirstShown = 0;      // the kept match at the browse view's top
    std::size_t ShownInView = 0;     // kept matches the browse view shows
    KeptMatches Kept;                // the matches shown, for laying out again
    ExpandedText Expanded;           // the text of the match being shown
    ExpandedText Redrawn;            // the text of a kept match laid out again
    std::string_view ProgressName;  // the name of the file being scanned, as given
    HostPathText ShownName;         // /U: that name as the progress text shows it
    std::size_t ShownNameCells = 0; // /U: the cells it takes; 0 once its row is done
    std::int32_t ShownLine = 0;     // the number the progress text shows
};

/// Shows n in brackets after the name, over the number shown before when erase.
void ShowLineNumber(std::int32_t n, bool erase);
/// The rows of a window columns wide the text stream takes for shown, the host's text:
/// wrapped at the last column, a wide character that finds one cell left on its row
/// going to the next; at least one.
int ShownRows(std::string_view shown, int columns);

}  // namespace gx
