// The literals a regular expression's every match holds, as the scan's filter reads
// them: a literal wrongly claimed would pass over a line that matches.
#include "text/regex_literals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

std::vector<std::string> LiteralsOf(const std::string& pattern) {
    const RequiredLiterals found = FindRequiredLiterals(pattern);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < found.Count; ++i)
        out.emplace_back(reinterpret_cast<const char*>(found.Bytes[i].data()), found.Lengths[i]);
    return out;
}

TEST(FindRequiredLiterals, GivesOnlyTextEveryMatchHolds) {
    struct Case {
        std::string pattern;
        std::vector<std::string> literals;  // empty: none known
    };
    const Case cases[] = {
        {"\\bsearch\\b", {"search"}},
        {"[A-Z][a-z]+ing\\b", {"ing"}},
        {"BIOS|WriteLn", {"BIOS", "WriteLn"}},
        {"TODO|FIXME|x", {"TODO", "FIXME", "x"}},
        // A quantified character leaves the run, whichever quantifier it has.
        {"colou?r", {"colo"}},
        {"abc*d", {"ab"}},
        {"abc+d", {"ab"}},
        {"abc{2,3}de", {"ab"}},
        {"abc*+de", {"ab"}},
        {"abc??de", {"ab"}},
        {"x\\.?yz", {"yz"}},
        // Escaped punctuation is itself; classes, groups and assertions hold no literal.
        {"a\\.b\\-c", {"a.b-c"}},
        {"\\d+-\\d+ items", {" items"}},
        {"(foo|bar)baz", {"baz"}},
        {"(?:ab|cd)+xy", {"xy"}},
        {"(?=abc)de", {"de"}},
        {"(?<name>q)rs", {"rs"}},
        {"[]x|]yz", {"yz"}},
        {"[[:alpha:]|]wx", {"wx"}},
        {"[\\]|]vw", {"vw"}},
        {"^#include\\s+<", {"#include"}},
        {"ab.cde$", {"cde"}},
        // Nothing where an alternative has no literal, or the reading is unsure.
        {"abc|\\d+", {}},
        {"abc|", {}},
        {"(?i)abc", {}},
        {"a(?i)bc", {}},
        {"(?x)a b c", {}},
        {"(*CR)abc", {}},
        {"\\Qa|b\\E", {}},
        {"\\x41bc", {}},
        {"\\cXabc", {}},
        {"(a)\\1bc", {}},
        {"ab{x}", {}},
        {"caf\xC3\xA9", {"caf"}},
        {"a|b|c|d|e|f|g|h|i", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(LiteralsOf(c.pattern), c.literals);
    }
}

TEST(FindRequiredLiterals, KeepsAtMostTheFirstBytesOfALongRun) {
    const std::string run(40, 'k');
    EXPECT_EQ(LiteralsOf(run + "?"), std::vector<std::string>{std::string(RequiredLiterals::Longest, 'k')});
}

}  // namespace
}  // namespace gx
