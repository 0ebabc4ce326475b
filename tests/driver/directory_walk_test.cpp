// The walk over an in-memory tree. The fake host delivers entries in the order they
// were added, so these tests see the walk's own order, which sorts nothing.
#include "driver/directory_walk.h"
#include "driver_fixture.h"

namespace gx::testing {
namespace {

class DirectoryWalkTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        SetMatch("");  // names only: the stream lists every file the scan is handed
        dos.AddDirectory("C:\\WORK");
    }
    void Walk(std::string_view directory) { WalkDirectory(Text(directory)); }
};

using Names = std::vector<std::string>;

TEST_F(DirectoryWalkTest, FilesComeBeforeSubdirectoriesDepthFirstInDeliveryOrder) {
    dos.AddFile("C:\\WORK\\Z.TXT", "");
    dos.AddDirectory("C:\\WORK\\SUB2");
    dos.AddFile("C:\\WORK\\SUB2\\E.TXT", "");
    dos.AddDirectory("C:\\WORK\\SUB1");
    dos.AddDirectory("C:\\WORK\\SUB1\\DEEP");
    dos.AddFile("C:\\WORK\\SUB1\\DEEP\\D.TXT", "");
    dos.AddFile("C:\\WORK\\SUB1\\C.TXT", "");
    dos.AddFile("C:\\WORK\\A.TXT", "");
    SearchSettings.Subdirectories = true;
    Walk("");
    EXPECT_EQ(Listed(), (Names{"C:\\WORK\\Z.TXT", "C:\\WORK\\A.TXT", "C:\\WORK\\SUB2\\E.TXT",
                               "C:\\WORK\\SUB1\\C.TXT", "C:\\WORK\\SUB1\\DEEP\\D.TXT"}));
}

TEST_F(DirectoryWalkTest, WithoutSubdirectoriesOnlyTheTopIsSearched) {
    dos.AddFile("C:\\WORK\\A.TXT", "");
    dos.AddDirectory("C:\\WORK\\SUB");
    dos.AddFile("C:\\WORK\\SUB\\B.TXT", "");
    Walk("");
    EXPECT_EQ(Listed(), (Names{"C:\\WORK\\A.TXT"}));
    EXPECT_EQ(dos.Patterns, (Names{"*.*"}));
}

TEST_F(DirectoryWalkTest, HiddenAndSystemFilesAreScannedLabelsAndDirectoriesAreNot) {
    dos.AddFile("C:\\WORK\\HIDDEN.TXT", "", AttrHidden | AttrArchive);
    dos.AddFile("C:\\WORK\\SYSTEM.SYS", "", AttrSystem | AttrReadOnly);
    dos.AddFile("C:\\WORK\\LABEL", "", AttrVolumeLabel);
    dos.AddDirectory("C:\\WORK\\SUB.DIR");
    Walk("");
    EXPECT_EQ(Listed(), (Names{"C:\\WORK\\HIDDEN.TXT", "C:\\WORK\\SYSTEM.SYS"}));
}

TEST_F(DirectoryWalkTest, MaskSelectsFilesButNotTheSubdirectoriesWalked) {
    dos.AddFile("C:\\WORK\\A.TXT", "");
    dos.AddFile("C:\\WORK\\A.DOC", "");
    dos.AddDirectory("C:\\WORK\\NOTES");
    dos.AddFile("C:\\WORK\\NOTES\\B.TXT", "");
    dos.AddFile("C:\\WORK\\NOTES\\B.DOC", "");
    SearchSettings.FileMask = "*.TXT";
    SearchSettings.Subdirectories = true;
    Walk("");
    EXPECT_EQ(Listed(), (Names{"C:\\WORK\\A.TXT", "C:\\WORK\\NOTES\\B.TXT"}));
    EXPECT_EQ(dos.Patterns, (Names{"*.TXT", "*.*", "NOTES\\*.TXT", "NOTES\\*.*"}));
}

TEST_F(DirectoryWalkTest, DotNamedDirectoriesArePassedOverDotNamedFilesAreNot) {
    dos.AddDirectory("C:\\WORK\\.");
    dos.AddDirectory("C:\\WORK\\..");
    dos.AddDirectory("C:\\WORK\\.HIDDEN");
    dos.AddFile("C:\\WORK\\.HIDDEN\\X.TXT", "");
    dos.AddFile("C:\\WORK\\.PROFILE", "", AttrHidden | AttrArchive);
    SearchSettings.Subdirectories = true;
    Walk("");
    EXPECT_EQ(Listed(), (Names{"C:\\WORK\\.PROFILE"}));
}

struct CompletionCase {
    const char* Label;
    const char* SearchPath;
    const char* Listed;
};
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.Label; }

class NameCompletionTest : public DirectoryWalkTest,
                           public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(NameCompletionTest, ScannedNamesAreCompleted) {
    dos.AddFile("C:\\WORK\\A.TXT", "");
    dos.AddDirectory("C:\\WORK\\SUB");
    dos.AddFile("C:\\WORK\\SUB\\A.TXT", "");
    dos.AddDirectory("C:\\TOP");
    dos.AddFile("C:\\TOP\\A.TXT", "");
    dos.AddFile("C:\\ROOT.TXT", "");
    SearchSettings.FileMask = "*.TXT";
    Walk(GetParam().SearchPath);
    EXPECT_EQ(Listed(), (Names{GetParam().Listed}));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NameCompletionTest,
    ::testing::Values(CompletionCase{"Empty", "", "C:\\WORK\\A.TXT"},
                      CompletionCase{"Relative", "SUB", "C:\\WORK\\SUB\\A.TXT"},
                      CompletionCase{"RootedWithoutDrive", "\\TOP", "C:\\TOP\\A.TXT"},
                      CompletionCase{"DriveAlone", "C:", "C:\\WORK\\A.TXT"},
                      CompletionCase{"Root", "\\", "C:\\ROOT.TXT"},
                      CompletionCase{"Full", "C:\\TOP\\", "C:\\TOP\\A.TXT"}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) {
        return std::string(info.param.Label);
    });

TEST_F(DirectoryWalkTest, MissingSearchPathFindsNothing) {
    dos.AddFile("C:\\WORK\\A.TXT", "");
    SearchSettings.Subdirectories = true;
    Walk("C:\\NOWHERE");
    EXPECT_EQ(tap, "");
    EXPECT_EQ(dos.Patterns, (Names{"C:\\NOWHERE\\*.*", "C:\\NOWHERE\\*.*"}));
}

// A start from the current directory of the current drive, when that cannot be had, is
// refused with the host's reason, and the walk of the host's tree goes nowhere: the
// drive's root is not where the search was meant to start.
TEST_F(DirectoryWalkTest, AStartFromACurrentDirectoryThatCannotBeHadIsRefused) {
    dos.AddDirectory("C:\\TOP");
    dos.AddFile("C:\\TOP\\A.TXT", "");
    dos.AddFile("C:\\ROOT.TXT", "");
    dos.CurrentDirectoryError = DosPathNotFound;
    const struct {
        const char* Start;
        std::uint16_t Error;
        Names Listed;
    } cases[] = {
        {"", DosPathNotFound, {}},
        {"SUB", DosPathNotFound, {}},
        {"C:", DosPathNotFound, {}},
        {"c:SUB", DosPathNotFound, {}},
        {"\\TOP", 0, {"C:\\TOP\\A.TXT"}},
        {"C:\\TOP", 0, {"C:\\TOP\\A.TXT"}},
        {"A:SUB", 0, {}},  // another drive's own current directory
        {"D:", 0, {}},     // a drive without one: from its root, as DOS does
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Start);
        EXPECT_EQ(StartDirectoryError(Text(c.Start)), c.Error);
        tap.clear();
        dos.Patterns.clear();
        EXPECT_EQ(WalkHostTree(Text(c.Start)), c.Error);
        EXPECT_EQ(Listed(), c.Listed);
        if (c.Error != 0) {
            EXPECT_TRUE(dos.Patterns.empty());
        }
    }
    dos.CurrentDirectoryError = DosReadFault;  // as for one longer than the host's paths
    EXPECT_EQ(StartDirectoryError(Text()), DosReadFault);
}

TEST_F(DirectoryWalkTest, DirectoryIsCutTo64OnEntry) {
    const std::string longPath = "C:\\" + std::string(70, 'L');
    Walk(longPath);
    ASSERT_FALSE(dos.Patterns.empty());
    EXPECT_EQ(dos.Patterns[0], longPath.substr(0, 64) + "\\*.*");
}

// A subdirectory whose path would pass 64 characters is passed over. Cut to 64, the
// path below a 63- or 64-character directory names that directory again: walking it
// would never end. Cut elsewhere it can name another directory, searched twice.
TEST_F(DirectoryWalkTest, SubdirectoryPathOver64IsPassedOver) {
    const std::string parent = "C:\\" + std::string(59, 'P');  // 62 characters
    dos.AddDirectory(parent);
    dos.AddDirectory(parent + "\\A");     // 64 characters: walked
    dos.AddDirectory(parent + "\\A\\B");  // 66: passed over (cut: A again)
    dos.AddDirectory(parent + "\\LONGER");  // 69: passed over (cut: L)
    dos.AddDirectory(parent + "\\L");
    SearchSettings.FileMask = "*.TXT";
    SearchSettings.Subdirectories = true;
    Walk(parent);
    EXPECT_EQ(dos.Patterns, (Names{parent + "\\*.TXT", parent + "\\*.*", parent + "\\A\\*.TXT",
                                   parent + "\\A\\*.*", parent + "\\L\\*.TXT", parent + "\\L\\*.*"}));
}

// A file whose completed name passes 64 characters is passed over. Cut to 64, its name
// can be that of another file of the directory, which would then be searched (and
// listed) twice; or it names nothing, and a listing would show a name that is not there.
TEST_F(DirectoryWalkTest, FileNameOver64IsPassedOverNotCutIntoAnother) {
    const std::string directory = "C:\\" + std::string(55, 'D');
    dos.AddDirectory(directory);
    dos.AddFile(directory + "\\A.TXT", "hello\r\n");      // 64 characters: searched
    dos.AddFile(directory + "\\A.TXT.OLD", "hello\r\n");  // 68: cut, it would be A.TXT
    dos.AddFile(directory + "\\LONGER.TXT", "hello\r\n");  // 69: cut, it names nothing
    Walk(directory);
    EXPECT_EQ(Listed(), (Names{directory + "\\A.TXT"}));

    tap.clear();
    SetMatch("hello");
    SearchSettings.NoPause = true;
    Walk(directory);
    EXPECT_EQ(dos.Opened, (Names{directory + "\\A.TXT"}));
    EXPECT_EQ(SearchTotals.FilesSearched, 1);
    EXPECT_EQ(SearchTotals.MatchesFound, 1);
}

TEST_F(DirectoryWalkTest, EscDeepInTheTreeEndsAllScanning) {
    SetMatch("hello");
    dos.AddFile("C:\\WORK\\A.TXT", "hello\r\n");
    dos.AddDirectory("C:\\WORK\\S1");
    dos.AddDirectory("C:\\WORK\\S1\\S2");
    dos.AddFile("C:\\WORK\\S1\\S2\\DEEP.TXT", "hello\r\nhello\r\n");
    dos.AddFile("C:\\WORK\\S1\\S2\\LATER.TXT", "hello\r\n");
    dos.AddDirectory("C:\\WORK\\S1\\S2\\S3");
    dos.AddFile("C:\\WORK\\S1\\S2\\S3\\BELOW.TXT", "hello\r\n");
    dos.AddDirectory("C:\\WORK\\S1\\T");
    dos.AddFile("C:\\WORK\\S1\\T\\SIBLING.TXT", "hello\r\n");
    dos.AddDirectory("C:\\WORK\\U");
    dos.AddFile("C:\\WORK\\U\\AFTER.TXT", "hello\r\n");
    SearchSettings.Subdirectories = true;
    keys.Script = {EnterKey, EscKey};
    Walk("");
    EXPECT_EQ(keys.KeysRead, 2);
    EXPECT_EQ(dos.Opened, (Names{"C:\\WORK\\A.TXT", "C:\\WORK\\S1\\S2\\DEEP.TXT"}));
    EXPECT_EQ(SearchTotals.FilesSearched, 1);
    EXPECT_EQ(SearchTotals.MatchesFound, 2);
    EXPECT_EQ(SearchTotals.LinesSearched, 2);
    // Nothing more reached the stream after the reported line.
    EXPECT_EQ(tap.substr(tap.size() - 7), "hello\r\n");
    // The enclosing visits go on listing their subdirectories, but every further
    // visit returns before it searches anything.
    EXPECT_EQ(dos.Patterns, (Names{"*.*", "*.*", "S1\\*.*", "S1\\*.*", "S1\\S2\\*.*"}));
}

TEST_F(DirectoryWalkTest, EscBeforeTheWalkSearchesNothing) {
    dos.AddFile("C:\\WORK\\A.TXT", "");
    LastKey = EscKey;
    Walk("");
    EXPECT_TRUE(dos.Patterns.empty());
}

}  // namespace
}  // namespace gx::testing
