// The pseudo-terminal runner and the emulated terminal behind it.
#include "terminal/vterm_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gxtest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int PollSliceMs = 20;           // longest single sleep inside a wait
constexpr int WriteBoundMs = 2000;        // longest wait for the terminal to take typed bytes
constexpr int ReapBoundMs = 5000;         // longest wait for a killed child to be reaped
constexpr std::size_t ReadChunk = 65536;

// ANSI colour index (0-7) to DOS colour number: ANSI orders black, red, green,
// yellow, blue, magenta, cyan, white; DOS orders black, blue, green, cyan, red,
// magenta, brown, light grey.
constexpr int AnsiToDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The default flag is tested first, since libvterm keeps it apart from the index or RGB value.
// Indexes 8 to 15 are the bright colours: index 12 becomes AnsiToDos[4] + 8 = 9. RGB colours and
// palette indexes above 15 have no DOS number and come back as OtherColor.
int ToDosColor(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return DefaultColor;
    if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return OtherColor;
    const int idx = c.indexed.idx;
    return idx < 8 ? AnsiToDos[idx] : AnsiToDos[idx - 8] + 8;
}

// Takes 0-based coordinates, as libvterm does; the public methods count from 1 and convert. A
// position libvterm refuses gives a default TermCell.
TermCell ReadCell(const VTermScreen* screen, int row0, int col0) {
    VTermScreenCell raw{};
    TermCell cell;
    if (vterm_screen_get_cell(screen, VTermPos{row0, col0}, &raw) == 0) return cell;
    // Just the first code point of the cell is kept; combining marks after it are dropped.
    cell.Char = raw.chars[0];
    cell.Fg = ToDosColor(raw.fg, true);
    cell.Bg = ToDosColor(raw.bg, false);
    cell.Bold = raw.attrs.bold != 0;
    cell.Underline = raw.attrs.underline != 0;
    cell.Reverse = raw.attrs.reverse != 0;
    return cell;
}

// The cells go in row by row, left to right, which is the order that Picture::At and RowText
// compute their indexes from.
Picture ReadPicture(const VTermScreen* screen, int rows, int columns) {
    Picture p;
    p.Rows = rows;
    p.Columns = columns;
    p.Cells.reserve(static_cast<std::size_t>(rows * columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) p.Cells.push_back(ReadCell(screen, r, c));
    return p;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The text of a cell: a never-written cell reads as a blank, the second half of a wide
// character as nothing (the character is in the cell before).
std::string CellText(char32_t c) {
    if (c == WideCharTail) return {};
    return Utf8(c == 0 ? U' ' : c);
}

// Counts cells, not characters: a wide character takes two of them and adds its text once.
std::string CellsText(const TermCell* cells, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += CellText(cells[i].Char);
    return s;
}


// One row of the screen as code points, a never-written cell as a blank.
std::u32string ScreenRow(const VTermScreen* screen, int row0, int columns) {
    // Holds one element for each column, the tail of a wide character included, so that a column
    // number can serve as an index into the row.
    std::u32string row;
    for (int c = 0; c < columns; ++c) {
        const char32_t ch = ReadCell(screen, row0, c).Char;
        row += ch == 0 ? U' ' : ch;
    }
    return row;
}

// Does the screen show text on row from col (col 0: anywhere on the row; row 0: on
// any row)?
bool ScreenShows(const VTermScreen* screen, int rows, int columns, int row, int col, std::string_view text) {
    const std::u32string wanted = DecodeUtf8(text);
    auto onRow = [&](int r) {
        const std::u32string line = ScreenRow(screen, r - 1, columns);
        // The test of col against columns must come first: compare throws when its start lies past
        // the end of the string. Text that would run over the right edge compares as unequal.
        if (col > 0) return col <= columns && line.compare(static_cast<std::size_t>(col - 1), wanted.size(), wanted) == 0;
        return line.find(wanted) != std::u32string::npos;
    };
    if (row > 0) return row <= rows && onRow(row);
    for (int r = 1; r <= rows; ++r)
        if (onRow(r)) return true;
    return false;
}

// Is the parameter list of a private mode reset ("\x1b[?" params "l") one that
// leaves the alternate screen?
bool LeavesAltScreen(std::string_view params) {
    // For "25;1049" the loop looks at "25", moves start to 3 and then finds "1049". After the last
    // parameter start becomes size + 1, which ends the loop.
    std::size_t start = 0;
    while (start <= params.size()) {
        std::size_t end = params.find(';', start);
        if (end == std::string_view::npos) end = params.size();
        const std::string_view p = params.substr(start, end - start);
        if (p == "47" || p == "1047" || p == "1049") return true;
        start = end + 1;
    }
    return false;
}

// Splits a byte stream just before every escape sequence, and calls beforeLeave
// just before a sequence that leaves the alternate screen, so that the picture it
// hides can be taken. Bytes of a sequence not yet complete wait in held for the
// next call.
template <typename FeedFn, typename LeaveFn>
void SplitStream(std::string& held, const char* bytes, std::size_t length, FeedFn feed, LeaveFn beforeLeave) {
    // Hands over the held bytes in one call and empties held, so that the next byte is again
    // judged as plain text.
    auto release = [&] {
        feed(held.data(), held.size());
        held.clear();
    };
    // Start of the plain bytes of this chunk that have not been fed yet; bytes that go into held
    // are stepped over.
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (held.empty()) {
            if (c == '\x1b') {
                // Plain text goes out before the escape is held. This keeps the order of the
                // stream, and a feed that receives an escape sequence gets it at its first byte,
                // which EverShowed relies on.
                if (i > runStart) feed(bytes + runStart, i - runStart);
                held.assign(1, c);
                runStart = i + 1;
            }
            continue;
        }
        // While a sequence is held its bytes are copied into held, so the next plain run can begin
        // no earlier than the byte after this one.
        runStart = i + 1;
        // An escape inside an unfinished sequence starts a new one: what was held goes out as it
        // is.
        if (c == '\x1b') {
            release();
            held.assign(1, c);
            continue;
        }
        held.push_back(c);
        if (held.size() == 2) {
            // Just sequences that begin with ESC [ ? are followed to their end. Others are let go
            // as soon as they differ, and their remaining bytes pass as plain text; libvterm keeps
            // its own parser state, so the cut does not matter to it.
            if (c != '[') release();
        } else if (held.size() == 3) {
            if (c != '?') release();
        } else if ((c >= '0' && c <= '9') || c == ';') {
            // Bounds held when a parameter list does not end: the 33rd byte sends it out.
            if (held.size() > 32) release();
        } else {
            // The parameters lie between the three opening bytes and the final letter: ESC[?1049l
            // has 8 bytes, so substr(3, 4) gives "1049". beforeLeave must run ahead of release,
            // because feeding the sequence switches the screen.
            if (c == 'l' && LeavesAltScreen(std::string_view(held).substr(3, held.size() - 4))) beforeLeave();
            release();
        }
    }
    if (held.empty() && length > runStart) feed(bytes + runStart, length - runStart);
}

// An emulated terminal of its own, for replaying a run's output.
struct Emulator {
    // vt is owned here; screen belongs to it and goes with vterm_free.
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;

    Emulator(int rows, int columns) {
        vt = vterm_new(rows, columns);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        // Without this libvterm has no separate alternate buffer, and a replay would draw both
        // screens into one.
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }
    ~Emulator() { vterm_free(vt); }
    // A copy would free the same terminal twice.
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;
};

// Negative once the deadline has passed. The value is cut to whole milliseconds, so callers that
// test for more than 0 may stop up to a millisecond early.
long long MsLeft(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

}  // namespace

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte alone decides the length; the bytes that follow are not checked. For C3
        // A9, extra is 1 and c starts as 3, then (3 << 6) | 0x29 gives U+00E9. A sequence cut off
        // by the end of the string yields the bits read so far.
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        ++i;
        for (; extra > 0 && i < s.size(); --extra, ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out += c;
    }
    return out;
}

// ---------------------------------------------------------------------------------
// Cells and pictures

int TermCell::Attr() const {
    // The DOS attribute byte without a blink bit: light yellow (14) on blue (1) is 1 * 16 + 14 =
    // 30. There is none when either colour is negative, hence -1.
    if (Fg < 0 || Bg < 0) return -1;
    return Bg * 16 + Fg;
}

// Rows and columns count from 1. With 80 columns, row 2 and column 3 is index 82. Outside the
// picture a default cell is returned, so callers need no bounds check.
TermCell Picture::At(int row, int col) const {
    if (row < 1 || row > Rows || col < 1 || col > Columns) return TermCell{};
    return Cells[static_cast<std::size_t>((row - 1) * Columns + (col - 1))];
}

std::string Picture::TextAt(int row, int col, int count) const {
    std::string s;
    // Going through At keeps a count that passes the right edge from running on into the next row.
    for (int i = 0; i < count; ++i) s += CellText(At(row, col + i).Char);
    return s;
}

// Trailing blanks are removed, so a row the program padded with spaces reads the same as one it
// left unwritten. A row outside the picture is empty.
std::string Picture::RowText(int row) const {
    if (row < 1 || row > Rows) return {};
    return TrimRight(CellsText(&Cells[static_cast<std::size_t>((row - 1) * Columns)], Columns));
}

std::string Picture::Dump() const {
    std::string s;
    char label[16];
    for (int r = 1; r <= Rows; ++r) {
        std::snprintf(label, sizeof label, "%02d|", r);
        s += label;
        s += RowText(r);
        s += '\n';
    }
    return s;
}

std::string ExitStatus::Describe() const {
    std::string s;
    if (Running) s = "running";
    else if (Exited) s = "exit " + std::to_string(Code);
    else if (Signalled) s = "signal " + std::to_string(Signal);
    else s = "unknown";
    // Added to the real outcome rather than replacing it, so a run killed at its bound reads
    // "signal 9 (killed at the wait's bound)".
    if (TimedOut) s += " (killed at the wait's bound)";
    return s;
}

// Built on ModeDifference, so that the yes or no answer and the printed reason cannot disagree.
bool SameMode(const termios& a, const termios& b) { return ModeDifference(a, b).empty(); }

// Compares the four flag words, each control character and both speeds, and names just those that
// differ; an empty string means the same mode.
std::string ModeDifference(const termios& before, const termios& after) {
    std::string s;
    char line[96];
    auto flag = [&](const char* name, tcflag_t x, tcflag_t y) {
        if (x == y) return;
        std::snprintf(line, sizeof line, "%s %#lx -> %#lx; ", name, static_cast<unsigned long>(x),
                      static_cast<unsigned long>(y));
        s += line;
    };
    flag("c_iflag", before.c_iflag, after.c_iflag);
    flag("c_oflag", before.c_oflag, after.c_oflag);
    flag("c_cflag", before.c_cflag, after.c_cflag);
    flag("c_lflag", before.c_lflag, after.c_lflag);
    for (int i = 0; i < NCCS; ++i) {
        if (before.c_cc[i] == after.c_cc[i]) continue;
        std::snprintf(line, sizeof line, "c_cc[%d] %d -> %d; ", i, before.c_cc[i], after.c_cc[i]);
        s += line;
    }
    if (cfgetispeed(&before) != cfgetispeed(&after) || cfgetospeed(&before) != cfgetospeed(&after))
        s += "speed; ";
    return s;
}

// The reverse of DecodeUtf8: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. The range of
// the code point is not checked.
std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// ---------------------------------------------------------------------------------
// libvterm's callbacks

struct TerminalRun::Callbacks {
    // Follows which screen is up. altEntered_ is set on the first entry and not cleared here on
    // leaving, so it still tells afterwards that the alternate screen was used.
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* run = static_cast<TerminalRun*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) {
            run->altActive_ = value->boolean != 0;
            if (run->altActive_) run->altEntered_ = true;
        }
        return 1;
    }
    // libvterm calls this for a line that scrolls off the top; it is kept as text, oldest first,
    // for NormalScreenLines.
    static int PushLine(int cols, const VTermScreenCell* cells, void* user) {
        auto* run = static_cast<TerminalRun*>(user);
        std::string s;
        for (int i = 0; i < cols; ++i) s += CellText(cells[i].chars[0]);
        run->scrollback_.push_back(TrimRight(std::move(s)));
        return 1;
    }
    // Answers to the program's queries (cursor position and the like) go back to it,
    // once libvterm has finished with the bytes in hand.
    static void Output(const char* s, std::size_t len, void* user) {
        static_cast<TerminalRun*>(user)->answers_.append(s, len);
    }
};

// ---------------------------------------------------------------------------------
// The run

ChildArguments::ChildArguments(const RunSpec& spec) : ArgText{spec.Program}, EnvText(spec.Env) {
    // ArgText must be complete before the pointers are taken: growing the vector may move the
    // strings and leave Argv pointing at freed memory. Both pointer lists end with a null, as
    // execve requires.
    ArgText.insert(ArgText.end(), spec.Args.begin(), spec.Args.end());
    for (std::string& a : ArgText) Argv.push_back(a.data());
    Argv.push_back(nullptr);
    for (std::string& e : EnvText) Envp.push_back(e.data());
    Envp.push_back(nullptr);
}

// Ignored signals and the signal mask survive exec, so without this the program would inherit the
// SIGPIPE that Start ignores. The calls for SIGKILL and SIGSTOP fail, which does no harm.
void ResetSignalsInChild() {
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Returns 0, or the errno of the step that failed. In Start it runs after chdir, so with
// RemoveWorkDir the program starts inside a directory that no longer exists.
int PrepareChildAsAsked(const RunSpec& spec) {
    if (spec.RemoveWorkDir && rmdir(spec.WorkDir.c_str()) != 0) return errno;
    for (const int fd : spec.Closed) close(fd);
    if (spec.RunAs >= 0) {
        const auto id = static_cast<uid_t>(spec.RunAs);
        // The user id is changed last: after setuid the child no longer has the right to change
        // its groups. A negative RunAs keeps the current user.
        if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) return errno;
    }
    return 0;
}

TerminalRun::TerminalRun() = default;

TerminalRun::~TerminalRun() {
    // This comes first because KillAndReap still reads from the master and feeds the emulator,
    // both of which are released below.
    if (pid_ > 0 && status_.Running) KillAndReap();
    if (inputPipe_ >= 0) close(inputPipe_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (vt_ != nullptr) vterm_free(vt_);
}

// Builds the emulator, then the pseudo-terminal, then the child, and returns once exec has
// succeeded or failed. After a failure the descriptors and the emulator already stored in members
// are left to the destructor. An object serves for one child.
bool TerminalRun::Start(const RunSpec& spec, std::string* error) {
    auto fail = [&](const char* what) {
        // Reads errno, so it must be called before anything else can change it.
        if (error != nullptr) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    if (pid_ > 0) {
        errno = EBUSY;
        return fail("already started");
    }
    // A child that dies with its input pipe open must not take the test down with it.
    signal(SIGPIPE, SIG_IGN);

    rows_ = spec.Rows;
    columns_ = spec.Columns;
    vt_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Callbacks::Output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    // Static because libvterm keeps the pointer, not a copy. One table serves all runs; the user
    // pointer tells them apart.
    static VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks cb{};
        cb.settermprop = &Callbacks::SetTermProp;
        cb.sb_pushline = &Callbacks::PushLine;
        return cb;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);

    // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal; O_CLOEXEC
    // keeps the master out of the started program.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("grantpt/unlockpt");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname_r");
    // The test holds its own slave descriptor for the whole run. On Linux the master would
    // otherwise report EIO when the child closes the last one, and ModeNow needs it after the
    // child has ended.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) return fail("open slave");
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    if (ioctl(slave_, TIOCSWINSZ, &size) != 0) return fail("TIOCSWINSZ");
    // Taken before fork, so that it shows the mode before the program could touch it.
    if (tcgetattr(slave_, &modeBefore_) != 0) return fail("tcgetattr");
    // ReadAvailable reads until EAGAIN, and SendAnswers must not wait; both need a master that
    // does not block.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    int input = slave_;
    int pipeRead = -1;
    if (spec.Input == InputKind::DevNull) {
        pipeRead = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (pipeRead < 0) return fail("open /dev/null");
        input = pipeRead;
    } else if (spec.Input == InputKind::Pipe) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return fail("pipe2");
        pipeRead = fds[0];
        inputPipe_ = fds[1];
        input = pipeRead;
    }
    int report[2];  // the child reports a failed exec through it
    // Both ends close on exec. A successful exec therefore gives the parent an end of file, and a
    // failed step gives it an errno.
    if (pipe2(report, O_CLOEXEC) != 0) return fail("pipe2");

    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    ChildArguments child(spec);
    const char* workDir = spec.WorkDir.empty() ? nullptr : spec.WorkDir.c_str();

    pid_ = fork();
    if (pid_ < 0) return fail("fork");
    if (pid_ == 0) {
        ResetSignalsInChild();
        int err = 0;
        // setsid must come first, since only a session leader can take a controlling terminal. The
        // copies made by dup2 do not carry O_CLOEXEC, so 0, 1 and 2 stay open in the program.
        if (setsid() < 0 || ioctl(slave_, TIOCSCTTY, 0) != 0 || dup2(input, 0) < 0 ||
            dup2(slave_, 1) < 0 || dup2(slave_, 2) < 0 || (workDir != nullptr && chdir(workDir) != 0)) {
            err = errno;
        } else if ((err = PrepareChildAsAsked(spec)) == 0) {
            execve(child.Argv[0], child.Argv.data(), child.Envp.data());
            err = errno;
        }
        ssize_t ignored = write(report[1], &err, sizeof err);
        (void)ignored;
        // _exit skips the exit handlers and the stdio buffers copied from the test, which would
        // otherwise run or be written twice.
        _exit(127);
    }
    // While the parent held this end open, the read below would not see the end of file.
    close(report[1]);
    // Leaves the child's side as the reader of the pipe, so that WriteInput gets EPIPE when the
    // child is gone.
    if (pipeRead >= 0) close(pipeRead);
    int childErr = 0;
    ssize_t got;
    do {
        got = read(report[0], &childErr, sizeof childErr);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got > 0) {
        errno = childErr;
        // The message is made before the wait, which could overwrite errno. The child then still
        // has to be reaped.
        fail("starting the child");
        WaitForExit(ReapBoundMs);
        return false;
    }
    return true;
}

void TerminalRun::FeedToTerminal(const char* bytes, std::size_t length) {
    vterm_input_write(vt_, bytes, length);
}

// Records the raw bytes and where each read ended, then shows them. Reads of 100 and 50 bytes
// leave 100 and 150 in chunkEnds_, from which EverShowed rebuilds the same steps.
void TerminalRun::Feed(const char* bytes, std::size_t length) {
    output_.append(bytes, length);
    chunkEnds_.push_back(output_.size());
    SplitStream(
        held_, bytes, length, [this](const char* b, std::size_t n) { FeedToTerminal(b, n); },
        [this] {
            // The text before the sequence has already been fed, so the picture is complete. A
            // leave sequence sent while the normal screen is up does not overwrite the last one.
            if (altActive_) lastAltPicture_ = Snapshot();
        });
    SendAnswers();
}

void TerminalRun::SendAnswers() {
    // Never waits: what the terminal cannot take now goes with the next read.
    while (!answers_.empty() && master_ >= 0) {
        const ssize_t n = write(master_, answers_.data(), answers_.size());
        if (n > 0) answers_.erase(0, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
}

// Waits up to timeoutMs for the first bytes, then takes whatever is there without waiting again. A
// timeout, an interrupted poll or a hang-up without data returns with nothing read.
void TerminalRun::ReadAvailable(int timeoutMs) {
    if (master_ < 0) return;
    pollfd pfd{master_, POLLIN, 0};
    int ready = poll(&pfd, 1, timeoutMs);
    if (ready <= 0 || (pfd.revents & POLLIN) == 0) return;
    char buffer[ReadChunk];
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            Feed(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EAGAIN: nothing more for now; EIO: the terminal is gone
    }
}

bool TerminalRun::ChildOutputPending() const {
    if (master_ < 0) return false;
    pollfd pfd{master_, POLLIN, 0};
    return poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0;
}

// Can be called at any time: it does nothing before the start or once the status is known. While
// the child runs waitpid gives 0, and the status stays as it is.
void TerminalRun::ReapIfEnded() {
    if (pid_ <= 0 || !status_.Running) return;
    int st = 0;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r != pid_) return;
    status_.Running = false;
    if (WIFEXITED(st)) {
        status_.Exited = true;
        status_.Code = WEXITSTATUS(st);
    } else if (WIFSIGNALED(st)) {
        status_.Signalled = true;
        status_.Signal = WTERMSIG(st);
    }
    // What it wrote before it ended is still in the terminal: take all of it.
    while (ChildOutputPending()) ReadAvailable(0);
}

// Goes on reading while it waits, so that the last output is kept. The wait itself is bounded by
// ReapBoundMs, and TimedOut marks that the harness ended the run.
void TerminalRun::KillAndReap() {
    if (pid_ <= 0 || !status_.Running) return;
    kill(pid_, SIGKILL);
    const auto deadline = Clock::now() + std::chrono::milliseconds(ReapBoundMs);
    while (status_.Running && MsLeft(deadline) > 0) {
        ReadAvailable(PollSliceMs);
        ReapIfEnded();
    }
    status_.TimedOut = true;
}

// Uses the whole time even if the child ends sooner; the short slices let its end be noticed
// within about PollSliceMs.
void TerminalRun::Pump(int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (long long left = ms; left > 0; left = MsLeft(deadline)) {
        ReadAvailable(static_cast<int>(left < PollSliceMs ? left : PollSliceMs));
        ReapIfEnded();
    }
}

// The condition is tested at least once, even with ms at 0. When the child has ended it is tested
// again, because ReapIfEnded has just taken in its last output, and no further waiting could
// change the answer.
bool TerminalRun::WaitUntil(const std::function<bool()>& cond, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        ReadAvailable(0);
        if (cond()) return true;
        ReapIfEnded();
        if (!status_.Running) return cond();
        const long long left = MsLeft(deadline);
        if (left <= 0) return false;
        ReadAvailable(static_cast<int>(left < PollSliceMs ? left : PollSliceMs));
    }
}

bool TerminalRun::WaitForText(int row, int col, std::string_view text, int ms) {
    return WaitUntil([&] { return ScreenShows(screen_, rows_, columns_, row, col, text); }, ms);
}

bool TerminalRun::WaitForTextAnywhere(std::string_view text, int ms) { return WaitForText(0, 0, text, ms); }

// False means either that no child was started or that it outlived ms and was killed; TimedOut is
// set in the second case.
bool TerminalRun::WaitForExit(int ms) {
    if (pid_ <= 0) return false;
    if (WaitUntil([this] { return !status_.Running; }, ms)) return true;
    KillAndReap();
    return false;
}

// Quiet means that output_ did not grow during one wait of quietMs. The caller is not told whether
// quiet or the bound ended the wait.
void TerminalRun::WaitForQuiet(int quietMs, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (MsLeft(deadline) > 0) {
        const std::size_t before = output_.size();
        const long long left = MsLeft(deadline);
        ReadAvailable(static_cast<int>(left < quietMs ? left : quietMs));
        ReapIfEnded();
        if (output_.size() == before) return;
    }
}

// The master does not block, so a full terminal gives EAGAIN. Reading the program's output then
// lets a program that is stuck writing go on and take its input. Bytes left at WriteBoundMs are
// dropped without a report.
void TerminalRun::Type(std::string_view bytes) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(WriteBoundMs);
    while (!bytes.empty() && master_ >= 0 && MsLeft(deadline) > 0) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        } else {
            ReadAvailable(PollSliceMs);  // let the terminal drain while it is full
        }
    }
}

// The pipe blocks when full until the child reads from it; terminal output is not taken in
// meanwhile. With SIGPIPE ignored, a child that has gone shows as EPIPE and ends the loop.
void TerminalRun::WriteInput(std::string_view bytes) {
    while (!bytes.empty() && inputPipe_ >= 0) {
        const ssize_t n = write(inputPipe_, bytes.data(), bytes.size());
        if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (n < 0 && errno != EINTR) return;
    }
}

// The child then reads an end of file. The -1 makes a second call, a later WriteInput and the
// destructor leave the descriptor alone.
void TerminalRun::CloseInput() {
    if (inputPipe_ >= 0) close(inputPipe_);
    inputPipe_ = -1;
}

void TerminalRun::SendSignal(int signal) {
    // After the child is reaped its pid may belong to another process, so nothing is sent.
    if (pid_ > 0 && status_.Running) kill(pid_, signal);
}

void TerminalRun::Resize(int rows, int columns) {
    Pump(0);  // what was written for the old size is shown at the old size
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows_, columns_);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    // On the master, so that the kernel tells the child's process group.
    ioctl(master_, TIOCSWINSZ, &size);
}

TermCell TerminalRun::Cell(int row, int col) const {
    if (row < 1 || row > rows_ || col < 1 || col > columns_) return TermCell{};
    return ReadCell(screen_, row - 1, col - 1);
}

std::string TerminalRun::TextAt(int row, int col, int count) const { return Snapshot().TextAt(row, col, count); }

std::string TerminalRun::RowText(int row) const { return Snapshot().RowText(row); }

Picture TerminalRun::Snapshot() const {
    // Before Start there is no emulator; a picture of default cells in the same size lets the text
    // methods work all the same.
    if (screen_ == nullptr) return Picture{rows_, columns_, std::vector<TermCell>(static_cast<std::size_t>(rows_ * columns_))};
    return ReadPicture(screen_, rows_, columns_);
}

std::string TerminalRun::Dump() const {
    const auto [row, col] = Cursor();
    std::string s = "status: " + status_.Describe() + "; screen: " + (altActive_ ? "alternate" : "normal") +
                    "; cursor: " + std::to_string(row) + "," + std::to_string(col) + "\n";
    return s + Snapshot().Dump();
}

std::pair<int, int> TerminalRun::Cursor() const {
    if (vt_ == nullptr) return {1, 1};
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    // libvterm counts from 0, the harness from 1.
    return {pos.row + 1, pos.col + 1};
}

// Lines that scrolled away come first, then the rows on screen without the empty ones at the
// bottom. While the alternate screen is up the normal rows are hidden, so just the scrollback is
// returned.
std::vector<std::string> TerminalRun::NormalScreenLines() const {
    std::vector<std::string> lines = scrollback_;
    if (altActive_) return lines;
    const Picture p = Snapshot();
    std::vector<std::string> rows;
    for (int r = 1; r <= p.Rows; ++r) rows.push_back(p.RowText(r));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    lines.insert(lines.end(), rows.begin(), rows.end());
    return lines;
}

// Replays the recorded output on a fresh emulator and looks before each feed that starts with an
// escape, and after each chunk. Text drawn and erased within one read, as in "Wait" followed by
// ESC[2J, is thus still found. The replay uses the present rows_ and columns_, and leaves the
// run's own screen untouched.
bool TerminalRun::EverShowed(int row, int col, std::string_view text) const {
    Emulator replay(rows_, columns_);
    // Kept across the chunks, so that a sequence split between two reads is joined as it was in
    // the live run.
    std::string held;
    bool seen = false;
    auto look = [&] {
        if (!seen) seen = ScreenShows(replay.screen, rows_, columns_, row, col, text);
    };
    std::size_t begin = 0;
    for (const std::size_t end : chunkEnds_) {
        SplitStream(
            held, output_.data() + begin, end - begin,
            [&](const char* b, std::size_t n) {
                if (b[0] == '\x1b') look();  // the picture as it stood before this sequence
                vterm_input_write(replay.vt, b, n);
            },
            [] {});
        look();
        if (seen) return true;
        begin = end;
    }
    return seen;
}

// Asks through the test's own slave descriptor, so it also works after the child has ended.
// Without an open slave the result is all zeros.
termios TerminalRun::ModeNow() const {
    termios mode{};
    if (slave_ >= 0) tcgetattr(slave_, &mode);
    return mode;
}

}  // namespace gxtest
