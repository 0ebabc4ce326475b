#pragma once
// The scan of one file: ignore test, line by line search, the progress text, the
// report of every matching line with its pause, and the counts.

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"
#include "text/host_lines.h"
#include "text/host_match.h"
#include "text/line_reader.h"
#include "text/line_skip.h"

namespace gx {

/// The block buffer every file is read through.
inline constexpr std::uint16_t ScanBlockSize = 8192;

/// Searches (or, with an empty match string, lists) the file name, cut to 64: here, or
/// ahead of the screen by the readers when they are running (see parallel_scan.h).
void ScanFile(const Text& name);
/// The same for a file of the host's own tree (/U): name is not cut, and shows on its
/// row with its middle elided when it is too long for it.
void ScanHostFile(std::string_view name);
/// On (the start value): lines that cannot hold the match string are counted in bulk;
/// off: every line goes through the line reader and the search. Same results; for tests.
void UseBlockScan(bool on);
/// Reads every file through the first bytes (1 to ScanBlockSize) of the block buffer;
/// ScanBlockSize is the start value. For tests, so that line ends and matches meet the
/// seams between blocks at every offset.
void LimitScanBlock(std::uint16_t bytes);
/// The room one file is scanned in, its buffers fixed: the block, the line, the input
/// and the scan of the host's own text. One for this thread, one for every reader.
struct ScanRoom {
    unsigned char Block[ScanBlockSize];
    LineBytes Line;
    TextInput Input;
    HostLineScan Host;
};

/// What the scan of one file tells as it goes, in order: lines counted (a matching line
/// is counted before its match), and matches with what is shown and reported of them.
/// Either answers false to stop the scan.
class ScanEvents {
public:
    virtual bool Lines(std::uint32_t count) = 0;
    virtual bool Match(std::int32_t lineNumber, const Text& shown, std::string_view reported) = 0;

protected:
    ~ScanEvents() = default;
};

/// The match string as the scans take it; one of the two is set.
struct ScanPatterns {
    const BlockPattern* Dos = nullptr;  ///< DOS text
    const HostPattern* Host = nullptr;  ///< the host's own text (/U)
};

/// The match string prepared for the run's settings; call on this thread, before any
/// reader scans, since it is made once and then only read.
ScanPatterns PrepareScanPatterns();
/// Scans the open file of room, whose buffer is set, to its end, telling events; false
/// when events said stop.
bool ScanLines(ScanRoom& room, const ScanPatterns& patterns, ScanEvents& events);
/// How many bytes of a room's block every file is read through (see LimitScanBlock).
std::uint16_t ScanBlockBytes();

/// The screen's side of one file's scan: its progress text begun, the events shown as
/// they come (progress numbers, matches, pauses), the file counted when whole.
void BeginFileOnScreen(std::string_view name);
class ScreenEvents final : public ScanEvents {
public:
    explicit ScreenEvents(std::string_view name) : Name(name) {}
    bool Lines(std::uint32_t count) override;
    bool Match(std::int32_t lineNumber, const Text& shown, std::string_view reported) override;

private:
    std::string_view Name;
    std::int32_t LineNumber = 0;
};
void EndFileOnScreen(bool whole);
/// Opens name, a DOS name or, with longName, one however long, through the host in force.
bool OpenNamedInput(TextInput& input, std::string_view name, bool longName);
/// Opens name (however long when longName) on this thread and scans it with the screen
/// at once; nothing when it does not open.
void ScanFileHere(std::string_view name, bool longName);

/// Shows n in brackets after the name, over the number shown before when erase.
void ShowLineNumber(std::int32_t n, bool erase);
/// The line up to its first NUL, at most 255 bytes, unchanged.
Text LineToText(const LineBytes& line);

}  // namespace gx
