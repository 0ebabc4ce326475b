#pragma once
// What the terminal tests share: a temporary tree to run GX in, the way to start the
// real binary on the emulated terminal, and the picture GX's screen should show,
// cell by cell, to compare with what the terminal shows.

#include <sched.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/temp_tree.h"
#include "terminal/vterm_harness.h"

namespace gxtest {

/// Bounds of the waits, generous for a loaded machine; a passing test never waits them out.
inline constexpr int ScreenWaitMs = 10000;
inline constexpr int ExitWaitMs = 10000;
/// How long a picture must stay unchanged to count as standing (the prompt "until a key").
inline constexpr int StandingMs = 300;

inline constexpr std::string_view PromptText = "Hit any key to continue......";
inline constexpr std::string_view TitleText = "Quennel Utilities Text Finder v 1.2";
inline constexpr std::string_view IgnoreMissingText = "GXIGNORE.DAT does not exist on path... ignoring avoids";
inline constexpr std::string_view NoticeText = "Copyright (c) 1993-2026 The GX developers";

/// The usage text, a line an entry.
inline const std::vector<std::string> UsageLines = {
    "Usage: GX [Options] [d:][path\\][mask] MatchString",
    "",
    "Options:",
    "   /C - Conduct a case sensitive text search",
    "   /F - Show file names only",
    "   /I - Include all file extensions in search",
    "   /S - Search all subdirectories",
    "",
    "[d:][path\\][mask]:",
    "   Perform text search only on files matching mask",
    "",
    "MatchString:",
    "   When MatchString is empty, GX reports all files matching mask.",
    "   To include spaces you must surrounded with quotes (\"\")",
    "   To find special characters include numeric of character:",
    "     #nnn - ASCII character nnn (decimal)",
};

/// Whether lines are the help that --help writes: it begins with the usage line, names
/// every option, the environment, batch mode and the exit status, and no line is wider
/// than 79 columns. Says what is missing when not.
inline ::testing::AssertionResult IsTheHelp(const std::vector<std::string>& lines) {
    if (lines.empty() || lines.front().rfind("Usage: gx [options]", 0) != 0)
        return ::testing::AssertionFailure() << "no usage line first";
    std::string all;
    for (const std::string& line : lines) {
        if (line.size() > 79) return ::testing::AssertionFailure() << "wider than 79: " << line;
        all += " " + line + "\n";
    }
    for (const char* word : {"  /C ", "  /F ", "  /I ", "  /M mask ", "  /N ", "  /R ", "  /S ", "  /U ", "  -- ",
                             "  - ", "  --help ", "  --version ", "GX_THREADS ", "NO_COLOR ", "TERM ", "Batch mode",
                             "Exit status", " 0 when", " 1 when", " 2 when"})
        if (all.find(word) == std::string::npos) return ::testing::AssertionFailure() << "not named: " << word;
    return ::testing::AssertionSuccess();
}

/// The cp437 frame glyphs as the terminal shows them.
inline constexpr char32_t TopLeft = U'\u2552';      // 213
inline constexpr char32_t Horizontal = U'\u2550';   // 205
inline constexpr char32_t TopRight = U'\u2555';     // 184
inline constexpr char32_t Vertical = U'\u2502';     // 179
inline constexpr char32_t BottomLeft = U'\u2558';   // 212
inline constexpr char32_t BottomRight = U'\u255B';  // 190
inline constexpr char32_t TeeLeft = U'\u251C';      // 195
inline constexpr char32_t Line = U'\u2500';         // 196
inline constexpr char32_t TeeRight = U'\u2524';     // 180

inline constexpr int TextAttr = 0x1E;
inline constexpr int FrameAttr = 0x1B;
inline constexpr int HeaderAttr = 0x1F;
/// The bytes that matched, in a list row under /U.
inline constexpr int MarkAttr = 0x1F;

/// A scratch tree under /tmp, removed with everything in it at the end; its path is
/// kept short, so that the DOS names GX shows stay well under 64 characters.
using gx::testing::TempTree;

/// The gx binary under test: $GX_BINARY, else gx in the build directory above us.
std::string GxBinary();

/// The environment a run of GX starts from: TERM=xterm, PATH=path and, when the tests
/// themselves run with GX_THREADS, that setting, so that the suite runs with the
/// search's threads it is given.
std::vector<std::string> GxEnvironment(const std::string& path);

/// True while the process pid holds path open (on any of its threads).
bool HoldsOpen(pid_t pid, const std::string& path);
/// How many threads the process pid has now (its entries in /proc/PID/task).
int ThreadCount(pid_t pid);
/// True when every thread of the process pid sleeps (state S in /proc/PID/task/*/stat).
bool EveryThreadSleeps(pid_t pid);
/// How many CPUs the calling thread may run on.
int UsableCpus();

/// Holds the calling thread, and the programs it starts from then on, to the first
/// count of the CPUs it may run on, as taskset would, until destroyed; Held() is false
/// (and nothing changed) when it may run on fewer.
class HeldToCpus {
public:
    explicit HeldToCpus(int count);
    ~HeldToCpus();
    HeldToCpus(const HeldToCpus&) = delete;
    HeldToCpus& operator=(const HeldToCpus&) = delete;
    /// True when the thread is held to count CPUs.
    bool Held() const { return IsHeld; }

private:
    cpu_set_t Before;
    bool IsHeld = false;
};

/// Where GXIGNORE.DAT is put for a run.
enum class IgnoreFile { Nowhere, OnPath, InWorkDir, BesideProgram };

/// A run of GX in a tree: the binary is copied into tree/prog (so "beside the program"
/// holds only what the test puts there), PATH is tree/path alone, TERM is xterm, and
/// the working directory is tree/w.
struct GxSetup {
    const TempTree& Tree;
    IgnoreFile Ignore = IgnoreFile::OnPath;
    std::string IgnoreContent = "COM\r\nEXE\r\nOBJ\r\n";
    InputKind Input = InputKind::Terminal;
    std::vector<std::string> Env = {};  ///< more "NAME=value" entries, each replacing one of its name; "TERM" alone drops it
};

/// The program, working directory and environment of a run of GX in setup's tree,
/// with the tree prepared (the binary copied, the ignore file put in its place).
bool PrepareGx(const GxSetup& setup, const std::vector<std::string>& args, RunSpec& spec, std::string* error);

/// The user a run that must be refused a mode-000 file runs as: ourselves, or nobody
/// when we are root, whom no mode refuses; -1 when there is no such user.
int UserRefusedByModes();
/// True when a process that becomes user as cannot open path for reading (a file, or a
/// directory to list it), as gx run as that user will be.
bool RefusedReading(const std::string& path, int as);

/// Starts GX with args on a terminal of rows x columns; false (and a reason) when it
/// cannot be started.
bool StartGx(TerminalRun& run, const GxSetup& setup, const std::vector<std::string>& args, std::string* error,
             int rows = DefaultRows, int columns = DefaultColumns);

/// What a cell should hold. A cell whose character is not checked still has its
/// attribute checked unless Attr is -1.
struct ExpectedCell {
    char32_t Char = U' ';
    bool CheckChar = false;
    int Attr = -1;
};

/// The picture a screen should show. Cells never set are not checked.
class ExpectedScreen {
public:
    ExpectedScreen();
    /// Puts UTF-8 text from (row, col), cut at the right edge.
    void Put(int row, int col, std::string_view text, int attr);
    void Fill(int row, int fromCol, int toCol, char32_t c, int attr);
    /// Stops checking the characters of these cells (their attribute stays checked).
    void Loosen(int row, int fromCol, int toCol);
    /// Stops checking these cells at all.
    void Ignore(int row, int fromCol, int toCol);
    /// Lists the cells where the picture differs (empty when it matches). Only the
    /// cells that lie on the picture are compared, so a smaller terminal is held to
    /// the part of the screen it shows.
    std::string Compare(const Picture& actual) const;

private:
    std::vector<ExpectedCell> cells_;
};

/// The outer and list windows with title and the bottom header "[ " match " ]": the
/// screen of a search with nothing listed and no prompt. The notice on row 3 is
/// taken from actual, and must be centred there.
void DrawOuterLayout(ExpectedScreen& e, std::string_view matchString, const Picture& actual);
/// Rows of the list window from its first row (screen row 5, column 3).
void DrawListRows(ExpectedScreen& e, const std::vector<std::string>& rows);
/// The pause prompt on row 24.
void DrawPrompt(ExpectedScreen& e);

/// The summary window's totals. The speed line depends on the clock, so its text
/// is checked by SpeedRowProblem, not here.
struct SummaryTotals {
    int Files = 0;
    int Lines = 0;
    int Matches = 0;
    bool Terminated = false;
};
void DrawSummary(ExpectedScreen& e, std::string_view matchString, const SummaryTotals& totals);
/// What row 22 of the summary must hold: the speed line needs lines searched and a
/// walk longer than the clock's 10 ms steps, which a quick run may not give.
enum class SpeedLine { Absent, Present, Either };
/// Row 22 of the summary holds a count and " Lines per second", or is blank, as want
/// says; describes what is wrong, empty when fine.
std::string SpeedRowProblem(const Picture& actual, SpeedLine want);

/// A count as the summary shows it (for counts below 1,000).
std::string SmallCount(int n);

}  // namespace gxtest
