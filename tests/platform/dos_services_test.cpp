// The DOS services as the rest of GX calls them: every call goes to the host in
// force, and a search record gives its listing back when it ends.

#include "base/dos_services.h"

#include <gtest/gtest.h>

#include "platform/posix/posix_dos.h"
#include "platform/posix_dos_tree.h"
#include "support/memory_dos_host.h"

namespace gx::testing {
namespace {

TEST(DosServices, CallsGoToTheHostInForce) {
    // A host whose every answer differs from the real host's.
    MemoryDosHost fake;
    fake.Drive = 1;
    fake.AddFile("A:\\FAKE.TXT", "");
    fake.AddFile("A:\\YES", "");
    fake.Environment["PATH"] = "C:\\FAKE";
    fake.Program = "C:\\FAKE\\GX";
    fake.Version = {3, 30};
    fake.Clock = 12340;
    UseDosHost(&fake);
    {
        SearchRecord record;
        EXPECT_EQ(FindFirst("*.TXT", AttrAll, record), 0);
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
    EXPECT_EQ(fake.EndedSearches, 1);  // the record ended with a search still open
    UseDosHost(&PosixDos());
    EXPECT_EQ(&ActiveDosHost(), &PosixDos());
    UseDosHost(nullptr);
}

using DosServicesOnHost = HostTreeTest;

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
