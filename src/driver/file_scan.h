#pragma once
// The scan of one file: its lines searched for the match string and told as events
// (lines counted, matches), the same on every thread; the screen's side of a file,
// which counts what the events tell and passes it to the run's presenter; and the
// sinks that scan the walk's files on this thread or list their names.

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "base/shown_text.h"
#include "driver/file_sink.h"
#include "driver/presenter.h"
#include "driver/search_state.h"
#include "text/host_lines.h"
#include "text/host_match.h"
#include "text/line_reader.h"
#include "text/line_skip.h"
#include "text/match_engine.h"
#include "text/regex_match.h"
#include "text/whole_lines.h"

namespace gx {

/// The block buffer every file is read through.
inline constexpr std::uint16_t ScanBlockSize = 8192;

/// The buffers one file is scanned in, fixed: the block, the line, the input
/// and the scan of the host's own text; for /R, the matcher and the whole lines of the
/// host's text. One for this thread, one for every reader.
struct ScanBuffers {
    unsigned char Block[ScanBlockSize];
    LineBytes Line;
    TextInput Input;
    HostLineScan Host;
    LineMatcher Matcher;
    WholeLineScan Whole;
};

/// What the scan of one file tells as it goes, in order: lines counted (a matching line
/// is counted before its match), and matches with what is shown and reported of them.
/// Either answers false to stop the scan.
class ScanEvents {
public:
    virtual bool Lines(std::uint32_t count) = 0;
    /// mark: the bytes of shown that matched (empty where not known).
    virtual bool Match(std::int32_t lineNumber, const Text& shown, ShownMark mark, std::string_view reported) = 0;
    /// /R: the line lineNumber, counted already, was not searched: the pattern needed
    /// too much work on it, or it is too long to hold.
    virtual bool NotSearched(std::int32_t lineNumber) = 0;

protected:
    ~ScanEvents() = default;
};

/// What a scan needs of the run: made once on the program's thread after the command
/// line is read, and handed to every thread that scans, which reads nothing else of
/// the run. What it points at is made before and only read while scans run.
struct ScanSetup {
    const BlockPattern* Dos = nullptr;         ///< DOS text: the match string for the bulk path
    const HostPattern* Host = nullptr;         ///< the host's own text (/U); one of the two is set
    const Text* MatchString = nullptr;         ///< DOS text: the match string as searched
    const ShiftTable* Table = nullptr;         ///< DOS text: its shift table
    const LinePattern* Regex = nullptr;        ///< /R: the pattern, matched line by line instead
    const BlockPattern* RegexFilters = nullptr;  ///< /R: text one of which every matching line holds
    std::uint8_t RegexFilterCount = 0;           ///< how many RegexFilters the bulk path looks for; 0: none
    bool IgnoreCase = true;                    ///< off with /C
    bool BlockScan = true;                     ///< lines that cannot hold a match counted in bulk
    bool ShownText = true;                     ///< DOS text: a match's shown text is made (the plain
                                               ///< report writes only its reported bytes)
    std::uint16_t BlockBytes = ScanBlockSize;  ///< of a scan's block every file is read through
};

/// The setup for the run's settings and the scan's knobs (UseBlockScan, LimitScanBlock).
ScanSetup MakeScanSetup();
/// Scans the open file of buffers, whose block is set, to its end, telling events; false
/// when events said stop.
bool ScanLines(ScanBuffers& buffers, const ScanSetup& setup, ScanEvents& events);

/// The screen's side of one file's scan, on the program's thread: the file begun on the
/// presenter, the lines and matches counted in the totals and shown as they come (from
/// a scan here or a reader's record), the file counted when whole.
class ShownFile final : public ScanEvents {
public:
    /// Begins file on presenter.
    ShownFile(Presenter& presenter, const FoundFile& file);
    bool Lines(std::uint32_t count) override;
    bool Match(std::int32_t lineNumber, const Text& shown, ShownMark mark, std::string_view reported) override;
    bool NotSearched(std::int32_t lineNumber) override;
    /// Ends the file; whole: read to its end, and counted.
    void End(bool whole);

private:
    Presenter& Shows;
    FoundFile File;
    std::int32_t LineNumber = 0;
};

/// Counts the file as not read and tells presenter why (code, the host's DOS error),
/// unless code says it is the report's own file, which is passed over without a word.
void TellFileNotRead(Presenter& presenter, const FoundFile& file, std::uint16_t code);
/// Counts the directory as not read and tells presenter why (code, the host's DOS error).
void TellDirectoryNotRead(Presenter& presenter, std::string_view directory, std::uint16_t code);

/// Opens name, a DOS name or, with longName, one however long, through the host in use.
bool OpenNamedInput(TextInput& input, std::string_view name, bool longName);

/// The sink that scans every file at once, on this thread, shown by presenter; a file
/// that does not open, or not to its end, is said and passed over.
class ScanHere final : public FileSink {
public:
    ScanHere(const ScanSetup& setup, Presenter& presenter) : Setup(setup), Shows(presenter) {}
    void Take(const FoundFile& file) override;
    void DirectoryNotRead(std::string_view directory, std::uint16_t code) override {
        TellDirectoryNotRead(Shows, directory, code);
    }

private:
    const ScanSetup& Setup;
    Presenter& Shows;
};

/// The sink of a run without a match string: every file's name is listed, none is read.
class ListNames final : public FileSink {
public:
    explicit ListNames(Presenter& presenter) : Shows(presenter) {}
    void Take(const FoundFile& file) override {
        ++SearchTotals.NamesListed;
        Shows.ListName(file);
    }
    void DirectoryNotRead(std::string_view directory, std::uint16_t code) override {
        TellDirectoryNotRead(Shows, directory, code);
    }

private:
    Presenter& Shows;
};

/// Hands the walk's file name, cut to 64, to sink, unless the ignore list passes it over,
/// with its host path as the host gives it for the directory the walk listed last.
void OfferDosFile(const Text& name, FileSink& sink);
/// The same for a file of the host's own tree (/U): name is not cut.
void OfferHostFile(std::string_view name, FileSink& sink);

/// How standard input is named on the screen and in the report.
inline constexpr std::string_view StandardInputName = "(standard input)";
/// Hands the run's standard input (/U) to sink, as a file of that name; the ignore list
/// does not look at it.
void OfferStandardInput(FileSink& sink);

/// On (the start value): lines that cannot hold the match string are counted in bulk;
/// off: every line goes through the line reader and the search. Same results; for tests.
void UseBlockScan(bool on);
/// Reads every file through the first bytes (1 to ScanBlockSize) of the block buffer;
/// ScanBlockSize is the start value. For tests, so that line ends and matches meet the
/// seams between blocks at every offset.
void LimitScanBlock(std::uint16_t bytes);

/// The line up to its first NUL, at most 255 bytes, unchanged.
Text LineToText(const LineBytes& line);

}  // namespace gx
