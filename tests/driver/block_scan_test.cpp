// The scan's bulk path (lines without the match string counted a block at a time)
// against the line-by-line path: over seeded files full of the cases where the two
// could part (line ends and matches across block seams, Ctrl-Z after a line end, NUL,
// lines past 1024, accented bytes, read errors, Esc) the text stream, the counts and
// the progress state must come out byte for byte the same.
#include <random>

#include "driver/file_scan.h"
#include "text/line_skip.h"
#include "text/regex_match.h"
#include "driver_fixture.h"

namespace gx::testing {
namespace {

constexpr const char* Name = "C:\\DOCS\\A.TXT";

// What one scan leaves behind.
struct ScanOutcome {
    std::string Stream;
    std::int64_t Lines = 0;
    std::int64_t Matches = 0;
    std::int64_t Files = 0;
    std::uint16_t CharCount = 0;
    std::uint16_t NumberWidth = 0;
    std::int32_t NumberLimit = 0;
    std::uint16_t LastKeyAfter = 0;
    int KeysRead = 0;
};

bool operator==(const ScanOutcome& a, const ScanOutcome& b) {
    return a.Stream == b.Stream && a.Lines == b.Lines && a.Matches == b.Matches &&
           a.Files == b.Files && a.CharCount == b.CharCount && a.NumberWidth == b.NumberWidth &&
           a.NumberLimit == b.NumberLimit && a.LastKeyAfter == b.LastKeyAfter &&
           a.KeysRead == b.KeysRead;
}

void PrintTo(const ScanOutcome& o, std::ostream* os) {
    *os << "lines " << o.Lines << ", matches " << o.Matches << ", files " << o.Files
        << ", chars " << o.CharCount << ", stream of " << o.Stream.size() << " bytes";
}

// Text built from pieces chosen to meet the rules where the paths could differ.
std::string SeededContents(std::mt19937& random, std::string_view match) {
    const std::size_t target = std::uniform_int_distribution<std::size_t>(0, 30000)(random);
    std::string text;
    std::string mixed(match);
    while (text.size() < target) {
        switch (std::uniform_int_distribution<int>(0, 39)(random)) {
            case 0:
                // The match in a random case, sometimes with an accented byte that
                // upper-cases to its E.
                for (char& c : mixed)
                    c = static_cast<char>(random() % 2 ? std::toupper(c) : std::tolower(c));
                text += mixed;
                if (random() % 4 == 0) text += "h\x82llo";
                break;
            case 1: text += match.substr(0, match.size() / 2 + 1); break;  // a part of it
            case 2: text += "\r"; break;
            case 3: text += "\n"; break;
            case 4: text += "\r\n\x1a"; break;  // Ctrl-Z right after a line end
            case 5: text += "\x1a"; break;
            case 6: text.push_back('\0'); break;
            case 7:
                if (random() % 4 != 0) break;
                text += std::string(std::uniform_int_distribution<std::size_t>(1000, 1100)(random), 'x'); break;
            case 8: {
                if (random() % 4 != 0) break;
                // Pad to just short of a block seam, so a line end or a match meets it.
                const std::size_t room = ScanBlockSize - text.size() % ScanBlockSize;
                const std::size_t before = std::uniform_int_distribution<std::size_t>(1, 3)(random);
                text += std::string(room > before ? room - before : 0, 'y');
                break;
            }
            default: text += "word\r\n"; break;
        }
    }
    return text;
}

class BlockScanTest : public DriverTest {
protected:
    ScanOutcome Scan(const std::string& contents, bool blockScan, int failAtBlock,
                     std::deque<std::uint16_t> script) {
        ResetRunOutcome();
        tap.clear();
        keys.Script = std::move(script);
        keys.KeysRead = 0;
        dos.Files.clear();
        dos.AddDirectory("C:\\DOCS");
        dos.AddFile(Name, contents);
        dos.ReadError = failAtBlock < 0 ? 0 : DosReadFault;
        dos.FailingRead = failAtBlock;
        {
            ScopedBlockScan mode(blockScan);
            ScanFile(Text(Name));
        }
        return {tap, SearchTotals.LinesSearched, SearchTotals.MatchesFound,
                SearchTotals.FilesSearched, ProgressLine.CharCount, ProgressLine.NumberWidth,
                ProgressLine.NumberLimit, LastKey, keys.KeysRead};
    }
};

struct PatternCase {
    const char* Label;
    std::string Match;
    bool CaseSensitive;
    std::string Planted = "hello";  // what the seeded files hold in mixed case and in part
};
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.Label; }

class BlockScanAgreesTest : public BlockScanTest, public ::testing::WithParamInterface<PatternCase> {};

// Every vector step width the processor has (and the byte-by-byte path) in turn.
TEST_P(BlockScanAgreesTest, SameStreamCountsAndProgressAsLineByLine) {
    const PatternCase& c = GetParam();
    SetMatch(c.Match, c.CaseSensitive);
    for (std::size_t step : {std::size_t{64}, std::size_t{32}, std::size_t{16}, std::size_t{1}}) {
        if (step > WidestBlockStep()) continue;
        ScopedBlockStep limit(step);
        std::mt19937 random(20240611);
        for (int round = 0; round < 150; ++round) {
            const std::string contents = SeededContents(random, c.Planted);
            SearchSettings.ShowLines = round % 3 != 0;
            SearchSettings.NoPause = round % 2 == 0;
            const int failAt = round % 7 == 0 ? static_cast<int>(random() % 5) : -1;
            std::deque<std::uint16_t> script;
            if (round % 5 == 0) script = {EnterKey, EscKey};  // Esc at the second pause
            const ScanOutcome plain = Scan(contents, false, failAt, script);
            const ScanOutcome bulk = Scan(contents, true, failAt, script);
            ASSERT_EQ(bulk, plain) << "step " << step << ", round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, BlockScanAgreesTest,
    ::testing::Values(PatternCase{"CaseIgnored", "hello", false},
                      PatternCase{"CaseSensitive", "hello", true},
                      PatternCase{"OneByte", "h", false},
                      PatternCase{"OneByteCaseSensitive", "o", true},
                      // A match string no line can hold, though the raw block can.
                      PatternCase{"HoldsLineEnd", "lo\r\nword", false},
                      PatternCase{"LongerThanLines", std::string(1030, 'x'), false},
                      PatternCase{"AccentedFirstByte", "\x82llo", true},
                      // The filter's two rarest bytes at the end and in the middle, and
                      // rarest bytes that accented bytes upper-case to (all of them then
                      // pass the filter).
                      PatternCase{"RareBytesAtTheEnd", "hello quiz", false, "hello quiz"},
                      PatternCase{"RareBytesAtTheEndCaseSensitive", "hello quiz", true, "hello quiz"},
                      PatternCase{"RareBytesInside", "the jazz tune", false, "the jazz tune"},
                      PatternCase{"AccentedInside", "h\x82llo", false, "h\x82llo"},
                      PatternCase{"AccentedStandIns", "eye", false, "\x82y\x88"}),
    [](const ::testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.Label); });

// Regular expressions whose literals drive the bulk path, one literal or several, over
// the same seeded files: the lines the bulk path passes must be lines that cannot match.
struct RegexCase {
    const char* Label;
    std::string Pattern;
    bool CaseSensitive;
    std::string Planted;
};
void PrintTo(const RegexCase& c, std::ostream* os) { *os << c.Label; }

class BlockScanRegexTest : public BlockScanTest, public ::testing::WithParamInterface<RegexCase> {};

TEST_P(BlockScanRegexTest, SameStreamCountsAndProgressAsLineByLine) {
    const RegexCase& c = GetParam();
    SearchSettings.MatchString = Text(c.Pattern);
    SearchSettings.IgnoreCase = !c.CaseSensitive;
    SearchSettings.Regex = true;
    ASSERT_EQ(CompileLinePattern(MatchPattern, c.Pattern, false, !c.CaseSensitive).Problem, RegexProblem::None);
    ASSERT_NE(MatchPattern.Literals().Count, 0);
    for (std::size_t step : {std::size_t{64}, std::size_t{16}, std::size_t{1}}) {
        if (step > WidestBlockStep()) continue;
        ScopedBlockStep limit(step);
        std::mt19937 random(20261221);
        for (int round = 0; round < 60; ++round) {
            std::string contents = SeededContents(random, c.Planted);
            // Half the files without Ctrl-Z, which would end most of them early.
            if (round % 2 != 0) std::erase(contents, '\x1a');
            SearchSettings.NoPause = true;
            const int failAt = round % 7 == 0 ? static_cast<int>(random() % 5) : -1;
            const ScanOutcome plain = Scan(contents, false, failAt, {});
            const ScanOutcome bulk = Scan(contents, true, failAt, {});
            ASSERT_EQ(bulk, plain) << "step " << step << ", round " << round;
        }
    }
    MatchPattern.Clear();
    SearchSettings.Regex = false;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, BlockScanRegexTest,
    ::testing::Values(RegexCase{"OneLiteral", "\\bhel+o\\b", true, "hello"},
                      RegexCase{"OneLiteralCaseIgnored", "h[e\x82]llo", false, "hello"},
                      // Several literals: one rare, one on nearly every line.
                      RegexCase{"Alternatives", "hello|word", true, "hello"},
                      RegexCase{"AlternativesCaseIgnored", "HELLO|wor(?:d|m)", false, "hello"},
                      RegexCase{"AlternativesPastTheLimit", "xxxxq|ello$", false, "hello"}),
    [](const ::testing::TestParamInfo<RegexCase>& info) { return std::string(info.param.Label); });

// The seams themselves, one case each: where the line end, the match or a Ctrl-Z
// meets the end of the first block.
struct SeamCase {
    const char* Label;
    std::string AtSeam;  // written so that its first byte is the block's last
};
void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.Label; }

class BlockSeamTest : public BlockScanTest, public ::testing::WithParamInterface<SeamCase> {};

TEST_P(BlockSeamTest, SameAsLineByLineAtTheSeam) {
    SetMatch("hello");
    SearchSettings.NoPause = true;
    std::string contents;
    while (contents.size() + 6 <= ScanBlockSize - 1) contents += "word\r\n";
    contents += std::string(ScanBlockSize - 1 - contents.size(), 'z');
    contents += GetParam().AtSeam;
    contents += "word\r\nhello\r\nword\r\n";
    const ScanOutcome plain = Scan(contents, false, -1, {});
    const ScanOutcome bulk = Scan(contents, true, -1, {});
    EXPECT_EQ(bulk, plain);
}

INSTANTIATE_TEST_SUITE_P(
    Seams, BlockSeamTest,
    ::testing::Values(SeamCase{"CrThenLf", "\r\n"}, SeamCase{"CrThenCtrlZ", "\r\x1a"},
                      SeamCase{"CrLfThenCtrlZ", "\r\n\x1a"}, SeamCase{"MatchAcross", "hello\r\n"},
                      SeamCase{"CrCrLf", "\r\r\n"}),
    [](const ::testing::TestParamInfo<SeamCase>& info) { return std::string(info.param.Label); });

// Runs of lines passed over that end just before, at and just after a 256th line:
// the progress number must be written for each 256th line exactly once, in order.
TEST_F(BlockScanTest, ProgressAtEvery256thLineAroundMatches) {
    SetMatch("hello");
    SearchSettings.NoPause = true;
    for (int match : {255, 256, 257, 511, 512, 513, 1024, 1025}) {
        const std::string contents = NumberedLines(1100, {match, match + 1, 1100});
        const ScanOutcome bulk = Scan(contents, true, -1, {});
        EXPECT_EQ(bulk, Scan(contents, false, -1, {})) << "match on line " << match;
        EXPECT_EQ(bulk.Matches, 3);
    }
}

// The bulk path keeps its preparation of the match string from file to file; a match
// string, case rule or case map changed between two files is followed all the same.
TEST_F(BlockScanTest, FollowsWhatChangedBetweenFiles) {
    SearchSettings.NoPause = true;
    std::string contents;
    for (int line = 1; line <= 3000; ++line) {
        if (line == 1000) contents += "say HeLLo\r\n";
        if (line == 2000) contents += "all JaZZy\r\n";
        if (line == 2100) contents += "JAZZY\r\n";
        if (line == 2500) contents += "say Q\x8e now\r\n";
        contents += "word\r\n";
    }
    struct Step {
        const char* Match;
        bool CaseSensitive;
        unsigned char UpperOf142;  // what byte 142 upper-cases to
        std::int32_t Matches;
    };
    const Step steps[] = {
        {"hello", false, 142, 1}, {"JAZZY", true, 142, 1}, {"jazzy", false, 142, 2},
        {"hello", false, 142, 1}, {"qj", false, 142, 0},   {"qj", false, 'J', 1},
        {"qj", false, 142, 0},
    };
    for (const Step& step : steps) {
        UpperTable[142 - 128] = step.UpperOf142;
        ApplyUpperTable();
        SetMatch(step.Match, step.CaseSensitive);
        const ScanOutcome bulk = Scan(contents, true, -1, {});  // first, on what was kept
        EXPECT_EQ(bulk, Scan(contents, false, -1, {})) << step.Match << " " << int(step.UpperOf142);
        EXPECT_EQ(bulk.Matches, step.Matches) << step.Match << " " << int(step.UpperOf142);
    }
}

// A Ctrl-Z after a line end ends the text in the middle of a block that the bulk path
// would otherwise pass over whole.
TEST_F(BlockScanTest, CtrlZAfterLineEndEndsTextInsideBlock) {
    SetMatch("hello");
    const std::string contents = "one\r\ntwo\r\n\x1a" "three hello\r\nfour\r\n";
    const ScanOutcome bulk = Scan(contents, true, -1, {});
    EXPECT_EQ(bulk.Lines, 2);
    EXPECT_EQ(bulk.Matches, 0);
    EXPECT_EQ(bulk, Scan(contents, false, -1, {}));
}

}  // namespace
}  // namespace gx::testing
