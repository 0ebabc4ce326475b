// The report is gathered in one buffer and sent in large writes, so that a search with
// many matches costs few system calls; on a terminal (a dumb one) every line goes out
// at once, and its bytes are shown as the screen shows them (as glyphs; with /U valid
// UTF-8 as its characters), so that no byte of a file reaches the terminal as a control.
#include "platform/report/batch_report.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/shown_text.h"
#include "platform/posix/posix_dos.h"
#include "platform/posix/posix_dos_paths.h"
#include "platform/screen/cp437.h"

namespace gx {
namespace {

constexpr int ReportFd = 1;
constexpr int ErrorFd = 2;

struct ReportState {
    bool Started = false;
    bool Relative = true;
    bool ToTerminal = false;  // standard output is a terminal (one that cannot draw a screen)
    bool HostText = false;    // /U: the host's own text, UTF-8 shown as its characters
    std::string WorkDir;      // the working directory and a slash, for relative paths
    std::string LastName;     // the DOS name last reported, and its host path
    std::string LastPath;
    std::array<char, 65536> Buffer;  // only the first Length bytes are used: left unwritten until then
    std::size_t Length = 0;
    ReportWrites Writes;      // how the writes to standard output went
};

ReportState Report;  // for the whole run

// A broken pipe ends GX as it ends cat or grep: by SIGPIPE, nothing said. When the
// signal is ignored the write fails with EPIPE instead, and the end is the same.
[[noreturn]] void EndOnBrokenPipe() {
    ::signal(SIGPIPE, SIG_DFL);
    ::raise(SIGPIPE);
    ::_exit(128 + SIGPIPE);
}

// Writes bytes whole to fd; 0 when they all went out, else the errno of the write
// that failed. A broken pipe of the report never comes back.
int WriteWhole(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE && fd == ReportFd) EndOnBrokenPipe();
            // An output left non-blocking by another program is full for a moment.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                const int full = errno;
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
                return full;  // no room will ever come
            }
            return errno;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Writes bytes whole to standard output, unless a write there failed before: the
// report stops at its first failed write, which stays its outcome.
void WriteReportBytes(const char* bytes, std::size_t length) {
    if (Report.Writes.Failed()) return;
    const int error = WriteWhole(ReportFd, bytes, length);
    if (error != 0) Report.Writes.Code = DosErrorOf(error);
}

void Start() {
    if (Report.Started) return;
    Report.Started = true;
    Report.ToTerminal = ::isatty(ReportFd) == 1;
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) {
        Report.WorkDir = cwd;
        if (Report.WorkDir.back() != '/') Report.WorkDir += '/';
    }
}

void Put(std::string_view bytes) {
    if (Report.Length + bytes.size() > Report.Buffer.size()) {
        FlushReport();
        if (bytes.size() > Report.Buffer.size()) {
            WriteReportBytes(bytes.data(), bytes.size());
            return;
        }
    }
    std::memcpy(Report.Buffer.data() + Report.Length, bytes.data(), bytes.size());
    Report.Length += bytes.size();
}

// Bytes from a file or a name: as they are into a file or pipe, as glyphs onto a terminal.
void PutBytes(std::string_view bytes) {
    if (!Report.ToTerminal) {
        Put(bytes);
        return;
    }
    if (!Report.HostText) {
        for (unsigned char c : bytes) Put(GlyphUtf8(c));
        return;
    }
    // As the screen shows the host's text: its characters as they are, a character of no
    // width left out, every other byte as its glyph.
    for (std::size_t at = 0; at < bytes.size();) {
        const ShownChar shown = NextShownChar(bytes, at);
        if (shown.Kind == ShownKind::Glyph) {
            Put(GlyphUtf8(static_cast<unsigned char>(bytes[at])));
        } else if (shown.Kind == ShownKind::Character) {
            Put(bytes.substr(at, shown.Length));
        }
        at += shown.Length;
    }
}

// A line number's digits, without a sign: lines are numbered from 1.
struct LineDigits {
    std::array<char, 16> Bytes{};
    std::size_t Length = 0;
    explicit LineDigits(std::int32_t n) {
        Length = static_cast<std::size_t>(std::to_chars(Bytes.data(), Bytes.data() + Bytes.size(), n).ptr - Bytes.data());
    }
    std::string_view View() const { return {Bytes.data(), Length}; }
};

void PutNumber(std::int32_t n) { Put(LineDigits(n).View()); }

void EndLine() {
    Put("\n");
    if (Report.ToTerminal) FlushReport();
}

// The host path of dosName as the report writes it; the last one is remembered, since
// a file's matches come one after another.
const std::string& ReportPath(std::string_view dosName, std::string_view hostPath) {
    if (dosName != Report.LastName || Report.LastPath.empty()) {
        Report.LastName.assign(dosName);
        if (hostPath.empty()) {
            Report.LastPath = HostPathOf(dosName);
        } else {
            Report.LastPath.assign(hostPath);
        }
        if (Report.LastPath.empty()) {
            Report.LastPath.assign(dosName);  // no host path: the DOS name as shown
        } else if (Report.Relative && !Report.WorkDir.empty() &&
                   Report.LastPath.compare(0, Report.WorkDir.size(), Report.WorkDir) == 0) {
            Report.LastPath.erase(0, Report.WorkDir.size());
        }
    }
    return Report.LastPath;
}

}  // namespace

void SetReportHostText(bool on) { Report.HostText = on; }

void SetReportPathsRelative(bool relative) {
    Report.Relative = relative;
    Report.LastName.clear();
    Report.LastPath.clear();
}

ReportWrites ReportMatchLine(std::string_view dosName, std::string_view hostPath, std::int32_t lineNumber, const unsigned char* line,
                             std::size_t length, bool withText) {
    Start();
    const std::string& path = ReportPath(dosName, hostPath);
    const LineDigits digits(lineNumber);
    const std::size_t whole = path.size() + digits.Length + (withText ? length + 3 : 2);
    if (!Report.ToTerminal && Report.Length + whole <= Report.Buffer.size()) {
        // Into a file or a pipe, as they are: the line goes into the buffer in one piece.
        char* at = Report.Buffer.data() + Report.Length;
        at = std::copy(path.begin(), path.end(), at);
        *at++ = ':';
        at = std::copy_n(digits.Bytes.data(), digits.Length, at);
        if (withText) {
            *at++ = ':';
            at = std::copy_n(reinterpret_cast<const char*>(line), length, at);
        }
        *at = '\n';
        Report.Length += whole;
        return Report.Writes;
    }
    PutBytes(path);
    Put(":");
    PutNumber(lineNumber);
    if (withText) {
        Put(":");
        PutBytes(std::string_view(reinterpret_cast<const char*>(line), length));
    }
    EndLine();
    return Report.Writes;
}

std::string ReportPathText(std::string_view dosName, std::string_view hostPath) {
    Start();
    return ReportPath(dosName, hostPath);
}

ReportWrites ReportName(std::string_view dosName, std::string_view hostPath) {
    Start();
    PutBytes(ReportPath(dosName, hostPath));
    EndLine();
    return Report.Writes;
}

ReportWrites ReportOutputText(std::string_view text) {
    Start();
    PutBytes(text);
    EndLine();
    return Report.Writes;
}

void WriteStandardErrorLine(std::string_view text) {
    FlushReport();  // the report first, where both go to one place
    std::string line(text);
    line += '\n';
    WriteWhole(ErrorFd, line.data(), line.size());  // nowhere else to say it fails
}

ReportWrites FlushReport() {
    if (Report.Length == 0) return Report.Writes;
    const std::size_t length = Report.Length;
    Report.Length = 0;
    WriteReportBytes(Report.Buffer.data(), length);
    return Report.Writes;
}

}  // namespace gx
