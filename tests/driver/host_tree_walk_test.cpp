// The walk of the host's own tree (/U) over an in-memory tree: paths past DOS's 64
// characters are walked and searched, and the start is completed without DOS's cuts.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/directory_walk.h"
#include "driver_fixture.h"
#include "ignore/ignore_list.h"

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

// The shipped list passes over a file by its extension: without /U by its first three
// letters, as DOS names have them; with /U by all of it, so that a longer extension is
// not taken for the three-letter one it begins with.
TEST_F(HostTreeWalkTest, TheSampleListPassesOverWholeExtensionsWithUAndThreeLettersWithout) {
    std::ifstream sample(GX_SAMPLE_IGNORE_LIST, std::ios::binary);
    ASSERT_TRUE(sample) << GX_SAMPLE_IGNORE_LIST;
    dos.AddFile("C:\\WORK\\GXIGNORE.DAT", std::string(std::istreambuf_iterator<char>(sample), {}));
    ASSERT_EQ(LoadIgnoreList().Result, IgnoreListResult::Done);
    struct Case {
        const char* Name;
        bool SearchedWithoutU;
        bool SearchedWithU;
    };
    const Case cases[] = {
        {"README.Debian", false, true}, {"pkg.deb", false, false},     {"unit.target", false, true},
        {"a.tar", false, false},        {"photo.jpeg", false, false},  {"photo.JPG", false, false},
        {"scan.tiff", false, false},    {"pic.webp", true, false},     {"font.woff2", false, false},
        {"font.woff", false, false},    {"Main.class", false, false},  {"notes.txt", true, true},
        {"archive.tar.gz", false, false}, {"main.cpp", true, true},    {"Makefile", true, true},
        {"lib.so", false, false},       {"lib.so.6", true, true},      {"clip.mpeg", false, false},
    };
    for (const Case& c : cases) dos.AddFile(std::string("C:\\WORK\\") + c.Name, "");
    for (const bool host : {false, true}) {
        SCOPED_TRACE(host ? "/U" : "without /U");
        tap.clear();
        SearchSettings.HostText = host;
        SearchSettings.Subdirectories = false;
        if (host) {
            WalkHostTree(Text());
        } else {
            WalkDirectory(Text());
        }
        const std::vector<std::string> listed = Listed();
        for (const Case& c : cases) {
            const bool searched = std::find(listed.begin(), listed.end(), std::string("C:\\WORK\\") + c.Name) != listed.end();
            EXPECT_EQ(searched, host ? c.SearchedWithU : c.SearchedWithoutU) << c.Name;
        }
    }
}

}  // namespace
}  // namespace gx::testing
