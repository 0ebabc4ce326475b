// The way in and the ways out. The way in first makes sure standard input, output and
// error are open: a file GX opened as one of them would be read as the keys, taken for
// the report or written over by messages. Every way out gives the terminal back; where
// windows are still open, their last picture is left on the normal screen, as a DOS
// screen keeps what was on it when a program ends.
#include "platform/program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wordexp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/dos_services.h"
#include "platform/report/batch_report.h"
#include "platform/command_tail.h"
#include "platform/screen/cp437.h"
#include "platform/posix/posix_dos.h"
#include "platform/terminal/terminal.h"
#include "platform/screen/window_kit.h"

namespace gx {

namespace {

// The display of the run, made once by StartScreen and never destroyed: the ways out
// and the restore at exit use the terminal up to the process's last moment. None while
// the window kit runs without one (tests start it so): then nothing is shown and no
// terminal is given back.
HostDisplay* ShownOn = nullptr;

// A long read writes nothing between its blocks, so the picture that coalescing held
// back goes out at a block read once its frame is due, and Ctrl-Break is acted on
// there as at a write: a file without an end is still left at once. Ctrl-Break is
// acted on at every directory search too, as DOS with BREAK ON checks it at every
// call: a walk whose mask fits no file writes nothing and reads nothing.
void AtBlockRead() {
    if (ShownOn != nullptr) ShownOn->FlushDuePicture();
    EndIfCtrlBreak();
}

}  // namespace

void UpdateScreenAndCheckBreak() { AtBlockRead(); }

void OpenClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is taken, and every one below fd is open by now.
        // Standard output is opened for reading only: the report's first write then
        // fails as on the closed descriptor (invalid handle), and is said, as grep says
        // it, rather than lost in silence.
        const int opened = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
        if (opened < 0) return;  // no /dev/null: nothing better can stand in
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void StartPlatform(int argc, char** argv) {
    OpenClosedStandardDescriptors();
    SetCommandTailFromWords(argc, argv);
    UseDosHost(&PosixDos());
    SetBlockReadHook(AtBlockRead);
    SetDirectorySearchHook(EndIfCtrlBreak);
    SetProgramEnd(EndProgram);
}

bool StandardInputIsData() {
    struct stat info {};
    return ::fstat(STDIN_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode));
}

namespace {

// Keeps standard input's bytes aside for the search, on a descriptor of their own, and
// puts the controlling terminal in its place, where the keyboard and the terminal's
// mode find it. False, with nothing moved, when there is no terminal to read keys from,
// or standard input is that terminal (its lines are then the data, read as typed).
bool MoveKeysToTerminal() {
    if (::isatty(STDIN_FILENO) == 1) return false;
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return false;
    const int data = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (data < 0 || ::dup2(terminal, STDIN_FILENO) < 0) {
        if (data >= 0) ::close(data);
        ::close(terminal);
        return false;
    }
    ::close(terminal);
    PosixDos().ReadStandardInputFrom(data);
    return true;
}

}  // namespace

void StartScreen(bool searchesStandardInput) {
    if (searchesStandardInput && !ChooseThisDisplay().Batch && !MoveKeysToTerminal()) ChooseBatchMode();
    const DisplayChoice choice = ChooseThisDisplay();
    if (ShownOn == nullptr) ShownOn = MakeHostDisplay(choice).release();
    StartWindowKit(ShownOn, nullptr);
    ShownOn->Attach();
    WindowColors = choice.Monochrome ? MonochromeWindowColors : ColourWindowColors;
}

ReportWrites ReportOutputLine(std::string_view text) {
    // Without a display the kit's text stream takes it, as on a terminal.
    return ShownOn != nullptr ? ShownOn->WriteOutputLine(text) : WriteOutputLineOnScreen(text);
}

std::string HostErrorReason(std::uint16_t code) {
    // The host's error each DOS code stands for, the one a failure of that kind most
    // often comes from.
    int error = EIO;
    switch (code) {
        case DosFileNotFound:
        case DosPathNotFound: error = ENOENT; break;
        case DosTooManyOpenFiles: error = EMFILE; break;
        case DosAccessDenied: error = EACCES; break;
        case DosInvalidHandle: error = EBADF; break;
        default: break;
    }
    return std::strerror(error);
}

namespace {

// The editor's command: the first of VISUAL and EDITOR that is set and not empty.
std::string EditorCommand() {
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "vi";
}

// The command's words as a shell splits them, without running anything it names.
bool SplitCommand(const std::string& command, std::vector<std::string>& words) {
    wordexp_t split{};
    const int result = ::wordexp(command.c_str(), &split, WRDE_NOCMD);
    if (result == 0) {
        for (std::size_t i = 0; i < split.we_wordc; ++i) words.emplace_back(split.we_wordv[i]);
    }
    if (result == 0 || result == WRDE_NOSPACE) ::wordfree(&split);
    return result == 0 && !words.empty();
}

// Runs words and waits for it to end; false when it could not be started. GX ignores
// Ctrl-C meanwhile; the editor gets its signals as a shell would give them.
bool RunAndWait(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction saved{};
    ::sigaction(SIGINT, &ignore, &saved);
    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // Standard input may be the data searched; the editor reads the terminal.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (::isatty(STDIN_FILENO) != 1) ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/tty", O_RDWR, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
    if (spawned == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::sigaction(SIGINT, &saved, nullptr);
    return spawned == 0;
}

}  // namespace

EditorRun OpenInEditor(std::int32_t line, std::string_view path) {
    EditorRun run;
    run.Command = EditorCommand();
    std::vector<std::string> words;
    if (!SplitCommand(run.Command, words)) return run;
    words.push_back("+" + std::to_string(line));
    std::string file(path);
    if (!file.empty() && (file[0] == '-' || file[0] == '+')) file.insert(0, "./");
    words.push_back(file);
    if (ShownOn != nullptr) ShownOn->LeavePicture();
    run.Started = RunAndWait(words);
    if (ShownOn != nullptr) {
        ShownOn->EnterPicture();
        ShownOn->FlushPicture();
    }
    return run;
}

void EndProgram(int exitCode) {
    FlushReport();
    if (ShownOn != nullptr) {
        ShownOn->FlushPicture();
        ShownOn->LeavePictureKeepingIt();
        ShownOn->GiveTerminalBack();
    }
    std::exit(exitCode);
}

void RunTimeError(std::uint16_t code, std::string_view place) {
    if (ShownOn != nullptr) {
        ShownOn->LeavePictureKeepingIt();
        ShownOn->GiveTerminalBack();
    }
    // On a terminal written straight to standard output, as DOS direct console output
    // would be (also without a display); in batch mode to standard error with the other
    // messages. The place's bytes are shown as glyphs like any other text.
    std::string line = "Runtime error ";
    const unsigned number = code % 1000;
    line += static_cast<char>('0' + number / 100);
    line += static_cast<char>('0' + number / 10 % 10);
    line += static_cast<char>('0' + number % 10);
    line += " at ";
    for (unsigned char c : place) line += GlyphUtf8(c);
    line += ".";
    if (ShownOn != nullptr) {
        ShownOn->WriteErrorLine(line);
    } else {
        WriteErrorLineOnConsole(line);
    }
    std::exit(code);
}

}  // namespace gx
