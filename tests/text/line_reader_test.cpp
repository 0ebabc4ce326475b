// The line reader against its rules: named cases, and a seeded comparison with a plain
// splitter written from the rules alone, over many buffer sizes and read patterns so
// that every block seam is crossed, with and without a read error at a chosen block.

#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/memory_dos_host.h"

namespace gx {
namespace {

LineBytes LineBuffer;  // the line every read goes into, as the scan has one

using testing::MemoryDosHost;
using testing::ScopedDosHost;
using namespace std::string_literals;

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr char CtrlZ = '\x1A';

// One line as the rules define it, with where it ended in the data.
struct ExpectedLine {
    std::string Bytes;
    std::size_t CrOffset;  // offset of its CR, or npos for a last line without one
};

// The rules, read plainly: before each line the text has ended if no byte is left or the
// next byte is Ctrl-Z. Otherwise the line runs to the next CR, and an LF right after that
// CR is part of the line end. A line keeps its first 1024 bytes. A last line without CR
// loses the Ctrl-Z bytes at the end of what it keeps, and is no line if nothing is left.
std::vector<ExpectedLine> SplitByRules(const std::string& data) {
    std::vector<ExpectedLine> lines;
    std::size_t start = 0;
    while (start < data.size() && data[start] != CtrlZ) {
        const std::size_t cr = data.find(CR, start);
        std::string kept = data.substr(start, std::min<std::size_t>(
                                                  cr == std::string::npos ? data.size() - start
                                                                          : cr - start,
                                                  1024));
        if (cr == std::string::npos) {
            while (!kept.empty() && kept.back() == CtrlZ) kept.pop_back();
            if (!kept.empty()) lines.push_back({kept, std::string::npos});
            break;
        }
        lines.push_back({kept, cr});
        start = cr + 1;
        if (start < data.size() && data[start] == LF) ++start;
    }
    return lines;
}

std::vector<std::string> BytesOf(const std::vector<ExpectedLine>& lines) {
    std::vector<std::string> bytes;
    for (const ExpectedLine& line : lines) bytes.push_back(line.Bytes);
    return bytes;
}

// Reads every line the way the file scan does (end test, then read) with a buffer of
// exactly size bytes, checking the reader's invariant and its reports after each step.
constexpr const char* FileName = "C:\\WORK\\F.TXT";

// A host serving data as FileName.
MemoryDosHost HostWith(const std::string& data) {
    MemoryDosHost host;
    host.AddFile(FileName, data);
    return host;
}

std::vector<std::string> ReadAllLines(MemoryDosHost& host, std::uint16_t size) {
    ScopedDosHost inForce(host);
    TextInput file;
    EXPECT_TRUE(OpenTextInput(file, Text(FileName)));
    const auto buffer = std::make_unique<unsigned char[]>(size);
    SetTextBuffer(file, buffer.get(), size);
    std::vector<std::string> lines;
    const std::size_t bound = host.Files.front().Contents.size() + 2;  // no more lines than bytes
    while (!AtTextEnd(file) && ReadTextLine(file, LineBuffer)) {
        EXPECT_LE(file.ReadPosition, file.FillEnd);
        EXPECT_LE(file.FillEnd, file.BufferSize);
        EXPECT_LE(file.LineLength, LineLimit);
        EXPECT_EQ(LineBuffer[file.LineLength], 0);
        lines.emplace_back(reinterpret_cast<const char*>(LineBuffer.data()), file.LineLength);
        if (lines.size() > bound) {
            ADD_FAILURE() << "the reader does not come to an end";
            break;
        }
    }
    CloseTextInput(file);
    EXPECT_EQ(host.CloseCount, 1);
    for (std::uint16_t asked : host.SizesAsked) EXPECT_EQ(asked, size) << "a partial block asked";
    return lines;
}

std::vector<std::string> ReadAllLines(const std::string& data, std::uint16_t size) {
    MemoryDosHost host = HostWith(data);
    return ReadAllLines(host, size);
}

const std::string X1024(1024, 'x');

struct NamedCase {
    const char* Name;
    std::string Data;
    std::vector<std::string> Lines;
};

const NamedCase NamedCases[] = {
    {"CR LF, CR alone and LF alone", "a\r\nb\rc\nd", {"a", "b", "c\nd"}},
    {"CR CR LF gives a line, then an empty one", "text\r\r\n", {"text", ""}},
    {"a line of exactly 1024 is whole", X1024 + "\r\nnext\r\n", {X1024, "next"}},
    {"a line of 1025 keeps 1024 and is one line", X1024 + "y\r\nnext\r\n", {X1024, "next"}},
    {"a much longer line is one line", X1024 + std::string(5000, 'y') + "\r\nnext", {X1024, "next"}},
    {"an empty file has no line", "", {}},
    {"a first byte of Ctrl-Z has no line", "\x1A" "abc\r\n", {}},
    {"a last line without CR is delivered", "abc\r\ndef", {"abc", "def"}},
    {"trailing Ctrl-Z leave a last line", "abc\r\ndef\x1A\x1A", {"abc", "def"}},
    {"a last line of Ctrl-Z alone is none", "abc\r\n\x1A\x1A", {"abc"}},
    {"Ctrl-Z after a line end ends the text", "abc\r\n\x1A" "def\r\nghi\r\n", {"abc"}},
    {"Ctrl-Z inside a line is ordinary", "ab\x1A" "cd\r\nef\x1A\r\n", {"ab\x1A" "cd", "ef\x1A"}},
    {"a file ending in CR has no empty last line", "abc\r", {"abc"}},
    {"a file ending in CR LF has no empty last line", "abc\r\n", {"abc"}},
    {"LF-only lines make one line of 1024", std::string(700, 'a') + "\n" + std::string(700, 'b') + "\n",
     {std::string(700, 'a') + "\n" + std::string(323, 'b')}},
    {"LF CR pairs leave the LF in the line", "ab\n\rcd\n\r", {"ab\n", "cd\n"}},
    {"a NUL is stored with the line", "a\0b\r\nc"s, {"a\0b"s, "c"}},
    {"an empty line between others", "a\r\n\r\nb", {"a", "", "b"}},
    {"a lone CR makes one empty line", "\r", {""}},
};

class NamedLineCases : public ::testing::TestWithParam<std::uint16_t> {};

// Every named case gives the same lines whatever the buffer size, so seams never show.
TEST_P(NamedLineCases, GiveTheirLinesWithThisBuffer) {
    for (const NamedCase& c : NamedCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadAllLines(c.Data, GetParam()), c.Lines);
        EXPECT_EQ(BytesOf(SplitByRules(c.Data)), c.Lines) << "the reference splitter disagrees";
    }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, NamedLineCases,
                         ::testing::Values(1, 2, 3, 4, 7, 64, 1023, 1024, 1025, 8192));

TEST(LineReader, CrEndingOneBlockAndLfOpeningTheNextIsOneLineEnd) {
    const std::string data = std::string(8191, 'x') + "\r\n" + "after\r\n";
    MemoryDosHost host = HostWith(data);
    EXPECT_EQ(ReadAllLines(host, 8192), (std::vector<std::string>{X1024, "after"}));
}

TEST(LineReader, EveryBlockReadAsksForTheWholeBuffer) {
    MemoryDosHost host = HostWith(std::string(20000, 'a') + "\r\n");
    ReadAllLines(host, 8192);
    EXPECT_GE(host.SizesAsked.size(), 3u);
    EXPECT_LE(host.SizesAsked.size(), 5u) << "the file is read in whole blocks";
}

TEST(LineReader, NothingAfterACtrlZAtALineStartIsRead) {
    MemoryDosHost host = HostWith("ab\r\n\x1A" + std::string(100, 'x') + "\r\n");
    EXPECT_EQ(ReadAllLines(host, 4), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(host.SizesAsked.size(), 2u);
}

TEST(LineReader, AClosedOrUnopenedFileDeliversNothingAndReadsNothing) {
    MemoryDosHost host;
    host.AddFile("C:\\F.TXT", "abc\r\n");
    host.OpenError = DosFileNotFound;
    ScopedDosHost inForce(host);
    unsigned char buffer[16];

    TextInput never;
    SetTextBuffer(never, buffer, sizeof buffer);
    EXPECT_FALSE(ReadTextLine(never, LineBuffer));

    TextInput failed;
    EXPECT_FALSE(OpenTextInput(failed, Text("C:\\NONE.TXT")));
    EXPECT_FALSE(failed.OpenForInput);
    SetTextBuffer(failed, buffer, sizeof buffer);
    EXPECT_TRUE(AtTextEnd(failed));
    EXPECT_FALSE(ReadTextLine(failed, LineBuffer));

    host.OpenError = 0;
    TextInput closed;
    ASSERT_TRUE(OpenTextInput(closed, Text("C:\\F.TXT")));
    SetTextBuffer(closed, buffer, sizeof buffer);
    CloseTextInput(closed);
    CloseTextInput(closed);
    EXPECT_EQ(host.CloseCount, 1);
    EXPECT_FALSE(ReadTextLine(closed, LineBuffer));
    EXPECT_TRUE(host.SizesAsked.empty());
}

// A random file from CR, LF, Ctrl-Z, NUL and letters, with runs of letters around the
// line limit and across block seams.
std::string RandomFile(std::mt19937& random) {
    std::string data;
    const int pieces = std::uniform_int_distribution<int>(0, 40)(random);
    std::uniform_int_distribution<int> kind(0, 99);
    for (int i = 0; i < pieces; ++i) {
        const int k = kind(random);
        if (k < 30) {
            data.append(std::uniform_int_distribution<std::size_t>(0, 6)(random), 'a' + k % 3);
        } else if (k < 40) {
            data.append(std::uniform_int_distribution<std::size_t>(1018, 1030)(random), 'b');
        } else if (k < 44) {
            data.append(std::uniform_int_distribution<std::size_t>(0, 2500)(random), 'c');
        } else if (k < 64) {
            data += "\r\n";
        } else if (k < 76) {
            data += CR;
        } else if (k < 86) {
            data += LF;
        } else if (k < 92) {
            data += '\0';
        } else {
            data += CtrlZ;
        }
    }
    return data;
}

constexpr std::uint16_t SeamSizes[] = {1, 2, 3, 5, 7, 64, 1023, 1024, 1025, 8192};

TEST(LineReader, AgreesWithTheRulesOnRandomFiles) {
    std::mt19937 random(20240601);
    for (int round = 0; round < 300; ++round) {
        const std::string data = RandomFile(random);
        const std::vector<std::string> expected = BytesOf(SplitByRules(data));
        for (std::uint16_t size : SeamSizes) {
            for (std::uint32_t shortReads : {0u, 1u + static_cast<std::uint32_t>(round)}) {
                SCOPED_TRACE(::testing::Message() << "round " << round << ", buffer " << size
                                                  << ", short reads " << shortReads);
                MemoryDosHost host = HostWith(data);
                host.ShortReadSeed = shortReads;
                const std::vector<std::string> got = ReadAllLines(host, size);
                ASSERT_EQ(got.size(), expected.size());
                ASSERT_TRUE(got == expected) << "a line differs";
            }
        }
    }
}

// With a read error, the lines delivered are exactly the whole lines whose CR lies in
// the bytes read before the error; a line the error cuts is dropped, and nothing is read
// after it. An error after the end of the data has been seen changes nothing.
TEST(LineReader, ReadErrorAtAChosenBlockEndsTheTextAfterTheWholeLines) {
    std::mt19937 random(977);
    for (int round = 0; round < 300; ++round) {
        const std::string data = RandomFile(random);
        const std::vector<ExpectedLine> all = SplitByRules(data);
        for (std::uint16_t size : SeamSizes) {
            const int reads = static_cast<int>(data.size() / size) + 2;
            const int failAt = std::uniform_int_distribution<int>(0, reads)(random);
            SCOPED_TRACE(::testing::Message() << "round " << round << ", buffer " << size
                                              << ", failing read " << failAt);
            MemoryDosHost host = HostWith(data);
            host.ReadError = DosReadFault;
            host.FailingRead = failAt;
            host.ShortReadSeed = round % 2 == 0 ? 0 : static_cast<std::uint32_t>(round);
            const std::vector<std::string> got = ReadAllLines(host, size);
            const bool failed = static_cast<int>(host.SizesAsked.size()) > failAt;
            if (failed) {
                ASSERT_EQ(static_cast<int>(host.SizesAsked.size()), failAt + 1)
                    << "a read after the error";
            }
            const bool cut = failed && !host.LastOpen().FailedAfterEnd;
            std::vector<std::string> expected;
            for (const ExpectedLine& line : all)
                if (!cut || (line.CrOffset != std::string::npos && line.CrOffset < host.LastOpen().Position))
                    expected.push_back(line.Bytes);
            ASSERT_EQ(got.size(), expected.size());
            ASSERT_TRUE(got == expected) << "a line differs";
        }
    }
}

TEST(LineReader, ReadErrorNamedCases) {
    struct Case {
        const char* Name;
        std::string Data;
        std::uint16_t Size;
        int FailAt;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        {"before the first line", "abc\r\n", 8, 0, {}},
        {"inside a line drops it", "abc\r\ndefghij\r\n", 8, 1, {"abc"}},
        {"right after a CR at a block end keeps the line", "abcdefg\r" "\nxyz\r\n", 8, 1, {"abcdefg"}},
        {"at a line start ends the text", "abcdef\r\n" "xyz\r\n", 8, 1, {"abcdef"}},
        {"on the read that finds the end drops a last line without CR", "abc\r\nde", 8, 1, {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MemoryDosHost host = HostWith(c.Data);
        host.ReadError = DosReadFault;
        host.FailingRead = c.FailAt;
        EXPECT_EQ(ReadAllLines(host, c.Size), c.Lines);
    }
}

TEST(FindBytes, AnswersTheFirstOccurrenceOrMinusOne) {
    struct Case {
        std::string Text;
        std::string Pattern;
        std::int16_t Answer;
    };
    const Case cases[] = {
        {"abc", "", -1},        {"", "a", -1},         {"ab", "abc", -1},    {"abc", "c", 2},
        {"a\rb\r", "\r", 1},    {"abab", "bab", 1},    {"aaab", "aab", 1},   {"abc", "abc", 0},
        {"abcabd", "abd", 3},   {"xyz", "q", -1},      {"x\0y"s, "\0"s, 1},
    };
    for (const Case& c : cases) {
        const auto* text = reinterpret_cast<const unsigned char*>(c.Text.data());
        const auto* pattern = reinterpret_cast<const unsigned char*>(c.Pattern.data());
        EXPECT_EQ(FindBytes(text, static_cast<std::uint16_t>(c.Text.size()), pattern,
                            static_cast<std::uint16_t>(c.Pattern.size())),
                  c.Answer)
            << "'" << c.Pattern << "' in '" << c.Text << "'";
    }
}

}  // namespace
}  // namespace gx
