#pragma once
// Runs a program on a pseudo-terminal and shows what it writes on an emulated
// terminal (libvterm), so that tests and tools can read what a person would see:
// cells with their characters and DOS colours, row text, the cursor, which screen
// is showing, the exit status and the terminal mode given back.
//
// Free of any test framework: the screenshot tool uses it as well.
// Rows and columns count from 1 at the top left, as on the DOS screen.

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace gxtest {

inline constexpr int DefaultRows = 25;
inline constexpr int DefaultColumns = 80;

/// Colour value of a cell that uses the terminal's own default colour.
inline constexpr int DefaultColor = -1;
/// Colour value of a cell whose colour is none of the 16 (256-colour or RGB).
inline constexpr int OtherColor = -2;

/// The character of the cell right of a wide character: the terminal's mark for the
/// second half of it. Text read from cells leaves such a cell out.
inline constexpr char32_t WideCharTail = 0xFFFFFFFF;

/// One cell as the emulated terminal shows it.
struct TermCell {
    char32_t Char = 0;       ///< Unicode code point; 0 for a cell never written, WideCharTail
    int Fg = DefaultColor;   ///< DOS colour number 0-15, DefaultColor or OtherColor
    int Bg = DefaultColor;   ///< DOS colour number 0-15, DefaultColor or OtherColor
    bool Bold = false;
    bool Underline = false;
    bool Reverse = false;

    /// The DOS attribute byte (Bg x 16 + Fg), or -1 when either colour is not a DOS one.
    int Attr() const;
};

/// A copy of the whole screen at one moment.
struct Picture {
    int Rows = 0;
    int Columns = 0;
    std::vector<TermCell> Cells;  ///< row-major

    /// The cell at (row, col); a blank default cell outside the picture.
    TermCell At(int row, int col) const;
    /// count cells from (row, col) as UTF-8; a never-written cell reads as a blank.
    std::string TextAt(int row, int col, int count) const;
    /// The whole row as UTF-8, trailing blanks removed.
    std::string RowText(int row) const;
    /// Every row, numbered, for failure messages.
    std::string Dump() const;
};

/// How the child's standard input is connected.
enum class InputKind {
    Terminal,  ///< the pseudo-terminal, like a person at the keyboard
    DevNull,   ///< /dev/null: at its end at once
    Pipe,      ///< a pipe the caller writes with WriteInput and ends with CloseInput
};

/// What to run and how.
struct RunSpec {
    std::string Program;                ///< path of the executable
    std::vector<std::string> Args;      ///< arguments after the program name
    std::string WorkDir;                ///< working directory of the child ("" = ours)
    std::vector<std::string> Env;       ///< the complete environment, "NAME=value"
    InputKind Input = InputKind::Terminal;
    /// Descriptors the child closes before it starts the program, as the shell's >&- does.
    std::vector<int> Closed;
    /// The child removes its working directory once it stands in it, before it starts
    /// the program: a working directory that is gone.
    bool RemoveWorkDir = false;
    /// The user (and group of the same number) the child becomes before it starts the
    /// program, for a file that root could read in spite of its mode; -1: ours.
    int RunAs = -1;
    int Rows = DefaultRows;
    int Columns = DefaultColumns;
};

/// The argument and environment vectors execve takes for spec, made before fork so that
/// the child needs only async-signal-safe calls. Stays where it was made: the pointers
/// are into its own strings.
struct ChildArguments {
    explicit ChildArguments(const RunSpec& spec);
    ChildArguments(const ChildArguments&) = delete;
    ChildArguments& operator=(const ChildArguments&) = delete;

    std::vector<std::string> ArgText;
    std::vector<std::string> EnvText;
    std::vector<char*> Argv;  ///< program, arguments, null
    std::vector<char*> Envp;  ///< environment, null
};

/// In the child after fork: every signal's disposition back to the default and none
/// blocked, whatever the test process set for itself.
void ResetSignalsInChild();

/// In the child after fork, once it stands in its working directory: what spec asks
/// done to it before the program starts (descriptors closed, the directory removed, the
/// user changed); 0, or the errno of what failed.
int PrepareChildAsAsked(const RunSpec& spec);

/// How the child ended.
struct ExitStatus {
    bool Running = true;
    bool Exited = false;   ///< ended by exit; Code holds the exit code
    int Code = -1;
    bool Signalled = false;  ///< ended by a signal; Signal holds it
    int Signal = 0;
    bool TimedOut = false;   ///< killed by the harness at a wait's bound

    /// A short description such as "exit 0", "signal 15", "running".
    std::string Describe() const;
};

/// True when the two terminal modes are the same in every flag, control character and speed.
bool SameMode(const termios& a, const termios& b);

/// Describes how two terminal modes differ (empty when they do not).
std::string ModeDifference(const termios& before, const termios& after);

/// Encodes one code point as UTF-8.
std::string Utf8(char32_t c);

/// The code points of UTF-8 text.
std::u32string DecodeUtf8(std::string_view s);

/// One program running on a pseudo-terminal of its own, shown on an emulated terminal.
/// Every wait takes a bound in milliseconds; a child still running when the object
/// goes away is killed and reaped.
class TerminalRun {
public:
    TerminalRun();
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    /// Starts the child on a fresh pseudo-terminal of spec.Rows x spec.Columns, in a
    /// new session with the terminal as its controlling terminal. False (with a reason
    /// in *error) when it cannot be started.
    bool Start(const RunSpec& spec, std::string* error);

    /// Reads what the child writes for up to ms milliseconds.
    void Pump(int ms);
    /// Reads output until cond() holds or ms milliseconds pass; answers cond().
    bool WaitUntil(const std::function<bool()>& cond, int ms);
    /// Waits until text stands on row (anywhere on it when col is 0, else from col).
    bool WaitForText(int row, int col, std::string_view text, int ms);
    /// Waits until text stands anywhere on the screen.
    bool WaitForTextAnywhere(std::string_view text, int ms);
    /// Waits for the child to end and reaps it; at the bound it is killed and reaped,
    /// the status is marked TimedOut, and the answer is false.
    bool WaitForExit(int ms);
    /// Reads output until none has arrived for quietMs (at most ms in all).
    void WaitForQuiet(int quietMs, int ms);

    /// Types bytes on the terminal's keyboard (Ctrl-C is "\x03", Esc "\x1b").
    void Type(std::string_view bytes);
    /// Writes bytes to the child's standard input pipe (InputKind::Pipe only).
    void WriteInput(std::string_view bytes);
    /// Ends the child's standard input pipe.
    void CloseInput();
    /// Sends a signal to the child.
    void SendSignal(int signal);
    /// Gives the terminal a new size, as a person resizing the window does: the
    /// emulated screen takes it and the child is told (SIGWINCH).
    void Resize(int rows, int columns);

    /// The screen showing now.
    TermCell Cell(int row, int col) const;
    std::string TextAt(int row, int col, int count) const;
    std::string RowText(int row) const;
    Picture Snapshot() const;
    /// The screen text with numbered rows, and the status, for failure messages.
    std::string Dump() const;

    /// The cursor, 1-based (row, column).
    std::pair<int, int> Cursor() const;
    /// True while the alternate screen is showing.
    bool AltScreenActive() const { return altActive_; }
    /// True when the alternate screen was entered at any time.
    bool AltScreenEntered() const { return altEntered_; }
    /// The alternate screen just before it was last left (empty when never left).
    const Picture& LastAltPicture() const { return lastAltPicture_; }
    /// Lines that scrolled off the top of the normal screen, oldest first, as text.
    const std::vector<std::string>& Scrollback() const { return scrollback_; }
    /// The normal screen's scrollback followed by its rows (trailing empty rows
    /// dropped), as text. Only meaningful while the normal screen is showing.
    std::vector<std::string> NormalScreenLines() const;
    /// Whether at any moment of the run the terminal showed text on row from col
    /// (col 0: anywhere on the row; row 0: anywhere on the screen). Replays the
    /// output, looking after every chunk and before every escape sequence.
    bool EverShowed(int row, int col, std::string_view text) const;

    /// Every byte the child wrote to the terminal.
    const std::string& Output() const { return output_; }
    /// The terminal mode taken before the child started.
    const termios& ModeBefore() const { return modeBefore_; }
    /// The terminal mode now.
    termios ModeNow() const;

    /// The child's status (reaped only by the waits).
    const ExitStatus& Status() const { return status_; }
    pid_t Pid() const { return pid_; }

private:
    void ReadAvailable(int timeoutMs);
    void Feed(const char* bytes, std::size_t length);
    void FeedToTerminal(const char* bytes, std::size_t length);
    void SendAnswers();
    void ReapIfEnded();
    void KillAndReap();
    bool ChildOutputPending() const;

    struct Callbacks;  // libvterm's callbacks, with access to the members below

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int rows_ = DefaultRows;
    int columns_ = DefaultColumns;
    int master_ = -1;
    int slave_ = -1;      // kept open so the mode can be read after the child ends
    int inputPipe_ = -1;  // write end of the child's standard input (Pipe)
    pid_t pid_ = -1;
    ExitStatus status_;
    termios modeBefore_{};
    std::string output_;
    std::vector<std::size_t> chunkEnds_;  // where each read from the terminal ended
    std::string held_;                    // an escape sequence not yet complete
    std::string answers_;                 // the terminal's answers not yet sent to the child
    bool altActive_ = false;
    bool altEntered_ = false;
    Picture lastAltPicture_;
    std::vector<std::string> scrollback_;
};

}  // namespace gxtest
