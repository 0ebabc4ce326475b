// The match engine: the upper-case rule, the shift table, the search cases, and a seeded
// comparison of both searches (and their portable paths) with a plain search written
// here, over texts from small alphabets and from all 256 byte values.

#include "text/match_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/text_knobs.h"
#include "text/text_helpers.h"

namespace gx {
namespace {

using namespace std::string_literals;

// The text in a heap block of exactly its size, so a read past it is caught.
struct ExactText {
    explicit ExactText(const std::string& bytes)
        : Size(static_cast<std::uint16_t>(bytes.size())),
          Bytes(std::make_unique<unsigned char[]>(bytes.size())) {
        std::copy(bytes.begin(), bytes.end(), Bytes.get());
    }
    std::uint16_t Size;
    std::unique_ptr<unsigned char[]> Bytes;
};

enum class Mode { Exact, NoCase };

std::uint16_t Search(Mode mode, bool portable, const std::string& text, const Text& pattern) {
    ShiftTable table;
    BuildMatchTable(pattern, table);
    const ExactText t(text);
    if (mode == Mode::Exact)
        return portable ? FindMatchPortable(t.Bytes.get(), t.Size, table, pattern)
                        : FindMatch(t.Bytes.get(), t.Size, table, pattern);
    return portable ? FindMatchNoCasePortable(t.Bytes.get(), t.Size, table, pattern)
                    : FindMatchNoCase(t.Bytes.get(), t.Size, table, pattern);
}

// The plain meaning: the first start at which every pattern byte equals the text byte
// (read through UpperChar when case is ignored).
std::uint16_t PlainSearch(Mode mode, const std::string& text, const Text& pattern) {
    const std::size_t length = pattern.Length();
    if (length == 0 || length > text.size()) return NoMatch;
    for (std::size_t start = 0; start + length <= text.size(); ++start) {
        bool equal = true;
        for (std::size_t i = 0; i < length && equal; ++i) {
            const auto c = static_cast<unsigned char>(text[start + i]);
            equal = (mode == Mode::NoCase ? UpperChar(c) : c) == pattern.At(i + 1);
        }
        if (equal) return static_cast<std::uint16_t>(start);
    }
    return NoMatch;
}

TEST(UpperChar, FollowsTheRuleForEveryByte) {
    LoadCaseMap();
    for (int c = 0; c < 256; ++c) {
        int expected = c;
        if (c >= 'a' && c <= 'z') expected = c - 32;
        if (c >= 128 && c <= 165) expected = DefaultUpperTable[c - 128];
        EXPECT_EQ(UpperChar(static_cast<unsigned char>(c)), expected) << "byte " << c;
        EXPECT_EQ(UpperChar(UpperChar(static_cast<unsigned char>(c))),
                  UpperChar(static_cast<unsigned char>(c)))
            << "upper-casing twice changes byte " << c;
    }
    // A few of the table's rows, read as the code page shows them.
    const std::pair<int, int> samples[] = {{129, 154}, {130, 69}, {132, 142}, {135, 128},
                                           {145, 146}, {148, 153}, {152, 89},  {160, 65},
                                           {164, 165}, {165, 165}, {166, 166}, {255, 255}};
    for (auto [c, upper] : samples) EXPECT_EQ(UpperChar(static_cast<unsigned char>(c)), upper);
}

TEST(UpperChar, FollowsAChangedTableOnceAppliedAndLoadCaseMapRestoresTheDefault) {
    testing::ScopedCaseMap defaultAfter;  // however the test ends
    UpperTable[1] = 'U';  // 129 now upper-cases to U
    ApplyUpperTable();
    EXPECT_EQ(UpperChar(129), 'U');
    EXPECT_EQ(Search(Mode::NoCase, false, std::string(20, '-') + "\x81", Text("U")), 20);
    LoadCaseMap();
    EXPECT_EQ(UpperChar(129), 154);
    EXPECT_EQ(UpperTable, DefaultUpperTable);
}

TEST(BuildMatchTable, GivesTheShiftsOfTheExamples) {
    struct Case {
        std::string Pattern;
        std::vector<std::pair<unsigned char, int>> Entries;
        int Others;
    };
    const Case cases[] = {
        {"ABCAB", {{'A', 1}, {'B', 3}, {'C', 2}}, 5},
        {"AAA", {{'A', 1}}, 3},
        {"", {}, 0},
        {"Q", {}, 1},
        {"XY", {{'X', 1}}, 2},  // the last byte alone keeps the length
        {std::string(255, 'Z'), {{'Z', 1}}, 255},
        {"\0A"s, {{0, 1}}, 2},
    };
    for (const Case& c : cases) {
        ShiftTable table;
        table.fill(77);
        BuildMatchTable(Text(c.Pattern), table);
        for (int b = 0; b < 256; ++b) {
            int expected = c.Others;
            for (auto [byte, shift] : c.Entries)
                if (byte == b) expected = shift;
            ASSERT_EQ(table[b], expected) << "byte " << b << " of '" << c.Pattern << "'";
        }
    }
}

struct SearchCase {
    const char* Name;
    Mode How;
    std::string Pattern;
    std::string Text;
    std::uint16_t Answer;
};

const SearchCase SearchCases[] = {
    {"empty pattern", Mode::Exact, "", "abc", NoMatch},
    {"empty pattern, no case", Mode::NoCase, "", "abc", NoMatch},
    {"empty text", Mode::Exact, "A", "", NoMatch},
    {"empty text, no case", Mode::NoCase, "A", "", NoMatch},
    {"pattern longer than text", Mode::Exact, "ABCD", "ABC", NoMatch},
    {"pattern is the text", Mode::Exact, "ABC", "ABC", 0},
    {"pattern is the text, no case", Mode::NoCase, "ABC", "abc", 0},
    {"AA in xxAAAx", Mode::Exact, "AA", "xxAAAx", 2},
    {"AA in AAA", Mode::Exact, "AA", "AAA", 0},
    {"AA in AAA, no case", Mode::NoCase, "AA", "aAa", 0},
    {"ABC ignoring case", Mode::NoCase, "ABC", "abcABC", 0},
    {"ABC with case", Mode::Exact, "ABC", "abcABC", 3},
    {"C in abc, no case", Mode::NoCase, "C", "abc", 2},
    {"a lower-case pattern never matches without case", Mode::NoCase, "c", "abc", NoMatch},
    {"CAFE in caf + 130", Mode::NoCase, "CAFE", "caf\x82", 0},
    {"CAFE not in caf + 144", Mode::NoCase, "CAFE", "caf\x90", NoMatch},
    {"byte 144 matches itself", Mode::NoCase, "CAF\x90", "caf\x90", 0},
    {"bytes 123 to 127 unchanged", Mode::NoCase, "{|}~\x7F", "[\\]^_{|}~\x7F", 5},
    {"bytes 123 to 127 are not the capitals' neighbours", Mode::NoCase, "[", "{", NoMatch},
    {"bytes 166 to 255 unchanged", Mode::NoCase, "\xA6\xE0\xFF", "\xA6\xE0\xFF", 0},
    {"byte 166 has no lower-case partner", Mode::NoCase, "\xA6", "\x86", NoMatch},
    {"with case, 130 is not E", Mode::Exact, "E", "\x82" "E", 1},
    {"NUL is an ordinary byte", Mode::Exact, "\0B"s, "A\0B"s, 1},
    {"NUL is an ordinary byte, no case", Mode::NoCase, "\0B"s, "a\0b"s, 1},
    {"255 equal bytes found", Mode::Exact, std::string(255, 'Q'), std::string(255, 'Q'), 0},
    {"254 of them are not enough", Mode::Exact, std::string(255, 'Q'), std::string(254, 'Q'), NoMatch},
    {"the leftmost of several", Mode::Exact, "ab", "xxabxxabxxxxxxxxxxxxxxxxxxxxab", 2},
    {"a late hit in a long text", Mode::NoCase, "NEEDLE", std::string(1000, 'e') + "needle", 1000},
    {"a hit in the last possible place", Mode::Exact, "XYZ", std::string(40, '.') + "XYZ", 40},
    {"every E form ignoring case", Mode::NoCase, "EEEEEE", std::string(30, '.') + "eE\x82\x88\x89\x8A", 30},
};

TEST(FindMatch, AnswersTheSearchCasesOnEveryPath) {
    LoadCaseMap();
    for (const SearchCase& c : SearchCases)
        for (bool portable : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.Name << (portable ? " (portable)" : ""));
            EXPECT_EQ(Search(c.How, portable, c.Text, Text(c.Pattern)), c.Answer);
            EXPECT_EQ(PlainSearch(c.How, c.Text, Text(c.Pattern)), c.Answer)
                << "the plain search disagrees";
        }
}

// A random text of n bytes drawn from alphabet.
std::string RandomBytes(std::mt19937& random, std::size_t n, const std::string& alphabet) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text(n, '\0');
    for (char& c : text) c = alphabet[pick(random)];
    return text;
}

std::string AllBytes() {
    std::string all(256, '\0');
    for (int c = 0; c < 256; ++c) all[c] = static_cast<char>(c);
    return all;
}

// Compares every path with the plain search over seeded random cases: small alphabets
// (so near-misses and overlaps are common) and all 256 values, texts up to 1024 bytes
// with many around the vector block seams, patterns from 1 to 255 bytes, half of them
// cut out of the text so that hits are common.
void CompareWithPlainSearch(std::uint32_t seed, int rounds) {
    const std::string alphabets[] = {
        "aA", "abAB", "eE\x82\x88\x89\x8A" "f", "aAbB\x84\x8E\x83\x85\xA0", AllBytes(),
        "\0\r\n\x1A" "aZ"s,
    };
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> shape(0, 99);
    for (int round = 0; round < rounds; ++round) {
        const std::string& alphabet = alphabets[round % std::size(alphabets)];
        const int s = shape(random);
        const std::size_t n = s < 40   ? std::uniform_int_distribution<std::size_t>(0, 40)(random)
                              : s < 80 ? std::uniform_int_distribution<std::size_t>(0, 160)(random)
                                       : std::uniform_int_distribution<std::size_t>(0, 1024)(random);
        const std::string text = RandomBytes(random, n, alphabet);
        const int p = shape(random);
        const std::size_t length = p < 60   ? std::uniform_int_distribution<std::size_t>(1, 4)(random)
                                   : p < 90 ? std::uniform_int_distribution<std::size_t>(1, 24)(random)
                                            : std::uniform_int_distribution<std::size_t>(1, 255)(random);
        std::string pattern;
        if (shape(random) < 50 && length <= n) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, n - length)(random);
            pattern = text.substr(at, length);
        } else {
            pattern = RandomBytes(random, length, alphabet);
        }
        const Text exact(pattern);
        // Case-ignoring patterns are upper-cased first, as the command line does; now and
        // then one is left as it is, so that bytes no text byte upper-cases to are tried.
        const Text folded = shape(random) < 90 ? UpperString(exact) : exact;
        for (bool portable : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", round " << round
                                              << ", n " << n << ", length " << length
                                              << (portable ? ", portable" : ""));
            ASSERT_EQ(Search(Mode::Exact, portable, text, exact), PlainSearch(Mode::Exact, text, exact));
            ASSERT_EQ(Search(Mode::NoCase, portable, text, folded),
                      PlainSearch(Mode::NoCase, text, folded));
        }
    }
}

TEST(FindMatch, AgreesWithAPlainSearchOnRandomTexts) {
    LoadCaseMap();
    CompareWithPlainSearch(31337, 40000);
}

// A country table may make many bytes upper-case to one value, or to a lower-case letter;
// the searches must follow it on every path.
TEST(FindMatch, AgreesWithAPlainSearchUnderAChangedUpperTable) {
    testing::ScopedCaseMap defaultAfter;  // however the test ends
    for (int k = 0; k < 12; ++k) UpperTable[k] = 'A';  // 128..139 all become A
    UpperTable[20] = 'x';                              // 148 becomes a lower-case x
    UpperTable[21] = 200;                              // 149 becomes a byte above the table
    ApplyUpperTable();
    CompareWithPlainSearch(4242, 20000);
    EXPECT_EQ(Search(Mode::NoCase, false, std::string(30, '.') + "\x94", Text("x")), 30);
}

}  // namespace
}  // namespace gx
