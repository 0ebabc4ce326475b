// Regular expressions (/R) against lines: the syntax, case as each mode's fixed-string
// search has it, the bytes every match needs, and the limits on hostile patterns.
#include "text/regex_match.h"

#include <gtest/gtest.h>

#include <string>

#include "support/text_knobs.h"
#include "text/match_engine.h"

namespace gx {
namespace {

enum class Mode { Dos, DosCase, Host, HostCase };  // the mode, and /C

struct LineCase {
    Mode mode;
    std::string pattern;
    std::string line;
    int start;  // where the match begins; -1: no match
};

// cp437: 130 é, 144 É, 132 ä, 142 Ä, 164 ñ, 165 Ñ.
const LineCase LineCases[] = {
    // Anchors are the line's ends; $ is not before a trailing LF of a default-mode line.
    {Mode::Dos, "^abc", "abc def", 0},
    {Mode::Dos, "^def", "abc def", -1},
    {Mode::Dos, "def$", "abc def", 4},
    {Mode::Dos, "def$", "abc def\n", -1},
    {Mode::Dos, "def.$", "abc def\n", 4},  // . matches a LF inside a default-mode line
    {Mode::Host, "^$", "", 0},
    // Classes, alternation, repeats, words.
    {Mode::Dos, "[0-9]{3}-[0-9]{4}", "call 555-1234 now", 5},
    {Mode::Dos, "TODO|FIXME", "a fixme here", 2},
    {Mode::DosCase, "TODO|FIXME", "a fixme here", -1},
    {Mode::Dos, "\\bcat\\b", "concat cat", 7},
    {Mode::Dos, "\\bcat\\b", "concatenate", -1},
    {Mode::Host, "[A-Z][a-z]+ing\\b", "we are Testing it", 7},
    {Mode::HostCase, "[A-Z][a-z]+ing\\b", "we are testing it", -1},
    {Mode::Dos, "\\d+", "abc 42", 4},
    {Mode::DosCase, "(?i)abc", "x ABC", 2},
    // Case in the default mode is its upper-case rule, accents included: é is E there,
    // as the fixed string has it, and ä and Ä are one letter.
    {Mode::Dos, "cafe", "CAF\x82", 0},
    {Mode::Dos, "caf\x82", "CAFE", 0},
    {Mode::DosCase, "caf\x82", "CAFE", -1},
    {Mode::Dos, "\x84pfel", "\x8E" "PFEL", 0},
    {Mode::Dos, "[\x84]", "\x8E", 0},
    {Mode::Dos, "[^\x84]", "\x8E", -1},
    {Mode::Dos, "\xA4", "\xA5", 0},
    {Mode::DosCase, "(?i)\x84", "\x8E", 0},  // inline: the pairs of the table
    // Accented letters are letters and word characters in the default mode.
    {Mode::Dos, "\\b\x84\\b", "x \x84 y", 2},
    {Mode::DosCase, "^\\w+$", "gr\x81n", 0},
    {Mode::DosCase, "[[:alpha:]]", "\x9B\x84", 1},  // 155 is a cent sign, no letter
    // UTF-8 under /U: Unicode's case, characters as units, and \w of Unicode.
    {Mode::Host, "caf\xC3\xA9", "CAF\xC3\x89", 0},
    {Mode::HostCase, "caf\xC3\xA9", "CAF\xC3\x89", -1},
    {Mode::Host, "\xCF\x83", "\xCE\xA3", 0},  // σ finds Σ
    {Mode::Host, "^.{4}$", "caf\xC3\xA9", 0},
    {Mode::Host, "^\\w+$", "caf\xC3\xA9", 0},
    {Mode::Host, "k", "\xE2\x84\xAA", 0},  // the Kelvin sign is a K
    // A line of bytes that are no UTF-8 neither fails nor matches a character there.
    {Mode::Host, "b", "\xFF\xFE" "ab\xC3", 3},
    {Mode::Host, "^.+$", "\xFF\xFE", -1},
    {Mode::Host, "x", "\xFF\xFE", -1},
};

bool HostMode(Mode m) { return m == Mode::Host || m == Mode::HostCase; }
bool IgnoresCase(Mode m) { return m == Mode::Dos || m == Mode::Host; }

TEST(LinePattern, MatchesLinesAsEachModeReadsThem) {
    testing::ScopedCaseMap caseMap;
    LineMatcher matcher;
    for (const LineCase& c : LineCases) {
        SCOPED_TRACE("pattern " + c.pattern + " on " + c.line + " mode " + std::to_string(static_cast<int>(c.mode)));
        LinePattern pattern;
        ASSERT_EQ(CompileLinePattern(pattern, c.pattern, HostMode(c.mode), IgnoresCase(c.mode)).Problem,
                  RegexProblem::None);
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.line.data());
        const LineVerdict verdict = matcher.Match(pattern, bytes, c.line.size());
        ASSERT_EQ(verdict, c.start < 0 ? LineVerdict::NoMatch : LineVerdict::Match);
        if (c.start >= 0) {
            EXPECT_EQ(matcher.MatchStart, static_cast<std::size_t>(c.start));
        }
    }
}

TEST(LinePattern, ABadPatternGivesTheLibrarysMessageAndItsPlace) {
    struct Bad {
        std::string pattern;
        bool host;
        std::string message;
        std::size_t offset;
    };
    const Bad cases[] = {
        {"(abc", false, "missing closing parenthesis", 4},
        {"a[b", false, "missing terminating ] for character class", 3},
        {"*x", false, "quantifier does not follow a repeatable item", 0},
        {"a\\", true, "\\ at end of pattern", 2},
        {"ab\xFF", true, "UTF-8 error: illegal byte (0xfe or 0xff)", 2},
        {"(*UTF)x", false, "using UTF is disabled by the application", 6},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.pattern);
        LinePattern pattern;
        const RegexError error = CompileLinePattern(pattern, c.pattern, c.host, true);
        EXPECT_EQ(error.Problem, RegexProblem::BadPattern);
        EXPECT_EQ(error.Message.View(), c.message);
        EXPECT_EQ(error.Offset, c.offset);
        EXPECT_FALSE(pattern.Ready());
    }
}

TEST(LinePattern, APatternThatBacktracksWithoutEndLeavesTheLineNotSearched) {
    const std::string line = std::string(100000, 'a') + "b";
    LineMatcher matcher;
    LinePattern pattern;
    ASSERT_EQ(CompileLinePattern(pattern, "(a+)+$", true, true).Problem, RegexProblem::None);
    EXPECT_EQ(matcher.Match(pattern, reinterpret_cast<const unsigned char*>(line.data()), line.size()),
              LineVerdict::TooMuchWork);
    // The same matcher goes on with the next line.
    EXPECT_EQ(matcher.Match(pattern, reinterpret_cast<const unsigned char*>("aaa"), 3), LineVerdict::Match);
}

TEST(LinePattern, TellsTheBytesEveryMatchingLineHolds) {
    testing::ScopedCaseMap caseMap;
    struct Needs {
        Mode mode;
        std::string pattern;
        std::string bytes;  // empty: none known
        bool byUpper;
    };
    const Needs cases[] = {
        {Mode::Dos, "[A-Z][a-z]+ing\\b", "G", true},
        {Mode::Dos, "caf\x82", "E", true},  // é counts as its upper-case form
        {Mode::DosCase, "foo\\d+bar", "r", false},
        {Mode::DosCase, "(?i)foo\\d+bar", "", false},
        {Mode::Host, "foo\\d+bar", "rR", false},
        {Mode::Host, "sk", "", false},  // s and k have cases beyond ASCII
        {Mode::Host, "ask", "aA", false},
        {Mode::HostCase, "x\\d", "x", false},
        {Mode::Host, "TODO|FIXME", "", false},
        {Mode::Dos, "a*", "", false},  // matches the empty line
    };
    for (const Needs& c : cases) {
        SCOPED_TRACE(c.pattern);
        LinePattern pattern;
        ASSERT_EQ(CompileLinePattern(pattern, c.pattern, HostMode(c.mode), IgnoresCase(c.mode)).Problem,
                  RegexProblem::None);
        const RequiredBytes& needed = pattern.Required();
        EXPECT_EQ(std::string(needed.Bytes.begin(), needed.Bytes.begin() + needed.Count), c.bytes);
        if (needed.Count != 0) {
            EXPECT_EQ(needed.ByUpperCase, c.byUpper);
        }
    }
}

TEST(IsPlainLiteral, TellsTextWithoutSpecialCharacters) {
    EXPECT_TRUE(IsPlainLiteral("hello world"));
    EXPECT_TRUE(IsPlainLiteral("a-b,c:d#1"));
    for (const char* special : {"a.b", "^a", "a$", "a|b", "a*", "a+", "a?", "(a)", "[a]", "a{2}", "a\\d", "}"})
        EXPECT_FALSE(IsPlainLiteral(special)) << special;
}

}  // namespace
}  // namespace gx
