// The terminfo reader on compiled entries made with tic from the sources shown, and
// the search of the database directories.
#include "platform/terminal/terminfo.h"
#include "platform/terminal/display_mode.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace gx {
namespace {

using Bytes = std::vector<unsigned char>;

// gxmono|GX test monochrome terminal, am, cols#80, lines#25, cup=\E[%i%p1%d;%p2%dH, bold=\E[1m, rev=\E[7m,
const Bytes MonoEntry = {
  0x1a, 0x01, 0x23, 0x00, 0x02, 0x00, 0x03, 0x00, 0x23, 0x00, 0x1b, 0x00,
  0x67, 0x78, 0x6d, 0x6f, 0x6e, 0x6f, 0x7c, 0x47, 0x58, 0x20, 0x74, 0x65,
  0x73, 0x74, 0x20, 0x6d, 0x6f, 0x6e, 0x6f, 0x63, 0x68, 0x72, 0x6f, 0x6d,
  0x65, 0x20, 0x74, 0x65, 0x72, 0x6d, 0x69, 0x6e, 0x61, 0x6c, 0x00, 0x00,
  0x01, 0x00, 0x50, 0x00, 0xff, 0xff, 0x19, 0x00, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0x11, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0x16, 0x00, 0x1b, 0x5b, 0x25, 0x69, 0x25, 0x70,
  0x31, 0x25, 0x64, 0x3b, 0x25, 0x70, 0x32, 0x25, 0x64, 0x48, 0x00, 0x1b,
  0x5b, 0x31, 0x6d, 0x00, 0x1b, 0x5b, 0x37, 0x6d, 0x00
};

// gxcolor|GX test colour terminal, cols#80, colors#256, pairs#64, cup=\E[%i%p1%d;%p2%dH,
const Bytes ColorEntry = {
  0x1a, 0x01, 0x20, 0x00, 0x00, 0x00, 0x0f, 0x00, 0x0b, 0x00, 0x11, 0x00,
  0x67, 0x78, 0x63, 0x6f, 0x6c, 0x6f, 0x72, 0x7c, 0x47, 0x58, 0x20, 0x74,
  0x65, 0x73, 0x74, 0x20, 0x63, 0x6f, 0x6c, 0x6f, 0x75, 0x72, 0x20, 0x74,
  0x65, 0x72, 0x6d, 0x69, 0x6e, 0x61, 0x6c, 0x00, 0x50, 0x00, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x01,
  0x40, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00,
  0x1b, 0x5b, 0x25, 0x69, 0x25, 0x70, 0x31, 0x25, 0x64, 0x3b, 0x25, 0x70,
  0x32, 0x25, 0x64, 0x48, 0x00
};

// gxnocup|GX test glass terminal, cols#80, colors#8,
const Bytes NoCursorEntry = {
  0x1a, 0x01, 0x1f, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x67, 0x78, 0x6e, 0x6f, 0x63, 0x75, 0x70, 0x7c, 0x47, 0x58, 0x20, 0x74,
  0x65, 0x73, 0x74, 0x20, 0x67, 0x6c, 0x61, 0x73, 0x73, 0x20, 0x74, 0x65,
  0x72, 0x6d, 0x69, 0x6e, 0x61, 0x6c, 0x00, 0x00, 0x50, 0x00, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x08, 0x00
};

// gxdirect|GX test direct colour terminal, cols#80, colors#0x1000000, pairs#0x10000, cup=\E[%i%p1%d;%p2%dH, (32-bit numbers)
const Bytes WideNumberEntry = {
  0x1e, 0x02, 0x28, 0x00, 0x00, 0x00, 0x0f, 0x00, 0x0b, 0x00, 0x11, 0x00,
  0x67, 0x78, 0x64, 0x69, 0x72, 0x65, 0x63, 0x74, 0x7c, 0x47, 0x58, 0x20,
  0x74, 0x65, 0x73, 0x74, 0x20, 0x64, 0x69, 0x72, 0x65, 0x63, 0x74, 0x20,
  0x63, 0x6f, 0x6c, 0x6f, 0x75, 0x72, 0x20, 0x74, 0x65, 0x72, 0x6d, 0x69,
  0x6e, 0x61, 0x6c, 0x00, 0x50, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01,
  0x00, 0x00, 0x01, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  0x00, 0x00, 0x1b, 0x5b, 0x25, 0x69, 0x25, 0x70, 0x31, 0x25, 0x64, 0x3b,
  0x25, 0x70, 0x32, 0x25, 0x64, 0x48, 0x00
};

// Parses a whole byte array and returns the capabilities by value, whatever the answer was. Pass
// ok when the answer matters: on a refused entry the returned object is simply what the parser
// left in it, so it must not be read as a terminal's description.
TerminalCapabilities Parsed(const Bytes& bytes, bool* ok = nullptr) {
    TerminalCapabilities capabilities;
    const bool parsed = ParseTerminfoEntry(bytes.data(), bytes.size(), capabilities);
    if (ok != nullptr) *ok = parsed;
    return capabilities;
}

// Each row pairs an entry with the two facts the parser must draw from it. An entry that names no
// colours gives 0, not an error. 0x1000000 is 16777216, which no 16-bit number can hold, so the
// last row passes only if the wider number format is read at its full width.
TEST(Terminfo, ColoursAndCursorAddressingOfWellFormedEntries) {
    // Entry is a pointer so that the table refers to the constants above and copies none of them.
    const struct {
        const char* Name;
        const Bytes* Entry;
        int Colors;
        bool AddressesCursor;
    } cases[] = {
        {"no colours named", &MonoEntry, 0, true},
        {"256 colours", &ColorEntry, 256, true},
        {"no cursor addressing", &NoCursorEntry, 8, false},
        {"32-bit numbers", &WideNumberEntry, 0x1000000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        bool ok = false;
        const TerminalCapabilities got = Parsed(*c.Entry, &ok);
        // The parser must accept the entry before its values mean anything, so a refusal ends the
        // test here.
        ASSERT_TRUE(ok);
        EXPECT_TRUE(got.EntryFound);
        EXPECT_EQ(got.Colors, c.Colors);
        EXPECT_EQ(got.AddressesCursor, c.AddressesCursor);
    }
}

// Offsets in ColorEntry: 32 bytes of names, no booleans, 15 numbers from 44 (max_colors
// at 70), 11 string offsets from 74 (cursor_address at 94), a 17-byte table from 96.
TEST(Terminfo, DamagedEntriesAreRefusedOrLoseOnlyWhatIsDamaged) {
    // Every proper prefix is tried, from no bytes up to 112 of the 113 (96 + 17). The string table
    // comes last, so even a file that lacks only its final byte must be refused. At length 0 the
    // vector's data() may be null, and the parser has to cope with that too.
    for (std::size_t length = 0; length < ColorEntry.size(); ++length) {
        const Bytes cut(ColorEntry.begin(), ColorEntry.begin() + static_cast<std::ptrdiff_t>(length));
        // Starts as the opposite of the expected answer, so a value left unset could not pass.
        bool ok = true;
        const TerminalCapabilities got = Parsed(cut, &ok);
        EXPECT_FALSE(ok) << "cut to " << length;
        EXPECT_FALSE(got.EntryFound);
    }
    // Put overwrites bytes at offset At and never changes the length. Numbers are stored low byte
    // first: {0x40, 0x00} claims 64 strings, whose offsets would run from 74 to 202 in a file of
    // 113 bytes. Valid table offsets are 0 to 16. Offset 17 is the first one outside, 16 points at
    // the final NUL and so gives an empty string, and an 'x' written at 112 (96 + 16) removes that
    // NUL, leaving cursor_address without an end.
    const struct {
        const char* Name;
        std::size_t At;
        std::vector<unsigned char> Put;
        bool Parses;
        int Colors;
        bool AddressesCursor;
    } cases[] = {
        {"not the magic number", 0, {0x1B, 0x01}, false, 0, false},
        {"a negative count", 10, {0xFF, 0xFF}, false, 0, false},
        {"more strings than the file holds", 8, {0x40, 0x00}, false, 0, false},
        {"colours cancelled", 70, {0xFE, 0xFF}, true, 0, true},
        {"colours absent", 70, {0xFF, 0xFF}, true, 0, true},
        {"cursor_address past the table", 94, {17, 0}, true, 256, false},
        {"cursor_address an empty string", 94, {16, 0}, true, 256, false},
        {"cursor_address running off the table", 112, {'x'}, true, 256, false},
        {"cursor_address cancelled", 94, {0xFE, 0xFF}, true, 256, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh copy for each case, so damage never adds up.
        Bytes bytes = ColorEntry;
        for (std::size_t i = 0; i < c.Put.size(); ++i) bytes[c.At + i] = c.Put[i];
        bool ok = false;
        const TerminalCapabilities got = Parsed(bytes, &ok);
        ASSERT_EQ(ok, c.Parses);
        // For a refused entry the Colors and AddressesCursor of the row are only fillers and are
        // not compared.
        if (!ok) continue;
        EXPECT_EQ(got.Colors, c.Colors);
        EXPECT_EQ(got.AddressesCursor, c.AddressesCursor);
    }
}

// The arguments are values handed in by the test, so the result does not depend on the environment
// the tests run in.
TEST(Terminfo, TheDirectoriesAreSearchedInTheirOrder) {
    const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    // Builds an expected list: the given directories first, then the system's. It takes its
    // argument by value because it extends and returns that copy.
    auto with = [&](std::vector<std::string> first) {
        first.insert(first.end(), system.begin(), system.end());
        return first;
    };
    EXPECT_EQ(TerminfoDirectories({}), system);
    // The first value is used as it stands, the second gets "/.terminfo" added, and the third is
    // split at its colons. In the case after this one, ":/b:" has three elements, the first and
    // last of them empty. Duplicates are kept: /usr/share/terminfo appears twice before the
    // system's list and once more within it.
    EXPECT_EQ(TerminfoDirectories({"/t", "/home/ann", "/a:/b"}), with({"/t", "/home/ann/.terminfo", "/a", "/b"}));
    // An empty element of TERMINFO_DIRS is the system's own directory; empty variables count as unset.
    EXPECT_EQ(TerminfoDirectories({"", "", ":/b:"}), with({"/usr/share/terminfo", "/b", "/usr/share/terminfo"}));
}

// Gives each test an empty directory tree of its own under /tmp and removes it afterwards, so that
// lookups meet only the files the test has put there.
class TerminfoFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/gx-terminfo-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
    }
    void TearDown() override {
        // FTW_DEPTH visits a directory after its contents, which is needed because remove fails on
        // a directory that is not empty. FTW_PHYS keeps the walk from following symbolic links out
        // of the tree. A nonzero result from remove stops the walk.
        nftw(
            root_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    // Makes one level only, so a parent has to be made before its child. The result of mkdir is
    // not looked at, so a directory that exists already is no error.
    std::string Dir(const std::string& relative) {
        const std::string path = root_ + "/" + relative;
        mkdir(path.c_str(), 0755);
        return path;
    }
    // The directory must exist already, because opening the stream creates the file but no
    // directories.
    void Put(const std::string& relative, const Bytes& bytes) {
        std::ofstream out(root_ + "/" + relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string root_;
};

// The entries are chosen so that the answer tells which file was read: 256 colours for ColorEntry,
// 0 for MonoEntry, and no cursor addressing for NoCursorEntry. Directory three holds a different
// gxcolor from the one in two, which makes the order of the search visible.
TEST_F(TerminfoFiles, TheFirstDirectoryWithAReadableEntryAnswers) {
    const std::string one = Dir("one"), two = Dir("two"), three = Dir("three");
    Dir("one/g");
    Dir("two/67");  // 'g' by its hexadecimal code
    Dir("three/g");
    // 20 bytes end within the names, so the parser refuses this file and the search has to go on
    // to directory two.
    Put("one/g/gxdamaged", Bytes(ColorEntry.begin(), ColorEntry.begin() + 20));
    Put("two/67/gxdamaged", MonoEntry);
    Put("two/67/gxcolor", ColorEntry);
    Put("three/g/gxcolor", NoCursorEntry);

    TerminalCapabilities got = LookUpTerminal("gxcolor", {one, two, three});
    EXPECT_TRUE(got.EntryFound);
    EXPECT_EQ(got.Colors, 256);
    got = LookUpTerminal("gxdamaged", {one, two, three});  // a damaged entry is passed over
    EXPECT_TRUE(got.EntryFound);
    EXPECT_EQ(got.Colors, 0);
    // With the list turned round, the same name now gives the entry from three.
    got = LookUpTerminal("gxcolor", {three, two});
    EXPECT_FALSE(got.AddressesCursor);
}

TEST_F(TerminfoFiles, WithoutAnEntryAColourTerminalThatAddressesTheCursorIsAssumed) {
    const std::string one = Dir("one");
    Dir("one/g");
    Dir("one/g/gxdir");  // a directory where the entry would be
    // With the layout directory/first character/name, "../one/g/gx" starts with '.' and would
    // become one/./../one/g/gx, which is the real file written next. A lookup that took such names
    // would find MonoEntry, and both EntryFound and Colors would show it.
    Dir("one/.");
    Put("one/g/gx", MonoEntry);
    for (const char* name : {"", "gxmissing", "gxdir", "../one/g/gx", "g/gx", ".hidden"}) {
        SCOPED_TRACE(name);
        const TerminalCapabilities got = LookUpTerminal(name, {one});
        EXPECT_FALSE(got.EntryFound);
        // Only a lower bound is asked for: 8 colours are enough for a colour display, as the next
        // test shows.
        EXPECT_GE(got.Colors, 8);
        EXPECT_TRUE(got.AddressesCursor);
    }
}

TEST(Terminfo, TheDisplayIsChosenFromTheOutputTermNoColorAndTheEntry) {
    // Default values, with no entry found. ChooseDisplay is expected to treat them as a colour
    // terminal that can address its cursor.
    const TerminalCapabilities assumed{};
    const TerminalCapabilities colour{true, 256, true};
    const TerminalCapabilities mono{true, 0, true};
    const TerminalCapabilities eight{true, 8, true};
    const TerminalCapabilities glass{true, 8, false};
    // Batch comes first: where it is expected, Monochrome is expected false. TERM=dumb gives Batch
    // although its capabilities would allow a full screen, so there the name decides. An empty
    // NO_COLOR counts as unset, and the limit for colour lies between the 0 of mono and the 8 of
    // eight.
    const struct {
        const char* Name;
        bool Terminal;
        const char* Term;
        const char* NoColor;
        const TerminalCapabilities* Capabilities;
        bool Batch;
        bool Monochrome;
    } cases[] = {
        {"a colour terminal", true, "xterm-256color", nullptr, &colour, false, false},
        {"eight colours are enough", true, "xterm", nullptr, &eight, false, false},
        {"no entry: assumed colour", true, "gx-unknown", nullptr, &assumed, false, false},
        {"no TERM", true, nullptr, nullptr, &assumed, false, false},
        {"NO_COLOR", true, "xterm-256color", "1", &colour, false, true},
        {"NO_COLOR empty", true, "xterm-256color", "", &colour, false, false},
        {"fewer than 8 colours", true, "vt100", nullptr, &mono, false, true},
        {"not a terminal", false, "xterm-256color", nullptr, &colour, true, false},
        {"TERM=dumb", true, "dumb", nullptr, &assumed, true, false},
        {"no cursor addressing", true, "glass", nullptr, &glass, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Term and NoColor may be null, which stands for a variable that is not set.
        const DisplayChoice choice = ChooseDisplay(c.Terminal, c.Term, c.NoColor, *c.Capabilities);
        EXPECT_EQ(choice.Batch, c.Batch);
        EXPECT_EQ(choice.Monochrome, c.Monochrome);
    }
}

}  // namespace
}  // namespace gx
