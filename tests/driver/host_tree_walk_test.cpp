// The walk of the host's own tree (/U) over an in-memory tree: paths past DOS's 64
// characters are walked and searched, and the start is completed without DOS's cuts.
#include <string>
#include <vector>

#include "driver/directory_walk.h"
#include "driver_fixture.h"

namespace gx::testing {
namespace {

class HostTreeWalkTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        SetMatch("");  // names only: the stream lists every file the scan is handed
        SearchSettings.Subdirectories = true;
        dos.AddDirectory("C:\\WORK");
    }
};

TEST_F(HostTreeWalkTest, PathsPastDosLimitsAreWalkedWithUAndPassedOverWithout) {
    // C:\WORK\ and two levels of 30 characters: the files below 64 characters stop at
    // the first level without /U.
    const std::string one = "C:\\WORK\\" + std::string(30, 'a');
    const std::string two = one + "\\" + std::string(30, 'b');
    dos.AddFile("C:\\WORK\\top.txt", "");
    dos.AddDirectory(one);
    dos.AddFile(one + "\\f.txt", "");
    dos.AddDirectory(two);
    dos.AddFile(two + "\\g.txt", "");

    WalkDirectory(Text());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"C:\\WORK\\top.txt", one + "\\f.txt"}));

    tap.clear();
    dos.Patterns.clear();
    SearchSettings.HostText = true;
    WalkHostTree(Text());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"C:\\WORK\\top.txt", one + "\\f.txt", two + "\\g.txt"}));
    for (const std::string& pattern : dos.Patterns) EXPECT_EQ(pattern.find("C:\\WORK\\"), 0u) << pattern;
}

TEST_F(HostTreeWalkTest, ADriveRelativeStartIsCompletedWhole) {
    // DOS cuts the rest of C:rest to 100 characters; the host's own path keeps it.
    const std::string rest = std::string(60, 'r') + "\\" + std::string(60, 's');
    dos.AddDirectory("C:\\WORK\\" + std::string(60, 'r'));
    dos.AddDirectory("C:\\WORK\\" + rest);
    dos.AddFile("C:\\WORK\\" + rest + "\\x.txt", "");
    SearchSettings.HostText = true;
    SearchSettings.Subdirectories = false;
    WalkHostTree(Text("C:" + rest));
    ASSERT_FALSE(dos.Patterns.empty());
    EXPECT_EQ(dos.Patterns.front(), "C:\\WORK\\" + rest + "\\*.*");
    EXPECT_EQ(Listed().size(), 1u);
    EXPECT_EQ(FullPathName(Text("C:" + rest)).Length(), 8u + 100u) << "without /U the rest is cut";
}

// What each mask of the /U command line walks: a directory named without a wildcard,
// or a mask ending in a delimiter, is every file of it; a wildcard or a file's name
// is the mask of its directory part, as ever; a path from the root starts there.
TEST_F(HostTreeWalkTest, AMaskNamingADirectoryWalksEveryFileInIt) {
    dos.AddFile("C:\\WORK\\top.c", "");
    dos.AddDirectory("C:\\WORK\\src");
    dos.AddFile("C:\\WORK\\src\\a.c", "");
    dos.AddFile("C:\\WORK\\src\\a.h", "");
    dos.AddDirectory("C:\\WORK\\src\\sub");
    dos.AddFile("C:\\WORK\\src\\sub\\b.c", "");
    dos.AddDirectory("C:\\WORK\\src.d");
    dos.AddFile("C:\\WORK\\src.d\\z.txt", "");
    SearchSettings.HostText = true;
    const struct {
        std::string mask;
        bool subdirectories;
        std::vector<std::string> listed;
    } cases[] = {
        {"src", false, {"C:\\WORK\\src\\a.c", "C:\\WORK\\src\\a.h"}},
        {"src", true, {"C:\\WORK\\src\\a.c", "C:\\WORK\\src\\a.h", "C:\\WORK\\src\\sub\\b.c"}},
        {"src\\", false, {"C:\\WORK\\src\\a.c", "C:\\WORK\\src\\a.h"}},
        {"src.d", false, {"C:\\WORK\\src.d\\z.txt"}},
        {"\\WORK\\src\\sub", false, {"C:\\WORK\\src\\sub\\b.c"}},
        {"src\\*.c", true, {"C:\\WORK\\src\\a.c", "C:\\WORK\\src\\sub\\b.c"}},
        {"src\\a.h", false, {"C:\\WORK\\src\\a.h"}},
        {"*.c", false, {"C:\\WORK\\top.c"}},
        {"nothing", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask + (c.subdirectories ? " /s" : ""));
        tap.clear();
        SearchSettings.Subdirectories = c.subdirectories;
        EXPECT_EQ(WalkHostMask(c.mask), 0);
        EXPECT_EQ(Listed(), c.listed);
    }
}

TEST_F(HostTreeWalkTest, StandardInputIsSearchedAsAFileUnderItsOwnName) {
    dos.AddFile("C:\\WORK\\piped", "first\nroot here\n");
    dos.StandardInputFile = "C:\\WORK\\piped";
    SearchSettings.HostText = true;
    SearchStandardInput();
    EXPECT_EQ(Listed(), std::vector<std::string>{"(standard input)"});

    tap.clear();
    SetMatch("root", true);
    SearchStandardInput();
    EXPECT_NE(tap.find("(standard input)(2)"), std::string::npos) << tap;
    EXPECT_NE(tap.find("root here"), std::string::npos) << tap;
    EXPECT_EQ(SearchTotals.FilesSearched, 1);
    EXPECT_EQ(SearchTotals.MatchesFound, 1);
}

}  // namespace
}  // namespace gx::testing
