// The search with reader threads against the search on the screen's thread alone, on
// real trees through the POSIX host: the same text stream, the same picture, the same
// counts, pauses and last key, at several reader counts, for every setting of a table;
// with Esc at a pause the readers stop and the next run works. A hooked host leaves
// files to the screen's thread, changes files after their directory was listed, and
// holds the timing of a queue that fills while the readers finish every file in it.
// The in-memory host's readers are held to the same comparison on a tree in memory.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/directory_walk.h"
#include "driver/parallel_scan.h"
#include "driver_fixture.h"
#include "hooked_host.h"
#include "ignore/ignore_list.h"
#include "platform/posix/posix_dos.h"
#include "support/temp_tree.h"
#include "text/text_helpers.h"

namespace gx::testing {
namespace {

constexpr unsigned ReaderCounts[] = {2, 3, 8};
constexpr std::size_t HostReadAheadSize = 256 * 1024;  // the host's own start value

// One run's settings: the command line's, and the scan's test knobs.
struct RunCase {
    const char* Label;
    const char* Match = "hello";
    const char* Start = "";            // the search path; empty: the current directory
    const char* Mask = "*.*";
    bool Subdirectories = true;        // /S
    bool CaseSensitive = false;        // /C
    bool ShowLines = true;             // off: /F
    bool IgnoreList = true;            // off: /I (the list holds BAK)
    bool NoPause = true;               // /N
    bool HostText = false;             // /U
    int EscAfter = -1;                 // pauses answered with Enter before Esc; -1: never Esc
    std::uint16_t Block = ScanBlockSize;
    bool LineByLine = false;           // every line through the line reader
    std::size_t ReadAhead = HostReadAheadSize;
    unsigned StartAfter = 0;           // files the walk finds before readers start; 0: at once
};

// What a person at the screen could tell of one run.
struct Outcome {
    std::string Stream;
    std::vector<std::string> Picture;  // the 25 rows
    std::uint16_t Files = 0;
    std::int32_t Lines = 0;
    std::int32_t Matches = 0;
    std::int64_t DirectoriesNotRead = 0;
    std::uint16_t LastKey = 0;
    int KeysRead = 0;
    bool ReadersAtStart = false;    // readers ran before the walk began
    bool ReadersAtWalkEnd = false;  // readers ran when the walk was over
};

// Where two streams part, with a little of each there; empty when they are the same.
std::string Parting(const std::string& want, const std::string& got) {
    if (want == got) return "";
    std::size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
    const std::size_t from = at < 80 ? 0 : at - 80;
    return "byte " + std::to_string(at) + " of " + std::to_string(want.size()) + "/" +
           std::to_string(got.size()) + "\n one thread: ..." + want.substr(from, 160) +
           "\n readers:    ..." + got.substr(from, 160);
}

void ExpectSame(const Outcome& want, const Outcome& got) {
    EXPECT_EQ(Parting(want.Stream, got.Stream), "");
    EXPECT_EQ(want.Picture, got.Picture);
    EXPECT_EQ(want.Files, got.Files);
    EXPECT_EQ(want.Lines, got.Lines);
    EXPECT_EQ(want.Matches, got.Matches);
    EXPECT_EQ(want.DirectoriesNotRead, got.DirectoriesNotRead);
    EXPECT_EQ(want.LastKey, got.LastKey);
    EXPECT_EQ(want.KeysRead, got.KeysRead);
}

// Filler lines up to exactly end bytes; the last one is cut short, without its CR LF,
// so that what follows continues it.
void FillTo(std::string& data, std::size_t end) {
    for (int n = 0; data.size() < end; ++n) data += "filler " + std::to_string(n) + "\r\n";
    data.resize(end);
}

// A match string across each seam: 8 KB blocks, 64 KB, the read-ahead's 256 KB and 1 MB;
// a CR as the last byte of a block and of a read-ahead, its LF the next one's first.
std::string SeamText() {
    std::string data;
    for (std::size_t seam : {8192u, 16384u, 65536u, 262144u, 524288u, 1048576u}) {
        if (seam == 16384u || seam == 524288u) {
            FillTo(data, seam - 1);
            data += "\r\nhello after a CR at the seam\r\n";
            continue;
        }
        FillTo(data, seam - 6);
        data += "says hello across\r\n";  // "hello" from seam - 1
    }
    FillTo(data, data.size() + 3000);
    return data + "\r\nlast hello\r\n";
}

// A line of length bytes of fill with "hello" at place, ended by end.
std::string LongLine(std::size_t length, std::size_t place, char fill, const char* end) {
    std::string line(length, fill);
    line.replace(place, 5, "hello");
    return line + end;
}

// count matching lines of 160 bytes: a few hundred hold more than a reader may keep of
// a file's record before the screen's thread takes it.
std::string MatchingLines(int count) {
    std::string data;
    for (int n = 0; n < count; ++n) data += std::string(150, 'm') + " hello " + std::to_string(n) + "\r\n";
    return data;
}

class ParallelScanTest : public DriverTest {
protected:
    TempTree tree;
    ScopedWorkingDirectory inTree{tree.Path()};

    void SetUp() override {
        DriverTest::SetUp();
        dos.AddFile("C:\\WORK\\GXIGNORE.DAT", "BAK\r\n");
        ASSERT_EQ(LoadIgnoreList().Result, IgnoreListResult::Done);
        UseDosHost(&Hooked());  // the real host, with no hook set
    }
    void TearDown() override {
        HookedHost& host = Hooked();
        host.AfterEntry = nullptr;
        host.Unready = nullptr;
        host.HeldName.clear();
        host.AfterHostClose = nullptr;
        host.NoThreadReaders = false;
        host.Unlisted = nullptr;
        SetReadAheadSize(HostReadAheadSize);
        UseDosHost(&dos);
        dos.Files.clear();
        EXPECT_EQ(LoadIgnoreList().Result, IgnoreListResult::Missing);  // empty for the tests after
    }

    void Put(const std::string& relative, const std::string& contents) { tree.Write(relative, contents); }

    // The search of c with threads readers (1: on this thread alone), driven as the
    // main sequence drives it, from a screen and records made afresh.
    Outcome Run(const RunCase& c, unsigned threads) {
        ResetRunRecords();
        StartScreenDetached(&keys);
        tap.clear();
        SetTextStreamTap(&tap);
        keys.Script.clear();
        if (c.EscAfter >= 0) {
            keys.Script.assign(static_cast<std::size_t>(c.EscAfter), EnterKey);
            keys.Script.push_back(EscapeKey);
        }
        keys.KeysRead = 0;
        SetMatch(c.Match, c.CaseSensitive);
        if (c.HostText) SearchSettings.MatchString = Text(c.Match);  // /U keeps it as typed
        SearchSettings.SearchPath = Text(c.Start);
        SearchSettings.FileMask = c.Mask;
        SearchSettings.Subdirectories = c.Subdirectories;
        SearchSettings.ShowLines = c.ShowLines;
        SearchSettings.UseIgnoreList = c.IgnoreList;
        SearchSettings.NoPause = c.NoPause;
        SearchSettings.HostText = c.HostText;
        ShowHostText(c.HostText);
        DrawListWindow();
        SetReadAheadSize(c.ReadAhead);
        ScopedScanBlock block(c.Block);
        ScopedBlockScan bulk(!c.LineByLine);

        ScreenPresenter screen;
        const ScanSetup setup = MakeScanSetup();
        SearchSinks sinks(threads, setup, screen, c.StartAfter);
        if (c.StartAfter == 0) {
            EXPECT_EQ(sinks.ReadersRunning(), threads > 1 && *c.Match != '\0');
        }
        Outcome outcome;
        outcome.ReadersAtStart = sinks.ReadersRunning();
        FileSink& sink = sinks.Chosen();
        if (c.HostText) {
            gx::WalkHostTree(SearchSettings.SearchPath, sink);
        } else {
            gx::WalkDirectory(Text(SearchSettings.SearchPath), sink);
        }
        outcome.ReadersAtWalkEnd = sinks.ReadersRunning();
        sink.Finish();
        EXPECT_FALSE(sinks.ReadersRunning()) << "the readers were not stopped";

        outcome.Stream = tap;
        for (int row = 1; row <= 25; ++row) outcome.Picture.push_back(RowText(row));
        outcome.Files = SearchTotals.FilesSearched;
        outcome.Lines = SearchTotals.LinesSearched;
        outcome.Matches = SearchTotals.MatchesFound;
        outcome.DirectoriesNotRead = SearchTotals.DirectoriesNotRead;
        outcome.LastKey = LastKey;
        outcome.KeysRead = keys.KeysRead;
        return outcome;
    }

    // Runs c on this thread alone, then with every reader count, each run after
    // prepare; the readers' runs must give what the first gave, which it answers, and
    // pass check.
    Outcome ExpectSameAtEveryReaderCount(const RunCase& c, const std::function<void(unsigned)>& prepare = {},
                                         const std::function<void(const Outcome&)>& check = {}) {
        SCOPED_TRACE(c.Label);
        if (prepare) prepare(1);
        const Outcome alone = Run(c, 1);
        for (unsigned threads : ReaderCounts) {
            SCOPED_TRACE(::testing::Message() << threads << " readers");
            if (prepare) prepare(threads);
            const Outcome readers = Run(c, threads);
            ExpectSame(alone, readers);
            if (check) check(readers);
        }
        return alone;
    }
};

// Everything hard for a reader: seams, CR at a block's end, Ctrl-Z, NULs, long lines,
// links, a FIFO, hidden and unreadable files, names that differ only in case, more files
// than the queue holds, records larger than a reader may keep, and paths past 64.
void MakeTrickyTree(const TempTree& tree) {
    tree.Write("a_seams.txt", SeamText());
    std::string ctrlZ = "mid \x1A hello\r\n";
    FillTo(ctrlZ, 8190);
    tree.Write("b_ctrlz.txt", ctrlZ + "\r\n\x1A" "after the end hello\r\n");  // Ctrl-Z opens block 2
    tree.Write("c_nul.txt", std::string("hel\0lo\r\nhello\0tail\r\n\0hello\r\nplain Hello\r\n", 41));
    tree.Write("d_long.txt", LongLine(3000, 500, 'x', "\r\n") + LongLine(3000, 2000, 'y', "\r\n") +
                                 LongLine(300000, 150000, 'z', "\n") + "end hello\r\n");
    tree.Write("e_many.txt", NumberedLines(120000, {5, 70000, 119999}));
    tree.Write("f_full.txt", MatchingLines(400));
    tree.Write("empty.txt", "");
    tree.Write("Mix.txt", "Mix hello\r\n");
    tree.Write("mix.txt", "mix HELLO\r\n");
    tree.Write(".hidden.txt", "hidden hello\r\n");
    tree.Write("x.bak", "ignored hello\r\n");
    tree.Write("secret.txt", "secret hello\r\n", 0);
    tree.Write("odd\\name.txt", "odd hello\r\n");
    tree.Write(std::string(55, 'n') + ".txt", "long name hello\r\n");
    tree.MakeFifo("fifo.txt");
    tree.MakeLink("c_nul.txt", "link.txt");
    tree.MakeLink("nowhere.txt", "dangling.txt");
    tree.MakeLink("sub", "linkdir");
    for (int n = 0; n < 70; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "many/f%02d.txt", n);
        tree.Write(name, n % 3 == 0 ? "file hello\r\n" : "file\r\n");
    }
    tree.Write("sub/s.txt", "sub hello\r\n");
    tree.Write("sub/deep/d.txt", "deep Hello\r\n");
    tree.Write("Mixed/m.txt", "mixed hello\r\n");
    tree.Write(".git/x.txt", "not walked hello\r\n");
    tree.Write(std::string(60, 'p') + "/far.txt", "far hello\r\n");
}

const RunCase TreeCases[] = {
    {.Label = "/S /N"},
    {.Label = "/S with pauses", .NoPause = false},
    {.Label = "/C", .Match = "Hello", .CaseSensitive = true},
    {.Label = "/F", .ShowLines = false},
    {.Label = "/I", .IgnoreList = false},
    {.Label = "without /S", .Subdirectories = false},
    {.Label = "a mask", .Start = "MANY", .Mask = "F1?.TXT"},
    {.Label = "a start spelt in another case", .Start = "MIXED"},
    {.Label = "a start through ..", .Start = "SUB\\..\\MANY"},
    {.Label = "list mode", .Match = ""},
    {.Label = "list mode /I", .Match = "", .IgnoreList = false},
    {.Label = "/U", .HostText = true},
    {.Label = "/U /C with pauses", .Match = "Hello", .CaseSensitive = true, .NoPause = false, .HostText = true},
    {.Label = "/U /F", .ShowLines = false, .HostText = true},
    {.Label = "blocks of 1000 bytes", .Block = 1000},
    {.Label = "line by line", .LineByLine = true},
    {.Label = "read-ahead 4 KB", .ReadAhead = 4096},
    {.Label = "read-ahead 1 MB", .ReadAhead = 1048576},
    {.Label = "no read-ahead", .ReadAhead = 0},
    // Esc at a pause, after k pauses: in the first files, in the full record, in the
    // queue's worth of small files, deep in the tree; the runs after it work as ever.
    {.Label = "Esc at the first pause", .NoPause = false, .EscAfter = 0},
    {.Label = "Esc at pause 8", .NoPause = false, .EscAfter = 7},
    {.Label = "Esc at pause 30", .NoPause = false, .EscAfter = 29},
    {.Label = "Esc at pause 300", .NoPause = false, .EscAfter = 299},
    {.Label = "Esc at pause 430", .NoPause = false, .EscAfter = 429},
    {.Label = "Esc at pause 445", .NoPause = false, .EscAfter = 444},
    {.Label = "Esc under /U", .NoPause = false, .HostText = true, .EscAfter = 12},
    {.Label = "after Esc, /S again"},
};

TEST_F(ParallelScanTest, ReadersGiveTheStreamCountsAndKeysOfTheOneThreadSearch) {
    MakeTrickyTree(tree);
    for (const RunCase& c : TreeCases) {
        const Outcome alone = ExpectSameAtEveryReaderCount(c);
        if (geteuid() != 0) {  // root reads a file of mode 000 all the same
            EXPECT_EQ(alone.Stream.find("secret hello"), std::string::npos) << c.Label;
        }
    }
}

// A file the host cannot prepare for a reader is scanned on the screen's thread at
// its turn, among the readers' files, with its pauses and Esc.
TEST_F(ParallelScanTest, FilesLeftToTheScreensThreadAreScannedThereInTurn) {
    MakeTrickyTree(tree);
    HookedHost& host = Hooked();
    host.Unready = [](std::string_view name) {
        return name.ends_with("f_full.txt") || name.ends_with("c_nul.txt") || name.find("\\f3") != name.npos;
    };
    const RunCase cases[] = {
        {.Label = "/N"},
        {.Label = "/U", .HostText = true},
        {.Label = "Esc at pause 30", .NoPause = false, .EscAfter = 29},
        {.Label = "Esc at pause 440", .NoPause = false, .EscAfter = 439},
    };
    for (const RunCase& c : cases) ExpectSameAtEveryReaderCount(c);
}

// A file rewritten, removed, or replaced by a directory, a FIFO or a link after its
// directory was listed and before it is read: each search sees what is there when it
// opens it, and a reader neither hangs nor reads what is no file.
TEST_F(ParallelScanTest, FilesChangedAfterTheListingAreReadAsTheyAreThen) {
    bool changed = false;
    const auto makeDirectory = [this, &changed](unsigned) {
        std::filesystem::remove_all(tree.Path("changing"));
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
            Put(std::string("changing/") + name, std::string(name) + " hello\r\n");
        changed = false;
    };
    HookedHost& host = Hooked();
    host.AfterEntry = [this, &changed](const SearchRecord& record) {
        if (changed || record.Name.View() != "a.txt") return;
        changed = true;
        Put("changing/a.txt", MatchingLines(300));
        ASSERT_EQ(std::remove(tree.Path("changing/b.txt").c_str()), 0);
        ASSERT_EQ(std::remove(tree.Path("changing/c.txt").c_str()), 0);
        tree.MakeDir("changing/c.txt");
        ASSERT_EQ(std::remove(tree.Path("changing/d.txt").c_str()), 0);
        tree.MakeFifo("changing/d.txt");
        ASSERT_EQ(std::remove(tree.Path("changing/e.txt").c_str()), 0);
        tree.MakeLink("a.txt", "changing/e.txt");
        Put("changing/f.txt", "");
    };
    const RunCase cases[] = {
        {.Label = "/N", .Start = "CHANGING", .Subdirectories = false},
        {.Label = "/U with pauses", .Start = "changing", .Subdirectories = false, .NoPause = false,
         .HostText = true},
    };
    for (const RunCase& c : cases) {
        const Outcome alone = ExpectSameAtEveryReaderCount(c, makeDirectory);
        EXPECT_EQ(alone.Files, 3) << "a.txt, the link to it and the emptied f.txt";
        EXPECT_EQ(alone.Matches, 600);
    }
}

// The queue fills while its first file is held; once the walk lists the next file, the
// readers are let finish every file queued, so that the screen's thread finds the whole
// queue done when it makes room for the next.
TEST_F(ParallelScanTest, AQueueThatIsWhollyDoneWhenItFillsIsShownOnceInOrder) {
    for (int n = 0; n < 70; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "full/f%02d.txt", n);
        Put(name, std::string(name) + " hello\r\n");
    }
    HookedHost& host = Hooked();
    host.HeldName = "f00.txt";
    bool readersRun = false;
    host.AfterEntry = [&host, &readersRun](const SearchRecord& record) {
        if (!readersRun || record.Name.View() != "f64.txt") return;
        host.Release();
        ASSERT_TRUE(host.WaitForCloses(64));
        // Each reader marks its file done just after closing it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    const auto prepare = [&host, &readersRun](unsigned threads) {
        host.Reset();
        readersRun = threads > 1;
    };
    const RunCase cases[] = {
        {.Label = "/N", .Start = "FULL", .Subdirectories = false},
        {.Label = "with pauses", .Start = "FULL", .Subdirectories = false, .NoPause = false},
        {.Label = "Esc at the first pause", .Start = "FULL", .Subdirectories = false, .NoPause = false,
         .EscAfter = 0},
        {.Label = "Esc at pause 3", .Start = "FULL", .Subdirectories = false, .NoPause = false, .EscAfter = 2},
    };
    for (const RunCase& c : cases) ExpectSameAtEveryReaderCount(c, prepare);
}

// While the first file's reader is held, the screen's thread reads the next files
// ahead itself. Each of them fills its record's own two chunks exactly (702 matches,
// each a head and its line, two of them stretched to end a chunk, and five counts of
// lines make 16 KB), so that the count of its last line no longer fits and the read is
// given up: the file must be read again at its turn, not waited for.
TEST_F(ParallelScanTest, ARecordReadAheadThatFillsItsRoomExactlyIsReadAgainAtItsTurn) {
    HookedHost& host = Hooked();
    host.HeldName = "a.txt";
    host.AfterHostClose = [&host] { host.Release(); };
    for (const char* end : {"\r\n", "\n"}) {
        std::string filling;
        for (int n = 0; n < 702; ++n) {
            const std::size_t stretched = n == 350 ? 94 : n == 701 ? 78 : 0;
            filling += stretched != 0 ? "needle" + std::string(stretched - 6, 'n') : "needle" + std::to_string(n % 10);
            filling += end;
        }
        Put("a.txt", std::string("hay") + end + "needle first" + end);
        for (const char* name : {"s/b1.txt", "s/b2.txt", "s/b3.txt", "s/b4.txt"}) Put(name, filling + "x" + end);
        const RunCase c{.Label = *end == '\r' ? "CR LF" : "LF under /U", .Match = "needle", .HostText = *end == '\n'};
        SCOPED_TRACE(c.Label);
        host.Reset();
        const Outcome alone = Run(c, 1);
        EXPECT_EQ(alone.Matches, 4 * 702 + 1);
        for (unsigned threads : {2u, 3u}) {  // readers enough to leave files to the screen's thread
            SCOPED_TRACE(::testing::Message() << threads << " readers");
            host.Reset();
            ExpectSame(alone, Run(c, threads));
        }
    }
}

// Three files in two directories, then 30 in one, in which the readers start with five
// of its files waiting, and one more directory.
void MakeLateStartTree(const TempTree& tree) {
    tree.Write("a/one.txt", "one hello\r\n");
    tree.Write("b/two.txt", "hay\r\ntwo hello\r\n");
    tree.Write("b/three.txt", "three\r\n");
    for (int n = 0; n < 30; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "c/f%02d.txt", n);
        tree.Write(name, n % 7 == 3 ? MatchingLines(300) : n % 2 == 0 ? "file hello\r\n" : "file\r\n");
    }
    tree.Write("d/last.txt", "last hello\r\n");
}

// With the readers' start as the program has it, the first directories' few files are
// scanned on this thread and the readers start once the walk has found enough; the
// screen, the keys and the counts stay those of one thread, Esc before the start and
// after it included. A search of fewer files starts no reader at all.
TEST_F(ParallelScanTest, ReadersThatStartInTheMiddleOfTheWalkGiveTheOneThreadSearch) {
    MakeLateStartTree(tree);
    const RunCase cases[] = {
        {.Label = "/S /N", .StartAfter = ReadersStartAfter},
        {.Label = "with pauses", .NoPause = false, .StartAfter = ReadersStartAfter},
        {.Label = "Esc before the readers start", .NoPause = false, .EscAfter = 1, .StartAfter = ReadersStartAfter},
        {.Label = "Esc after they start", .NoPause = false, .EscAfter = 40, .StartAfter = ReadersStartAfter},
        {.Label = "/U", .HostText = true, .StartAfter = ReadersStartAfter},
        {.Label = "three files", .Start = "B", .StartAfter = ReadersStartAfter},
    };
    for (const RunCase& c : cases) {
        ExpectSameAtEveryReaderCount(c, {}, [&c](const Outcome& readers) {
            EXPECT_FALSE(readers.ReadersAtStart) << "readers ran before the walk found a file";
            if (c.EscAfter < 0) {
                EXPECT_EQ(readers.ReadersAtWalkEnd, *c.Start == '\0') << "readers ran for a handful of files, or never";
            }
        });
    }
}

// Files whose matches fill their own two chunks many times over, and more of them than
// the spare chunks hold: the readers ahead of the screen read on into spare chunks,
// sleep when none is free and are woken as the screen gives them back; what is shown is
// what one thread shows, and Esc deep in it stops readers asleep for a chunk.
TEST_F(ParallelScanTest, RecordsLargerThanTheSpareChunksAreShownAsOneThreadShowsThem) {
    // Lines of 1,000 bytes, each reported whole: 7,200 of them hold 7 MB of records.
    std::string lines;
    for (int n = 0; n < 600; ++n) lines += std::string(990, 'm') + " hello\r\n";
    for (int n = 0; n < 12; ++n) Put("dense/d" + std::to_string(n) + ".txt", lines);
    const RunCase cases[] = {
        {.Label = "/N", .Start = "DENSE"},
        {.Label = "Esc at pause 5000", .Start = "DENSE", .NoPause = false, .EscAfter = 4999},
    };
    for (const RunCase& c : cases) {
        const Outcome alone = ExpectSameAtEveryReaderCount(c);
        if (c.EscAfter < 0) {
            EXPECT_EQ(alone.Matches, 12 * 600) << c.Label;
        }
    }
}

// Where the host can read on no other thread, the readers cannot start once the walk
// has found enough: the files waiting for them then, and every file after, are scanned
// on this thread in turn, as one thread scans them.
TEST_F(ParallelScanTest, ReadersThatCannotStartLeaveTheOneThreadSearch) {
    MakeLateStartTree(tree);
    Hooked().NoThreadReaders = true;
    const RunCase cases[] = {
        {.Label = "/S /N", .StartAfter = ReadersStartAfter},
        {.Label = "Esc in the files that waited", .NoPause = false, .EscAfter = 3, .StartAfter = ReadersStartAfter},
        {.Label = "Esc after them", .NoPause = false, .EscAfter = 40, .StartAfter = ReadersStartAfter},
    };
    for (const RunCase& c : cases)
        ExpectSameAtEveryReaderCount(c, {}, [](const Outcome& readers) { EXPECT_FALSE(readers.ReadersAtWalkEnd); });
}

// The readers read every file they were given and sleep while the walk goes on; the
// walk's last files, fewer than a batch, are handed over as it ends, and shown as one
// thread shows them.
TEST_F(ParallelScanTest, ABatchHandedOverAsTheWalkEndsIsShownInOrder) {
    for (int n = 0; n < 20; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "a/f%02d.txt", n);
        Put(name, n % 3 == 0 ? "file hello\r\n" : "file\r\n");
    }
    Put("b/x.txt", MatchingLines(200));
    Put("b/y.txt", "y hello\r\n");
    Put("b/z.txt", "z\r\nz hello\r\n");
    HookedHost& host = Hooked();
    // Time for the readers to finish the first directory and fall asleep.
    host.AfterEntry = [](const SearchRecord& record) {
        if (record.Name.View() == "b") std::this_thread::sleep_for(std::chrono::milliseconds(30));
    };
    const RunCase cases[] = {
        {.Label = "/S /N", .StartAfter = ReadersStartAfter},
        {.Label = "with pauses", .NoPause = false, .StartAfter = ReadersStartAfter},
        {.Label = "Esc in the last batch", .NoPause = false, .EscAfter = 12, .StartAfter = ReadersStartAfter},
    };
    for (const RunCase& c : cases) {
        const Outcome alone = ExpectSameAtEveryReaderCount(c);
        if (c.EscAfter < 0) {
            EXPECT_EQ(alone.Matches, 7 + 200 + 2) << c.Label;
        }
    }
}

// Directories that cannot be listed, among more files than the queue holds, are told at
// their turn among the readers' files, with pauses and Esc: the screen and the counts,
// those not listed among them, are those of one thread.
TEST_F(ParallelScanTest, DirectoriesThatCannotBeListedAreCountedAsOneThreadCountsThem) {
    for (int d = 0; d < 40; ++d) {
        for (int n = 0; n < 12; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "d%02d/f%02d.txt", d, n);
            Put(name, n % 4 == 0 ? std::string(name) + " hello\r\n" : "file\r\n");
        }
    }
    Put("d05/deep/x.txt", "deep hello\r\n");
    Put("d10/big.txt", MatchingLines(400));  // more than a reader's room: shown as it is read
    for (const char* unlisted : {"d00/unlisted", "d07/unlisted", "d31/unlisted"}) tree.MakeDir(unlisted);
    HookedHost& host = Hooked();
    host.Unlisted = [](std::string_view pattern) -> std::uint16_t {
        return UpperString(Text(pattern)).View().find("UNLISTED\\") != std::string_view::npos ? DosAccessDenied : 0;
    };
    const RunCase cases[] = {
        {.Label = "/S /N"},
        {.Label = "with pauses", .NoPause = false},
        {.Label = "Esc at pause 3", .NoPause = false, .EscAfter = 2},
        {.Label = "Esc at pause 60", .NoPause = false, .EscAfter = 59},
        {.Label = "/U", .HostText = true},
        {.Label = "/U, Esc at pause 30", .NoPause = false, .HostText = true, .EscAfter = 29},
        {.Label = "readers after 8 files", .StartAfter = ReadersStartAfter},
    };
    for (const RunCase& c : cases) {
        const Outcome alone = ExpectSameAtEveryReaderCount(c);
        if (c.EscAfter < 0) {
            EXPECT_EQ(alone.Files, 40 * 12 + 2) << c.Label;
            EXPECT_EQ(alone.Matches, 40 * 3 + 1 + 400) << c.Label;
            EXPECT_EQ(alone.DirectoriesNotRead, 3) << c.Label;
        }
    }
}

// The in-memory host for the search with reader threads, one for the whole run as the
// hooked host is: readers are kept with the host they were made for.
MemoryDosHost& MemoryTree() {
    static auto* host = new MemoryDosHost;
    return *host;
}

// On a tree in memory, read in short pieces or whole, the readers give what the
// screen's thread alone gives, and they are the ones that read.
TEST_F(ParallelScanTest, ReadersOnAMemoryTreeGiveTheStreamAndCountsOfTheOneThreadSearch) {
    MemoryDosHost& host = MemoryTree();
    host.Files.clear();
    host.AddDirectory("C:\\WORK");
    host.AddFile("C:\\WORK\\A.TXT", "a hello\r\nno\r\nHello again\r\n");
    host.AddFile("C:\\WORK\\FULL.TXT", MatchingLines(400));
    host.AddFile("C:\\WORK\\MANY.TXT", NumberedLines(20000, {3, 12000, 19999}));
    host.AddFile("C:\\WORK\\X.BAK", "ignored hello\r\n");
    host.AddFile("C:\\WORK\\HIDDEN.TXT", "hidden hello\r\n", AttrArchive | AttrHidden);
    host.AddFile("C:\\WORK\\EMPTY.TXT", "");
    host.AddDirectory("C:\\WORK\\SUB");
    host.AddFile("C:\\WORK\\SUB\\S.TXT", "sub hello\r\n");
    for (int n = 0; n < 70; ++n)  // more files than the readers' queue holds
        host.AddFile("C:\\WORK\\SUB\\F" + std::to_string(n) + ".TXT", n % 3 == 0 ? "file hello\r\n" : "file\r\n");
    UseDosHost(&host);
    const RunCase cases[] = {
        {.Label = "/S /N"},
        {.Label = "Esc at pause 30", .NoPause = false, .EscAfter = 29},
        {.Label = "/U", .HostText = true},
    };
    for (const std::vector<std::uint16_t>& deliveries : {std::vector<std::uint16_t>{}, {700, 3, 8192}}) {
        host.Deliveries = deliveries;
        for (const RunCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << deliveries.size() << " read sizes");
            const Outcome alone = ExpectSameAtEveryReaderCount(c);
            if (c.EscAfter < 0) {
                EXPECT_GT(alone.Matches, 400) << "every file searched";
            }
        }
    }
    host.Deliveries.clear();
    const std::size_t before = host.Opens().size();
    Run(RunCase{.Label = "/S /N"}, 3);
    const auto& opens = host.Opens();
    EXPECT_TRUE(std::any_of(opens.begin() + static_cast<std::ptrdiff_t>(before), opens.end(),
                            [](const MemoryDosHost::OpenedFile& file) { return file.Reader != nullptr; }))
        << "no file was read by a reader";
    EXPECT_EQ(host.OpenHandles, 0);
}

TEST(ReaderThreads, WantedFollowTheSettingAndTheProcessors) {
    struct Case {
        const char* Setting;
        unsigned Processors;
        unsigned Wanted;
        bool OverLimit = false;
    };
    const Case cases[] = {
        {"", 1, 1},      {"", 2, 2},      {"", 4, 4},        {"", 15, 11},    {"all", 1, 1},
        {"all", 4, 4},   {"all", 15, 11}, {"1", 15, 1},      {"0", 15, 0},    {"3", 1, 3},
        {"64", 2, 64},   {"4x", 15, 11},  {"-2", 4, 4},      {" 2", 15, 11},  {"x", 2, 2},
        // The default on a machine of many processors is held to the most, unsaid.
        {"", 100, 64},
        // Leading zeros change nothing, however many.
        {"00004", 2, 4}, {"0064", 2, 64}, {"00", 15, 0},     {"0000000000000000000001", 15, 1},
        // Over the most, however long the number: the most, and said.
        {"65", 2, 64, true},  {"0065", 2, 64, true},  {"99999", 4, 64, true},
        {"4294967300", 4, 64, true},  {"18446744073709551620", 4, 64, true},
    };
    for (const Case& c : cases) {
        const ReaderThreadChoice choice = ReaderThreadsWanted(c.Setting, c.Processors);
        EXPECT_EQ(choice.Threads, c.Wanted) << '"' << c.Setting << "\" on " << c.Processors;
        EXPECT_EQ(choice.OverLimit, c.OverLimit) << '"' << c.Setting << "\" on " << c.Processors;
    }
}

}  // namespace
}  // namespace gx::testing
