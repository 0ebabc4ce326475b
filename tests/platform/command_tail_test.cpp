// The command tail rebuilt from the shell's words, and its parameter words.
#include "platform/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

struct TailCase {
    std::vector<std::string> words;  // as the shell hands them over, quotes removed
    std::string tail;                // as DOS would hold it
};

TEST(CommandTail, IsRebuiltFromShellWords) {
    const std::string longWord(300, 'x');
    const TailCase cases[] = {
        {{}, ""},
        {{"*.c", "hello"}, " *.c hello"},
        {{"hello  world"}, " \"hello  world\""},      // both blanks kept, in quotes again
        {{"a\tb"}, " \"a\tb\""},                      // a tab splits a word as a blank does
        {{""}, " \"\""},                              // an empty word is not lost
        {{"a b", "", "c"}, " \"a b\" \"\" c"},
        {{"say \"hi\""}, " 'say \"hi\"'"},            // a double quote inside: single quotes
        {{"\"already quoted\""}, " \"already quoted\""},  // the user's own DOS quoting
        {{"'open quote"}, " 'open quote"},
        {{"it's", "#34x"}, " it's #34x"},             // quotes without blanks stay bare
        {{"/c", "-S"}, " /c -S"},
        {{longWord}, " " + longWord},                 // not cut at 127
    };
    for (const TailCase& c : cases) {
        std::vector<const char*> argv{"gx"};
        for (const std::string& w : c.words) argv.push_back(w.c_str());
        SetCommandTailFromWords(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(CommandTail(), c.tail) << "first word: " << (c.words.empty() ? "" : c.words[0]);
    }
}

TEST(CommandTail, ParameterWordsAreSeparatedByEveryByteUpTo32) {
    SetCommandTail(std::string(" a\x01" "bc  \t\r\nd", 11) + std::string(1, '\0') + "e");
    const std::vector<TailSpan>& words = ParameterWords();
    ASSERT_EQ(words.size(), 4u);
    const std::string_view tail = CommandTail();
    EXPECT_EQ(tail.substr(words[0].Offset, words[0].Length), "a");
    EXPECT_EQ(tail.substr(words[1].Offset, words[1].Length), "bc");
    EXPECT_EQ(tail.substr(words[2].Offset, words[2].Length), "d");
    EXPECT_EQ(tail.substr(words[3].Offset, words[3].Length), "e");

    SetCommandTail("   ");
    EXPECT_TRUE(ParameterWords().empty());
}

}  // namespace
}  // namespace gx
