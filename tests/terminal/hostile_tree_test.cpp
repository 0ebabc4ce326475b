// GX on a real terminal, pointed at a tree that holds what a disk may hold besides
// text files: FIFOs, sockets, links to nowhere and to devices, a file the host cannot
// read, links to directories, kernel file systems mounted in the tree, odd names,
// names too long for DOS, and a file of terminal control sequences. The search ends,
// skips what it cannot read, counts right, and no byte of a name or a line acts on
// the terminal.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/mounted_file_system.h"
#include "terminal/gx_screen.h"
#include "terminal/terminal_checks.h"
#include "terminal/vterm_harness.h"

namespace gxtest {
namespace {

// The cp437 glyphs of the bytes these tests put in names and lines; other bytes here
// are printable ASCII.
std::string Glyphs(std::string_view bytes) {
    std::string shown;
    for (const char c : bytes) {
        switch (static_cast<unsigned char>(c)) {
            case 0x1B: shown += "\u2190"; break;  // ESC: left arrow
            case 0x9B: shown += "\u00A2"; break;  // a C1 CSI if sent raw: cent sign
            case 0xE9: shown += "\u0398"; break;  // theta
            case 0xFF: shown += " "; break;       // shows blank
            default: shown += c;
        }
    }
    return shown;
}

std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

void MakeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

// Runs gx with args in tree until the list shows rows (any text when rows is empty)
// and the summary the totals, at the final prompt.
::testing::AssertionResult RunsToSummary(TerminalRun& run, const TempTree& tree, const std::vector<std::string>& args,
                                         const std::vector<std::string>& rows, const SummaryTotals& totals) {
    std::string error;
    if (!StartGx(run, GxSetup{tree}, args, &error)) return ::testing::AssertionFailure() << error;
    return ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        if (rows.empty())
            for (int row = 5; row <= 21; ++row) e.Loosen(row, 3, 78);
        DrawListRows(e, rows);
        DrawSummary(e, "NEEDLE", totals);
        DrawPrompt(e);
    });
}

TEST(HostileTree, SpecialEntriesAreNotSearchedAndAnUnreadableFileEndsAtItsError) {
    TempTree tree;
    tree.Write("w/a.txt", "needle\r\n");
    tree.Write("w/sub/b.txt", "needle\r\n");
    ASSERT_EQ(mkfifo(tree.Path("w/fifo.txt").c_str(), 0644), 0);  // an open would wait for a writer
    ASSERT_EQ(mkfifo(tree.Path("w/sub/fifo.txt").c_str(), 0644), 0);
    MakeSocket(tree.Path("w/socket.txt"));
    ASSERT_EQ(symlink("nowhere", tree.Path("w/dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", tree.Path("w/zero.txt").c_str()), 0);  // would never end
    // A regular file whose first read fails on the host with an input or output error:
    // searched and counted like an empty file, without a message.
    ASSERT_EQ(symlink("/proc/self/mem", tree.Path("w/mem.txt").c_str()), 0);

    const std::string a = tree.DosPath("w/a.txt"), b = tree.DosPath("w/sub/b.txt");
    TerminalRun run;
    ASSERT_TRUE(RunsToSummary(run, tree, {"/s", "/n", "needle"},
                              {a + "(1)", "needle", "", "", b + "(1)", "needle", "", "", b + "(1)"},
                              SummaryTotals{3, 2, 2, false}));
    EXPECT_FALSE(run.EverShowed(0, 0, "fifo")) << "a FIFO was shown";
    EXPECT_FALSE(run.EverShowed(0, 0, "untime")) << "a run-time error was shown";
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

TEST(HostileTree, LinkedDirectoriesAreNotWalkedIntoAndLinkedFilesAreFiles) {
    TempTree tree;
    tree.Write("w/a.txt", "needle\r\n");
    tree.Write("w/d1/b.txt", "needle\r\n");
    tree.Write("w/d2/c.txt", "needle\r\n");
    ASSERT_EQ(symlink("..", tree.Path("w/d1/up").c_str()), 0);          // d1\up\d1\up... a loop
    ASSERT_EQ(symlink("../d1", tree.Path("w/d2/sibling").c_str()), 0);  // d1 a second time
    ASSERT_EQ(symlink("../a.txt", tree.Path("w/d2/same.txt").c_str()), 0);
    // Every real file once, and the linked file under its own name.
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/f", "/s", "needle"}, &error)) << error;
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {tree.DosPath("w/a.txt") + "(1)", tree.DosPath("w/d1/b.txt") + "(1)",
                         tree.DosPath("w/d2/c.txt") + "(1)", tree.DosPath("w/d2/same.txt") + "(1)"});
        DrawSummary(e, "NEEDLE", SummaryTotals{4, 4, 4, false});
        DrawPrompt(e);
    }));
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
}

TEST(HostileTree, PseudoFileSystemsMountedInTheTreeAreNotWalkedIntoUnlessNamed) {
    TempTree tree;
    tree.Write("w/a.txt", "needle\r\n");
    tree.MakeDir("w/proc");
    tree.MakeDir("w/sys");
    tree.Write("w/sys2/b.txt", "needle\r\n");  // after the mount points, so the walk must pass them
    // Declared after the tree, so unmounted before it is removed.
    const MountedFileSystem proc("proc", tree.Path("w/proc"));
    const MountedFileSystem sys("sysfs", tree.Path("w/sys"));
    if (!proc.Refusal().empty() || !sys.Refusal().empty())
        GTEST_SKIP() << "skipped, the mounts were refused: " << proc.Refusal() << " " << sys.Refusal();

    struct Case {
        std::vector<std::string> args;
        std::string header;
        std::vector<std::string> rows;
        SummaryTotals totals;
    };
    const Case cases[] = {
        // The walk of the tree searches its own two files and nothing of the kernel's.
        {{"/f", "/s", "needle"},
         "NEEDLE",
         {tree.DosPath("w/a.txt") + "(1)", tree.DosPath("w/sys2/b.txt") + "(1)"},
         {2, 2, 2, false}},
        // A mask that names a file inside one is searched, as asked (with /M, the name
        // having no dot).
        {{"/f", "/m", tree.DosPath("w/proc/sys/kernel/ostype"), "linux"},
         "LINUX",
         {UpperCase(tree.DosPath("w/proc/sys/kernel")) + "\\ostype(1)"},  // /M upper-cases the path
         {1, 1, 1, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 2]);
        TerminalRun run;
        std::string error;
        ASSERT_TRUE(StartGx(run, GxSetup{tree}, c.args, &error)) << error;
        ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
            DrawOuterLayout(e, c.header, now);
            DrawListRows(e, c.rows);
            DrawSummary(e, c.header, c.totals);
            DrawPrompt(e);
        }));
        run.Type("x");
        ASSERT_TRUE(EndsWithCode(run, 0));
        ExpectTerminalGivenBack(run);
    }
}

TEST(HostileTree, OddNamesShowAsTheirGlyphsAndNamesOver64AreSkipped) {
    TempTree tree;
    const std::vector<std::string> names = {
        "\x1b[31mred.txt",   // ESC in a name, with a colour sequence after it
        "two  words.txt",    // blanks, two of them
        "\xe9t\xe9.txt",     // bytes above 127 (not UTF-8)
    };
    for (const std::string& name : names) tree.Write("w/" + name, "needle\r\n");
    // Names whose full DOS path is longer than 64: cut to 64 they name nothing, and
    // they are passed over without a message and not counted.
    const std::size_t top = tree.DosPath("w").size() + 1;
    tree.Write("w/" + std::string(64 - top, 'n') + ".txt", "needle\r\n");
    tree.Write("w/" + std::string(40, 'd') + "/deep.txt", "needle\r\n");

    std::vector<std::string> rows;
    for (const std::string& name : names) {
        rows.push_back(Glyphs(tree.DosPath("w/" + name)) + "(1)");
        rows.insert(rows.end(), {"needle", "", ""});
    }
    rows.push_back(Glyphs(tree.DosPath("w/" + names.back())) + "(1)");
    TerminalRun run;
    ASSERT_TRUE(RunsToSummary(run, tree, {"/s", "/n", "needle"}, rows, SummaryTotals{3, 3, 3, false}));
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
    EXPECT_EQ(run.Output().find("\x1b[31mred"), std::string::npos) << "a sequence from a name reached the terminal";
    EXPECT_EQ(run.Output().find('\xe9'), std::string::npos) << "a raw byte from a name reached the terminal";
}

TEST(HostileTree, AFileOfControlSequencesIsShownAsGlyphsAndNoneReachesTheTerminal) {
    // Clear screen, cursor home, set title (ended by ST), a cursor move, a DCS query,
    // a cursor position request and a raw C1 CSI: any of them acting would change the
    // picture, the title, or make the terminal answer.
    const std::vector<std::string> sequences = {"\x1b[2J", "\x1b[H", "\x1b]2;GX-TITLE\x1b\\", "\x1b[99;99H",
                                                "\x1bP+q544e\x1b\\", "\x1b[6n", "\x9b" "5A"};
    std::string line;
    for (const std::string& s : sequences) line += s;
    line += " needle";
    TempTree tree;
    tree.Write("w/ctl.txt", "plain\r\n" + line + "\r\n" + line + "\r\n");

    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"ctl.txt", "needle"}, &error)) << error;
    const std::string name = tree.DosPath("w/ctl.txt");
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {name + "(2)", Glyphs(line)});
        DrawPrompt(e);
    }));
    run.Type("x");
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        DrawListRows(e, {name + "(2)", Glyphs(line), "", "", name + "(3)", Glyphs(line)});
        DrawPrompt(e);
    }));
    run.Type("xx");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
    const std::string& out = run.Output();
    EXPECT_EQ(out.find(line), std::string::npos);
    for (const std::string& s : {std::string("\x1b]2;GX-TITLE"), std::string("\x1bP+q"), std::string("\x1b[6n"),
                                 std::string("\x1b[99;99H")})
        EXPECT_EQ(out.find(s), std::string::npos) << "a sequence from the file reached the terminal: " << s.substr(1);
}

// A host name may hold CR, LF, BS and BEL, which no DOS name can, and which the text
// stream would act on (a LF would put the rest of the name on the next row, and the
// blanking of the progress text would then miss the first part). Such files and
// directories are not searched, as names too long for DOS are not, and the list shows
// the other files on rows of their own. (ESC in a name shows as its glyph: above.)
TEST(HostileTree, ControlBytesInANameDoNotMoveTheCursor) {
    TempTree tree;
    for (const char* name : {"w/a\nb.txt", "w/c\rd.txt", "w/e\bf.txt", "w/g\ah.txt"})
        tree.Write(name, "needle\r\n");
    tree.Write("w/sub\n/k.txt", "needle\r\n");  // a directory, with /S
    tree.Write("w/z.txt", "needle\r\n");
    const std::string z = tree.DosPath("w/z.txt");
    TerminalRun run;
    std::string error;
    ASSERT_TRUE(StartGx(run, GxSetup{tree}, {"/n", "/s", "needle"}, &error)) << error;
    ASSERT_TRUE(ScreenBecomes(run, [&](ExpectedScreen& e, const Picture& now) {
        DrawOuterLayout(e, "NEEDLE", now);
        for (int row = 5; row <= 22; ++row) e.Fill(row, 3, row < 17 ? 78 : 38, U' ', TextAttr);
        DrawListRows(e, {z + "(1)", "needle", "", "", z + "(1)"});
        DrawSummary(e, "NEEDLE", SummaryTotals{1, 1, 1, false});
        DrawPrompt(e);
    }));
    run.Type("x");
    ASSERT_TRUE(EndsWithCode(run, 0));
    ExpectTerminalGivenBack(run);
    EXPECT_EQ(run.Output().find('\a'), std::string::npos) << "a BEL from a name reached the terminal";
}

}  // namespace
}  // namespace gxtest
