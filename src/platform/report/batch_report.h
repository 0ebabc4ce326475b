#pragma once
// The plain report of a run without a screen (batch mode: standard output is not a
// terminal GX can draw on). Standard output gets one line per match, as grep -n
// writes it, "path:line:text", the path as the host names it (relative to the
// working directory when the mask was relative), the line's bytes as stored, LF at
// the end; "path:line" with /F; the names alone for an empty match string. The
// summary goes to standard error. A broken pipe ends the program at once, quietly,
// as it ends cat or grep; any other failed write is handed back to the caller, and
// nothing more is written to standard output after it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>


namespace gx {

/// The place the run-time error of a failed write of the report names.
inline constexpr std::string_view ReportWritePlace = "WriteReport";

/// How the report's writes have gone so far. Plain record.
struct ReportWrites {
    std::uint16_t Code = 0;  ///< 0 while every write went out; else the DOS error code of the one that failed

    /// True once a write failed.
    bool Failed() const { return Code != 0; }
};

/// On a terminal, the report's bytes shown as the screen shows the host's own text (/U:
/// valid UTF-8 as its characters, other bytes as glyphs) or, off (the start), every
/// byte as its glyph. Into a file or pipe the bytes go as they are either way.
void SetReportHostText(bool on);

/// Paths in the report relative to the working directory (the mask was relative) or
/// absolute.
void SetReportPathsRelative(bool relative);

/// One match of the file dosName on lineNumber; with withText the line's bytes follow.
/// The path written is hostPath, the file's host path as its listing gave it, or when
/// that is empty the host path of dosName. Failed when a write of the report failed,
/// this one's or an earlier one's.
[[nodiscard]] ReportWrites ReportMatchLine(std::string_view dosName, std::string_view hostPath, std::int32_t lineNumber,
                                           const unsigned char* line, std::size_t length, bool withText);
/// The path of a file as ReportMatchLine writes it.
std::string ReportPathText(std::string_view dosName, std::string_view hostPath);
/// A file's name alone, its path as ReportMatchLine writes it; failed as ReportMatchLine.
[[nodiscard]] ReportWrites ReportName(std::string_view dosName, std::string_view hostPath);
/// A line of the program's own output (the help and version texts), LF-ended; failed
/// as ReportMatchLine.
[[nodiscard]] ReportWrites ReportOutputText(std::string_view text);
/// A line on standard error, its bytes as they are and LF after them, once the report
/// so far is out: in batch mode the summary's lines and a run-time error.
void WriteStandardErrorLine(std::string_view text);

/// Sends what the report holds back; failed as ReportMatchLine. Look at the answer at
/// the end of the report; the ways out only send what is left.
ReportWrites FlushReport();

}  // namespace gx
