// The scan of one file. The per-line path is kept to the line reader, one memchr for
// a NUL, the search and the counters: nothing is allocated or copied per line, and the
// screen is written only at the start of a file, at every 256th line and at matches.
// What a file's scan finds is told as events, whichever thread scans it; the screen's
// side counts them and tells the run's presenter, which alone knows how they show.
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

#include <algorithm>
#include <array>
#include <cstring>

#include "driver/search_state.h"
#include "ignore/ignore_list.h"
#include "text/host_lines.h"
#include "text/line_skip.h"
#include "text/match_engine.h"
#include "text/text_helpers.h"

namespace gx {

namespace {

constexpr std::size_t NameLimit = 64;         // DOS paths hold at most 64 characters
constexpr std::size_t ShownLineLimit = 255;   // the most of a matching line that is shown

ScanBuffers MainBuffers;                   // the buffers of every file scanned on this thread
bool BlockScan = true;                     // lines without a match are passed over in bulk
std::uint16_t BlockSize = ScanBlockSize;   // how much of a scan's block a file is read through

// Adds one to a 32-bit signed counter with two's complement wrap-around.
std::int32_t OneMore(std::int32_t count) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
}

// The bytes of the line just read ahead of its first NUL; the reader gave the count
// stored, so only that much is looked at.
std::uint16_t SearchedLength(const ScanBuffers& buffers) {
    const std::uint16_t stored = buffers.Input.LineLength;
    const void* nul = std::memchr(buffers.Line.data(), 0, stored);
    if (nul == nullptr) return stored;
    return static_cast<std::uint16_t>(static_cast<const unsigned char*>(nul) - buffers.Line.data());
}

// True when the line just read holds the match string.
bool LineMatches(const ScanBuffers& buffers, const ScanSetup& setup) {
    const std::uint16_t n = SearchedLength(buffers);
    const unsigned char* text = buffers.Line.data();
    const std::uint16_t at = setup.IgnoreCase ? FindMatchNoCase(text, n, *setup.Table, *setup.MatchString)
                                              : FindMatch(text, n, *setup.Table, *setup.MatchString);
    return at != NoMatch;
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
bool ScanHostText(ScanBuffers& buffers, const HostPattern& pattern, ScanEvents& events) {
    StartHostScan(buffers.Host);
    std::int32_t lineNumber = 0;
    for (;;) {
        const HostScanStep step = ScanHostLines(buffers.Host, buffers.Input, pattern);
        // A step passes the lines of at most one block and the line after it.
        if (step.PassedLines != 0) {
            lineNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(lineNumber) + step.PassedLines);
            if (!events.Lines(static_cast<std::uint32_t>(step.PassedLines))) return false;
        }
        if (step.MatchingLine) {
            lineNumber = OneMore(lineNumber);
            if (!events.Lines(1)) return false;
            const Text shown = HostShownText(buffers.Host);
            if (!events.Match(lineNumber, shown, HostShownMark(buffers.Host, shown), shown.View())) return false;
        }
        if (step.Ended) return true;
    }
}

// The bulk path's filter for a regular expression: the literals one of which every
// matching line holds, or else (DOS text) the one byte every matching line holds, as
// match strings. Remade with every setup, since the pattern is compiled anew with
// every command line.
struct PreparedRegexFilter {
    std::array<Text, RequiredLiterals::Most> Literals;
    static_assert(RequiredLiterals::Most <= MostBlockPatterns, "the bulk path looks for every literal");
    std::array<BlockPattern, RequiredLiterals::Most> Patterns;  // their bytes are Literals'
} RegexFilter;

// The host's own text: the filters made in RegexFilter.Patterns from the literals
// alone, since its lines pass the bytes every match needs to the whole-line scan as they
// are; how many (0 when every line goes to the engine).
std::uint8_t CurrentHostRegexFilter(const LinePattern& pattern) {
    const RequiredLiterals& literals = pattern.Literals();
    for (std::uint8_t i = 0; i < literals.Count; ++i) {
        RegexFilter.Literals[i].Assign(literals.Bytes[i].data(), literals.Lengths[i]);
        RegexFilter.Patterns[i] = PrepareBlockPattern(RegexFilter.Literals[i], literals.ByUpperCase);
    }
    return literals.Count;
}

// DOS text: the filters of the literals, or else of the one byte every matching line
// holds; how many.
std::uint8_t CurrentRegexFilter(const LinePattern& pattern) {
    if (const std::uint8_t literals = CurrentHostRegexFilter(pattern); literals != 0) return literals;
    const RequiredBytes& needed = pattern.Required();
    if (needed.Count != 1) return 0;
    RegexFilter.Literals[0].Assign(needed.Bytes.data(), 1);
    RegexFilter.Patterns[0] = PrepareBlockPattern(RegexFilter.Literals[0], needed.ByUpperCase);
    return 1;
}

// Passes the whole lines of the unread block that end before the first occurrence of
// any of filters[0..count) in it; next keeps where each lies for the file's next call.
std::uint16_t SkipLinesWithoutFilters(TextInput& input, const BlockPattern* filters, std::uint8_t count,
                                      NextOccurrences& next) {
    return count == 1 ? SkipLinesWithout(input, *filters) : SkipLinesWithoutAny(input, filters, count, next);
}

// The open file read as DOS text: lines end at CR, at most 1024 bytes of each kept.
// With filters, the whole lines of the unread block that end before the first
// occurrence of any of them (all of them when none occurs) are passed over; every
// other line is read and judged by verdictOf. False when events says stop.
template <typename Verdict>
bool ScanDosLines(ScanBuffers& buffers, const BlockPattern* filters, std::uint8_t filterCount, bool shownText,
                  ScanEvents& events, Verdict verdictOf) {
    std::int32_t lineNumber = 0;
    NextOccurrences next;
    for (;;) {
        if (filterCount != 0) {
            const std::uint16_t passed = SkipLinesWithoutFilters(buffers.Input, filters, filterCount, next);
            if (passed != 0) {
                lineNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(lineNumber) + passed);
                if (!events.Lines(passed)) return false;
            }
        }
        if (AtTextEnd(buffers.Input) || !ReadTextLine(buffers.Input, buffers.Line)) return true;
        lineNumber = OneMore(lineNumber);
        if (!events.Lines(1)) return false;
        const LineVerdict verdict = verdictOf(buffers);
        if (verdict == LineVerdict::NoMatch) continue;
        if (verdict == LineVerdict::TooMuchWork) {
            if (!events.NotSearched(lineNumber)) return false;
            continue;
        }
        const std::string_view kept(reinterpret_cast<const char*>(buffers.Line.data()), buffers.Input.LineLength);
        if (!events.Match(lineNumber, shownText ? LineToText(buffers.Line) : Text(), ShownMark{}, kept)) return false;
    }
}

// DOS text searched for the match string.
bool ScanDosText(ScanBuffers& buffers, const ScanSetup& setup, ScanEvents& events) {
    const std::uint8_t filters = setup.BlockScan && setup.Dos != nullptr ? 1 : 0;
    return ScanDosLines(buffers, setup.Dos, filters, setup.ShownText, events, [&setup](const ScanBuffers& line) {
        return LineMatches(line, setup) ? LineVerdict::Match : LineVerdict::NoMatch;
    });
}

// DOS text matched by a regular expression, each line up to its first NUL; with text
// every match holds, the lines before it pass in bulk as they do for a fixed string.
bool ScanDosRegex(ScanBuffers& buffers, const ScanSetup& setup, ScanEvents& events) {
    const std::uint8_t filters = setup.BlockScan ? setup.RegexFilterCount : 0;
    return ScanDosLines(buffers, setup.RegexFilters, filters, setup.ShownText, events, [&setup](ScanBuffers& line) {
        return line.Matcher.Match(*setup.Regex, line.Line.data(), SearchedLength(line));
    });
}

// What a matching line of the host's own text shows, as the fixed string's scan shows
// it: from the line's start, or from a little before the match after the mark.
// The bytes of it that matched are marked.
Text RegexShownText(const unsigned char* line, std::size_t length, std::size_t matchStart, std::size_t matchEnd,
                    ShownMark& mark) {
    std::size_t start = static_cast<std::size_t>(ShownWindowStart(matchStart, matchEnd));
    while (start != 0 && start < matchStart && (line[start] & 0xC0) == 0x80) ++start;
    const std::size_t shown = std::min(ShownWindowLength(start), length - start);
    const Text text = ShownLineText(line + start, shown, start != 0, length > start + shown);
    mark = MarkInShown(start != 0, matchStart - start, matchEnd - start, text.Length());
    return text;
}

// The open file read as the host's own text for a regular expression: every line held
// whole and matched; with literals or bytes every match holds, the lines of a block
// before the first of them pass in bulk. False when events says stop.
bool ScanHostRegex(ScanBuffers& buffers, const ScanSetup& setup, ScanEvents& events) {
    const RequiredBytes& required = setup.Regex->Required();
    const RequiredBytes* needed = setup.BlockScan && required.Count != 0 ? &required : nullptr;
    const std::uint8_t literals = setup.BlockScan ? setup.RegexFilterCount : 0;
    buffers.Whole.Start();
    std::int32_t lineNumber = 0;
    for (;;) {
        const WholeLineStep step = buffers.Whole.Next(buffers.Input, needed, setup.RegexFilters, literals);
        if (step.PassedLines != 0) {
            lineNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(lineNumber) + step.PassedLines);
            if (!events.Lines(step.PassedLines)) return false;
        }
        if (step.HasLine) {
            lineNumber = OneMore(lineNumber);
            if (!events.Lines(1)) return false;
            const LineVerdict verdict = step.TooLong ? LineVerdict::TooMuchWork
                                                     : buffers.Matcher.Match(*setup.Regex, step.Line, step.Length);
            if (verdict == LineVerdict::TooMuchWork && !events.NotSearched(lineNumber)) return false;
            if (verdict == LineVerdict::Match) {
                ShownMark mark;
                const Text shown = RegexShownText(step.Line, step.Length, buffers.Matcher.MatchStart,
                                                  buffers.Matcher.MatchEnd, mark);
                if (!events.Match(lineNumber, shown, mark, shown.View())) return false;
            }
        }
        if (step.Ended) return true;
    }
}

// The ignore test of the walk's file, by the extension of its own name: its first three
// bytes as DOS has them, or all of it for a name of the host's own tree, so that
// README.Debian is not a .deb nor unit.target a .tar.
bool IgnoredFile(std::string_view ownName, bool wholeExtension) {
    if (!SearchSettings.UseIgnoreList) return false;
    return IsIgnoredExtension(ExtensionView(ownName, wholeExtension));
}

}  // namespace

ScanSetup MakeScanSetup() {
    ScanSetup setup;
    if (SearchSettings.HostText) {
        setup.Host = &CurrentHostPattern();
    } else {
        setup.Dos = &CurrentBlockPattern();
    }
    setup.MatchString = &SearchSettings.MatchString;
    setup.Table = &MatchTable;
    if (MatchPattern.Ready()) {
        setup.Regex = &MatchPattern;
        setup.RegexFilterCount = SearchSettings.HostText ? CurrentHostRegexFilter(MatchPattern)
                                                         : CurrentRegexFilter(MatchPattern);
        setup.RegexFilters = RegexFilter.Patterns.data();
    }
    setup.IgnoreCase = SearchSettings.IgnoreCase;
    setup.BlockScan = BlockScan;
    setup.BlockBytes = BlockSize;
    return setup;
}

bool ScanLines(ScanBuffers& buffers, const ScanSetup& setup, ScanEvents& events) {
    if (setup.Regex != nullptr)
        return setup.Host != nullptr ? ScanHostRegex(buffers, setup, events) : ScanDosRegex(buffers, setup, events);
    if (setup.Host != nullptr) return ScanHostText(buffers, *setup.Host, events);
    return ScanDosText(buffers, setup, events);
}

ShownFile::ShownFile(Presenter& presenter, const FoundFile& file) : Shows(presenter), File(file) {
    Shows.BeginFile(file);
}

bool ShownFile::Lines(std::uint32_t count) {
    Shows.PassLines(LineNumber, count);
    LineNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(LineNumber) + count);
    SearchTotals.LinesSearched += count;
    return true;
}

bool ShownFile::Match(std::int32_t lineNumber, const Text& shown, ShownMark mark, std::string_view reported) {
    ++SearchTotals.MatchesFound;
    return Shows.Match(File, lineNumber, shown, mark, reported);
}

bool ShownFile::NotSearched(std::int32_t lineNumber) {
    SearchTotals.LinesNotSearched = OneMore(SearchTotals.LinesNotSearched);
    Shows.NotSearched(File, lineNumber);
    return true;
}

void ShownFile::End(bool whole) {
    Shows.EndFile();
    if (whole) ++SearchTotals.FilesSearched;
}

bool OpenNamedInput(TextInput& input, std::string_view name, bool longName) {
    return longName ? OpenTextInputLong(input, name) : OpenTextInput(input, Text(name));
}

void TellFileNotRead(Presenter& presenter, const FoundFile& file, std::uint16_t code) {
    if (code == DosSharingViolation) return;
    ++SearchTotals.FilesNotRead;
    presenter.FileNotRead(file, code);
}

void TellDirectoryNotRead(Presenter& presenter, std::string_view directory, std::uint16_t code) {
    ++SearchTotals.DirectoriesNotRead;
    presenter.DirectoryNotRead(directory, code);
}

void ScanHere::Take(const FoundFile& file) {
    TextInput& input = MainBuffers.Input;
    const bool opened = file.StandardInput ? OpenStandardInputText(input)
                                           : OpenNamedInput(input, file.Name, file.LongName);
    if (!opened) {
        TellFileNotRead(Shows, file, input.Failure);
        return;
    }
    SetTextBuffer(input, MainBuffers.Block, Setup.BlockBytes);
    ShownFile shown(Shows, file);
    // Esc: the file is not counted, its lines and matches so far are.
    const bool whole = ScanLines(MainBuffers, Setup, shown);
    CloseTextInput(input);
    shown.End(whole);
    // A read that failed ended the file as its end would: counted, and said.
    if (input.Failure != 0) TellFileNotRead(Shows, file, input.Failure);
}

namespace {

// Hands file to sink with its host path, made once here: the same a reader opens and
// the report names.
void OfferFound(FoundFile file, FileSink& sink) {
    HostPathText hostPath;
    if (ActiveReaderThreads().PrepareForReader(file.Name, hostPath)) file.HostPath = hostPath.View();
    sink.Take(file);
}

}  // namespace

void OfferDosFile(const Text& fullName, FileSink& sink) {
    Text name(fullName);
    name.Cut(NameLimit);
    if (IgnoredFile(name.View(), false)) return;
    OfferFound(FoundFile{.Name = name.View(), .LongName = false, .HostPath = {}}, sink);
}

void OfferHostFile(std::string_view name, FileSink& sink) {
    // The extension is the file's own name's: no backslash can follow its dot.
    const std::size_t slash = name.rfind('\\');
    // The extension is looked for in as much of the name as a text holds.
    const std::string_view own = name.substr(slash == std::string_view::npos ? 0 : slash + 1).substr(0, Text::MaxLength);
    if (IgnoredFile(own, true)) return;
    OfferFound(FoundFile{.Name = name, .LongName = true, .HostPath = {}}, sink);
}

void OfferStandardInput(FileSink& sink) {
    sink.Take(FoundFile{.Name = StandardInputName, .LongName = true, .HostPath = {}, .StandardInput = true});
}

void UseBlockScan(bool on) { BlockScan = on; }

void LimitScanBlock(std::uint16_t bytes) {
    BlockSize = bytes == 0 || bytes > ScanBlockSize ? ScanBlockSize : bytes;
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
