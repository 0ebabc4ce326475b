// The walk and the scan on a real temporary tree that changes under them: a file
// deleted between the listing and the open, a directory that vanishes before or during
// its visit, a file whose open is refused, and read errors at a chosen block. The
// host's own DOS services do the work; a thin host in front of them makes the change
// at the chosen moment. Trouble with one file is silent and the walk goes on.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "driver/directory_walk.h"
#include "driver_fixture.h"
#include "platform/posix/posix_dos.h"
#include "support/forwarding_dos_host.h"
#include "support/temp_tree.h"

namespace gx::testing {
namespace {

namespace fs = std::filesystem;

// The host's DOS services, with a hook before each search and open and a read error
// at a chosen block of a chosen file.
class MeddlingHost : public ForwardingDosHost {
public:
    std::function<void(std::string_view pattern)> BeforeFindFirst = [](std::string_view) {};
    std::function<std::uint16_t(std::string_view name)> BeforeOpen = [](std::string_view) {
        return std::uint16_t{0};  // 0: go on with the real open; else the answer
    };
    std::string FailingFile;  // the name (end of the DOS path) whose reads fail
    int FailingBlock = -1;    // the block read (from 0) of that file that fails
    int OpenHandles = 0;

    MeddlingHost() : ForwardingDosHost(PosixDos()) {}

    std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes, SearchRecord& record) override {
        BeforeFindFirst(pattern.View());
        return ForwardingDosHost::FindFirst(pattern, attributes, record);
    }
    std::uint16_t OpenFileRead(const Text& name, FileHandle& handle) override {
        if (const std::uint16_t refused = BeforeOpen(name.View())) return refused;
        const std::uint16_t result = ForwardingDosHost::OpenFileRead(name, handle);
        if (result == 0) {
            ++OpenHandles;
            const bool failing = !FailingFile.empty() && name.View().ends_with(FailingFile);
            blocks_[handle] = failing ? 0 : -1;
        }
        return result;
    }
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        int& block = blocks_[handle];
        if (block >= 0 && block++ == FailingBlock) {
            delivered = 0;
            return DosReadFault;
        }
        return ForwardingDosHost::ReadBlock(handle, buffer, size, delivered);
    }
    // Through ReadBlock, so that the chosen block fails however it is read.
    std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override {
        return DosHost::ReadBlockInPlace(handle, buffer, size, data, delivered);
    }
    std::uint16_t CloseFile(FileHandle handle) override {
        --OpenHandles;
        blocks_.erase(handle);
        return ForwardingDosHost::CloseFile(handle);
    }

private:
    std::map<FileHandle, int> blocks_;  // blocks read so far of each open file; -1: never fails
};

class HostileWalkTest : public DriverTest {
protected:
    MeddlingHost host;
    TempTree tree;
    ScopedWorkingDirectory inTree{tree.Path()};
    const fs::path root{tree.Path()};

    void SetUp() override {
        DriverTest::SetUp();
        UseDosHost(&host);
        SetMatch("hello");
        SearchSettings.NoPause = true;
        SearchSettings.Subdirectories = true;
    }
    void Put(const std::string& relative, const std::string& contents = "hello\r\n") {
        tree.Write(relative, contents);
    }
    // The walk from the current directory, as a search without a path does it.
    void Walk() {
        WalkDirectory(Text());
        EXPECT_EQ(host.OpenHandles, 0) << "every opened file is closed";
        EXPECT_EQ(tap.find("rror"), std::string::npos) << "no message:\n" << tap;
    }
    bool Shown(std::string_view name) const { return tap.find(name) != std::string::npos; }
};

TEST_F(HostileWalkTest, AFileDeletedBetweenTheListingAndTheOpenIsSkippedUncounted) {
    Put("a.txt");
    Put("b.txt");
    Put("c.txt");
    host.BeforeOpen = [&](std::string_view name) {
        if (name.ends_with("b.txt")) fs::remove(root / "b.txt");
        return std::uint16_t{0};
    };
    Walk();
    EXPECT_EQ(SearchTotals.FilesSearched, 2);
    EXPECT_EQ(SearchTotals.LinesSearched, 2);
    EXPECT_EQ(SearchTotals.MatchesFound, 2);
    EXPECT_TRUE(Shown("a.txt") && Shown("c.txt"));
    EXPECT_FALSE(Shown("b.txt"));
}

TEST_F(HostileWalkTest, ADirectoryThatVanishesBeforeOrDuringItsVisitEndsOnlyThatVisit) {
    struct Case {
        const char* name;
        bool duringVisit;  // removed at the open of its first file, else before its search
    };
    for (const Case& c : {Case{"before its search", false}, Case{"between its listing and its files", true}}) {
        SCOPED_TRACE(c.name);
        tap.clear();
        ResetRunOutcome();
        Put("a.txt");
        Put("gone/x1.txt");
        Put("gone/x2.txt");
        Put("gone/deeper/x3.txt");
        Put("kept/y.txt");
        host.BeforeFindFirst = [&](std::string_view pattern) {
            if (!c.duringVisit && pattern.find("gone") != std::string_view::npos) fs::remove_all(root / "gone");
        };
        host.BeforeOpen = [&](std::string_view name) {
            if (c.duringVisit && name.ends_with("x1.txt")) fs::remove_all(root / "gone");
            return std::uint16_t{0};
        };
        Walk();
        EXPECT_EQ(SearchTotals.FilesSearched, 2);
        EXPECT_EQ(SearchTotals.MatchesFound, 2);
        EXPECT_TRUE(Shown("a.txt") && Shown("y.txt"));
        EXPECT_FALSE(Shown("x1.txt") || Shown("x2.txt") || Shown("x3.txt"));
    }
}

TEST_F(HostileWalkTest, AFileWhoseOpenIsRefusedIsSkippedUncounted) {
    Put("a.txt");
    Put("locked.txt");
    Put("z.txt");
    // As root the host would open a file of mode 000 all the same, so the refusal is
    // also made by the host in front; without root the mode alone refuses it.
    chmod((root / "locked.txt").c_str(), 0);
    host.BeforeOpen = [](std::string_view name) {
        return name.ends_with("locked.txt") ? DosAccessDenied : std::uint16_t{0};
    };
    Walk();
    EXPECT_EQ(SearchTotals.FilesSearched, 2);
    EXPECT_EQ(SearchTotals.MatchesFound, 2);
    EXPECT_FALSE(Shown("locked.txt"));
}

// 8192-byte blocks: an 8-byte first line, then lines of 16 bytes, so the 512th line
// runs over the seam between the first block and the second.
std::string BlockFile() {
    std::string text = "header\r\n";
    for (int n = 1; n <= 1024; ++n) {
        char line[32];
        std::snprintf(line, sizeof line, "hello %08d\r\n", n);
        text += line;
    }
    return text;
}

TEST_F(HostileWalkTest, AReadErrorEndsTheFileAsItsEndWouldAndTheWalkGoesOn) {
    struct Case {
        const char* name;
        int failingBlock;
        std::int32_t lines;  // of broken.txt
    };
    const Case cases[] = {
        {"at the first block", 0, 0},
        // The header and 511 lines fill the first block but 8 bytes; the line over the
        // seam is dropped with the failed block.
        {"at the second block, inside a line", 1, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tap.clear();
        ResetRunOutcome();
        Put("a.txt");
        Put("broken.txt", BlockFile());
        Put("c.txt");
        host.FailingFile = "broken.txt";
        host.FailingBlock = c.failingBlock;
        Walk();
        EXPECT_EQ(SearchTotals.FilesSearched, 3) << "a file ended by a read error is counted";
        EXPECT_EQ(SearchTotals.LinesSearched, 2 + c.lines);
        EXPECT_EQ(SearchTotals.MatchesFound, 2 + std::max(0, c.lines - 1));
        EXPECT_TRUE(Shown("c.txt")) << "the walk goes on";
    }
}

TEST_F(HostileWalkTest, AReadThatFailsOnTheHostIsCountedAsAnEmptyFile) {
    Put("a.txt");
    fs::create_symlink("/proc/self/mem", root / "mem.txt");  // its first read fails with EIO
    Put("z.txt");
    Walk();
    EXPECT_EQ(SearchTotals.FilesSearched, 3);
    EXPECT_EQ(SearchTotals.LinesSearched, 2);
    EXPECT_EQ(SearchTotals.MatchesFound, 2);
}

}  // namespace
}  // namespace gx::testing
