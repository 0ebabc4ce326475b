// GX with no terminal to draw on: standard output a pipe, in a session without a
// controlling terminal. It draws nothing, waits for no key, writes the plain report
// "path:line:text" to standard output and the summary and every message to standard
// error, with LF line ends; the exit status says what was found, as grep's does, and
// the codes of the errors are those of a run on a terminal.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/mounted_file_system.h"
#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"

namespace gxtest {
namespace {

// How a batch run ended and what it wrote.
struct BatchResult {
    std::string Out;
    std::string Err;
    ExitStatus Status;
};

// OpenPipe: never written, never closed; WrittenPipe: a pipe that holds the run's input
// bytes and is then closed; DataFile: a regular file that holds them.
enum class BatchInput { DevNull, OpenPipe, WrittenPipe, DataFile };

// Where a batch run's standard output goes.
struct BatchOutput {
    enum class Kind {
        Pipe,        // read to its end, or to its first line with FirstLineOnly
        File,        // the file (or device) File, opened for writing
        ClosedPipe,  // a pipe whose reading end is closed before GX starts
        ReadOnly,    // /dev/null open for reading only, as `1</dev/null` leaves it
    };
    Kind Is = Kind::Pipe;
    std::string File = {};
    bool FirstLineOnly = false;   // the pipe closed after its first line, as `| head -1` does
    bool SigpipeIgnored = false;  // GX started with SIGPIPE ignored, as some shells leave it
};

// Runs spec with standard output as output asks and standard error on a pipe,
// standard input as asked (holding data, for the kinds that hold bytes), in a new
// session (no controlling terminal). Bounded by ExitWaitMs; killed at the bound.
BatchResult RunBatch(const RunSpec& spec, BatchInput inputKind, const BatchOutput& output = {},
                     std::string_view data = {}) {
    BatchResult result;
    int out[2], err[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return result;
    if (output.Is == BatchOutput::Kind::File || output.Is == BatchOutput::Kind::ReadOnly) {
        const int file = output.Is == BatchOutput::Kind::ReadOnly
                             ? open("/dev/null", O_RDONLY | O_CLOEXEC)
                             : open(output.File.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0) return result;
        dup2(file, out[1]);  // the child's standard output; the pipe's read end sees no writer
        close(file);
    }
    int outFd = out[0];
    if (output.Is == BatchOutput::Kind::ClosedPipe) {
        close(out[0]);
        outFd = -1;
    }
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int input = inputKind == BatchInput::DevNull ? devNull : in[0];
    if (inputKind == BatchInput::WrittenPipe) {
        // Small enough for the pipe's room: written whole before GX starts.
        if (write(in[1], data.data(), data.size()) != static_cast<ssize_t>(data.size())) return result;
        close(in[1]);
        in[1] = -1;
    } else if (inputKind == BatchInput::DataFile) {
        char name[] = "/tmp/gx-input-XXXXXX";
        const int file = mkostemp(name, O_CLOEXEC);
        if (file < 0) return result;
        unlink(name);
        if (write(file, data.data(), data.size()) != static_cast<ssize_t>(data.size()) || lseek(file, 0, SEEK_SET) != 0)
            return result;
        dup2(file, in[0]);
        close(file);
    }

    ChildArguments child(spec);
    signal(SIGPIPE, SIG_IGN);  // ours; the child gets the default back

    const pid_t pid = fork();
    if (pid == 0) {
        ResetSignalsInChild();
        if (output.SigpipeIgnored) signal(SIGPIPE, SIG_IGN);
        if (setsid() < 0 || dup2(input, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0 ||
            (!spec.WorkDir.empty() && chdir(spec.WorkDir.c_str()) != 0) || PrepareChildAsAsked(spec) != 0)
            _exit(126);
        execve(child.Argv[0], child.Argv.data(), child.Envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    close(in[0]);
    close(devNull);

    const auto start = std::chrono::steady_clock::now();
    int errFd = err[0];
    while (outFd >= 0 || errFd >= 0) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start).count();
        if (spent > ExitWaitMs) break;
        pollfd p[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (poll(p, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? outFd : errFd;
            if (fd < 0 || p[i].revents == 0) continue;
            char chunk[4096];
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0) {
                close(fd);
                fd = -1;
                continue;
            }
            std::string& into = i == 0 ? result.Out : result.Err;
            into.append(chunk, static_cast<std::size_t>(n));
            if (i == 0 && output.FirstLineOnly && result.Out.find('\n') != std::string::npos) {
                result.Out.erase(result.Out.find('\n') + 1);
                close(fd);
                fd = -1;
            }
        }
    }
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);

    int status = 0;
    pid_t got = 0;
    while (true) {
        got = waitpid(pid, &status, WNOHANG);
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start).count();
        if (got == pid || spent > ExitWaitMs) break;
        usleep(10000);
    }
    if (got != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.Status.TimedOut = true;
    }
    if (in[1] >= 0) close(in[1]);
    result.Status.Running = false;
    if (WIFEXITED(status)) {
        result.Status.Exited = true;
        result.Status.Code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.Status.Signalled = true;
        result.Status.Signal = WTERMSIG(status);
    }
    return result;
}

// Standard output on the file (or device) path.
BatchOutput ToFile(const std::string& path) {
    BatchOutput output;
    output.Is = BatchOutput::Kind::File;
    output.File = path;
    return output;
}

BatchResult RunGxBatch(const GxSetup& setup, const std::vector<std::string>& args,
                       BatchInput input = BatchInput::DevNull, const std::string& workDir = "",
                       const BatchOutput& output = {}, std::string_view data = {}) {
    RunSpec spec;
    std::string error;
    if (!PrepareGx(setup, args, spec, &error)) {
        BatchResult failed;
        failed.Err = error;
        return failed;
    }
    if (!workDir.empty()) spec.WorkDir = setup.Tree.Path(workDir);
    return RunBatch(spec, input, output, data);
}

std::string Describe(const BatchResult& r) {
    return r.Status.Describe() + "\n--- standard output:\n" + r.Out + "\n--- standard error:\n" + r.Err;
}

::testing::AssertionResult ExitedWith(const BatchResult& r, int code) {
    if (r.Status.Exited && r.Status.Code == code && !r.Status.TimedOut) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want exit " << code << ", got " << Describe(r);
}

// The tree of the report's fixture, as GX reads it: lines end at CR, a LF after the CR
// belongs to the line end, so a file with LF alone is one line holding its LFs.
void WriteReportTree(const TempTree& tree) {
    tree.Write("w/a.txt", "first line\r\nsay hello\r\nlast line\r\nHELLO again\r\n");
    tree.Write("w/d.txt", "one\ntwo hello\nthree\n");
    tree.Write("w/e.txt", "\x1b[31mhello\x82\r\nnothing\r\n");
    tree.Write("w/x.obj", "hello, but an ignored extension\r\n");
    tree.Write("w/sub/b.txt", "Hello\r\n");
}

// Checked by hand against the tree above: files in name order, then the subdirectory;
// the line's bytes as stored, whatever they are.
constexpr std::string_view ReportOfTheTree =
    "a.txt:2:say hello\n"
    "a.txt:4:HELLO again\n"
    "d.txt:1:one\ntwo hello\nthree\n\n"
    "e.txt:1:\x1b[31mhello\x82\n"
    "sub/b.txt:1:Hello\n";

// The summary window's lines, one a line; the speed line may follow, as on the screen
// only when the walk took the clock's 10 ms or more.
::testing::AssertionResult SummaryIs(const std::string& err, int files, int lines, int matches) {
    const std::string want = SmallCount(files) + " Files searched\n" + SmallCount(lines) + " Lines searched\n" +
                             SmallCount(matches) + " Matches found\n";
    if (err.rfind(want, 0) != 0)
        return ::testing::AssertionFailure() << "want the summary\n" << want << "got\n" << err;
    const std::string rest = err.substr(want.size());
    constexpr std::string_view speedLabel = " Lines per second\n";
    const bool speedLine = rest.size() == 7 + speedLabel.size() && rest.substr(7) == speedLabel &&
                           rest.substr(0, 7).find_first_not_of(" 0123456789,") == std::string::npos;
    if (rest.empty() || speedLine) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "after the counts: [" << rest << "]";
}

TEST(BatchMode, TheReportIsOneGrepLikeLinePerMatchAndTheSummaryGoesToStandardError) {
    TempTree tree;
    WriteReportTree(tree);
    const BatchResult r = RunGxBatch(GxSetup{tree}, {"/s", "*.*", "hello"});
    ASSERT_TRUE(ExitedWith(r, 0));
    EXPECT_EQ(r.Out, ReportOfTheTree);
    EXPECT_TRUE(SummaryIs(r.Err, 4, 8, 5));
}

TEST(BatchMode, PathsAreWrittenAsTheUserWouldTypeThem) {
    TempTree tree;
    WriteReportTree(tree);
    const std::string absolute = tree.DosPath("w") + "\\*.txt";
    struct Case {
        std::vector<std::string> Args;
        std::string WorkDir;
        std::string Out;
    };
    const std::vector<Case> cases = {
        // A relative mask gives paths relative to the working directory, in the host's spelling.
        {{"SUB\\*.TXT", "hello"}, "w", "sub/b.txt:1:Hello\n"},
        {{"..\\*.txt", "again"}, "w/sub", "../a.txt:4:HELLO again\n"},
        {{"C:sub\\*.txt", "hello"}, "w", "sub/b.txt:1:Hello\n"},
        // An absolute one gives absolute paths.
        {{absolute, "again"}, "w/sub", tree.Path("w/a.txt") + ":4:HELLO again\n"},
        {{"\\" + absolute.substr(3), "again"}, "w", tree.Path("w/a.txt") + ":4:HELLO again\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.front() + " in " + c.WorkDir);
        const BatchResult r = RunGxBatch(GxSetup{tree}, c.Args, BatchInput::DevNull, c.WorkDir);
        ASSERT_TRUE(ExitedWith(r, 0));
        EXPECT_EQ(r.Out, c.Out);
    }
}

TEST(BatchMode, FileNamesOnlyAndNamesAloneForAnEmptyMatchString) {
    TempTree tree;
    WriteReportTree(tree);
    BatchResult r = RunGxBatch(GxSetup{tree}, {"/s", "/f", "*.*", "hello"});
    ASSERT_TRUE(ExitedWith(r, 0));
    EXPECT_EQ(r.Out, "a.txt:2\na.txt:4\nd.txt:1\ne.txt:1\nsub/b.txt:1\n");
    EXPECT_TRUE(SummaryIs(r.Err, 4, 8, 5));

    // No match string: the names that fit the mask, the ignored extension left out, and
    // no summary, as on the screen.
    r = RunGxBatch(GxSetup{tree}, {"/s", "*.*"});
    ASSERT_TRUE(ExitedWith(r, 0));
    EXPECT_EQ(r.Out, "a.txt\nd.txt\ne.txt\nsub/b.txt\n");
    EXPECT_EQ(r.Err, "");
}

// The usage text as a plain stream writes it.
const std::string Usage =
    "Usage: GX [Options] [d:][path\\][mask] MatchString\n"
    "\n"
    "Options:\n"
    "   /C - Conduct a case sensitive text search\n"
    "   /F - Show file names only\n"
    "   /I - Include all file extensions in search\n"
    "   /S - Search all subdirectories\n"
    "\n"
    "[d:][path\\][mask]:\n"
    "   Perform text search only on files matching mask\n"
    "\n"
    "MatchString:\n"
    "   When MatchString is empty, GX reports all files matching mask.\n"
    "   To include spaces you must surrounded with quotes (\"\")\n"
    "   To find special characters include numeric of character:\n"
    "     #nnn - ASCII character nnn (decimal)\n";

TEST(BatchMode, MessagesGoToStandardErrorWithLfLineEndsAndTheExitCodesStay) {
    const std::string missing = std::string(IgnoreMissingText) + "\n";
    struct Case {
        std::vector<std::string> Args;
        IgnoreFile Ignore;
        int Code;
        std::string Err;
    };
    const std::vector<Case> cases = {
        {{}, IgnoreFile::OnPath, 1, Usage},
        {{}, IgnoreFile::Nowhere, 1, missing + Usage},
        {{"*.c", "/x"}, IgnoreFile::OnPath, 1, "Unrecognized option: /x\n"},
        {{"*.c", "/x"}, IgnoreFile::Nowhere, 1, missing + "Unrecognized option: /x\n"},
        {{"a", "b"}, IgnoreFile::OnPath, 1, "More than one match string specified\n"},
        {{"/m"}, IgnoreFile::OnPath, 1, "No file mask specified after /m\n"},
        // Nothing found: 1, as grep ends.
        {{"nothing"}, IgnoreFile::Nowhere, 1, missing + SmallCount(0) + " Files searched\n" + SmallCount(0) +
                                                  " Lines searched\n" + SmallCount(0) + " Matches found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.empty() ? "no parameters" : c.Args.back());
        TempTree tree;
        const BatchResult r = RunGxBatch(GxSetup{tree, c.Ignore}, c.Args);
        ASSERT_TRUE(ExitedWith(r, c.Code));
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, c.Err);
    }
}

// Batch mode and /U end as grep does: 0 with a match or a name, 1 with none, and 2 when a
// file or directory could not be read, each said on standard error in the walk's order
// with the host's reason, whatever was found. The fixture is proven unreadable first.
TEST(BatchMode, TheExitStatusSaysWhatWasFoundAndWhatCouldNotBeRead) {
    const int as = UserRefusedByModes();
    if (as < 0) GTEST_SKIP() << "no user for whom a mode-000 file is unreadable";
    TempTree tree;
    tree.Write("w/a.txt", "say hello\r\n");
    tree.Write("w/locked.txt", "hello\r\n", 0);
    tree.Write("w/z.txt", "hello again\r\n");
    tree.Write("w/closed/b.txt", "hello\r\n");
    tree.Write("w/open/c.txt", "nothing\r\n");
    ASSERT_EQ(chmod(tree.Path("w/closed").c_str(), 0), 0);
    if (!RefusedReading(tree.Path("w/locked.txt"), as) || !RefusedReading(tree.Path("w/closed"), as))
        GTEST_SKIP() << "the mode-000 fixture is readable here";
    const std::string warnings = "gx: locked.txt: Permission denied\ngx: closed: Permission denied\n";
    struct Case {
        std::vector<std::string> Args;
        int Code;
        std::string Out;
        std::string Warnings;
        bool Summary = true;  // after the warnings; none without a match string
    };
    const std::vector<Case> cases = {
        {{"/s", "*.txt", "hello"}, 2, "a.txt:1:say hello\nz.txt:1:hello again\n", warnings},
        {{"/u", "/s", "*.txt", "hello"}, 2, "a.txt:1:say hello\nz.txt:1:hello again\n", warnings},
        {{"/s", "*.txt", "absent"}, 2, "", warnings},
        {{"/s", "*.txt"}, 2, "a.txt\nlocked.txt\nz.txt\nopen/c.txt\n", "gx: closed: Permission denied\n", false},
        // Nothing unreadable in reach: found, or not.
        {{"z*.txt", "again"}, 0, "z.txt:1:hello again\n", ""},
        {{"/u", "open\\*.txt", "absent"}, 1, "", ""},
        {{"open\\*.txt", "absent"}, 1, "", ""},
        {{"open\\*.txt"}, 0, "open/c.txt\n", "", false},
        {{"/u", "*.none"}, 1, "", "", false},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.Args) trace += a + " ";
        SCOPED_TRACE(trace);
        RunSpec spec;
        std::string error;
        ASSERT_TRUE(PrepareGx(GxSetup{tree}, c.Args, spec, &error)) << error;
        spec.RunAs = geteuid() == 0 ? as : -1;
        const BatchResult r = RunBatch(spec, BatchInput::DevNull);
        EXPECT_TRUE(ExitedWith(r, c.Code));
        EXPECT_EQ(r.Out, c.Out);
        EXPECT_EQ(r.Err.substr(0, c.Warnings.size()), c.Warnings);
        EXPECT_EQ(r.Err.size() > c.Warnings.size(), c.Summary) << r.Err;
    }
    chmod(tree.Path("w/closed").c_str(), 0755);  // for the tree's removal
}

// A file whose read fails on the host (the kernel's memory of a process answers its first
// read with EIO) is said with the host's reason, and the status is 2.
TEST(BatchMode, AFileWhoseReadFailsIsSaidWithTheHostsReason) {
    TempTree tree;
    tree.Write("w/a.txt", "hello\r\n");
    tree.MakeLink("/proc/self/mem", "w/mem.txt");
    for (const char* world : {"/u", "/c"}) {
        SCOPED_TRACE(world);
        const BatchResult r = RunGxBatch(GxSetup{tree}, {world, "*.txt", "hello"});
        EXPECT_TRUE(ExitedWith(r, 2));
        EXPECT_EQ(r.Out, "a.txt:1:hello\n");
        EXPECT_EQ(r.Err.rfind("gx: mem.txt: Input/output error\n", 0), 0u) << r.Err;
    }
}

TEST(BatchMode, HelpAndVersionGoToStandardOutputWithExitCodeZero) {
    TempTree tree;
    for (const char* word : {"--help", "-h", "/h", "-?", "/?", "--HELP", "-H", "/H", "--Help"}) {
        SCOPED_TRACE(word);
        const BatchResult r = RunGxBatch(GxSetup{tree}, {word});
        ASSERT_TRUE(ExitedWith(r, 0));
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < r.Out.size();) {
            const std::size_t end = r.Out.find('\n', at);
            lines.push_back(r.Out.substr(at, end - at));
            at = end == std::string::npos ? r.Out.size() : end + 1;
        }
        EXPECT_TRUE(IsTheHelp(lines)) << r.Out;
        EXPECT_EQ(r.Out.back(), '\n');
        EXPECT_EQ(r.Err, "");
    }
    for (const char* word : {"--version", "--VERSION"}) {
        SCOPED_TRACE(word);
        const BatchResult r = RunGxBatch(GxSetup{tree}, {word});
        ASSERT_TRUE(ExitedWith(r, 0));
        EXPECT_EQ(r.Out, std::string(TitleText) + "\n" + std::string(NoticeText) + "\n");
        EXPECT_EQ(r.Err, "");
    }
}

TEST(BatchMode, TheTextsOfTheHelpWordsCanStillBeFoundWithCharacterCodes) {
    TempTree tree;
    tree.Write("w/a.txt", "try --help\r\nor /?\r\nor -?\r\n");
    struct Case {
        std::string Word;
        std::string Out;
    };
    for (const Case& c : std::vector<Case>{{"#45-help", "a.txt:1:try --help\n"},
                                           {"#47?", "a.txt:2:or /?\n"},
                                           {"#45?", "a.txt:3:or -?\n"}}) {
        SCOPED_TRACE(c.Word);
        const BatchResult r = RunGxBatch(GxSetup{tree}, {"/c", "*.txt", c.Word});
        ASSERT_TRUE(ExitedWith(r, 0));
        EXPECT_EQ(r.Out, c.Out);
    }
}

TEST(BatchMode, ABrokenPipeEndsGxQuietly) {
    TempTree tree;
    std::string many;
    for (int i = 0; i < 50000; ++i) many += "hello\r\n";
    tree.Write("w/many.txt", many);
    RunSpec spec;
    std::string error;
    ASSERT_TRUE(PrepareGx(GxSetup{tree}, {"*.txt", "hello"}, spec, &error)) << error;
    BatchOutput firstLine;
    firstLine.FirstLineOnly = true;
    const BatchResult r = RunBatch(spec, BatchInput::DevNull, firstLine);
    EXPECT_EQ(r.Out, "many.txt:1:hello\n");
    ASSERT_FALSE(r.Status.TimedOut) << Describe(r);
    // Ended by the signal, as cat and grep are; nothing said about it.
    EXPECT_TRUE(r.Status.Signalled && r.Status.Signal == SIGPIPE) << Describe(r);
    EXPECT_EQ(r.Err, "");
}

::testing::AssertionResult KilledByBrokenPipe(const BatchResult& r) {
    if (r.Status.Signalled && r.Status.Signal == SIGPIPE && !r.Status.TimedOut) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want signal " << SIGPIPE << ", got " << Describe(r);
}

// A write of the report that fails ends GX at once with the run-time error of the
// failure: no summary follows as if every match had been written. A broken pipe is
// still the quiet end by SIGPIPE, whatever GX was started with.
TEST(BatchMode, AFailedWriteOfTheReportIsARunTimeErrorInsteadOfTheSummary) {
    TempTree tree;
    WriteReportTree(tree);
    using Kind = BatchOutput::Kind;
    struct Case {
        const char* Name;
        Kind Output;  // a file is /dev/full
        bool SigpipeIgnored;
        std::vector<std::string> Args;
        int Code;  // -1: ended by SIGPIPE
        std::string Err;
    };
    const std::string fullDevice = "Runtime error 030 at WriteReport.\n";
    const std::vector<Case> cases = {
        {"full device", Kind::File, false, {"/s", "*.*", "hello"}, 30, fullDevice},
        {"names to a full device", Kind::File, false, {"/s", "*.*"}, 30, fullDevice},
        {"help to a full device", Kind::File, false, {"--help"}, 30, fullDevice},
        {"standard output read-only", Kind::ReadOnly, false, {"/s", "*.*", "hello"}, 6,
         "Runtime error 006 at WriteReport.\n"},
        {"closed pipe", Kind::ClosedPipe, false, {"/s", "*.*", "hello"}, -1, ""},
        {"closed pipe, SIGPIPE ignored", Kind::ClosedPipe, true, {"/s", "*.*", "hello"}, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BatchOutput output = ToFile("/dev/full");
        output.Is = c.Output;
        output.SigpipeIgnored = c.SigpipeIgnored;
        const BatchResult r = RunGxBatch(GxSetup{tree}, c.Args, BatchInput::DevNull, "", output);
        if (c.Code < 0) {
            EXPECT_TRUE(KilledByBrokenPipe(r));
        } else {
            EXPECT_TRUE(ExitedWith(r, c.Code));
        }
        EXPECT_EQ(r.Err, c.Err);
    }
}

// On a file system that fills up, the report holds what was written before the write
// that failed, and the run ends with its run-time error, not with a summary that
// counts every match.
TEST(BatchMode, OnAFullFileSystemTheReportStopsWhereTheWriteFailed) {
    TempTree tree;
    for (int f = 0; f < 20; ++f) {
        std::string lines;
        for (int n = 0; n < 200; ++n)
            lines += "a needle on line " + std::to_string(n) + " of the file, written out to some length\r\n";
        tree.Write("w/f" + std::to_string(100 + f) + ".txt", lines);
    }
    tree.MakeDir("full");
    const BatchResult whole = RunGxBatch(GxSetup{tree}, {"*.txt", "needle"});
    ASSERT_TRUE(ExitedWith(whole, 0));
    ASSERT_GT(whole.Out.size(), 256u * 1024) << "the report must be well beyond the file system's room";

    // Declared after the tree, so unmounted before it is removed.
    const MountedFileSystem full("tmpfs", tree.Path("full"), "size=64k");
    if (!full.Refusal().empty()) GTEST_SKIP() << "skipped, the mount was refused: " << full.Refusal();
    const BatchResult r =
        RunGxBatch(GxSetup{tree}, {"*.txt", "needle"}, BatchInput::DevNull, "", ToFile(tree.Path("full/hits.txt")));
    EXPECT_TRUE(ExitedWith(r, 30));
    EXPECT_EQ(r.Err, "Runtime error 030 at WriteReport.\n");
    std::ifstream report(tree.Path("full/hits.txt"), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
    EXPECT_GT(written.size(), 0u);
    EXPECT_LE(written.size(), 64u * 1024);
    EXPECT_EQ(written, whole.Out.substr(0, written.size())) << "the report is not the start of the whole one";
}

// A report written into a file of the tree it searches is not read back: read while it
// grows, every match in it would be written to it again, without end.
TEST(BatchMode, TheReportFileInTheSearchedTreeIsNotSearched) {
    TempTree tree;
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "needle line\n";
    tree.Write("w/a.txt", many);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/u", "/s", "*.*", "needle"}, std::vector<std::string>{"/s", "*.*", "needle"}}) {
        SCOPED_TRACE(args[0]);
        RunSpec spec;
        std::string error;
        ASSERT_TRUE(PrepareGx(GxSetup{tree}, args, spec, &error)) << error;
        const BatchResult r = RunBatch(spec, BatchInput::DevNull, ToFile(tree.Path("w/out.txt")));
        ASSERT_TRUE(ExitedWith(r, 0));
        EXPECT_EQ(r.Err.rfind("      1 Files searched\n", 0), 0u) << r.Err;
        // The report holds a.txt's matches alone: 20,000 lines with /U; without, one line,
        // the first 1024 bytes of the file with their LFs.
        std::ifstream report(tree.Path("w/out.txt"), std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
        const std::size_t lines = static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n'));
        const auto storedLfs = static_cast<std::size_t>(std::count(many.begin(), many.begin() + 1024, '\n'));
        EXPECT_EQ(lines, args[0] == "/u" ? 20000u : storedLfs + 1);
        EXPECT_EQ(written.find("out.txt"), std::string::npos);
    }
}

// A search that starts from a working directory that is gone is refused, in either
// world, with a run-time error and nothing searched (the drive's root is not where the
// user stands); a mask from a root needs no working directory and still works.
TEST(BatchMode, AWorkingDirectoryThatIsGoneIsARunTimeErrorUnlessTheMaskIsAbsolute) {
    TempTree tree;
    tree.Write("w/a.txt", "x\r\n");
    tree.MakeDir("w/gone");
    const std::string absolute = tree.DosPath("w") + "\\*.txt";
    const std::string fromRoot = absolute.substr(2);  // \tmp\...: the current drive's root
    const std::string refused = "Runtime error 003 at CurrentDirectory.\n";
    const std::string found = tree.Path("w/a.txt") + ":1\n";
    struct Case {
        std::vector<std::string> Args;
        int Code;
        std::string Out;
    };
    const std::vector<Case> cases = {
        {{"/s", "/f", "*.txt", "x"}, 3, ""},
        {{"/u", "/s", "/f", "*.txt", "x"}, 3, ""},
        {{"x"}, 3, ""},
        {{"/u", "x"}, 3, ""},
        {{"/s", "/f", "sub\\*.txt", "x"}, 3, ""},
        {{"/s", "/f", "C:*.txt", "x"}, 3, ""},
        {{"/f", absolute, "x"}, 0, found},
        {{"/u", "/f", absolute, "x"}, 0, found},
        {{"/f", fromRoot, "x"}, 0, found},
        {{"/u", "/f", fromRoot, "x"}, 0, found},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.Args) label += a + " ";
        SCOPED_TRACE(label);
        tree.MakeDir("w/gone");
        RunSpec spec;
        std::string error;
        ASSERT_TRUE(PrepareGx(GxSetup{tree}, c.Args, spec, &error)) << error;
        spec.WorkDir = tree.Path("w/gone");
        spec.RemoveWorkDir = true;
        const BatchResult r = RunBatch(spec, BatchInput::DevNull);
        ASSERT_TRUE(ExitedWith(r, c.Code));
        EXPECT_EQ(r.Out, c.Out);
        if (c.Code != 0) {
            EXPECT_EQ(r.Err, refused);
        }
    }
}

// Standard input or error closed by the shell (<&-, 2>&-) is as if it were /dev/null, and
// no file GX opens takes the place of any of the three, the ignore list included (with
// /I too, since the list is loaded before the command line is read). The report to a
// closed standard output (>&-) fails at its first write, as on the closed descriptor.
TEST(BatchMode, ClosedStandardDescriptorsTakeNoFileAndAClosedOutputIsAWriteError) {
    TempTree tree;
    WriteReportTree(tree);
    struct Case {
        int Closed;
        std::vector<std::string> Args;
    };
    for (const Case& c : std::vector<Case>{{1, {"/s", "*.*", "hello"}},
                                           {1, {"/i", "/s", "*.*", "hello"}},
                                           {0, {"/s", "*.*", "hello"}},
                                           {2, {"/s", "*.*", "hello"}}}) {
        SCOPED_TRACE("descriptor " + std::to_string(c.Closed) + " closed, " + c.Args[0]);
        RunSpec spec;
        std::string error;
        ASSERT_TRUE(PrepareGx(GxSetup{tree}, c.Args, spec, &error)) << error;
        spec.Closed = {c.Closed};
        const BatchResult r = RunBatch(spec, BatchInput::DevNull);
        if (c.Closed == 1) {
            ASSERT_TRUE(ExitedWith(r, 6));
            EXPECT_EQ(r.Err, "Runtime error 006 at WriteReport.\n");
            continue;
        }
        ASSERT_TRUE(ExitedWith(r, 0));
        EXPECT_EQ(r.Out, std::string(ReportOfTheTree));
        if (c.Closed != 2) {
            const bool all = c.Args[0] == "/i";  // x.obj and its line searched too
            EXPECT_TRUE(SummaryIs(r.Err, all ? 5 : 4, all ? 9 : 8, all ? 6 : 5));
        }
    }
}

TEST(BatchMode, ARunWithNoTerminalAtAllNeverWaits) {
    TempTree tree;
    WriteReportTree(tree);
    // Standard input stays open and says nothing: a key wait would never end.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/s", "*.*", "hello"}, std::vector<std::string>{"/s", "*.*"}}) {
        SCOPED_TRACE(args.size());
        const BatchResult r = RunGxBatch(GxSetup{tree}, args, BatchInput::OpenPipe);
        ASSERT_TRUE(ExitedWith(r, 0));
        EXPECT_NE(r.Out, "");
        EXPECT_EQ(r.Out.find("\x1b[?1049h"), std::string::npos) << "a screen was drawn";
    }
}

TEST(BatchMode, AUMaskOfAnyLengthNamingAFileFindsIt) {
    // A file whose own name is past DOS's 64 characters, deep in the tree: the mask
    // that names it is longer than a name part of 64, and written absolute, longer
    // than a text of 255.
    TempTree tree;
    const std::string name = std::string(70, 'n') + ".txt";
    const std::string deep = std::string(40, 'd') + "/" + std::string(40, 'e') + "/" + std::string(40, 'f');
    const std::string deeper = deep + "/" + std::string(40, 'g') + "/" + std::string(40, 'h');
    for (const std::string& directory : {deep, deeper}) tree.Write("w/" + directory + "/" + name, "first\nsay hello\n");
    const auto dosForm = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    };
    struct Case {
        std::string Mask;
        std::string Out;
    };
    const std::vector<Case> cases = {
        {dosForm(deep + "/" + name), deep + "/" + name + ":2:say hello\n"},
        {tree.DosPath("w/" + deeper + "/" + name), tree.Path("w/" + deeper + "/" + name) + ":2:say hello\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Mask.size()) + " characters: " + c.Mask);
        ASSERT_GT(c.Mask.size(), 104u);
        const BatchResult r = RunGxBatch(GxSetup{tree}, {"/u", c.Mask, "hello"}, BatchInput::DevNull, "w");
        ASSERT_TRUE(ExitedWith(r, 0));
        EXPECT_EQ(r.Out, c.Out);
        EXPECT_TRUE(SummaryIs(r.Err, 1, 2, 1));
    }
    EXPECT_GT(tree.DosPath("w/" + deeper + "/" + name).size(), 255u);
}

TEST(BatchMode, AGxThreadsOverTheMostIsSaidOnStandardErrorBeforeTheSummary) {
    TempTree tree;
    tree.Write("w/a.txt", "say hello\r\n");
    const std::string notice = "GX_THREADS is over 64... using 64 threads\n";
    struct Case {
        std::string Setting;
        std::string Notice;
    };
    const std::vector<Case> cases = {
        {"99999", notice}, {"65", notice}, {"184467440737095516160", notice}, {"64", ""}, {"00004", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Setting);
        GxSetup setup{tree};
        setup.Env = {"GX_THREADS=" + c.Setting};
        const BatchResult r = RunGxBatch(setup, {"hello"});
        ASSERT_TRUE(ExitedWith(r, 0));
        EXPECT_EQ(r.Out, "a.txt:1:say hello\n");
        ASSERT_EQ(r.Err.substr(0, c.Notice.size()), c.Notice);
        EXPECT_TRUE(SummaryIs(r.Err.substr(c.Notice.size()), 1, 1, 1));
    }
}

}  // namespace
}  // namespace gxtest

namespace gxtest {
namespace {

// /R: a line the pattern needs too much work on is named on standard error, as the
// report names its file, and the search goes on to the lines and files after it.
TEST(BatchMode, RegexLinesNotSearchedAreWarnedOfAndTheSearchGoesOn) {
    TempTree tree;
    tree.Write("w/a.txt", "aaa\n" + std::string(100000, 'a') + "b\nxaaa\n");
    tree.Write("w/b.txt", "baa\n");
    const BatchResult r = RunGxBatch(GxSetup{tree}, {"/R", "/U", "*.txt", "(a+)+$"});
    ASSERT_TRUE(ExitedWith(r, 0)) << Describe(r);
    EXPECT_EQ(r.Out, "a.txt:1:aaa\na.txt:3:xaaa\nb.txt:1:baa\n");
    const std::string warning = "a.txt:2: not searched: the pattern needs too much work on this line\n";
    ASSERT_EQ(r.Err.substr(0, warning.size()), warning);
    EXPECT_TRUE(SummaryIs(r.Err.substr(warning.size()), 2, 4, 3));
}

// /U reads standard input as grep does: where "-" stands among the masks, or with no
// mask at all when standard input is a pipe or a file, never when it is neither.
TEST(BatchMode, WithUStandardInputIsSearchedWhereItsMaskStandsOrWhenItIsData) {
    TempTree tree;
    tree.Write("w/a.txt", "root in a\n");
    tree.Write("w/sub/b.txt", "b\nroot in b\n");
    const std::string piped = "x root\ny\nroot again\n";
    const std::string fromInput = "(standard input):1:x root\n(standard input):3:root again\n";
    const struct {
        BatchInput input;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {BatchInput::WrittenPipe, {"/u", "root"}, fromInput},
        {BatchInput::DataFile, {"/u", "root"}, fromInput},
        {BatchInput::WrittenPipe, {"/u", "/f", "root"}, "(standard input):1\n(standard input):3\n"},
        {BatchInput::WrittenPipe, {"/u", "-", "a.txt", "root"}, fromInput + "a.txt:1:root in a\n"},
        {BatchInput::WrittenPipe, {"/u", "a.txt", "-", "root"}, "a.txt:1:root in a\n" + fromInput},
        {BatchInput::WrittenPipe, {"/u", "a.txt", "root"}, "a.txt:1:root in a\n"},
        {BatchInput::WrittenPipe, {"/u", "-"}, ""},  // one value: the match string "-"
        {BatchInput::WrittenPipe, {"/u", "/m", "-"}, "(standard input)\n"},
        {BatchInput::DevNull, {"/u", "/s", "root"}, "a.txt:1:root in a\nsub/b.txt:2:root in b\n"},
        {BatchInput::DevNull, {"/u", "-", "root"}, ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        SCOPED_TRACE(shown);
        const BatchResult r = RunGxBatch(GxSetup{tree}, c.args, c.input, "", {}, piped);
        EXPECT_FALSE(r.Status.TimedOut) << Describe(r);
        EXPECT_EQ(r.Out, c.out) << Describe(r);
    }
    const BatchResult r = RunGxBatch(GxSetup{tree}, {"/u", "-", "a.txt", "root"}, BatchInput::WrittenPipe, "", {}, piped);
    EXPECT_TRUE(SummaryIs(r.Err, 2, 4, 3));
}

// /U masks as a shell user types them: several in one summary, each walked alone in
// the order given, host paths with '/', a directory meaning every file in it, and
// strings that look like options or masks taken as the match string when last.
TEST(BatchMode, WithUSeveralHostMasksAreWalkedInTurnIntoOneSummary) {
    TempTree tree;
    tree.Write("w/a.py", "import os.path\n");
    tree.Write("w/b.c", "p->next = q;\n");
    tree.Write("w/src/c.py", "x = os.path.join(a)\n");
    tree.Write("w/src/deep/d.py", "os.path\n");
    const std::string absolute = tree.Path("w/src");
    const struct {
        std::vector<std::string> args;
        std::string out;
        int files;
    } cases[] = {
        {{"/u", "/s", "*.py", "os.path"}, "a.py:1:import os.path\nsrc/c.py:1:x = os.path.join(a)\nsrc/deep/d.py:1:os.path\n", 3},
        {{"/u", "src", "a.py", "os.path"}, "src/c.py:1:x = os.path.join(a)\na.py:1:import os.path\n", 2},
        {{"/u", "/s", "src/", "os.path"}, "src/c.py:1:x = os.path.join(a)\nsrc/deep/d.py:1:os.path\n", 2},
        {{"/u", "src/deep/d.py", "a.py", "b.c", "os.path"}, "src/deep/d.py:1:os.path\na.py:1:import os.path\n", 3},
        {{"/u", absolute + "/*.py", "os.path"}, absolute + "/c.py:1:x = os.path.join(a)\n", 1},
        {{"/u", "--", "b.c", "->"}, "b.c:1:p->next = q;\n", 1},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        SCOPED_TRACE(shown);
        const BatchResult r = RunGxBatch(GxSetup{tree}, c.args);
        EXPECT_EQ(r.Out, c.out) << Describe(r);
        EXPECT_EQ(r.Err.rfind(SmallCount(c.files) + " Files searched\n", 0), 0u) << Describe(r);
    }
}

}  // namespace
}  // namespace gxtest
