// The scan of one file. The per-line path is kept to the line reader, one memchr for
// a NUL, the search and the counters: nothing is allocated or copied per line, and the
// screen is written only at the start of a file, at every 256th line and at matches.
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

#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "ignore/ignore_list.h"
#include "platform/window_kit.h"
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

unsigned char BlockBuffer[ScanBlockSize];  // the one block buffer, given to every file in turn
LineBytes LineBuffer;                      // the one line buffer, every line read into it
TextInput ScanInput;                       // the one file open at a time
bool BlockScan = true;                     // lines without a match are passed over in bulk
std::uint16_t BlockSize = ScanBlockSize;   // how much of BlockBuffer a file is read through

// Adds one to a 32-bit signed counter with two's complement wrap-around.
std::int32_t OneMore(std::int32_t count) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
}

// The bytes of the line just read ahead of its first NUL; the reader gave the count
// stored, so only that much is looked at.
std::uint16_t SearchedLength() {
    const std::uint16_t stored = ScanInput.LineLength;
    const void* nul = std::memchr(LineBuffer.data(), 0, stored);
    if (nul == nullptr) return stored;
    return static_cast<std::uint16_t>(static_cast<const unsigned char*>(nul) - LineBuffer.data());
}

// The offset of the first occurrence of the match string in text[0..n-1], or NoMatch.
std::uint16_t FirstOccurrence(const unsigned char* text, std::uint16_t n) {
    const Text& matchString = SearchSettings.MatchString;
    return SearchSettings.IgnoreCase ? FindMatchNoCase(text, n, MatchTable, matchString)
                                     : FindMatch(text, n, MatchTable, matchString);
}

// True when the line just read holds the match string.
bool LineMatches(std::uint16_t length) {
    return FirstOccurrence(LineBuffer.data(), length) != NoMatch;
}

// Counts count lines passed over after lineNumber, as the line-by-line path counts
// them, with the progress number shown at every multiple of 256 among them, in order.
void CountPassedLines(std::uint16_t count, std::int32_t& lineNumber) {
    const std::uint32_t from = static_cast<std::uint32_t>(lineNumber);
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

// Passes over the whole lines of the unread block that end before the match string's
// first occurrence in it (all of them when it has none).
void PassLinesWithoutMatch(const BlockPattern& pattern, std::int32_t& lineNumber) {
    const std::uint16_t passed = SkipLinesWithout(ScanInput, pattern);
    if (passed != 0) CountPassedLines(passed, lineNumber);
}

// Reports the match on lineNumber: the row with name and number stays, the line
// (what is shown of it) follows, then the pause. False when Esc at the pause ends the
// file.
bool ReportMatch(const Text& name, std::int32_t lineNumber, const Text& shown) {
    SearchTotals.MatchesFound = OneMore(SearchTotals.MatchesFound);
    ShowLineNumber(lineNumber, true);
    WriteLine();
    ProgressLine.CharCount = 0;
    if (!SearchSettings.ShowLines) return true;
    WriteText(shown);
    WriteLine();
    if (!SearchSettings.NoPause) PauseForKey();
    if (LastKey == EscKey) return false;
    WriteText("\r\n\r\n");
    WriteProgress(name);
    ShowLineNumber(lineNumber, false);
    return true;
}

// The host's own text (/U): its scan's buffers, and the match string prepared for it
// once, as the bulk path's is.
HostLineScan HostScan;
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
// scan passes them, with the same progress numbers and counts as the DOS path gives.
// False when Esc at a pause ends the file.
bool ScanHostText(const Text& name) {
    const HostPattern& pattern = CurrentHostPattern();
    StartHostScan(HostScan);
    std::int32_t lineNumber = 0;
    for (;;) {
        const HostScanStep step = ScanHostLines(HostScan, ScanInput, pattern);
        // A step passes the lines of at most one block and the line after it.
        if (step.PassedLines != 0) CountPassedLines(static_cast<std::uint16_t>(step.PassedLines), lineNumber);
        if (step.MatchingLine) {
            SearchTotals.LinesSearched = OneMore(SearchTotals.LinesSearched);
            lineNumber = OneMore(lineNumber);
            if ((lineNumber & 0xFF) == 0) ShowLineNumber(lineNumber, true);
            if (!ReportMatch(name, lineNumber, HostShownText(HostScan))) return false;
        }
        if (step.Ended) return true;
    }
}

}  // namespace

void ScanFile(const Text& fullName) {
    Text name(fullName);
    name.Cut(NameLimit);
    if (SearchSettings.UseIgnoreList && IsIgnoredExtension(ExtensionPart(name))) return;
    if (SearchSettings.MatchString.Empty()) {
        WriteText(name);
        WriteLine();
        return;
    }
    if (!OpenTextInput(ScanInput, name)) return;
    SetTextBuffer(ScanInput, BlockBuffer, BlockSize);
    ProgressLine.NumberWidth = 3;
    ProgressLine.NumberLimit = 10;
    ClearProgress();
    WriteProgress(name);
    ShowLineNumber(0, false);

    if (SearchSettings.HostText) {
        // Esc: the file is not counted, its lines and matches so far are.
        const bool whole = ScanHostText(name);
        CloseTextInput(ScanInput);
        if (whole) SearchTotals.FilesSearched = static_cast<std::uint16_t>(SearchTotals.FilesSearched + 1);
        return;
    }
    const BlockPattern& pattern = CurrentBlockPattern();
    std::int32_t lineNumber = 0;
    for (;;) {
        if (BlockScan) PassLinesWithoutMatch(pattern, lineNumber);
        if (AtTextEnd(ScanInput) || !ReadTextLine(ScanInput, LineBuffer)) break;
        SearchTotals.LinesSearched = OneMore(SearchTotals.LinesSearched);
        lineNumber = OneMore(lineNumber);
        if ((lineNumber & 0xFF) == 0) ShowLineNumber(lineNumber, true);
        if (!LineMatches(SearchedLength())) continue;
        if (!ReportMatch(name, lineNumber, LineToText(LineBuffer))) {
            // Esc: the file is not counted, its lines and matches so far are.
            CloseTextInput(ScanInput);
            return;
        }
    }
    CloseTextInput(ScanInput);
    SearchTotals.FilesSearched = static_cast<std::uint16_t>(SearchTotals.FilesSearched + 1);
}

void UseBlockScan(bool on) { BlockScan = on; }

void LimitScanBlock(std::uint16_t bytes) {
    BlockSize = bytes == 0 || bytes > ScanBlockSize ? ScanBlockSize : bytes;
}

void ShowLineNumber(std::int32_t n, bool erase) {
    if (erase) {
        WriteText(RepeatChar(Backspace, static_cast<std::uint8_t>(ProgressLine.NumberWidth & 0xFF)));
        // May pass below zero for a moment (after a match with /F); the number written
        // next brings it back.
        ProgressLine.CharCount =
            static_cast<std::uint16_t>(ProgressLine.CharCount - ProgressLine.NumberWidth);
    }
    WriteProgress("(" + NumberText(n) + ")");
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
