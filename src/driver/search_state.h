#pragma once
// The records that live for the whole run, and who may write each:
//   SearchSettings  written only by SetDefaults and ParseCommandLine;
//   SearchTotals    counters only by the file scan and the sinks (names listed, what
//                   could not be read), ElapsedMs only by the main sequence;
//   LastKey         only by PauseForKey and PauseForPage;
//   ProgressLine    by ClearProgress, WriteProgress and the file scan;
//   MatchTable      built once by ParseCommandLine, read by the file scan;
//   MatchPattern    compiled once by ParseCommandLine (/R), read by the file scan.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/window_kit.h"
#include "base/bounded_string.h"
#include "text/match_engine.h"
#include "text/regex_match.h"

namespace gx {

/// The key code of Esc at a pause: it stops the search.
inline constexpr std::uint16_t EscKey = 283;

/// The options of the run.
struct SearchSettingsRecord {
    Text MatchString;            ///< empty: file names are listed instead of searched;
                                 ///< upper case when IgnoreCase, but as typed with /U
                                 ///< and for a regular expression
    HostPathText SearchPath;     ///< upper case, at most 64 (/U: as typed, whole); empty: the current directory
    HostPathText FileMask;       ///< upper case, at most 64 (/U: as typed, whole); "*.*" unless the command line gives one
    bool Subdirectories = false; ///< /S
    bool IgnoreCase = true;      ///< off with /C
    bool ShowLines = true;       ///< off with /F
    bool UseIgnoreList = true;   ///< off with /I
    bool NoPause = false;        ///< /N
    bool HostText = false;       ///< /U: the host's own text files (LF, CR or CR LF lines, UTF-8), names and paths
    bool Regex = false;          ///< /R: the match string is a regular expression
    /// /U: every mask in the order given, whole, with a backslash for every '/'; "-" is
    /// standard input. SearchPath and FileMask are the first one's parts. Empty: none given.
    std::vector<std::string> HostMasks;
};

/// The counters of the run, whole: the default mode shows them at DOS's widths (the
/// files in 16 bits, the lines and matches in 32, two's complement), /U as they are.
struct SearchTotalsRecord {
    std::int64_t FilesSearched = 0;  ///< files opened and read to their end
    std::int64_t LinesSearched = 0;
    std::int64_t MatchesFound = 0;
    std::int32_t ElapsedMs = 0;       ///< the clock before the walk, then its duration
    std::int32_t LinesNotSearched = 0;  ///< /R: lines on which the pattern needed too much work
    std::int64_t NamesListed = 0;       ///< names listed in a run without a match string
    std::int64_t FilesNotRead = 0;      ///< files that could not be opened or read through
    std::int64_t DirectoriesNotRead = 0;  ///< directories that could not be listed
};

/// The progress text "name(line)" on the current row of the list window.
struct ProgressLineRecord {
    std::uint16_t CharCount = 0;    ///< cells the progress text takes, modulo 65536
    std::uint16_t NumberWidth = 3;  ///< length of the bracketed number last shown
    std::int32_t NumberLimit = 10;  ///< smallest power of ten above every number shown
};

extern SearchSettingsRecord SearchSettings;
extern SearchTotalsRecord SearchTotals;
extern std::uint16_t LastKey;  ///< scan code x 256 + character of the last pause key; 0 before
extern ProgressLineRecord ProgressLine;
extern ShiftTable MatchTable;
extern LinePattern MatchPattern;  ///< /R: the match string compiled, unless it is a plain literal

/// Settings, totals, the last key and the progress count as at start-up; SetDefaults
/// does this before it loads the ignore list.
void ResetSearchState();

/// The three windows of the screen.
extern Window OuterWindow;
extern Window ListWindow;
extern Window SummaryWindow;

}  // namespace gx
