// The scan of one file. The per-line path is kept to the line reader, one memchr for
// a NUL, the search and the counters: nothing is allocated or copied per line, and the
// screen is written only at the start of a file, at every 256th line and at matches.
// In batch mode no screen is drawn, so none is written: the matches and names go to the
// report, and the counts are kept (the progress text alone was a tenth of the time).
//
// Most lines hold no match, and a line can only hold one where the raw bytes of its
// block do. So before each line the unread part of the block is searched once as a
// whole: every line that ends before the first place the match string occurs there is
// counted in bulk, without being copied or searched, and only the line holding that
// place, or the line that runs into the next block, goes through the line reader and
// the search one by one. The counts, the line numbers and the text stream come out as
// the line-by-line path gives them: the lines passed over are the same, and the
// progress number is written for every 256th of them in turn.
#include "driver/file_scan.h"

#include <array>
#include <cstring>

#include "base/shown_text.h"
#include "driver/parallel_scan.h"
#include "driver/path_elision.h"
#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "ignore/ignore_list.h"
#include "platform/report/batch_report.h"
#include "platform/terminal/display_mode.h"
#include "platform/screen/window_kit.h"
#include "text/host_lines.h"
#include "text/line_skip.h"
#include "text/match_engine.h"
#include "text/text_helpers.h"

namespace gx {

namespace {

constexpr std::size_t NameLimit = 64;         // DOS paths hold at most 64 characters
constexpr std::size_t ShownLineLimit = 255;   // the most of a matching line that is shown
constexpr unsigned char Backspace = 8;
// The largest power of ten a 32-bit signed number holds; no line number reaches the next.
constexpr std::int32_t LargestNumberLimit = 1'000'000'000;
// Stands for "above every 32-bit number": once reached, the width no longer grows.
constexpr std::int32_t BeyondEveryNumber = 2'147'483'647;

ScanRoom MainRoom;                         // the room of every file scanned on this thread
bool BlockScan = true;                     // lines without a match are passed over in bulk
std::uint16_t BlockSize = ScanBlockSize;   // how much of a room's block a file is read through
std::string_view ProgressName;             // the name of the file being scanned, as given
HostPathText ShownName;                    // /U: that name as the progress text shows it
std::size_t ShownNameCells = 0;            // /U: the cells it takes

// Adds one to a 32-bit signed counter with two's complement wrap-around.
std::int32_t OneMore(std::int32_t count) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
}

// The bytes of the line just read ahead of its first NUL; the reader gave the count
// stored, so only that much is looked at.
std::uint16_t SearchedLength(const ScanRoom& room) {
    const std::uint16_t stored = room.Input.LineLength;
    const void* nul = std::memchr(room.Line.data(), 0, stored);
    if (nul == nullptr) return stored;
    return static_cast<std::uint16_t>(static_cast<const unsigned char*>(nul) - room.Line.data());
}

// The offset of the first occurrence of the match string in text[0..n-1], or NoMatch.
std::uint16_t FirstOccurrence(const unsigned char* text, std::uint16_t n) {
    const Text& matchString = SearchSettings.MatchString;
    return SearchSettings.IgnoreCase ? FindMatchNoCase(text, n, MatchTable, matchString)
                                     : FindMatch(text, n, MatchTable, matchString);
}

// True when the line just read holds the match string.
bool LineMatches(const ScanRoom& room) {
    return FirstOccurrence(room.Line.data(), SearchedLength(room)) != NoMatch;
}

// Counts count lines passed over after lineNumber, as the line-by-line path counts
// them, with the progress number shown at every multiple of 256 among them, in order.
void CountPassedLines(std::uint32_t count, std::int32_t& lineNumber) {
    const std::uint32_t from = static_cast<std::uint32_t>(lineNumber);
    if (!BatchMode())
        for (std::uint32_t step = 256u - (from & 0xFFu); step <= count; step += 256u)
            ShowLineNumber(static_cast<std::int32_t>(from + step), true);
    lineNumber = static_cast<std::int32_t>(from + count);
    SearchTotals.LinesSearched =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(SearchTotals.LinesSearched) + count);
}

// The match string prepared for the bulk path, with what it was prepared from. The
// match string and the case rule stay the same for a whole run, so it is prepared
// once, and again only when one of them differs from what it was made from.
struct PreparedPattern {
    bool Valid = false;
    Text Match;
    bool IgnoreCase = false;
    std::array<std::uint8_t, 256> Upper{};
    BlockPattern Pattern;  // its bytes are those of Match here
} Prepared;

const BlockPattern& CurrentBlockPattern() {
    const Text& match = SearchSettings.MatchString;
    if (!Prepared.Valid || Prepared.IgnoreCase != SearchSettings.IgnoreCase ||
        !(Prepared.Match == match) || Prepared.Upper != UpperMap) {
        Prepared.Match = match;
        Prepared.IgnoreCase = SearchSettings.IgnoreCase;
        Prepared.Upper = UpperMap;
        Prepared.Pattern = PrepareBlockPattern(Prepared.Match, Prepared.IgnoreCase);
        Prepared.Valid = true;
    }
    return Prepared.Pattern;
}

// The cells a progress text may take on its row: the list window's width but one, so
// that the cursor stays on the row after it and the number can be erased there.
std::size_t ProgressRowCells() {
    const int cells = ListWindow.X2 - ListWindow.X1;
    return cells >= 3 ? static_cast<std::size_t>(cells) : 75;
}

// /U: name as it fits its row with numberCells cells after it, into ShownName.
void ShapeShownName(std::string_view name, std::size_t numberCells) {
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

// Writes the name of the file being scanned as the start of the progress text; under
// /U elided to leave numberCells cells for the number on the row.
void WriteProgressName(std::string_view name, std::size_t numberCells) {
    if (!SearchSettings.HostText) {
        WriteProgress(Text(name));
        return;
    }
    ShapeShownName(name, numberCells);
    WriteText(ShownName.View());
    ProgressLine.CharCount = static_cast<std::uint16_t>(ProgressLine.CharCount + ShownNameCells);
}

// Reports the match on lineNumber: the row with name and number stays, the line
// (what is shown of it) follows, then the pause; the batch report gets reported, the
// line's bytes as kept. The line's BS and BEL show as glyphs, so that the line cannot
// rub out its own text or sound the bell; its LFs (a file with LF line ends is one
// line) still start new rows. False when Esc at the pause ends the file.
bool ReportMatch(std::string_view name, std::int32_t lineNumber, const Text& shown, std::string_view reported) {
    SearchTotals.MatchesFound = OneMore(SearchTotals.MatchesFound);
    if (BatchMode()) {
        EndIfReportFailed(ReportMatchLine(name, lineNumber, reinterpret_cast<const unsigned char*>(reported.data()),
                                          reported.size(), SearchSettings.ShowLines));
        return true;  // no pause: nobody is there to see the match
    }
    ShowLineNumber(lineNumber, true);
    WriteLine();
    ProgressLine.CharCount = 0;
    ShownNameCells = 0;  // the row with the name is done
    if (!SearchSettings.ShowLines) return true;
    WriteFileText(shown.View());
    WriteLine();
    if (!SearchSettings.NoPause) PauseForKey();
    if (LastKey == EscKey) return false;
    WriteText("\r\n\r\n");
    WriteProgressName(name, NumberText(lineNumber).Length() + 2);
    ShowLineNumber(lineNumber, false);
    return true;
}

// The match string prepared for the host's own text (/U), once, as the bulk path's is.
struct PreparedHostPattern {
    bool Valid = false;
    Text Match;
    bool IgnoreCase = false;
    HostPattern Pattern;
} PreparedHost;

const HostPattern& CurrentHostPattern() {
    const Text& match = SearchSettings.MatchString;
    if (!PreparedHost.Valid || PreparedHost.IgnoreCase != SearchSettings.IgnoreCase ||
        !(PreparedHost.Match == match)) {
        PreparedHost.Match = match;
        PreparedHost.IgnoreCase = SearchSettings.IgnoreCase;
        PreparedHost.Pattern = PrepareHostPattern(match, SearchSettings.IgnoreCase);
        PreparedHost.Valid = true;
    }
    return PreparedHost.Pattern;
}

// The open file read as the host's own text: lines end at LF, CR or CR LF and are
// searched whole however long; the lines without a match are counted in bulk as the
// scan passes them. False when events says stop.
bool ScanHostText(ScanRoom& room, const HostPattern& pattern, ScanEvents& events) {
    StartHostScan(room.Host);
    std::int32_t lineNumber = 0;
    for (;;) {
        const HostScanStep step = ScanHostLines(room.Host, room.Input, pattern);
        // A step passes the lines of at most one block and the line after it.
        if (step.PassedLines != 0) {
            lineNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(lineNumber) + step.PassedLines);
            if (!events.Lines(static_cast<std::uint32_t>(step.PassedLines))) return false;
        }
        if (step.MatchingLine) {
            lineNumber = OneMore(lineNumber);
            if (!events.Lines(1)) return false;
            const Text shown = HostShownText(room.Host);
            if (!events.Match(lineNumber, shown, shown.View())) return false;
        }
        if (step.Ended) return true;
    }
}

// The open file read as DOS text: lines end at CR, at most 1024 bytes of each kept.
// False when events says stop.
bool ScanDosText(ScanRoom& room, const BlockPattern& pattern, ScanEvents& events) {
    std::int32_t lineNumber = 0;
    for (;;) {
        if (BlockScan) {
            // The whole lines of the unread block that end before the match string's
            // first occurrence in it (all of them when it has none) are passed over.
            const std::uint16_t passed = SkipLinesWithout(room.Input, pattern);
            if (passed != 0) {
                lineNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(lineNumber) + passed);
                if (!events.Lines(passed)) return false;
            }
        }
        if (AtTextEnd(room.Input) || !ReadTextLine(room.Input, room.Line)) return true;
        lineNumber = OneMore(lineNumber);
        if (!events.Lines(1)) return false;
        if (!LineMatches(room)) continue;
        const std::string_view kept(reinterpret_cast<const char*>(room.Line.data()), room.Input.LineLength);
        if (!events.Match(lineNumber, LineToText(room.Line), kept)) return false;
    }
}

// Searches the file just opened in MainRoom, shown as name, on this thread.
void ScanOpenFile(std::string_view name) {
    SetTextBuffer(MainRoom.Input, MainRoom.Block, BlockSize);
    BeginFileOnScreen(name);
    ScreenEvents events(name);
    // Esc: the file is not counted, its lines and matches so far are.
    const bool whole = ScanLines(MainRoom, PrepareScanPatterns(), events);
    CloseTextInput(MainRoom.Input);
    EndFileOnScreen(whole);
}

}  // namespace

ScanPatterns PrepareScanPatterns() {
    if (SearchSettings.HostText) return ScanPatterns{.Host = &CurrentHostPattern()};
    return ScanPatterns{.Dos = &CurrentBlockPattern()};
}

bool ScanLines(ScanRoom& room, const ScanPatterns& patterns, ScanEvents& events) {
    if (patterns.Host != nullptr) return ScanHostText(room, *patterns.Host, events);
    return ScanDosText(room, *patterns.Dos, events);
}

std::uint16_t ScanBlockBytes() { return BlockSize; }

void BeginFileOnScreen(std::string_view name) {
    ProgressName = name;
    if (BatchMode()) return;
    ProgressLine.NumberWidth = 3;
    ProgressLine.NumberLimit = 10;
    ClearProgress();
    WriteProgressName(name, 3);
    ShowLineNumber(0, false);
}

bool ScreenEvents::Lines(std::uint32_t count) {
    CountPassedLines(count, LineNumber);
    return true;
}

bool ScreenEvents::Match(std::int32_t lineNumber, const Text& shown, std::string_view reported) {
    return ReportMatch(Name, lineNumber, shown, reported);
}

void EndFileOnScreen(bool whole) {
    ProgressName = {};
    if (whole) SearchTotals.FilesSearched = static_cast<std::uint16_t>(SearchTotals.FilesSearched + 1);
}

bool OpenNamedInput(TextInput& input, std::string_view name, bool longName) {
    return longName ? OpenTextInputLong(input, name) : OpenTextInput(input, Text(name));
}

void ScanFileHere(std::string_view name, bool longName) {
    if (OpenNamedInput(MainRoom.Input, name, longName)) ScanOpenFile(name);
}

void ScanFile(const Text& fullName) {
    Text name(fullName);
    name.Cut(NameLimit);
    if (SearchSettings.UseIgnoreList && IsIgnoredExtension(ExtensionPart(name))) return;
    if (SearchSettings.MatchString.Empty()) {
        if (BatchMode()) {
            EndIfReportFailed(ReportName(name.View()));
            return;
        }
        WriteText(name);
        WriteLine();
        return;
    }
    if (QueueForReaders(name.View(), false)) return;
    ScanFileHere(name.View(), false);
}

void ScanHostFile(std::string_view name) {
    // The extension is the file's own name's: no backslash can follow its dot.
    const std::size_t slash = name.rfind('\\');
    const Text ownName(name.substr(slash == std::string_view::npos ? 0 : slash + 1));
    if (SearchSettings.UseIgnoreList && IsIgnoredExtension(ExtensionPart(ownName))) return;
    if (SearchSettings.MatchString.Empty()) {
        if (BatchMode()) {
            EndIfReportFailed(ReportName(name));
            return;
        }
        ShapeShownName(name, 0);
        WriteText(ShownName.View());
        WriteLine();
        return;
    }
    if (QueueForReaders(name, true)) return;
    ScanFileHere(name, true);
}

void UseBlockScan(bool on) { BlockScan = on; }

void LimitScanBlock(std::uint16_t bytes) {
    BlockSize = bytes == 0 || bytes > ScanBlockSize ? ScanBlockSize : bytes;
}

void ShowLineNumber(std::int32_t n, bool erase) {
    const Text number = "(" + NumberText(n) + ")";
    if (SearchSettings.HostText && !ProgressName.empty() && ShownNameCells != 0 &&
        ShownNameCells + number.Length() > ProgressRowCells()) {
        // /U: the number has grown past the row, so the name gives way further; the
        // whole progress text is written again.
        ClearProgress();
        WriteProgressName(ProgressName, number.Length());
        erase = false;
    }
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

Text LineToText(const LineBytes& line) {
    const void* nul = std::memchr(line.data(), 0, ShownLineLimit);
    const std::size_t n = nul == nullptr
                              ? ShownLineLimit
                              : static_cast<std::size_t>(static_cast<const unsigned char*>(nul) -
                                                         line.data());
    Text text;
    text.Assign(line.data(), n);
    return text;
}

}  // namespace gx
