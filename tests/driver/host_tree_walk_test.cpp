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

}  // namespace
}  // namespace gx::testing
