// The host's DOS services against what a disk may hold: devices behind links, a file
// that turns into a FIFO or a device between the listing and the open, a file whose
// read fails on the host, and names that no DOS name can be.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "posix_dos_tree.h"

namespace gx::testing {
namespace {

using DosHostile = HostTreeTest;

std::vector<std::string> Names(const Text& pattern) {
    std::vector<std::string> names;
    SearchRecord record;
    for (std::uint16_t s = ActiveDosHost().FindFirst(pattern, AttrAll, record); s == 0;
         s = ActiveDosHost().FindNext(record))
        names.emplace_back(record.Name.View());
    return names;
}

// The open's DOS result, 0 for an opened file (closed again at once).
std::uint16_t OpenResult(const Text& name) {
    FileHandle handle = InvalidFileHandle;
    const std::uint16_t result = ActiveDosHost().OpenFileRead(name, handle);
    if (result == 0) ActiveDosHost().CloseFile(handle);
    return result;
}

TEST_F(DosHostile, DevicesBehindLinksAreNeitherListedNorOpened) {
    MakeFile("plain.txt");
    MakeLink("/dev/zero", "zero.txt");    // read for ever
    MakeLink("/dev/tty", "tty.txt");      // a terminal: a read would wait for a key
    MakeLink("/dev/null", "null.txt");
    EXPECT_EQ(Names(Dos("") + "\\*.*"), std::vector<std::string>{"plain.txt"});
    alarm(20);  // a blocking open or an endless read would hang here; the alarm ends the run
    for (const char* name : {"zero.txt", "tty.txt", "null.txt"}) {
        EXPECT_NE(OpenResult(Dos(name)), 0) << name;
        EXPECT_FALSE(host_.FileExists(Dos(name))) << name;
    }
    alarm(0);
}

TEST_F(DosHostile, AFileThatChangesKindAfterTheListingIsRefusedWithoutBlocking) {
    MakeFile("a.txt", "was a file\r\n");
    MakeFile("b.txt", "was a file\r\n");
    MakeFile("c.txt", "was a file\r\n");
    EXPECT_EQ(Names(Dos("") + "\\*.TXT"), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    ASSERT_EQ(unlink(Host("a.txt").c_str()), 0);
    MakeFifo("a.txt");
    ASSERT_EQ(unlink(Host("b.txt").c_str()), 0);
    MakeLink("/dev/zero", "b.txt");
    ASSERT_EQ(unlink(Host("c.txt").c_str()), 0);
    MakeDirectory("c.txt");
    alarm(20);
    EXPECT_EQ(OpenResult(Dos("a.txt")), DosAccessDenied);
    EXPECT_EQ(OpenResult(Dos("b.txt")), DosAccessDenied);
    EXPECT_EQ(OpenResult(Dos("c.txt")), DosAccessDenied);
    alarm(0);
}

TEST_F(DosHostile, AReadThatFailsOnTheHostIsAReadFault) {
    // /proc/self/mem is a regular file whose first page is never mapped: reading it
    // fails with an input or output error, a real read error this host always offers.
    MakeLink("/proc/self/mem", "mem.txt");
    DosHost& host = host_;
    FileHandle handle = InvalidFileHandle;
    ASSERT_EQ(host.OpenFileRead(Dos("mem.txt"), handle), 0);
    unsigned char block[512];
    std::uint16_t delivered = 99;
    EXPECT_EQ(host.ReadBlock(handle, block, sizeof block, delivered), DosReadFault);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(host.CloseFile(handle), 0);
}

TEST_F(DosHostile, NamesTheTextStreamWouldActOnAreNotDelivered) {
    // A host name may hold every byte but '/' and NUL. CR, LF, BS and BEL, which no DOS
    // name holds, would move the cursor or ring the bell when the name is shown, and a
    // backslash would split it in two: such files and directories are passed over, as
    // over-long names are. Every other byte, ESC, TAB and the rest below 32, DEL and
    // 128 to 255 among them, is an ordinary byte of a name, shown as its glyph.
    const std::string actedOn = "\r\n\b\a";
    std::vector<std::string> kept = {"a b.txt", "del\x7f.txt", "high\x80\xff.txt", "plain.txt",
                                     "~!#$%&'()+,;=@[]^`{}.txt"};
    std::vector<std::string> passedOver = {"back\\slash.txt"};
    for (int c = 1; c < 32; ++c) {
        const std::string name = "c" + std::string(1, static_cast<char>(c)) + ".txt";
        (actedOn.find(static_cast<char>(c)) == std::string::npos ? kept : passedOver).push_back(name);
    }
    for (const std::string& name : kept) MakeFile(name);
    for (const std::string& name : passedOver) MakeFile(name);
    for (const char c : actedOn) {
        const std::string directory = "dir" + std::string(1, c) + ".d";
        MakeDirectory(directory);
        MakeFile(directory + "/inner.txt");
    }
    std::vector<std::string> want = kept;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Names(Dos("") + "\\*.*"), want);
    // Nor does a mask that fits them find them.
    EXPECT_EQ(Names(Dos("") + "\\C?.TXT").size(), 31u - actedOn.size());
    EXPECT_EQ(Names(Dos("") + "\\DIR?.D"), std::vector<std::string>{});
}

}  // namespace
}  // namespace gx::testing
