// The real gx in batch mode at thread counts from 1 to 64: over a tree whose records
// fill their room exactly while the screen's thread reads them ahead, every count ends
// and writes what one thread writes; over a tree that changes while it is searched,
// every run ends, and what it reports holds the match string and agrees with its summary.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/gx_screen.h"

namespace gxtest {
namespace {

// How one batch run ended and what it wrote.
struct Finished {
    bool Ended = false;  // within the bound; otherwise killed
    int Code = -1;       // the exit code, or -1 when ended by a signal
    std::string Out;
    std::string Err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs gx with args in setup's tree, standard input /dev/null and standard output and
// error in files, so it is in batch mode; killed after boundMs, which only a hang reaches.
Finished RunBatchIn(const GxSetup& setup, const std::vector<std::string>& args, int boundMs = 30000) {
    Finished result;
    RunSpec spec;
    std::string error;
    if (!PrepareGx(setup, args, spec, &error)) {
        ADD_FAILURE() << error;
        return result;
    }
    const std::string out = setup.Tree.Path("out.txt");
    const std::string err = setup.Tree.Path("err.txt");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&files, spec.WorkDir.c_str());
    ChildArguments child(spec);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, child.Argv[0], &files, nullptr, child.Argv.data(), child.Envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << spec.Program;
        return result;
    }
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.Out = Slurp(out);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.Ended = true;
    result.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = Slurp(out);
    result.Err = Slurp(err);
    return result;
}

// The number on the summary line that ends with label ("Matches found"), or -1.
long SummaryCount(const std::string& summary, const std::string& label) {
    std::istringstream lines(summary);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() <= label.size() || line.compare(line.size() - label.size(), label.size(), label) != 0) continue;
        std::string digits;
        for (char c : line.substr(0, line.size() - label.size()))
            if (c >= '0' && c <= '9') digits += c;
        return digits.empty() ? -1 : std::stol(digits);
    }
    return -1;
}

// The report's entries, one a match: each begins a line with the path of a file of the
// changing tree ("d1/f13.txt:8989:"); the text of a line read while its file changed
// may hold a LF of its own (in the default mode a LF not right after a CR is part of the
// line), so an entry runs to the next line that begins another.
std::vector<std::string> ReportEntries(const std::string& out) {
    std::vector<std::string> entries;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const bool starts = line.size() > 3 && line[0] == 'd' && line[2] == '/' && line.find(".txt:") != std::string::npos;
        if (starts || entries.empty()) {
            entries.push_back(line);
        } else {
            entries.back() += "\n" + line;
        }
    }
    return entries;
}

constexpr unsigned ThreadCounts[] = {2, 4, 64};

// A long first file keeps its reader busy while the screen's thread reads the next
// files ahead; each of them makes a record of exactly 16 KB (544 matches and four
// counts of lines), which once left the screen waiting for ever.
TEST(ThreadCounts, RecordsThatFillTheirRoomExactlyEndAsWithOneThread) {
    for (const bool hostText : {false, true}) {
        SCOPED_TRACE(hostText ? "/U, LF line ends" : "CR LF line ends");
        TempTree tree;
        const std::string end = hostText ? "\n" : "\r\n";
        std::string hay;
        for (int n = 0; n < 1000; ++n) hay += "hay" + end;
        std::string longFile;
        for (int n = 0; n < 2000; ++n) longFile += hay;  // 2,000,000 lines
        tree.Write("w/a.txt", longFile);
        std::string filling;
        for (int n = 1; n <= 544; ++n) filling += "needle" + std::to_string(n % 10) + end;
        for (const char* name : {"w/s/b1.txt", "w/s/b2.txt", "w/s/b3.txt", "w/s/b4.txt"}) tree.Write(name, filling + "x" + end);
        std::vector<std::string> args = {"/s", "*.*", "needle"};
        if (hostText) args.insert(args.begin(), "/u");

        const Finished alone = RunBatchIn({.Tree = tree, .Env = {"GX_THREADS=1"}}, args);
        ASSERT_TRUE(alone.Ended);
        EXPECT_EQ(alone.Code, 0);
        EXPECT_EQ(SummaryCount(alone.Err, "Matches found"), 4 * 544);
        for (unsigned threads : ThreadCounts) {
            SCOPED_TRACE(::testing::Message() << "GX_THREADS=" << threads);
            const Finished run = RunBatchIn({.Tree = tree, .Env = {"GX_THREADS=" + std::to_string(threads)}}, args);
            ASSERT_TRUE(run.Ended) << "still running at the bound";
            EXPECT_EQ(run.Code, 0);
            EXPECT_EQ(run.Out, alone.Out);
            EXPECT_EQ(SummaryCount(run.Err, "Matches found"), SummaryCount(alone.Err, "Matches found"));
        }
    }
}

// Held to one and to two CPUs, as taskset holds it, every thread count from 1 to 64
// ends and writes what one thread writes: over directories of few files and of many
// (readers start in the middle of the walk), with a file where every line matches.
TEST(ThreadCounts, HeldToOneAndTwoCpusEveryCountWritesWhatOneThreadWrites) {
    TempTree tree;
    tree.Write("w/a/one.txt", "a needle\r\n");
    tree.Write("w/b/two.txt", "hay\r\nneedle two\r\n");
    for (int n = 0; n < 40; ++n) {
        std::string text;
        for (int line = 0; line < 50 + n * 13; ++line) text += line % (n + 3) == 0 ? "needle " + std::to_string(line) + "\r\n" : "hay\r\n";
        tree.Write("w/c/f" + std::to_string(10 + n) + ".txt", text);
    }
    std::string dense;
    for (int line = 0; line < 3000; ++line) dense += "every needle " + std::to_string(line) + "\r\n";
    tree.Write("w/d/dense.txt", dense);
    tree.Write("w/e/last.txt", "the last needle\r\n");
    const std::vector<std::string> args = {"/s", "*.*", "needle"};
    const Finished alone = RunBatchIn({.Tree = tree, .Env = {"GX_THREADS=1"}}, args);
    ASSERT_TRUE(alone.Ended);
    ASSERT_EQ(alone.Code, 0);
    ASSERT_GT(SummaryCount(alone.Err, "Matches found"), 3000);
    for (const int held : {1, 2}) {
        const HeldToCpus hold(held);
        if (!hold.Held()) continue;
        for (unsigned threads : {1u, 2u, 3u, 4u, 8u, 16u, 33u, 64u}) {
            SCOPED_TRACE(::testing::Message() << held << " CPUs, GX_THREADS=" << threads);
            const Finished run = RunBatchIn({.Tree = tree, .Env = {"GX_THREADS=" + std::to_string(threads)}}, args);
            ASSERT_TRUE(run.Ended) << "still running at the bound";
            EXPECT_EQ(run.Code, 0);
            EXPECT_EQ(run.Out, alone.Out);
            for (const char* label : {"Files searched", "Lines searched", "Matches found"})
                EXPECT_EQ(SummaryCount(run.Err, label), SummaryCount(alone.Err, label)) << label;
        }
    }
}

// Files rewritten, cut short, grown, replaced and removed all through the search, at
// every thread count: each run ends, every reported line holds the match string, and
// the summary counts the lines reported.
TEST(ThreadCounts, ATreeChangingWhileSearchedEndsWithATrueReport) {
    TempTree tree;
    constexpr int Files = 40;
    const auto name = [&tree](int n) { return tree.Path("w/d" + std::to_string(n % 4) + "/f" + std::to_string(n) + ".txt"); };
    const auto contents = [](int n, int round) {
        std::string text;
        for (int line = 0; line < 200 + (n * 37 + round * 11) % 900; ++line)
            text += line % 7 == round % 7 ? "a needle here\r\n" : "plain hay line\r\n";
        return text;
    };
    for (int n = 0; n < Files; ++n) tree.Write("w/d" + std::to_string(n % 4) + "/f" + std::to_string(n) + ".txt", contents(n, 0));

    // Changes one file after another until the test ends, however it ends. Files grow
    // to a bound, so that a slow build searches no more than a fast one.
    struct Changer {
        std::atomic<bool> Stop{false};
        std::thread Thread;
        ~Changer() {
            Stop.store(true);
            if (Thread.joinable()) Thread.join();
        }
    } changer;
    changer.Thread = std::thread([&] {
        for (int round = 1; !changer.Stop.load(); ++round) {
            const int n = round % Files;
            const std::string path = name(n);
            switch (round % 4) {
                case 0: {  // rewritten in place, maybe shorter
                    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents(n, round);
                    break;
                }
                case 1: {  // grown, up to a bound
                    std::ifstream in(path, std::ios::binary | std::ios::ate);
                    const bool small = !in || in.tellg() < 256 * 1024;
                    in.close();
                    std::ofstream(path, std::ios::binary | (small ? std::ios::app : std::ios::trunc)) << contents(n, round);
                    break;
                }
                case 2: {  // replaced by another file
                    const std::string next = path + ".new";
                    std::ofstream(next, std::ios::binary) << contents(n, round);
                    std::rename(next.c_str(), path.c_str());
                    break;
                }
                default:  // removed, then back
                    std::remove(path.c_str());
                    std::ofstream(path, std::ios::binary) << contents(n, round);
            }
        }
    });
    for (int round = 0; round < 3; ++round) {
        for (const bool hostText : {false, true}) {
            for (unsigned threads : {1u, 2u, 4u, 64u}) {
                SCOPED_TRACE(::testing::Message() << "GX_THREADS=" << threads << ", round " << round
                                                  << (hostText ? ", /U" : ""));
                std::vector<std::string> args = {"/s", "*.txt", "needle"};
                if (hostText) args.insert(args.begin(), "/u");
                const Finished run = RunBatchIn({.Tree = tree, .Env = {"GX_THREADS=" + std::to_string(threads)}}, args);
                ASSERT_TRUE(run.Ended) << "still running at the bound";
                // A file removed between the listing and its open is said, and ends the
                // run with 2, as grep ends; nothing else is said.
                EXPECT_TRUE(run.Code == 0 || run.Code == 2) << run.Code;
                for (std::size_t at = run.Err.find("gx: "); at != std::string::npos; at = run.Err.find("gx: ", at + 1)) {
                    const std::string warning = run.Err.substr(at, run.Err.find('\n', at) - at);
                    EXPECT_NE(warning.find(".txt: No such file or directory"), std::string::npos) << warning;
                }
                EXPECT_EQ(run.Code == 2, run.Err.find("gx: ") != std::string::npos) << run.Err;
                const std::vector<std::string> entries = ReportEntries(run.Out);
                for (const std::string& entry : entries) {
                    const std::size_t text = entry.find(':', entry.find(".txt:") + 5);
                    ASSERT_NE(text, std::string::npos) << entry;
                    EXPECT_NE(entry.find("needle", text), std::string::npos) << entry;
                }
                EXPECT_EQ(SummaryCount(run.Err, "Matches found"), static_cast<long>(entries.size())) << run.Err;
                EXPECT_LE(SummaryCount(run.Err, "Files searched"), Files);
            }
        }
    }
}

}  // namespace
}  // namespace gxtest
