// The matches the /U screen keeps: the last 10,000, each with its own file's name and
// path, however many files and matches came before.
#include "driver/kept_matches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gx {
namespace {

std::string NameOfFile(int file) { return "C:\\F" + std::to_string(file); }
std::string PathOfFile(int file) { return "f" + std::to_string(file); }

TEST(KeptMatches, TheLastTenThousandAreKeptEachWithItsFilesNameAndPath) {
    // Files of one, two and three matches in turn: more files than kept matches, so
    // that the names' slots go round too.
    const struct {
        int Matches;
    } cases[] = {{1}, {9999}, {10000}, {10001}, {25003}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Matches);
        KeptMatches kept;
        std::vector<int> fileOf;
        int file = 0;
        for (int match = 0; match < c.Matches; ++match) {
            const int inFile = match % 6 == 0 || match % 6 == 1 || match % 6 == 3 ? ++file : file;
            fileOf.push_back(inFile);
            const std::string name = NameOfFile(inFile);
            kept.Add(name, kept.SameFileAsLast(name) ? "" : PathOfFile(inFile), match + 1, Text("line"), 1, 3);
        }
        const std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(c.Matches), KeptMatchLimit);
        ASSERT_EQ(kept.Count(), want);
        EXPECT_EQ(kept.LetGo(), static_cast<std::uint64_t>(c.Matches) - want);
        for (std::size_t i = 0; i < kept.Count(); ++i) {
            const KeptMatch& match = kept.At(i);
            const int number = static_cast<int>(c.Matches - want + i);
            ASSERT_EQ(match.Line, number + 1);
            ASSERT_EQ(kept.NameOf(match), NameOfFile(fileOf[static_cast<std::size_t>(number)])) << i;
            ASSERT_EQ(kept.PathOf(match), PathOfFile(fileOf[static_cast<std::size_t>(number)])) << i;
            ASSERT_EQ(match.MarkFrom, 1);
            ASSERT_EQ(match.MarkTo, 3);
        }
    }
}

}  // namespace
}  // namespace gx
