// The command line: options, mask and match string from the tail, quotes and codes.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/screen_text.h"
#include "driver/search_state.h"
#include "platform/command_tail.h"
#include "support/run_records.h"
#include "text/match_engine.h"

namespace gx {
namespace {

// The start values the main sequence gives the settings before the parse.
void ResetSettings() { testing::ResetRunRecords(); }

// The options in use, as their letters: C for case-sensitive, F, I, N, S, U.
std::string OptionLetters() {
    std::string letters;
    if (!SearchSettings.IgnoreCase) letters += 'C';
    if (!SearchSettings.ShowLines) letters += 'F';
    if (!SearchSettings.UseIgnoreList) letters += 'I';
    if (SearchSettings.NoPause) letters += 'N';
    if (SearchSettings.Subdirectories) letters += 'S';
    if (SearchSettings.HostText) letters += 'U';
    return letters;
}

struct ParseCase {
    std::string typed;    // after the program name, as typed at the prompt
    std::string match;    // the match string's bytes
    std::string path;     // SearchPath
    std::string mask;     // FileMask
    std::string options;  // letters of the options in use, see OptionLetters
    std::string error;    // the message; empty when the parse succeeds
};

const std::string Mask64(64, 'A');

const ParseCase ParseCases[] = {
    // The worked examples.
    {"*.pas begin", "BEGIN", "", "*.PAS", "", ""},
    {"/c *.pas Begin", "Begin", "", "*.PAS", "C", ""},
    {"c:\\src\\*.c \"hello  world\" /s", "HELLO  WORLD", "C:\\SRC", "*.C", "S", ""},
    {"hello", "HELLO", "", "*.*", "", ""},
    {"*.c", "", "", "*.C", "", ""},
    {"/M * hello", "HELLO", "", "*", "", ""},
    {"*.pas /M *.c hello", "HELLO", "", "*.C", "", ""},
    {"c:*.txt x", "X", "C:", "*.TXT", "", ""},
    {"c:\\*.txt x", "X", "C:\\", "*.TXT", "", ""},
    {"\\*.txt x", "X", "\\", "*.TXT", "", ""},
    {"..\\*.h x", "X", "..", "*.H", "", ""},
    {"#42.c x", "X", "", "*.C", "", ""},
    {"*.c #34quoted#34", "\"QUOTED\"", "", "*.C", "", ""},
    {"*.c \"it's\"", "IT'S", "", "*.C", "", ""},
    {"*.c 'say \"hi\"'", "SAY \"HI\"", "", "*.C", "", ""},
    {"*.c \"#65 b\"", "A B", "", "*.C", "", ""},
    {"*.c \"abc", "ABC", "", "*.C", "", ""},
    {"*.c \"abc\"def", "ABC", "", "*.C", "", ""},
    {"*.c \"\"", "", "", "*.C", "", ""},
    {"*.txt \"end.\"", "", "", "", "", "More than one file mask specified"},
    {"hello world", "", "", "", "", "More than one match string specified"},
    {"\"a b\" \"c d\"", "", "", "", "", "More than one match string specified"},
    {"*.c -5", "", "", "", "", "Unrecognized option: -5"},
    {"*.c /x hello", "", "", "", "", "Unrecognized option: /x"},

    // /U anywhere an option is, in either case and with "-": the match string stays as
    // typed (its UTF-8 bytes are not upper-cased through the code page), also with /C.
    {"/U *.txt caf\xC3\xA9", "caf\xC3\xA9", "", "*.txt", "U", ""},
    {"hello -u", "hello", "", "*.*", "U", ""},
    {"/c /u Hello", "Hello", "", "*.*", "CU", ""},
    {"*.c \"/u\" x", "", "", "", "", "More than one match string specified"},
    // Options in either case and with "-"; one inside quotes is text.
    {"/F /i -n -S -c x", "x", "", "*.*", "CFINS", ""},
    {"\"a /c b\"", "A /C B", "", "*.*", "", ""},
    // Codes: NUL from #0 and #256; upper-casing after decoding, but not with /C.
    {"*.c #0x", std::string("\0X", 2), "", "*.C", "", ""},
    {"*.c a#256b", std::string("A\0B", 3), "", "*.C", "", ""},
    {"#97", "A", "", "*.*", "", ""},
    {"/C #97", "a", "", "*.*", "C", ""},
    // /M: replaces a mask, is taken literally, makes a later "." value an error.
    {"#34x.y /M *.c", "\"X.Y", "", "*.C", "", ""},
    {"/M #42.c x", "X", "", "#42.C", "", ""},
    {"/M *.c x.y", "", "", "", "", "More than one file mask specified"},
    {"*.c #34x.y", "", "", "", "", "More than one file mask specified"},
    // A value with a "." that begins with a quote is mask and match string at once.
    {"'\"a.b\"'", "\"A.B\"", "", "\"A.B\"", "", ""},
    // /M as the last parameter names no mask: an error, with the option as typed.
    {"*.c x /M", "", "", "", "", "No file mask specified after /M"},
    {"x -m", "", "", "", "", "No file mask specified after -m"},
    // Quoted texts: runs of blanks and tabs kept; a closing quote after a blank counted
    // as a word of its own; no closing quote takes the rest of the line.
    {"\"a\t\tb\"", "A\t\tB", "", "*.*", "", ""},
    {"\"a \" *.c", "A ", "", "*.C", "", ""},
    {"\"abc /s def.g", "", "", "ABC /S DEF.G", "", ""},
    // Words split by a control byte have no tail word of their own: used as typed.
    {"a.b\x01\"y", "\"Y", "", "A.B", "", ""},
    // The directory and name parts are each cut to 64 after upper-casing.
    {std::string(70, 'a') + "\\" + std::string(70, 'a') + ".c x", "X", Mask64, Mask64, "", ""},
};

// Parses c.typed and holds the settings, or the message, to what c says.
void ExpectParse(const ParseCase& c) {
    const std::string shown = c.typed.size() <= 80 ? c.typed
                                                   : c.typed.substr(0, 60) + "... (" + std::to_string(c.typed.size()) + " bytes)";
    SCOPED_TRACE("command line: " + shown);
    ResetSettings();
    SetCommandTail(" " + c.typed);
    const CommandLineError error = ParseCommandLine();
    EXPECT_EQ(CommandLineErrorText(error).View(), c.error);
    if (!c.error.empty()) return;
    EXPECT_EQ(SearchSettings.MatchString.View(), c.match);
    EXPECT_EQ(SearchSettings.SearchPath.View(), c.path);
    EXPECT_EQ(SearchSettings.FileMask.View(), c.mask);
    EXPECT_EQ(OptionLetters(), c.options);
    ShiftTable expected{};
    if (!c.match.empty()) BuildMatchTable(Text(c.match), expected);
    EXPECT_EQ(MatchTable, expected);
}

TEST(ParseCommandLine, GivesSettingsMaskAndMatchStringOrItsError) {
    for (const ParseCase& c : ParseCases) ExpectParse(c);
}

// n copies of text.
std::string Times(std::size_t n, std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < n; ++i) result += text;
    return result;
}

TEST(ParseCommandLine, TakesValuesWholeUpToTheirLimitsAndRefusesLongerOnes) {
    const std::string tooLongMatch = "Match string longer than 255 characters";
    const std::string tooLongMask = "File mask longer than 255 characters";
    const std::string tooLongHostMask = "File mask longer than 4096 characters";
    const std::string q255(255, 'q'), Q255(255, 'Q');
    // A mask of n characters: a directory of n - 6 and the name x.txt.
    const auto maskOf = [](std::size_t n) { return std::string(n - 6, 'a') + "\\x.txt"; };
    const ParseCase cases[] = {
        // The match string: 255 bytes are held, 256 refused, quoted or not, /U or not.
        {"*.c " + q255, Q255, "", "*.C", "", ""},
        {"*.c q" + q255, "", "", "", "", tooLongMatch},
        {"/u *.c q" + q255, "", "", "", "", tooLongMatch},
        {"*.c \"" + std::string(200, 'q') + " " + std::string(54, 'q') + "\"",
         std::string(200, 'Q') + " " + std::string(54, 'Q'), "", "*.C", "", ""},
        {"*.c \"" + std::string(200, 'q') + " " + std::string(55, 'q') + "\"", "", "", "", "", tooLongMatch},
        // Measured after its codes: what is held and searched for is one byte a code.
        {"*.c " + Times(255, "#65"), std::string(255, 'A'), "", "*.C", "", ""},
        {"*.c " + std::string(254, 'q') + "#65", std::string(254, 'Q') + "A", "", "*.C", "", ""},
        {"*.c " + Times(256, "#65"), "", "", "", "", tooLongMatch},
        {"*.c " + q255 + "#65", "", "", "", "", tooLongMatch},
        // The mask without /U: 255 held (its parts then cut to 64, as ever), 256 refused,
        // also when its dot lies past 255, also after /M, also measured after its codes.
        {maskOf(255) + " x", "X", Mask64, "X.TXT", "", ""},
        {maskOf(256) + " x", "", "", "", "", tooLongMask},
        {std::string(300, 'a') + ".c x", "", "", "", "", tooLongMask},
        {"/M " + std::string(256, 'a') + " x", "", "", "", "", tooLongMask},
        {std::string(250, 'a') + "\\#42.c x", "X", Mask64, "*.C", "", ""},
        {std::string(252, 'a') + "\\#42.c x", "", "", "", "", tooLongMask},
        // With /U, before or after it, the mask is taken whole up to the host's 4096.
        {"/u " + std::string(100, 'n') + ".txt x", "x", "", std::string(100, 'n') + ".txt", "U", ""},
        {maskOf(300) + " x /u", "x", std::string(294, 'a'), "x.txt", "U", ""},
        {"/u " + maskOf(4096) + " x", "x", std::string(4090, 'a'), "x.txt", "U", ""},
        {"/u " + maskOf(4097) + " x", "", "", "", "", tooLongHostMask},
        {"/u /M " + std::string(4097, 'a') + " x", "", "", "", "", tooLongHostMask},
    };
    for (const ParseCase& c : cases) ExpectParse(c);
}

TEST(ParseCommandLine, ReadsShellWordsAsTheyWereMeant) {
    struct WordsCase {
        std::vector<const char*> words;
        std::string match;
        std::string mask;
    };
    const WordsCase cases[] = {
        {{"gx", "hello  world"}, "HELLO  WORLD", "*.*"},
        {{"gx", "*.c", "say \"hi\""}, "SAY \"HI\"", "*.C"},
        {{"gx", "*.c", ""}, "", "*.C"},
        {{"gx", "a b.c", "x"}, "X", "A B.C"},  // a mask with a blank in it
        {{"gx", "*.c", "a /s b"}, "A /S B", "*.C"},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.words[1]);
        ResetSettings();
        SetCommandTailFromWords(static_cast<int>(c.words.size()), c.words.data());
        EXPECT_EQ(ParseCommandLine().Problem, CommandLineProblem::None);
        EXPECT_EQ(SearchSettings.MatchString.View(), c.match);
        EXPECT_EQ(SearchSettings.FileMask.View(), c.mask);
        EXPECT_FALSE(SearchSettings.Subdirectories);
    }
}

// /U: the match string last whatever it holds, every value before it a mask (several
// walked in turn), '/' read as '\', "--" ending the options, "-" for standard input.
TEST(ParseCommandLine, WithUTheLastValueIsTheMatchStringAndEveryOneBeforeItAMask) {
    struct HostCase {
        std::string typed;
        std::vector<std::string> masks;  // HostMasks, in order
        std::string match;
        std::string options;  // see OptionLetters
        std::string error;
    };
    const std::string tooLongHostMask = "File mask longer than 4096 characters";
    const HostCase cases[] = {
        // Dotted, slashed and quoted strings last are the match string.
        {"/u /s *.py os.path", {"*.py"}, "os.path", "SU", ""},
        {"/u /m *.py os.path", {"*.py"}, "os.path", "U", ""},
        {"/u *.c a/b.c", {"*.c"}, "a/b.c", "U", ""},
        {"/u *.c \"say a.b\"", {"*.c"}, "say a.b", "U", ""},
        {"/u *.c os#46path", {"*.c"}, "os.path", "U", ""},
        {"-u src/a.c self.", {"src\\a.c"}, "self.", "U", ""},
        // One value: the default mode's rule, a dot making it a mask.
        {"/u os.path", {"os.path"}, "", "U", ""},
        {"/u hello", {}, "hello", "U", ""},
        {"/u -", {}, "-", "U", ""},
        {"/u /m src", {"src"}, "", "U", ""},
        // Host paths: '/' separates, a leading '/' is the root, a directory is a mask.
        {"/u /usr/include/*.h pthread_create", {"\\usr\\include\\*.h"}, "pthread_create", "U", ""},
        {"/u /s src foo", {"src"}, "foo", "SU", ""},
        {"/u src/ foo", {"src\\"}, "foo", "U", ""},
        // Several masks, as a shell expands *.c, /M's among them in the order given.
        {"/u *.cpp *.h x", {"*.cpp", "*.h"}, "x", "U", ""},
        {"/u a.c b.c sub/c.c main", {"a.c", "b.c", "sub\\c.c"}, "main", "U", ""},
        {"/u a.c /m lib /m src x", {"a.c", "lib", "src"}, "x", "U", ""},
        {"/u a.c b.c", {"a.c"}, "b.c", "U", ""},
        // Standard input as a mask.
        {"/u - root", {"-"}, "root", "U", ""},
        {"/u - *.txt root", {"-", "*.txt"}, "root", "U", ""},
        // "--" ends the options: two-character strings after it are values.
        {"/u -- ->", {}, "->", "U", ""},
        {"/u -- *.c //", {"*.c"}, "//", "U", ""},
        {"/u /c -- src -1", {"src"}, "-1", "CU", ""},
        {"/u -- /s x", {"\\s"}, "x", "U", ""},
        {"/u -- --help", {}, "--help", "U", ""},
        {"/u *.c -- -- x", {"*.c", "--"}, "x", "U", ""},
        // Before "--" an option is an option, and an unknown one an error.
        {"/u *.c ->", {}, "", "", "Unrecognized option: ->"},
        {"/u *.c x /m", {}, "", "", "No file mask specified after /m"},
        {"/u a.c " + std::string(4097, 'n') + " x", {}, "", "", tooLongHostMask},
        // /R: the same rule; a pattern with a dot last is the pattern.
        {"/u /r a.c b.c x.*y", {"a.c", "b.c"}, "x.*y", "U", ""},
        {"/u /r os.path", {"os.path"}, "", "U", ""},
        // Without /U, as ever: "--" and a second dotted value are errors; a /u inside
        // quotes is text, and one after "--" is never read.
        {"*.py os.path", {}, "", "", "More than one file mask specified"},
        {"-- x", {}, "", "", "Unrecognized option: --"},
        {"\"a /u b\" *.c", {}, "A /U B", "", ""},
        {"-- /u x", {}, "", "", "Unrecognized option: --"},
    };
    for (const HostCase& c : cases) {
        const std::string shown = c.typed.size() <= 80 ? c.typed : c.typed.substr(0, 40) + "...";
        SCOPED_TRACE("command line: " + shown);
        ResetSettings();
        SetCommandTail(" " + c.typed);
        const CommandLineError error = ParseCommandLine();
        EXPECT_EQ(CommandLineErrorText(error).View(), c.error);
        if (!c.error.empty()) continue;
        EXPECT_EQ(SearchSettings.HostMasks, c.masks);
        EXPECT_EQ(SearchSettings.MatchString.View(), c.match);
        EXPECT_EQ(OptionLetters(), c.options);
    }
}

TEST(ParseCommandLine, WithUTheFirstMaskGivesTheSearchPathAndFileMask) {
    ResetSettings();
    SetCommandTail(" /u /usr/include/*.h src x");
    ASSERT_EQ(ParseCommandLine().Problem, CommandLineProblem::None);
    EXPECT_EQ(SearchSettings.SearchPath.View(), "\\usr\\include");
    EXPECT_EQ(SearchSettings.FileMask.View(), "*.h");
    // Help and version words are still asked for before "--".
    ResetSettings();
    SetCommandTail(" /u *.c --help");
    EXPECT_EQ(ParseCommandLine().Request, CommandLineRequest::Help);
}

TEST(ParseCommandLine, EndsOnTailsWithMoreWordsThanTheIndexCounts) {
    std::string tail;
    for (int i = 0; i < 40000; ++i) tail += " /s";
    SetCommandTail(tail);
    EXPECT_EQ(ParamCount(), MaxParameters);
    ResetSettings();
    EXPECT_EQ(ParseCommandLine().Problem, CommandLineProblem::None);
    EXPECT_TRUE(SearchSettings.Subdirectories);

    // A quoted text running over more tail words than that ends the parse as well, at
    // a match string far longer than one can be.
    SetCommandTail(" \"" + tail);
    ResetSettings();
    EXPECT_EQ(ParseCommandLine().Problem, CommandLineProblem::MatchStringTooLong);
}

TEST(DecodeCharCodes, TurnsHashAndUpToFourDigitsIntoOneByte) {
    const struct {
        std::string text;
        std::string decoded;
    } cases[] = {
        {"#65", "A"},       {"#0065", "A"},      {"#00065", "\x06" "5"},
        {"#300", ","},      {"#1000", "\xE8"},   {"#256", std::string(1, '\0')},
        {"##65", "#A"},     {"#x", "#x"},        {"a#", "a#"},
        {"#9", "\t"},       {"x#42y", "x*y"},    {"#", "#"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeCharCodes(Text(c.text), true).View(), c.decoded) << c.text;
        EXPECT_EQ(DecodeCharCodes(Text(c.text), false).View(), c.text) << c.text;
    }
}

TEST(TailWord, SplitsAtBlanksAndTabsOnly) {
    const std::string_view text = "  ab\x01" "c\td ";
    std::size_t position = 99;
    EXPECT_EQ(TailWord(text, 1, position).View(), "ab\x01" "c");
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(TailWord(text, 2, position).View(), "d");
    EXPECT_EQ(position, 8u);
    EXPECT_TRUE(TailWord(text, 3, position).Empty());
    EXPECT_EQ(position, 0u);
    EXPECT_TRUE(TailWord(text, 0, position).Empty());
}

TEST(QuotedParameter, MovesTheIndexToTheWordWhereTheTextEnds) {
    SetCommandTail(" c:\\src\\*.c \"hello  world\" /s");
    std::int16_t index = 2;
    bool found = false;
    EXPECT_EQ(QuotedParameter(index, found).View(), "hello  world");
    EXPECT_TRUE(found);
    EXPECT_EQ(index, 3);

    SetCommandTail(" \"abc def");  // no closing quote: up to the end, on the last word
    index = 1;
    EXPECT_EQ(QuotedParameter(index, found).View(), "abc def");
    EXPECT_EQ(index, 2);

    index = 3;  // no such tail word
    EXPECT_TRUE(QuotedParameter(index, found).Empty());
    EXPECT_FALSE(found);
    EXPECT_EQ(index, 3);
}

TEST(NextParameter, AtTheLastParameterChangesNothing) {
    SetCommandTail(" one 'two three' four");
    ParameterValue out;
    out.Bytes = "unchanged";
    std::int16_t index = 1;
    NextParameter(index, true, true, out);
    EXPECT_EQ(out.Bytes.View(), "two three");
    EXPECT_EQ(index, 3);
    NextParameter(index, false, false, out);
    EXPECT_EQ(out.Bytes.View(), "four");
    EXPECT_EQ(index, 4);
    NextParameter(index, true, true, out);
    EXPECT_EQ(out.Bytes.View(), "four");
    EXPECT_EQ(index, 4);
}

TEST(ParamStr, GivesTheWordsOfTheTail) {
    SetCommandTail(" /s\x01*.c  \"a b\"");
    EXPECT_EQ(ParamCount(), 4);
    EXPECT_EQ(ParamStr(1).View(), "/s");
    EXPECT_EQ(ParamStr(2).View(), "*.c");
    EXPECT_EQ(ParamStr(3).View(), "\"a");
    EXPECT_EQ(ParamStr(4).View(), "b\"");
    EXPECT_TRUE(ParamStr(0).Empty());
    EXPECT_TRUE(ParamStr(5).Empty());
}

}  // namespace
}  // namespace gx
