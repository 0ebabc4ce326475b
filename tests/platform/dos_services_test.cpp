// The DOS services as the rest of GX calls them: every call goes to the host in
// force, and a search record gives its listing back when it ends.

#include "base/dos_services.h"

#include <gtest/gtest.h>

#include "platform/posix_dos.h"
#include "platform/posix_dos_tree.h"

namespace gx::testing {
namespace {

// A host that answers fixed values and counts the searches it was asked to end.
class CountingHost : public DosHost {
public:
    int Ended = 0;
    std::uint16_t FindFirst(const Text&, std::uint8_t, SearchRecord& record) override {
        record.HostSlot = 7;
        record.Name = "FAKE.TXT";
        return 0;
    }
    std::uint16_t FindNext(SearchRecord&) override { return DosNoMoreFiles; }
    void SetSearchRecord(SearchRecord&) override {}
    void EndSearch(SearchRecord& record) override {
        ++Ended;
        record.HostSlot = -1;
    }
    bool FileExists(const Text& name) override { return name == "YES"; }
    std::uint16_t OpenFileRead(const Text&, FileHandle&) override { return DosFileNotFound; }
    std::uint16_t ReadBlock(FileHandle, unsigned char*, std::uint16_t,
                            std::uint16_t& delivered) override {
        delivered = 0;
        return 0;
    }
    std::uint16_t CloseFile(FileHandle) override { return 0; }
    Text EnvironmentValue(const Text&) override { return "C:\\FAKE"; }
    Text ProgramPath() override { return "C:\\FAKE\\GX"; }
    DosVersionNumber DosVersion() override { return {3, 30}; }
    std::int32_t TimeOfDayMs() override { return 12340; }
    std::uint8_t CurrentDrive() override { return 1; }
    bool CurrentDirectory(std::uint8_t, Text& directory) override {
        directory = "A:\\";
        return true;
    }
};

TEST(DosServices, CallsGoToTheHostInForce) {
    CountingHost fake;
    UseDosHost(&fake);
    {
        SearchRecord record;
        EXPECT_EQ(FindFirst("*.*", AttrAll, record), 0);
        EXPECT_EQ(record.Name, "FAKE.TXT");
        EXPECT_EQ(FindNext(record), DosNoMoreFiles);
        EXPECT_TRUE(FileExists("YES"));
        EXPECT_EQ(EnvironmentValue("PATH"), "C:\\FAKE");
        EXPECT_EQ(ProgramPath(), "C:\\FAKE\\GX");
        EXPECT_EQ(DosVersion().Major, 3);
        EXPECT_EQ(TimeOfDayMs(), 12340);
        EXPECT_EQ(CurrentDrive(), 1);
        Text directory;
        EXPECT_TRUE(CurrentDirectory(0, directory));
        EXPECT_EQ(directory, "A:\\");
    }
    EXPECT_EQ(fake.Ended, 1);  // the record ended with a search still open
    UseDosHost(&PosixDos());
    EXPECT_EQ(&ActiveDosHost(), &PosixDos());
    UseDosHost(nullptr);
}

using DosServicesOnHost = TempTree;

// Records that end in the middle of a search give their listing back for reuse;
// records whose search ran out hold none.
TEST_F(DosServicesOnHost, ListingsAreGivenBackAndReused) {
    MakeFile("a");
    MakeFile("b");
    std::int32_t firstSlot = -1;
    {
        SearchRecord record;
        ASSERT_EQ(FindFirst(Dos("") + "\\*.*", AttrAll, record), 0);
        firstSlot = record.HostSlot;
        EXPECT_GE(firstSlot, 0);
    }
    SearchRecord again;
    ASSERT_EQ(FindFirst(Dos("") + "\\*.*", AttrAll, again), 0);
    EXPECT_EQ(again.HostSlot, firstSlot);
    ASSERT_EQ(FindNext(again), 0);
    EXPECT_EQ(FindNext(again), DosNoMoreFiles);
    EXPECT_EQ(again.HostSlot, -1);
}

}  // namespace
}  // namespace gx::testing
