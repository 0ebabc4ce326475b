// The walk's search for names and kinds against the full search, on trees that hold
// what a disk may: links to directories, files and nowhere, FIFOs, sockets, devices,
// hidden and read-only entries, names no DOS name can be and kernel mount points. It
// delivers what the full search does, minus the read-only bit, time and size, whether
// the kinds come from the directory entries or are all asked of the host (as where the
// directory gives none), and whether the directory is read afresh or its kept names
// are used again.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/dos_services.h"
#include "platform/posix/posix_dos.h"
#include "text/text_helpers.h"
#include "platform/posix_dos_tree.h"
#include "support/memory_dos_host.h"
#include "support/mounted_file_system.h"

namespace gx::testing {
namespace {

// What the full search delivers as a search for names and kinds gives it.
std::vector<std::string> AsNamesAndKinds(const Text& pattern, std::uint8_t attributes) {
    std::vector<std::string> found;
    SearchRecord record;
    for (std::uint16_t result = FindFirst(pattern, attributes, record); result == 0;
         result = FindNext(record)) {
        found.push_back(std::string(record.Name.View()) + " " +
                        std::to_string(record.Attribute & ~AttrReadOnly) + " 0 0");
    }
    return found;
}

// Holds the descriptors this process may open to limit for one scope.
class ScopedDescriptorLimit {
public:
    explicit ScopedDescriptorLimit(rlim_t limit) {
        if (getrlimit(RLIMIT_NOFILE, &Before) != 0 || Before.rlim_max < limit) return;
        rlimit few = Before;
        few.rlim_cur = limit;
        IsSet = setrlimit(RLIMIT_NOFILE, &few) == 0;
    }
    ~ScopedDescriptorLimit() {
        if (IsSet) setrlimit(RLIMIT_NOFILE, &Before);
    }
    ScopedDescriptorLimit(const ScopedDescriptorLimit&) = delete;
    ScopedDescriptorLimit& operator=(const ScopedDescriptorLimit&) = delete;
    bool Set() const { return IsSet; }

private:
    rlimit Before{};
    bool IsSet = false;
};

class NamesAndKinds : public HostTreeTest {
protected:
    // Sets the modification time of the directory relative to seconds ago: settled.
    void Age(const std::string& relative, int seconds) {
        const timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Host(relative).c_str(), times, 0), 0);
    }

    // For every mask and attribute argument, each search twice (afresh, then from what
    // is kept when the directory is settled), with kinds from the entries and with every
    // kind asked of the host: the search for names and kinds gives what the full one
    // does, minus what it leaves out.
    void ExpectSameAsFullSearch(const std::string& relative) {
        const char* masks[] = {"*.*", "*", "*.TXT", "?*", "LINK*.*", ".*"};
        const std::uint8_t attributeCases[] = {AttrAll, 0, AttrDirectory, AttrHidden, AttrReadOnly};
        for (const bool everyAsked : {false, true}) {
            host_.AskKindOfEveryEntry(everyAsked);
            for (const char* mask : masks)
                for (const std::uint8_t attributes : attributeCases) {
                    const Text pattern = Dos(relative) + "\\" + mask;
                    const std::vector<std::string> full = AsNamesAndKinds(pattern, attributes);
                    host_.AskKindOfEveryEntry(everyAsked);  // forgets the kept names: read afresh
                    for (int time = 0; time < 2; ++time)
                        EXPECT_EQ(Delivered(pattern, attributes | SearchNamesAndKinds), full)
                            << mask << " with " << int(attributes)
                            << (everyAsked ? ", every kind asked" : "")
                            << (time == 0 ? "" : ", again");
                }
        }
    }
};

TEST_F(NamesAndKinds, HostileEntriesAreDeliveredAsTheFullSearchDeliversThem) {
    MakeDirectory("t/dir");
    MakeDirectory("t/.dotdir");
    MakeFile("t/file.txt");
    MakeFile("t/.dotfile");
    MakeFile("t/locked.txt", "x", 0444);
    MakeFile("t/.locked", "x", 0444);
    MakeLink("dir", "t/linkdir");
    MakeLink("file.txt", "t/linkfile.txt");
    MakeLink("nowhere", "t/dangling");
    MakeLink("linkfile.txt", "t/linklink.txt");  // a link to a link to a file
    MakeLink("linkdir", "t/linklinkdir");
    MakeLink("/dev/null", "t/linknull");
    MakeFifo("t/fifo");
    MakeLink("fifo", "t/linkfifo");
    MakeSocket("t/socket");
    for (const char* odd : {"back\\slash", "cr\rname", "lf\nname", "bs\bname", "bel\aname"}) {
        MakeFile(std::string("t/") + odd);   // passed over, files and directories alike
        MakeDirectory(std::string("t/d") + odd);
    }
    MakeFile("t/esc\x1bname");  // shows as its glyph: delivered
    MakeFile("t/tab\tname");
    MakeFile("t/" + std::string(255, 'n'));
    ASSERT_EQ(FirstWords(Delivered(Dos("t") + "\\*.*", AttrAll | SearchNamesAndKinds)),
              (std::vector<std::string>{".dotdir", ".dotfile", ".locked", "dir", "esc\x1bname",
                                        "file.txt", "linkfile.txt", "linklink.txt", "locked.txt",
                                        std::string(255, 'n'), "tab\tname"}));
    ExpectSameAsFullSearch("t");  // a fresh directory: read again every time
    Age("t", 3600);
    ExpectSameAsFullSearch("t");  // settled: kept and used again
}

TEST_F(NamesAndKinds, KernelMountPointsAreLeftOutAsByTheFullSearch) {
    MakeDirectory("m/proc");
    MakeDirectory("m/tmp");
    MakeDirectory("m/plain");
    MakeFile("m/f.txt");
    MakeLink("plain", "m/linked");
    // Unmounted at the end of the test, before the tree is removed.
    const gxtest::MountedFileSystem proc("proc", Host("m/proc"));
    const gxtest::MountedFileSystem tmp("tmpfs", Host("m/tmp"));  // it holds files
    for (const auto* mounted : {&proc, &tmp})
        if (!mounted->Refusal().empty()) GTEST_SKIP() << "skipped, mounting was refused: " << mounted->Refusal();
    MakeFile("m/tmp/t.txt");
    ASSERT_EQ(FirstWords(Delivered(Dos("m") + "\\*.*", AttrAll | SearchNamesAndKinds)),
              (std::vector<std::string>{"f.txt", "plain", "tmp"}));
    ExpectSameAsFullSearch("m");
    Age("m", 3600);
    ExpectSameAsFullSearch("m");
    ExpectSameAsFullSearch("m/proc/sys");  // inside one, its entries come
}

// Kept names are used again only for the same directory, unchanged: every change of its
// entries is seen, and so is another directory put in its place.
TEST_F(NamesAndKinds, ADirectoryListedAgainGivesWhatItHoldsNow) {
    MakeDirectory("d/sub");
    MakeDirectory("e");
    MakeFile("d/a.txt");
    MakeFile("d/b.c");
    MakeFile("e/other.txt");
    Age("d", 3600);
    Age("e", 3600);
    const Text all = Dos("d") + "\\*.*";
    const auto names = [](const Text& pattern) {
        return FirstWords(Delivered(pattern, AttrAll | SearchNamesAndKinds));
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(names(Dos("d") + "\\*.TXT"), (List{"a.txt"}));
    EXPECT_EQ(names(all), (List{"a.txt", "b.c", "sub"}));  // another mask, the same names
    EXPECT_EQ(names(Dos("e") + "\\*.*"), (List{"other.txt"}));
    EXPECT_EQ(names(all), (List{"a.txt", "b.c", "sub"}));

    MakeFile("d/new");
    Age("d", 3000);
    EXPECT_EQ(names(all), (List{"a.txt", "b.c", "new", "sub"}));
    ASSERT_EQ(unlink(Host("d/a.txt").c_str()), 0);
    Age("d", 2400);
    EXPECT_EQ(names(all), (List{"b.c", "new", "sub"}));
    ASSERT_EQ(rmdir(Host("d/sub").c_str()), 0);
    MakeFile("d/sub");  // a directory become a file
    Age("d", 1800);
    EXPECT_EQ(Delivered(all, AttrDirectory | SearchNamesAndKinds)[2],
              "sub " + std::to_string(AttrArchive) + " 0 0");

    // Another directory in its place, its time the same as the old one's.
    ASSERT_EQ(rename(Host("d").c_str(), Host("old").c_str()), 0);
    MakeDirectory("d");
    MakeFile("d/z.txt");
    struct stat old {};
    ASSERT_EQ(stat(Host("old").c_str(), &old), 0);
    const timespec times[2] = {old.st_mtim, old.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, Host("d").c_str(), times, 0), 0);
    EXPECT_EQ(names(all), (List{"z.txt"}));

    ASSERT_EQ(unlink(Host("d/z.txt").c_str()), 0);
    ASSERT_EQ(rmdir(Host("d").c_str()), 0);
    SearchRecord record;
    EXPECT_EQ(FindFirst(all, AttrAll | SearchNamesAndKinds, record), DosPathNotFound);
}

// The open's DOS result and the bytes read, the file closed again at once.
std::pair<std::uint16_t, std::string> Opened(const Text& name) {
    FileHandle handle = InvalidFileHandle;
    DosHost& host = ActiveDosHost();
    const std::uint16_t result = host.OpenFileRead(name, handle);
    if (result != 0) return {result, ""};
    unsigned char block[64];
    std::uint16_t got = 0;
    host.ReadBlock(handle, block, sizeof block, got);
    host.CloseFile(handle);
    return {0, std::string(reinterpret_cast<const char*>(block), got)};
}

// A file of the directory last listed is opened by its name in it, and that open
// gives what an open by its whole path gives: every change of kind after the listing
// refused without blocking, another spelling found, a file gone missing.
TEST_F(NamesAndKinds, FilesOfTheListedDirectoryOpenAsByTheirWholePath) {
    for (const char* name : {"a.txt", "fifo.txt", "zero.txt", "dir.txt", "gone.txt", "Mixed.Txt"})
        MakeFile(std::string("t/") + name, name);
    MakeDirectory("elsewhere");
    ASSERT_EQ(FirstWords(Delivered(Dos("t") + "\\*.*", AttrAll | SearchNamesAndKinds)).size(), 6u);
    ASSERT_EQ(unlink(Host("t/fifo.txt").c_str()), 0);
    MakeFifo("t/fifo.txt");
    ASSERT_EQ(unlink(Host("t/zero.txt").c_str()), 0);
    MakeLink("/dev/zero", "t/zero.txt");
    ASSERT_EQ(unlink(Host("t/dir.txt").c_str()), 0);
    MakeDirectory("t/dir.txt");
    ASSERT_EQ(unlink(Host("t/gone.txt").c_str()), 0);

    const std::pair<Text, std::pair<std::uint16_t, std::string>> cases[] = {
        {Dos("t/a.txt"), {0, "a.txt"}},
        {Dos("t") + "\\A.TXT", {0, "a.txt"}},  // found ignoring case
        {Dos("t") + "\\mixed.txt", {0, "Mixed.Txt"}},
        {Dos("t/fifo.txt"), {DosAccessDenied, ""}},
        {Dos("t/zero.txt"), {DosAccessDenied, ""}},
        {Dos("t/dir.txt"), {DosAccessDenied, ""}},
        {Dos("t/gone.txt"), {DosFileNotFound, ""}},
        {Dos("t") + "\\.", {DosAccessDenied, ""}},
        {Dos("t") + "\\..", {DosAccessDenied, ""}},
        {Dos("t") + "\\a.txt\\", {0, "a.txt"}},  // an empty last name is passed over
    };
    alarm(20);  // a blocking open would hang here; the alarm ends the run
    for (const bool listed : {true, false}) {
        // Listed: t is the directory last listed; not: another one is.
        Delivered((listed ? Dos("t") : Dos("elsewhere")) + "\\*.*", AttrAll | SearchNamesAndKinds);
        for (const auto& [name, expected] : cases)
            EXPECT_EQ(Opened(name), expected) << name.View() << (listed ? ", listed" : "");
    }
    alarm(0);
}

// Listed ahead on other threads, the subdirectories of a directory listed for names and
// kinds give a search of each what reading it then gives: the same hostile entries and
// kinds, in a walk's order or with some passed over, spelt as the walk spells them or
// in other case, and each left open for its files as the directory last listed.
TEST_F(NamesAndKinds, DirectoriesListedAheadGiveWhatReadingThemGives) {
    const std::vector<std::string> subdirectories = {"a", "b", "c", "d", "e"};
    for (const std::string& sub : subdirectories) {
        const std::string at = "t/" + sub + "/";
        MakeFile(at + "file.txt");
        MakeFile(at + ".hidden");
        MakeDirectory(at + "inner");
        MakeDirectory(at + ".git");
        MakeLink("inner", at + "linkdir");
        MakeLink("file.txt", at + "linkfile");
        MakeLink("nowhere", at + "dangling");
        MakeFifo(at + "fifo");
    }
    MakeDirectory("t/.skipped");  // hidden: never walked, never listed ahead
    const auto listed = [this](const std::string& relative) {
        return Delivered(Dos(relative) + "\\*.*", AttrAll | SearchNamesAndKinds);
    };
    std::vector<std::vector<std::string>> read;
    for (const std::string& sub : subdirectories) read.push_back(listed("t/" + sub));

    struct Visit {
        std::vector<std::size_t> Order;  // subdirectories searched, by index
        bool UpperCase;                  // the walk's pattern upper-cased, as typed
    };
    const Visit visits[] = {{{0, 1, 2, 3, 4}, false}, {{0, 2, 4}, false}, {{3, 4}, false}, {{1, 0, 4}, true}};
    alarm(20);  // a lister blocked on the FIFOs would hang the search
    for (const Visit& visit : visits) {
        host_.ListAhead(2);
        const Text top = visit.UpperCase ? Text(UpperString(Dos("t").View())) : Dos("t");
        ASSERT_EQ(Delivered(top + "\\*.*", AttrAll | SearchNamesAndKinds).size(), subdirectories.size() + 1);
        for (const std::size_t i : visit.Order) {
            const Text directory = top + "\\" + Text(subdirectories[i]);
            EXPECT_EQ(Delivered(directory + "\\*.*", AttrAll | SearchNamesAndKinds), read[i])
                << subdirectories[i] << (visit.UpperCase ? ", upper case" : "");
            HostPathText ready;
            EXPECT_TRUE(host_.PrepareForReader((directory + "\\file.txt").View(), ready));
            EXPECT_EQ(std::string(ready.View()), Host("t/" + subdirectories[i] + "/file.txt"));
        }
        host_.ListAhead(0);
    }
    alarm(0);
}

// A lister goes on into the subdirectories of the directories it lists, in the walk's
// order, without waiting for the walk to ask: once the walk has listed the top, every
// directory below it is listed ahead, and a walk that then searches them (passing one
// subtree over) gets what reading each gives.
TEST_F(NamesAndKinds, ListersWalkTheTreeAheadOfTheWalk) {
    // Four at the top: a lister asleep is woken for a few directories, not for one.
    const std::vector<std::string> below = {"t/a", "t/a/x",   "t/a/x/deep", "t/a/y", "t/a/y/under",
                                            "t/b", "t/b/x", "t/c",        "t/d"};
    for (const std::string& directory : below) {
        MakeFile(directory + "/file.txt");
        MakeFile(directory + "/.hidden");
    }
    MakeDirectory("t/.skipped");  // hidden: never walked, never listed ahead
    const auto listed = [this](const std::string& relative) {
        return Delivered(Dos(relative) + "\\*.*", AttrAll | SearchNamesAndKinds);
    };
    std::vector<std::vector<std::string>> read;
    for (const std::string& directory : below) read.push_back(listed(directory));

    host_.ListAhead(1);
    ASSERT_EQ(FirstWords(listed("t")), (std::vector<std::string>{".skipped", "a", "b", "c", "d"}));
    // Generous: it guards against a hang, and the listers need microseconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (host_.DirectoriesListedAhead() < below.size() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(host_.DirectoriesListedAhead(), below.size());
    for (const std::size_t i : {0, 1, 2, 5, 6, 7, 8}) {  // t/a/y and what it holds passed over
        EXPECT_EQ(listed(below[i]), read[i]) << below[i];
        HostPathText ready;
        EXPECT_TRUE(host_.PrepareForReader((Dos(below[i]) + "\\file.txt").View(), ready)) << below[i];
        EXPECT_EQ(std::string(ready.View()), Host(below[i] + "/file.txt"));
    }
    host_.ListAhead(0);
}

// Every directory listed ahead is held open until the walk takes it: where the process
// may open few descriptors, the listers hold so few that the walk still opens what it
// needs, and every directory gives what reading it gives.
TEST_F(NamesAndKinds, ListingAheadLeavesTheWalkDescriptorsToOpen) {
    constexpr int Wide = 100;
    std::vector<std::string> below;
    for (int n = 0; n < Wide; ++n) {
        below.push_back("t/d" + std::to_string(100 + n));
        MakeFile(below.back() + "/file.txt", below.back());
    }
    const ScopedDescriptorLimit few(64);
    ASSERT_TRUE(few.Set());
    host_.ListAhead(1);
    ASSERT_EQ(Delivered(Dos("t") + "\\*.*", AttrAll | SearchNamesAndKinds).size(), below.size());
    // Generous: it guards against a hang; the lister lists what it may in microseconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (host_.DirectoriesListedAhead() < 8 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the lister at its limit, or past it
    for (const std::string& directory : below) {
        EXPECT_EQ(FirstWords(Delivered(Dos(directory) + "\\*.*", AttrAll | SearchNamesAndKinds)),
                  std::vector<std::string>{"file.txt"})
            << directory;
        EXPECT_EQ(Opened(Dos(directory + "/file.txt")), std::make_pair(std::uint16_t{0}, directory)) << directory;
    }
    host_.ListAhead(0);
}

// Several listers close the directories the walk is done with, each through a list of
// its own: a walk of many directories with three listers, again and again, gets from
// each what reading it gives and opens its file in it, nothing closed twice.
TEST_F(NamesAndKinds, SeveralListersCloseEachDirectoryTheWalkIsDoneWithOnce) {
    constexpr int Tops = 6;
    constexpr int Below = 25;
    const auto top = [](int t) { return "t/t" + std::to_string(t); };
    for (int t = 0; t < Tops; ++t)
        for (int n = 0; n < Below; ++n) MakeFile(top(t) + "/d" + std::to_string(10 + n) + "/file.txt", top(t));
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        host_.ListAhead(3);
        ASSERT_EQ(Delivered(Dos("t") + "\\*.*", AttrAll | SearchNamesAndKinds).size(), std::size_t{Tops});
        for (int t = 0; t < Tops; ++t) {
            ASSERT_EQ(Delivered(Dos(top(t)) + "\\*.*", AttrAll | SearchNamesAndKinds).size(), std::size_t{Below});
            for (int n = 0; n < Below; ++n) {
                const std::string directory = top(t) + "/d" + std::to_string(10 + n);
                EXPECT_EQ(FirstWords(Delivered(Dos(directory) + "\\*.*", AttrAll | SearchNamesAndKinds)),
                          std::vector<std::string>{"file.txt"})
                    << directory;
                EXPECT_EQ(Opened(Dos(directory + "/file.txt")), std::make_pair(std::uint16_t{0}, top(t))) << directory;
            }
        }
        host_.ListAhead(0);
    }
}

// The in-memory host leaves out what the real one leaves out.
TEST(NamesAndKindsInMemory, NoReadOnlyBitTimeOrSize) {
    MemoryDosHost host;
    host.AddDirectory("C:\\WORK");
    host.AddFile("C:\\WORK\\LOCKED.TXT", "12345", AttrArchive | AttrReadOnly);
    host.AddFile("C:\\WORK\\.HID", "1", AttrArchive | AttrHidden);
    host.AddDirectory("C:\\WORK\\SUB");
    const ScopedDosHost inForce(host);
    EXPECT_EQ(Delivered("C:\\WORK\\*.*", AttrAll),
              (std::vector<std::string>{"LOCKED.TXT 33 5 0", ".HID 34 1 0", "SUB 16 0 0"}));
    EXPECT_EQ(Delivered("C:\\WORK\\*.*", AttrAll | SearchNamesAndKinds),
              (std::vector<std::string>{"LOCKED.TXT 32 0 0", ".HID 34 0 0", "SUB 16 0 0"}));
}

}  // namespace
}  // namespace gx::testing
