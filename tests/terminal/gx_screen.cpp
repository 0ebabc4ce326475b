// The terminal tests' shared tree, start-up and expected screens.
#include "terminal/gx_screen.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace gxtest {
namespace fs = std::filesystem;

namespace {

// An attribute below zero stands for "not checked" in an expected cell, so a mismatch report shows
// it as "none" rather than as a number.
std::string Hex(int v) {
    if (v < 0) return "none";
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

// Gives a cell's character a printable form for Compare's report. Zero and the wide-character tail
// get words of their own, because neither would be visible between quotes.
std::string Show(char32_t c) {
    if (c == 0) return "(never written)";
    if (c == WideCharTail) return "(second half of a wide character)";
    if (c < 0x20) return "U+" + std::to_string(static_cast<unsigned>(c));
    return "'" + Utf8(c) + "'";
}

// The entry of env with the name of entry ("NAME=value" or "NAME" alone), or env's end.
std::vector<std::string>::iterator EntryNamed(std::vector<std::string>& env, const std::string& entry) {
    // A bare name has no '=', so find returns npos and substr keeps the whole entry. The '=' added
    // at the end makes the match exact: "TERM" becomes "TERM=", which does not match "TERMINAL=x".
    const std::string prefix = entry.substr(0, entry.find('=')) + "=";
    return std::find_if(env.begin(), env.end(),
                        [&](const std::string& present) { return present.rfind(prefix, 0) == 0; });
}

}  // namespace

// ---------------------------------------------------------------------------------

std::string GxBinary() {
    // A GX_BINARY that is set but empty counts as unset.
    if (const char* env = std::getenv("GX_BINARY"); env != nullptr && *env != '\0') return env;
    std::error_code ec;
    // Two steps up from the running test: /b/tests/run gives /b/gx.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "gx").string();
}

std::vector<std::string> GxEnvironment(const std::string& path) {
    std::vector<std::string> env = {"TERM=xterm", "PATH=" + path};
    if (const char* threads = std::getenv("GX_THREADS"); threads != nullptr)
        env.push_back(std::string("GX_THREADS=") + threads);
    return env;
}

bool HoldsOpen(pid_t pid, const std::string& path) {
    // Every thread's table: a reader keeps a table of open files of its own.
    std::error_code ec;
    // A process that is already gone gives an error in ec and an empty range, so the answer is
    // false and nothing is thrown here.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::error_code listError;
        for (const auto& entry : fs::directory_iterator(task.path() / "fd", listError)) {
            std::error_code linkError;
            // The link's target is compared as it stands, so path must be absolute and free of
            // symbolic links. A descriptor closed since the listing gives an empty target, which
            // matches no real path.
            if (fs::read_symlink(entry.path(), linkError) == path) return true;
        }
    }
    return false;
}

int ThreadCount(pid_t pid) {
    std::error_code ec;
    int count = 0;
    // Stepping with increment(ec) instead of ++ keeps a process that ends during the walk from
    // throwing; the loop then stops with what it has counted. Zero means the process could not be
    // listed.
    for (fs::directory_iterator entry("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && entry != end;
         entry.increment(ec))
        ++count;
    return count;
}

bool EveryThreadSleeps(pid_t pid) {
    std::error_code ec;
    int threads = 0;
    for (fs::directory_iterator task("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && task != end;
         task.increment(ec)) {
        std::ifstream stat(task->path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The state follows the name, which is in parentheses and may hold any byte.
        const std::size_t close = line.rfind(')');
        // In "12 (gx) S 1 ..." the state is two characters after the last ')'. A thread that ended
        // before its stat was read leaves an empty line, which counts as not sleeping.
        if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'S') return false;
        ++threads;
    }
    // A process with no threads listed must not pass as one whose threads all sleep.
    return threads != 0;
}

int UsableCpus() {
    cpu_set_t cpus;
    // Falls back to one CPU when the mask cannot be read.
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

HeldToCpus::HeldToCpus(int count) {
    // Before is filled here first, as the destructor needs it to restore the thread's mask.
    // Returning early leaves IsHeld false, so nothing is restored.
    if (sched_getaffinity(0, sizeof Before, &Before) != 0 || CPU_COUNT(&Before) < count) return;
    cpu_set_t held;
    CPU_ZERO(&held);
    // Takes the lowest-numbered CPUs that are allowed: from {2, 3, 5} with a count of 2 it holds
    // {2, 3}. With a count of 0 the mask stays empty, the kernel refuses it, and the thread keeps
    // all its CPUs with Held() false.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (!CPU_ISSET(cpu, &Before)) continue;
        CPU_SET(cpu, &held);
        ++taken;
    }
    IsHeld = sched_setaffinity(0, sizeof held, &held) == 0;
}

HeldToCpus::~HeldToCpus() {
    // Pid 0 means the calling thread, so the object must be destroyed on the thread that made it.
    if (IsHeld) sched_setaffinity(0, sizeof Before, &Before);
}

bool PrepareGx(const GxSetup& setup, const std::vector<std::string>& args, RunSpec& spec, std::string* error) {
    const TempTree& tree = setup.Tree;
    tree.MakeDir("w");
    tree.MakeDir("path");
    tree.MakeDir("prog");
    const std::string program = tree.Path("prog/gx");
    std::error_code ec;
    // Several runs may share one tree; the binary is copied for the first and reused by the later
    // ones.
    if (!fs::exists(program)) {
        fs::copy_file(GxBinary(), program, ec);
        if (ec) {
            if (error != nullptr) *error = "cannot copy " + GxBinary() + ": " + ec.message();
            return false;
        }
    }
    // Only the chosen place is written and the others are not cleared. A tree that already holds
    // an ignore file from an earlier run keeps it, so testing another place needs a fresh tree.
    if (setup.Ignore == IgnoreFile::OnPath) tree.Write("path/GXIGNORE.DAT", setup.IgnoreContent);
    if (setup.Ignore == IgnoreFile::InWorkDir) tree.Write("w/GXIGNORE.DAT", setup.IgnoreContent);
    if (setup.Ignore == IgnoreFile::BesideProgram) tree.Write("prog/GXIGNORE.DAT", setup.IgnoreContent);

    spec.Program = program;
    spec.Args = args;
    spec.WorkDir = tree.Path("w");
    spec.Env = GxEnvironment(tree.Path("path"));
    // Applied in order over the base environment: "TERM" alone removes TERM, "GX_THREADS=3"
    // replaces the setting inherited from the test run, or is appended when there was none.
    for (const std::string& entry : setup.Env) {
        const auto named = EntryNamed(spec.Env, entry);
        if (entry.find('=') == std::string::npos) {
            if (named != spec.Env.end()) spec.Env.erase(named);
        } else if (named == spec.Env.end()) {
            spec.Env.push_back(entry);
        } else {
            *named = entry;
        }
    }
    spec.Input = setup.Input;
    return true;
}

int UserRefusedByModes() {
    // Modes already bind an ordinary user, so the tests' own user will do.
    if (geteuid() != 0) return static_cast<int>(geteuid());
    const passwd* nobody = getpwnam("nobody");
    return nobody == nullptr ? -1 : static_cast<int>(nobody->pw_uid);
}

bool RefusedReading(const std::string& path, int as) {
    // The check runs in a child because giving up root cannot be undone in the test process. The
    // child reports by exit code: 0 refused, 1 opened or failed for another reason, 2 could not
    // become the user. It leaves through _exit, so the parent's buffered output and exit handlers
    // do not run twice.
    const pid_t pid = fork();
    if (pid == 0) {
        // The order matters: once setuid has dropped root, the groups could no longer be changed.
        // The user's number also serves as the group's. An as of -1 fails here and ends as "not
        // refused".
        if (getuid() != static_cast<uid_t>(as) &&
            (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(as)) != 0 || setuid(static_cast<uid_t>(as)) != 0))
            _exit(2);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        _exit(fd < 0 && errno == EACCES ? 0 : 1);
    }
    int status = 0;
    // Only a normal exit with 0 counts as refused; a failed fork, a signal or any other code gives
    // false.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool StartGx(TerminalRun& run, const GxSetup& setup, const std::vector<std::string>& args, std::string* error,
             int rows, int columns) {
    RunSpec spec;
    if (!PrepareGx(setup, args, spec, error)) return false;
    spec.Rows = rows;
    spec.Columns = columns;
    return run.Start(spec, error);
}

// ---------------------------------------------------------------------------------

ExpectedScreen::ExpectedScreen() : cells_(static_cast<std::size_t>(DefaultRows * DefaultColumns)) {}

// Each code point takes one column, so text with double-width characters would not line up.
void ExpectedScreen::Put(int row, int col, std::string_view text, int attr) {
    for (char32_t c : DecodeUtf8(text)) {
        if (col > DefaultColumns) break;
        Fill(row, col, col, c, attr);
        ++col;
    }
}

// Rows and columns count from 1, and whatever lies off the screen is dropped. On 80 columns, row 2
// column 3 is index 82.
void ExpectedScreen::Fill(int row, int fromCol, int toCol, char32_t c, int attr) {
    if (row < 1 || row > DefaultRows) return;
    for (int col = fromCol; col <= toCol && col <= DefaultColumns; ++col) {
        if (col < 1) continue;
        cells_[static_cast<std::size_t>((row - 1) * DefaultColumns + col - 1)] = ExpectedCell{c, true, attr};
    }
}

// Unlike Fill, this and Ignore do not clip, so the range must lie on the screen.
void ExpectedScreen::Loosen(int row, int fromCol, int toCol) {
    for (int col = fromCol; col <= toCol; ++col)
        cells_[static_cast<std::size_t>((row - 1) * DefaultColumns + col - 1)].CheckChar = false;
}

void ExpectedScreen::Ignore(int row, int fromCol, int toCol) {
    for (int col = fromCol; col <= toCol; ++col)
        cells_[static_cast<std::size_t>((row - 1) * DefaultColumns + col - 1)] = ExpectedCell{};
}

std::string ExpectedScreen::Compare(const Picture& actual) const {
    std::string report;
    int shown = 0, total = 0;
    for (int row = 1; row <= DefaultRows && row <= actual.Rows; ++row) {
        for (int col = 1; col <= DefaultColumns && col <= actual.Columns; ++col) {
            const ExpectedCell& want = cells_[static_cast<std::size_t>((row - 1) * DefaultColumns + col - 1)];
            const TermCell got = actual.At(row, col);
            // A cell the terminal never wrote looks blank, so it is accepted where a space is
            // expected.
            const char32_t gotChar = got.Char == 0 ? U' ' : got.Char;
            const bool charBad = want.CheckChar && gotChar != want.Char;
            const bool attrBad = want.Attr >= 0 && got.Attr() != want.Attr;
            if (!charBad && !attrBad) continue;
            ++total;
            // Caps the listing while total goes on counting: 30 differing cells give 24 lines and
            // "... 6 more cells differ".
            if (++shown > 24) continue;
            report += "row " + std::to_string(row) + " col " + std::to_string(col) + ": want " +
                      (want.CheckChar ? Show(want.Char) : std::string("any")) + " " + Hex(want.Attr) + ", got " +
                      Show(got.Char) + " " + Hex(got.Attr()) + "\n";
        }
    }
    if (total > 24) report += "... " + std::to_string(total - 24) + " more cells differ\n";
    return report;
}

// ---------------------------------------------------------------------------------

void DrawOuterLayout(ExpectedScreen& e, std::string_view matchString, const Picture& actual) {
    e.Fill(1, 1, 1, TopLeft, FrameAttr);
    e.Fill(1, 2, 79, Horizontal, FrameAttr);
    e.Fill(1, 80, 80, TopRight, FrameAttr);
    // Blanks the whole interior, so this must come before the separators and texts below, and
    // DrawOuterLayout before DrawListRows, DrawPrompt and DrawSummary.
    for (int row = 2; row <= 24; ++row) {
        e.Fill(row, 1, 1, Vertical, FrameAttr);
        e.Fill(row, 2, 79, U' ', TextAttr);
        e.Fill(row, 80, 80, Vertical, FrameAttr);
    }
    for (int row : {4, 23}) {
        e.Fill(row, 1, 1, TeeLeft, FrameAttr);
        e.Fill(row, 2, 79, Line, FrameAttr);
        e.Fill(row, 80, 80, TeeRight, FrameAttr);
    }
    e.Fill(25, 1, 1, BottomLeft, FrameAttr);
    e.Fill(25, 2, 79, Horizontal, FrameAttr);
    e.Fill(25, 80, 80, BottomRight, FrameAttr);

    const int titleLength = static_cast<int>(TitleText.size());
    // The 35 characters of the title start at column 41 - 17 = 24 and end at 58, leaving 22 blanks
    // to the left inside the frame and 21 to the right.
    e.Put(2, 41 - titleLength / 2, TitleText, HeaderAttr);

    // The notice is ours to choose; what is fixed is its row, colour and centring.
    std::u32string notice = DecodeUtf8(actual.TextAt(3, 2, 78));
    while (!notice.empty() && notice.back() == U' ') notice.pop_back();
    // The notice is stripped of its blanks and drawn again at the centre, so one that stands
    // off-centre on the terminal shows up as a difference.
    std::size_t lead = 0;
    while (lead < notice.size() && notice[lead] == U' ') ++lead;
    notice.erase(0, lead);
    std::string noticeText;
    for (char32_t c : notice) noticeText += Utf8(c);
    if (notice.empty()) noticeText = "(a notice)";  // an empty row 3 must fail
    e.Put(3, 41 - static_cast<int>(DecodeUtf8(noticeText).size()) / 2, noticeText, HeaderAttr);

    // The header is cut off at the frame's right edge (Put cuts at the screen's).
    e.Put(25, 2, "[ " + std::string(matchString) + " ]", HeaderAttr);
    e.Fill(25, 80, 80, BottomRight, FrameAttr);
}

// Rows are not clipped to the window: the text must fit columns 3 to 79, and a nineteenth row
// would land on the separator in row 23.
void DrawListRows(ExpectedScreen& e, const std::vector<std::string>& rows) {
    int row = 5;
    for (const std::string& text : rows) e.Put(row++, 3, text, TextAttr);
}

void DrawPrompt(ExpectedScreen& e) { e.Put(24, 41, PromptText, TextAttr); }

std::string SmallCount(int n) {
    const std::string digits = std::to_string(n);
    // Right-aligned in seven columns: 12 becomes five blanks and "12".
    return std::string(7 - digits.size(), ' ') + digits;
}

// Drawn over the outer layout, whose right edge and row 23 it partly replaces.
void DrawSummary(ExpectedScreen& e, std::string_view matchString, const SummaryTotals& totals) {
    e.Fill(17, 40, 40, TopLeft, FrameAttr);
    e.Fill(17, 41, 79, Horizontal, FrameAttr);
    e.Fill(17, 80, 80, TopRight, FrameAttr);
    for (int row = 18; row <= 22; ++row) {
        e.Fill(row, 40, 40, Vertical, FrameAttr);
        e.Fill(row, 41, 79, U' ', TextAttr);
        e.Fill(row, 80, 80, Vertical, FrameAttr);
    }
    e.Fill(23, 40, 40, BottomLeft, FrameAttr);
    e.Fill(23, 41, 79, Horizontal, FrameAttr);
    e.Fill(23, 80, 80, BottomRight, FrameAttr);

    const std::string header = "[ " + std::string(matchString) + " ]";
    const int length = static_cast<int>(DecodeUtf8(header).size());
    // Centred in the 39 columns inside the frame: "[ HELLO ]" is 9 long and starts at 41 + 15 =
    // 56. A longer header than fits starts at 41 and is cut.
    e.Put(17, length <= 39 ? 41 + (39 - length) / 2 : 41, header, HeaderAttr);
    e.Fill(17, 80, 80, TopRight, FrameAttr);  // a long header stops at the frame's edge
    if (totals.Terminated) e.Put(23, 53, "[ Terminated ]", HeaderAttr);

    e.Put(18, 41, SmallCount(totals.Files) + " Files searched", TextAttr);
    e.Put(19, 41, SmallCount(totals.Lines) + " Lines searched", TextAttr);
    e.Put(20, 41, SmallCount(totals.Matches) + " Matches found", TextAttr);
    // Row 22 keeps its colour check only. A test that knows there is no speed line fills the row
    // with blanks after this call.
    e.Loosen(22, 41, 79);
}

std::string SpeedRowProblem(const Picture& actual, SpeedLine want) {
    const std::string row = actual.TextAt(22, 41, 39);
    // A blank row is wrong only when the line is required; Absent and Either both accept it.
    if (row == std::string(39, ' ')) {
        if (want == SpeedLine::Present) return "no speed line, though lines were searched over a measurable time";
        return {};
    }
    if (want == SpeedLine::Absent) return "a speed line where none belongs: '" + row + "'";
    const std::string label = " Lines per second";
    const std::string count = row.substr(0, 7);
    // The count fills the first seven columns and must end in a digit, as in "  1,234". Where the
    // commas stand is not checked.
    const bool countWellFormed = count.find_first_not_of(" 0123456789,") == std::string::npos &&
                                 count.back() >= '0' && count.back() <= '9';
    // The label must follow the count directly, with nothing but blanks after it up to the
    // window's edge.
    if (!countWellFormed || row.compare(7, label.size(), label) != 0 ||
        row.find_first_not_of(' ', 7 + label.size()) != std::string::npos)
        return "speed row is not a count and \" Lines per second\": '" + row + "'";
    return {};
}

}  // namespace gxtest
