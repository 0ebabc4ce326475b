// The walk on a real temporary tree through the host's own DOS services: name order,
// hidden files, names completed with the current directory, case-insensitive paths,
// long paths, and Esc deep in the tree.
#include "driver/directory_walk.h"
#include "driver_fixture.h"
#include "platform/posix/posix_dos.h"
#include "support/temp_tree.h"

namespace gx::testing {
namespace {

class HostWalkTest : public DriverTest {
protected:
    TempTree tree;
    ScopedWorkingDirectory inTree{tree.Path()};

    void SetUp() override {
        DriverTest::SetUp();
        UseDosHost(&PosixDos());
        SetMatch("");
    }
    void Put(const std::string& relative, const std::string& contents = "") { tree.Write(relative, contents); }
    // The DOS name of relative ('\\' between names) inside the tree.
    std::string Dos(const std::string& relative) const { return tree.DosPath("") + "\\" + relative; }
};

using Names = std::vector<std::string>;

TEST_F(HostWalkTest, FilesFirstThenSubdirectoriesInNameOrderWithHiddenFiles) {
    Put("b.txt");
    Put("a.txt");
    Put(".hidden");
    Put("sub2/e.txt");
    Put("sub1/deep/d.txt");
    Put("sub1/c.txt");
    Put(".git/x.txt");  // a directory whose name begins with "." is passed over
    SearchSettings.Subdirectories = true;
    WalkDirectory(Text());
    EXPECT_EQ(Listed(), (Names{Dos(".hidden"), Dos("a.txt"), Dos("b.txt"), Dos("sub1\\c.txt"),
                               Dos("sub1\\deep\\d.txt"), Dos("sub2\\e.txt")}));
}

TEST_F(HostWalkTest, UpperCaseSearchPathFindsAndScansTheFiles) {
    Put("Docs/notes.txt", "one\r\nsay hello\r\n");
    Put("Docs/other.doc", "hello\r\n");
    SetMatch("hello");
    SearchSettings.NoPause = true;
    SearchSettings.FileMask = "*.TXT";
    WalkDirectory(Text("DOCS"));
    EXPECT_EQ(SearchTotals.FilesSearched, 1);
    EXPECT_EQ(SearchTotals.LinesSearched, 2);
    EXPECT_EQ(SearchTotals.MatchesFound, 1);
    EXPECT_EQ(tap.substr(0, Dos("DOCS\\notes.txt").size()), Dos("DOCS\\notes.txt"));
}

TEST_F(HostWalkTest, MissingSearchPathFindsNothing) {
    Put("a.txt");
    SearchSettings.Subdirectories = true;
    WalkDirectory(Text("NOWHERE"));
    EXPECT_EQ(tap, "");
}

// Below a directory whose path is 63 characters long, a subdirectory's path cut to 64
// would name that directory again; the walk must still end.
TEST_F(HostWalkTest, WalkEndsBelowA63CharacterDirectory) {
    const std::string a(31, 'a'), b(31, 'b');
    Put(a + "/" + b + "/c/f.txt");
    Put("top.txt");
    SearchSettings.Subdirectories = true;
    WalkDirectory(Text());
    EXPECT_EQ(Listed(), (Names{Dos("top.txt")}));
}

TEST_F(HostWalkTest, EscDeepInTheTreeEndsAllScanning) {
    Put("a.txt", "hello\r\n");
    Put("s1/s2/deep.txt", "hello\r\n");
    Put("s1/s2/s3/below.txt", "hello\r\n");
    Put("s1/t/sibling.txt", "hello\r\n");
    Put("u/after.txt", "hello\r\n");
    SetMatch("hello");
    SearchSettings.Subdirectories = true;
    keys.Script = {EnterKey, EscKey};
    WalkDirectory(Text());
    EXPECT_EQ(keys.KeysRead, 2);
    EXPECT_EQ(SearchTotals.FilesSearched, 1);
    EXPECT_EQ(SearchTotals.MatchesFound, 2);
    EXPECT_EQ(tap.find("sibling"), std::string::npos);
    EXPECT_EQ(tap.find("after"), std::string::npos);
    EXPECT_EQ(tap.substr(tap.size() - 7), "hello\r\n");
}

}  // namespace
}  // namespace gx::testing
