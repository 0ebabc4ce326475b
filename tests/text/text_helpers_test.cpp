// The text and path helpers and BoundedString, table by table.

#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "base/bounded_string.h"

namespace gx {
namespace {

using namespace std::string_literals;

TEST(BoundedString, CutsOnAssignmentCountsFromOneAndComparesUnsigned) {
    // Text holds at most 255 characters and PathText 64; a longer source is cut without an error.
    const std::string long300(300, 'x');
    EXPECT_EQ(Text(long300).Length(), 255u);
    EXPECT_EQ(PathText(long300).Length(), 64u);
    PathText path("C:\\");
    // The three characters already there leave room for 61 of the 100 D's, so appending stops at
    // the same limit as assignment.
    path += std::string(100, 'D');
    EXPECT_EQ(path.Length(), 64u);

    const Text abc("abc");
    EXPECT_EQ(abc.At(1), 'a');
    EXPECT_EQ(abc.At(3), 'c');
    // Where char is signed, 0x80 is negative and a plain char comparison would put it before 'a'.
    EXPECT_LT(Text("a"), Text("\x80"));  // 128 sorts above 'a'
    EXPECT_LT(Text("ab"), Text("abc"));
    EXPECT_EQ(Text("a\0b"s).Length(), 3u);

    Text self("0123456789");
    // Source and destination overlap here, so Assign must cope with reading bytes it is itself
    // replacing.
    self.Assign(self.Bytes() + 2, 5);  // from a part of itself
    EXPECT_EQ(self, "23456");
    // The sum is cut too: all 200 a's stay, and only the first 55 b's fit.
    EXPECT_EQ(Text(std::string(200, 'a')) + Text(std::string(200, 'b')),
              Text(std::string(200, 'a') + std::string(55, 'b')));
}

TEST(PathParts, DirectoryAndNameOfEachPath) {
    struct Case {
        const char* Path;
        const char* Directory;
        const char* Name;
    };
    // The backslash before the name is dropped, unless it is the root's, as in "C:\\" or "\\"; a
    // drive's colon stays with the directory.
    const Case cases[] = {
        {"C:\\DIR\\FILE.TXT", "C:\\DIR", "FILE.TXT"},
        {"C:\\FILE.TXT", "C:\\", "FILE.TXT"},
        {"C:FILE.TXT", "C:", "FILE.TXT"},
        {"\\FILE.TXT", "\\", "FILE.TXT"},
        {"DIR\\SUB\\", "DIR\\SUB", ""},
        {"FILE.TXT", "", "FILE.TXT"},
        {"", "", ""},
        {"C:", "C:", ""},
        {"A\\B", "A", "B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirectoryPart(Text(c.Path)), c.Directory) << c.Path;
        EXPECT_EQ(NamePart(Text(c.Path)), c.Name) << c.Path;
    }
    // Unlike an ordinary backslash, the NUL stays at the end of the directory part.
    EXPECT_EQ(DirectoryPart(Text("AB\0CD"s)), Text("AB\0"s)) << "NUL is a delimiter";
    EXPECT_EQ(NamePart(Text("C:\\" + std::string(80, 'N'))), std::string(64, 'N'));
}

TEST(PathParts, AddBackslash) {
    // Nothing is added to an empty path, after a colon or backslash, or to a text already 255
    // characters long.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"C:", "C:"}, {"C:\\", "C:\\"}, {"C:\\DIR", "C:\\DIR\\"}, {"DIR", "DIR\\"},
        {std::string(255, 'd'), std::string(255, 'd')},
    };
    for (const auto& [path, result] : cases) EXPECT_EQ(AddBackslash(Text(path)), result) << path;
}

TEST(PathParts, ExtensionPart) {
    // The extension follows the last dot of the name and is cut to three characters; a dot in a
    // directory does not count.
    const std::pair<std::string, std::string> cases[] = {
        {"FILE.TXT", "TXT"}, {"FILE.HTML", "HTM"}, {"ARCHIVE.TAR.Z", "Z"}, {"FILE.", ""},
        {"FILE", ""},        {"C:\\DIR.OLD\\FILE", ""}, {"readme.txt", "txt"}, {".profile", "pro"},
    };
    for (const auto& [name, extension] : cases) EXPECT_EQ(ExtensionPart(Text(name)), extension) << name;

    // The host's own names keep all of it.
    const std::pair<std::string, std::string> whole[] = {
        {"README.Debian", "Debian"}, {"unit.target", "target"}, {"a.tar.gz", "gz"},  {"font.woff2", "woff2"},
        {"FILE.", ""},               {"FILE", ""},              {"C:\\DIR.OLD\\FILE", ""},
    };
    for (const auto& [name, extension] : whole) EXPECT_EQ(WholeExtensionPart(Text(name)), extension) << name;

    // Starting at 99 shows that a failed search really writes 0; positions count from 1, so the
    // last dot of "A.B.C" is at 4.
    std::size_t dot = 99;
    EXPECT_TRUE(HasExtension(Text("A.B.C"), dot));
    EXPECT_EQ(dot, 4u);
    EXPECT_FALSE(HasExtension(Text("NONE"), dot));
    EXPECT_EQ(dot, 0u);
}

TEST(TextHelpers, TrimBlanks) {
    // The literals are split because a hex escape would otherwise swallow the A after it as
    // another digit.
    const std::pair<std::string, std::string> cases[] = {
        {"  EXE\t\r", "EXE"}, {"   ", ""}, {"", ""}, {"\0\x1F" "A B\x20"s, "A B"},
        {"\x7F" "A\xFF", "\x7F" "A\xFF"},  // 127 and above are never trimmed
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(TrimBlanks(Text(text)), trimmed);
}

TEST(TextHelpers, NumberText) {
    const std::pair<std::int32_t, std::string> cases[] = {
        {0, "0"}, {1024, "1024"}, {-7, "-7"}, {2147483647, "2147483647"},
        {-2147483647 - 1, "-2147483648"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(NumberText(n), text);
}

TEST(TextHelpers, RepeatCharAndUpperString) {
    EXPECT_EQ(RepeatChar('x', 0), "");
    EXPECT_EQ(RepeatChar(8, 3), "\b\b\b");
    EXPECT_EQ(RepeatChar('z', 255).Length(), 255u);
    // 0x82 loses its accent and becomes E, 0x81 becomes 0x9A, and 0xA6 stays; '{', the character
    // right after 'z', checks the end of the letter range.
    EXPECT_EQ(UpperString(Text("abc\x82\x81\xA6{")), Text("ABCE\x9A\xA6{"));
    EXPECT_EQ(UpperString(Text(std::string(255, 'q'))), std::string(255, 'Q'));
}

}  // namespace
}  // namespace gx
