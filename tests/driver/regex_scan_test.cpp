// /R through the driver: the command line that gives a pattern, the scan of both modes
// over block seams and line limits, lines not searched, and what the screen says of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/file_record.h"
#include "driver/file_scan.h"
#include "driver/screen_text.h"
#include "driver_fixture.h"
#include "platform/command_tail.h"

namespace gx::testing {
namespace {

class RegexTest : public DriverTest {
protected:
    // Reads the command line typed after the program's name, as the main sequence does.
    static std::string Parse(const std::string& typed) {
        SetCommandTail(" " + typed);
        return std::string(CommandLineErrorText(ParseCommandLine()).View());
    }

    // A command line typed, and what the scan of a file tells with it.
    struct ToldCase {
        std::string typed;
        std::vector<std::string> told;
    };
    // Reads each case's command line and scans the file name at every block size given,
    // with the bulk path and without: every scan must tell what the case says.
    static void ExpectToldAtEveryBlock(std::string_view name, const std::vector<ToldCase>& cases,
                                       const std::vector<std::uint16_t>& blocks);
};

// What a scan tells, as text: "n:reported" for a match, "n not searched", and the
// lines counted at the end.
class ToldEvents final : public ScanEvents {
public:
    std::vector<std::string> Told;
    std::uint32_t LinesCounted = 0;
    bool Lines(std::uint32_t count) override {
        LinesCounted += count;
        return true;
    }
    bool Match(std::int32_t lineNumber, const Text&, ShownMark, std::string_view reported) override {
        Told.push_back(std::to_string(lineNumber) + ":" + std::string(reported));
        return true;
    }
    bool NotSearched(std::int32_t lineNumber) override {
        Told.push_back(std::to_string(lineNumber) + " not searched");
        return true;
    }
};

// Scans the file name with the run's setup in buffers of its own.
std::vector<std::string> ScanTold(std::string_view name, bool longName) {
    static auto room = std::make_unique<ScanBuffers>();
    const ScanSetup setup = MakeScanSetup();
    ToldEvents told;
    EXPECT_TRUE(OpenNamedInput(room->Input, name, longName));
    SetTextBuffer(room->Input, room->Block, setup.BlockBytes);
    ScanLines(*room, setup, told);
    CloseTextInput(room->Input);
    told.Told.push_back("lines " + std::to_string(told.LinesCounted));
    return told.Told;
}

void RegexTest::ExpectToldAtEveryBlock(std::string_view name, const std::vector<ToldCase>& cases,
                                       const std::vector<std::uint16_t>& blocks) {
    for (const ToldCase& c : cases) {
        for (const std::uint16_t block : blocks) {
            for (const bool bulk : {true, false}) {
                SCOPED_TRACE(c.typed + " block " + std::to_string(block) + (bulk ? " bulk" : ""));
                ResetRunRecords();
                ASSERT_EQ(Parse(c.typed), "");
                ScopedScanBlock blockSize(block);
                ScopedBlockScan bulkPath(bulk);
                EXPECT_EQ(ScanTold(name, false), c.told);
            }
        }
    }
}

TEST_F(RegexTest, TheCommandLineKeepsAPatternAsTypedAndTakesDottedValuesAfterTheMask) {
    struct Case {
        std::string typed;
        std::string match;  // the match string held
        std::string mask;
        bool compiled;
        std::string error;
    };
    const Case cases[] = {
        {"/R *.c \\bfoo\\d+", "\\bfoo\\d+", "*.C", true, ""},   // not upper-cased: \b stays \b
        {"*.c -r TODO|FIXME", "TODO|FIXME", "*.C", true, ""},
        {"/R *.c foo", "FOO", "*.C", false, ""},                 // a plain literal: the fixed string
        {"/R *.c a.b", "a.b", "*.C", true, ""},
        {"/R a.b /M *.c", "a.b", "*.C", true, ""},
        {"/R /M *.c x.*y", "x.*y", "*.C", true, ""},
        {"a.b /R", "", "A.B", false, ""},                        // the first dotted value is the mask
        {"/R /U *.c caf\xC3\xA9s?", "caf\xC3\xA9s?", "*.c", true, ""},
        {"/R *.c (abc", "", "", false, "Regular expression error at offset 4: missing closing parenthesis"},
        {"/R /U *.c a+\xFF", "", "", false, "Regular expression error at offset 2: UTF-8 error: illegal byte (0xfe or 0xff)"},
        {"/R *.c a.b c.d", "", "", false, "More than one match string specified"},
        {"*.c a.b", "", "", false, "More than one file mask specified"},  // without /R as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ResetRunRecords();
        ASSERT_EQ(Parse(c.typed), c.error);
        if (!c.error.empty()) continue;
        EXPECT_EQ(SearchSettings.MatchString.View(), c.match);
        EXPECT_EQ(SearchSettings.FileMask.View(), c.mask);
        EXPECT_EQ(MatchPattern.Ready(), c.compiled);
        EXPECT_TRUE(SearchSettings.Regex);
    }
}

// Lines of the default mode: a match across the seams at every block size, the 1024th
// byte of a line matched and the 1025th not, a line the pattern needs too much work on.
TEST_F(RegexTest, DefaultModeLinesMatchAcrossSeamsUpToTheLineLimitWithOrWithoutTheBulkPath) {
    const std::string at1024 = std::string(1023, 'x') + "Q" + "\r\n";
    const std::string at1025 = std::string(1024, 'x') + "Q" + "\r\n";
    const std::string hostile = std::string(1023, 'a') + "b\r\n";
    dos.AddFile("C:\\WORK\\A.TXT", "one\r\nthe Quick fox\r\n" + at1024 + at1025 + hostile + "aaa\r\nno\r\n" +
                                       "caf\x82 q\r\n");
    ExpectToldAtEveryBlock("C:\\WORK\\A.TXT",
                           {
                               {"/R *.txt q$", {"3:" + std::string(1023, 'x') + "Q", "8:caf\x82 q", "lines 8"}},
                               {"/R /C *.txt Q\\w+", {"2:the Quick fox", "lines 8"}},
                               {"/R *.txt (a+)+$", {"5 not searched", "6:aaa", "lines 8"}},
                               {"/R *.txt ^CAFE\\b", {"8:caf\x82 q", "lines 8"}},
                           },
                           {1, 7, 64, ScanBlockSize});
}

// The literals a pattern needs let the bulk path pass lines without them; a line that
// holds one is still matched as read: only its first 1024 bytes, never with the next
// line, and a literal cut by a seam or by Ctrl-Z is found as without the bulk path.
TEST_F(RegexTest, DefaultModeLiteralsOfAPatternPassLinesWithoutThemAndNoLineMatchesMore) {
    const std::string pastLimit = std::string(1020, 'x') + " search here\r\n";  // "search" from byte 1021
    const std::string atLimit = std::string(1017, 'x') + " search\r\n";         // ends at byte 1024
    dos.AddFile("C:\\WORK\\L.TXT", "a BIOS\r\nWriteLn b\r\n" + pastLimit + atLimit +
                                       "research\r\nthe Testing\r\nBIOS\nWriteLn\r\nsearch\x1a\r\nWriteLn\r\n"
                                       "\x1a" "BIOS\r\n");
    const std::string cut = std::string(1017, 'x') + " search";
    const std::vector<ToldCase> cases = {
        {"/R /C *.txt BIOS|WriteLn", {"1:a BIOS", "2:WriteLn b", "7:BIOS\nWriteLn", "9:WriteLn", "lines 9"}},
        {"/R /C *.txt BIOS\\s+WriteLn", {"7:BIOS\nWriteLn", "lines 9"}},  // never across a CR
        {"/R /C *.txt S$", {"1:a BIOS", "lines 9"}},
        {"/R /C *.txt \\bsearch\\b", {"4:" + cut, "8:search\x1a", "lines 9"}},
        {"/R *.txt \\bSEARCH$", {"4:" + cut, "lines 9"}},
        {"/R *.txt [A-Z][a-z]+ing\\b", {"6:the Testing", "lines 9"}},
        {"/R *.txt (?:Q|T)est|zzz", {"6:the Testing", "lines 9"}},
    };
    ExpectToldAtEveryBlock("C:\\WORK\\L.TXT", cases, {1, 7, 64, 1030, ScanBlockSize});
}

// Lines of the host's own text: held whole however long, their ends LF, CR or CR LF
// whatever the reads cut; the hostile line is not searched and the search goes on.
TEST_F(RegexTest, HostLinesAreMatchedWholeAcrossEveryReadAndTheHostileOneIsNotSearched) {
    SearchSettings.HostText = true;
    const std::string longLine = std::string(20000, 'y') + " END";
    dos.AddFile("C:\\WORK\\b.txt", "alpha\nBeta\r\ngamma\r" + longLine + "\n" + std::string(100000, 'a') +
                                       "b\r\n\r\naaa\n\xFF\xFE Beta");
    struct Case {
        std::string typed;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"/R /U *.txt ^beta", {"2:Beta", "lines 8"}},
        {"/R /U *.txt \\bend$", {"4:\xE2\x80\xA6" + std::string(23, 'y') + " END", "lines 8"}},
        {"/R /U *.txt (a+)+$", {"1:alpha", "2:Beta", "3:gamma", "5 not searched", "7:aaa", "8:\xFF\xFE Beta", "lines 8"}},
        {"/R /U *.txt ^$", {"6:", "lines 8"}},
        {"/R /U /C *.txt m+a$", {"3:gamma", "lines 8"}},
        {"/R /U /C *.txt Beta$", {"2:Beta", "8:\xFF\xFE Beta", "lines 8"}},
        // Literals every match holds pass the lines without them; never across a line end.
        {"/R /U /C *.txt Beta|gam", {"2:Beta", "3:gamma", "8:\xFF\xFE Beta", "lines 8"}},
        {"/R /U *.txt \\bEND|alp", {"1:alpha", "4:\xE2\x80\xA6" + std::string(23, 'y') + " END", "lines 8"}},
        {"/R /U *.txt ^be(?:ta)", {"2:Beta", "lines 8"}},
        {"/R /U *.txt beta\\s+gam", {"lines 8"}},
    };
    for (const Case& c : cases) {
        for (const std::uint16_t delivered : {std::uint16_t{1}, std::uint16_t{5}, std::uint16_t{0}}) {
            for (const bool bulk : {true, false}) {
                SCOPED_TRACE(c.typed + " reads of " + std::to_string(delivered) + (bulk ? " bulk" : ""));
                ResetRunRecords();
                ASSERT_EQ(Parse(c.typed), "");
                dos.Deliveries = {delivered};
                ScopedBlockScan bulkPath(bulk);
                EXPECT_EQ(ScanTold("C:\\WORK\\b.txt", true), c.told);
            }
        }
    }
}

// Ignoring case, the host's s and k have other cases beyond ASCII: a line that holds
// only those is not passed for want of the ASCII letter.
TEST_F(RegexTest, HostLiteralsIgnoringCaseKeepTheOtherCasesBeyondAscii) {
    SearchSettings.HostText = true;
    dos.AddFile("C:\\WORK\\u.txt", "\xC5\xBFtar\n\xE2\x84\xAA" "elvin\nplain\n");
    struct Case {
        std::string typed;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"/R /U *.txt sta[r]", {"1:\xC5\xBFtar", "lines 3"}},                 // the long s
        {"/R /U *.txt ke(l)vin", {"2:\xE2\x84\xAA" "elvin", "lines 3"}},     // the Kelvin sign
        {"/R /U *.txt pla(i)n|ta[r]", {"1:\xC5\xBFtar", "3:plain", "lines 3"}},
    };
    for (const Case& c : cases) {
        for (const bool bulk : {true, false}) {
            SCOPED_TRACE(c.typed + (bulk ? " bulk" : ""));
            ResetRunRecords();
            ASSERT_EQ(Parse(c.typed), "");
            ScopedBlockScan bulkPath(bulk);
            EXPECT_EQ(ScanTold("C:\\WORK\\u.txt", true), c.told);
        }
    }
}

TEST_F(RegexTest, ALineNotSearchedTravelsInTheRecordAndIsCountedAndNotedAtTheLastPause) {
    // The record of a reader thread carries it between the lines around it.
    struct OneChunk final : RecordWriter {
        OneChunk() : RecordWriter(Chunks) { Chunks.Chunk[0] = Bytes; }
        bool RoomUpTo(std::uint64_t) override { return true; }
        RecordChunks Chunks;
        unsigned char Bytes[ChunkBytes];
    };
    OneChunk writer;
    const RecordChunks& ring = writer.Chunks;
    writer.CountLines(4);
    ASSERT_TRUE(writer.WriteNotSearched(4));
    writer.CountLines(2);
    ASSERT_TRUE(writer.WriteCountedLines());
    RecordEvent event;
    std::uint64_t from = 0;
    ASSERT_TRUE(ReadRecordEvent(ring, from, writer.Written(), event));
    EXPECT_TRUE(event.IsNotSearched);
    EXPECT_FALSE(event.IsMatch);
    EXPECT_EQ(event.Lines, 4u);
    EXPECT_EQ(event.LineNumber, 4);
    ASSERT_TRUE(ReadRecordEvent(ring, from, writer.Written(), event));
    EXPECT_FALSE(event.IsNotSearched);
    EXPECT_EQ(event.Lines, 2u);

    // The screen counts it and says so on the prompt row, left of the prompt, at the end.
    ASSERT_EQ(Parse("/R *.txt (a+)+$"), "");
    dos.AddFile("C:\\WORK\\H.TXT", std::string(1023, 'a') + "b\r\n" + std::string(1023, 'a') + "b\r\n");
    DrawListWindow();
    ScanFile("C:\\WORK\\H.TXT");
    EXPECT_EQ(SearchTotals.LinesNotSearched, 2);
    EXPECT_EQ(SearchTotals.LinesSearched, 2);
    EXPECT_EQ(SearchTotals.MatchesFound, 0);
    ShowNotSearchedNote();
    EXPECT_EQ(Cells(24, 19, 40), " 2 lines not searched ");
    EXPECT_EQ(NotSearchedWarning("d/h.txt", 7), "d/h.txt:7: not searched: the pattern needs too much work on this line");
}

}  // namespace
}  // namespace gx::testing
