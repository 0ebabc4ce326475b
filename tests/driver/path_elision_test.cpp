// A long host path keeps one row: its start, the mark, the file's own name.
#include "driver/path_elision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/shown_text.h"

namespace gx {
namespace {

// Rebuilds the text a row would show from the offsets ElidePath returns, then checks it against
// fixed cases and a sweep of depths, name lengths and widths. An elided path is the bytes from
// HeadStart up to HeadEnd, the mark, and everything from TailStart to the end. Widths are measured
// in cells by ShownWidth, since byte counts differ for the mark and for characters beyond ASCII.
std::string Shown(std::string_view path, std::size_t cells) {
    const PathElision e = ElidePath(path, cells);
    if (!e.Elided) return std::string(path);
    return std::string(path.substr(e.HeadStart, e.HeadEnd - e.HeadStart)) + std::string(ElisionMark) +
           std::string(path.substr(e.TailStart));
}

TEST(PathElision, TheMiddleGivesWaySoTheStartAndTheNameStayInView) {
    const std::string header = "C:\\usr\\include\\x86_64-linux-gnu\\bits\\types\\struct_timespec.h";
    struct Case {
        const char* what;
        std::string path;
        std::size_t cells;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"fits whole", header, 60, header},
        {"exactly fits", header, header.size(), header},
        {"one cell short: the head ends at a backslash", header, header.size() - 1,
         "C:\\usr\\include\\x86_64-linux-gnu\\bits\\\xE2\x80\xA6\\struct_timespec.h"},
        {"the row of the example", header, 36, "C:\\usr\\include\\\xE2\x80\xA6\\struct_timespec.h"},
        {"only the drive left", header, 22, "C:\\\xE2\x80\xA6\\struct_timespec.h"},
        {"not even the drive: any start", header, 20, "C\xE2\x80\xA6\\struct_timespec.h"},
        {"no room before the name", header, 19, "\xE2\x80\xA6\\struct_timespec.h"},
        {"the name alone is too long: its start and its end", header, 12,
         "struct\xE2\x80\xA6" "pec.h"},
        {"a name without a directory", "averyveryverylongname.txt", 11, "avery\xE2\x80\xA6" "e.txt"},
        {"wide characters count two cells, never cut",
         "C:\\\xE6\x96\x87\xE6\x9B\xB8\\\xE8\xB3\x87\xE6\x96\x99\\a.txt", 11,
         "C:\\\xE2\x80\xA6\\a.txt"},
        {"a wide name keeps whole characters",
         "\xE8\xB3\x87\xE8\xB3\x87\xE8\xB3\x87\xE8\xB3\x87\xE8\xB3\x87\xE8\xB3\x87", 8,
         "\xE8\xB3\x87\xE8\xB3\x87\xE2\x80\xA6\xE8\xB3\x87"},
        {"invalid bytes count one cell each", "C:\\d\xFF\xFE\\\xFFname.txt", 14, "C:\\\xE2\x80\xA6\\\xFFname.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string got = Shown(c.path, c.cells);
        EXPECT_EQ(got, c.want);
        // The result may be narrower than the row: at 59 cells the head stops at a backslash and
        // the text takes 37 + 1 + 18 = 56.
        EXPECT_LE(ShownWidth(got), c.cells);
    }
}

TEST(PathElision, EveryElidedPathFitsItsCellsAndEndsWithTheNameWhenItCan) {
    // Paths of every depth and name length against every row width.
    for (std::size_t depth = 0; depth < 6; ++depth) {
        for (std::size_t nameLength = 1; nameLength < 40; nameLength += 3) {
            std::string path = "C:";
            // Each directory is 10 bytes but 8 cells, so counting bytes as cells would show up
            // here.
            for (std::size_t d = 0; d < depth; ++d) path += "\\dir" + std::to_string(d) + "\xC3\xA9\xE4\xB8\xAD";
            const std::string name = std::string(nameLength, 'n') + ".h";
            path += "\\" + name;
            // Three cells is the least that holds a first character, the mark and a last
            // character.
            for (std::size_t cells = 3; cells <= 80; ++cells) {
                const std::string got = Shown(path, cells);
                ASSERT_LE(ShownWidth(got), cells) << path << " in " << cells;
                if (ShownWidth(path) <= cells) {
                    EXPECT_EQ(got, path);
                } else if (ShownWidth(name) + 2 <= cells) {
                    // The 2 covers the mark and the backslash before the name.
                    EXPECT_EQ(got.substr(got.size() - name.size() - 1), "\\" + name) << path << " in " << cells;
                } else {
                    // The head now comes from the name itself, so even the drive is gone.
                    EXPECT_EQ(got.front(), 'n') << path << " in " << cells;
                    EXPECT_EQ(got.back(), 'h') << path << " in " << cells;
                }
            }
        }
    }
}

}  // namespace
}  // namespace gx
