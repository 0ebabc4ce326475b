// The host text scan (/U) against the plain references: the line rules as a table, the
// folded search, the part of a long line that is shown, block seams crossed at every
// place by short reads, a failing read, and a line of 1 GB read in the scan's fixed
// buffers.

#include "text/host_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host_text_reference.h"
#include "support/memory_dos_host.h"

namespace gx {
namespace {

using testing::MemoryDosHost;
using testing::ScopedDosHost;
using namespace std::string_literals;

// The scan's state lives in one record of fixed buffers: a line of any length takes the
// same memory, since nothing in it grows with the line.
static_assert(sizeof(HostLineScan) < 12 * 1024, "the scan holds a block and small buffers");

HostLineScan TheScan;  // one scan record, as the program has one
constexpr const char* FileName = "C:\\WORK\\FILE.TXT";

// Scans the file host serves as the program does: passed lines counted in bulk, the
// matching lines with their shown text.
reference::ScanReport ScanServed(DosHost& host, const std::string& match, bool ignoreCase,
                                 bool* readFailed = nullptr) {
    ScopedDosHost scoped(host);
    TextInput file;
    reference::ScanReport report;
    EXPECT_TRUE(OpenTextInput(file, Text(FileName)));
    const HostPattern pattern = PrepareHostPattern(Text(match), ignoreCase);
    StartHostScan(TheScan);
    for (;;) {
        const HostScanStep step = ScanHostLines(TheScan, file, pattern);
        report.Lines += step.PassedLines;
        if (step.MatchingLine) {
            ++report.Lines;
            report.Matches.push_back({report.Lines, std::string(HostShownText(TheScan).View())});
        }
        if (step.Ended) break;
    }
    if (readFailed != nullptr) *readFailed = file.ReadFailed;
    CloseTextInput(file);
    return report;
}

reference::ScanReport ScanText(const std::string& data, const std::string& match, bool ignoreCase,
                               std::uint32_t shortReads = 0) {
    MemoryDosHost host;
    host.AddFile(FileName, data);
    host.ShortReadSeed = shortReads;
    return ScanServed(host, match, ignoreCase);
}

struct LineCase {
    const char* Name;
    std::string Data;
    std::string Match;
    std::uint32_t Lines;                 // from the rules, by hand
    std::vector<std::uint32_t> Matching; // line numbers, by hand
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

std::vector<LineCase> LineCases() {
    const std::string seam = Repeat('a', 8190) + "needle" + Repeat('b', 20) + "\n";
    return {
        {"empty file", "", "x", 0, {}},
        {"LF lines", "one\ntwo x\nthree\n", "x", 3, {2}},
        {"CR lines", "one\rtwo x\rthree\r", "x", 3, {2}},
        {"CR LF lines", "one\r\ntwo x\r\nthree\r\n", "x", 3, {2}},
        {"LF CR is two ends", "x\n\ry\n\r", "y", 4, {3}},
        {"mixed ends", "a\nb\r\nc\rd\n\ne x", "x", 6, {6}},
        {"empty lines", "\n\n\r\n\r", "x", 4, {}},
        {"last line without end", "a\nlast x", "x", 2, {2}},
        {"Ctrl-Z is an ordinary byte", "a\x1A" "b\n\x1A\nx\x1A\x1A", "\x1A", 3, {1, 2, 3}},
        {"match after Ctrl-Z", "\x1A\x1A" "x\n", "x", 1, {1}},
        {"NUL inside a line", "a\0b x\n"s, "x", 1, {1}},
        {"line end inside the match string", "a\nb\n", "a\nb", 2, {}},
        {"line across a block seam", Repeat('a', 8191) + "\n" + Repeat('b', 9000) + "x\n", "x", 2, {2}},
        {"CR LF across a block seam", Repeat('a', 8191) + "\r\nx\n", "x", 2, {2}},
        {"match across a block seam", seam + seam, "needle", 2, {1, 2}},
        {"5,000-byte line, match past 1024", Repeat('m', 4000) + "FOUND" + Repeat('m', 995) + "\nx", "found", 2, {1}},
        {"long line after a short one", "short\n" + Repeat('m', 600) + "found" + Repeat('n', 300) + "\n", "found", 2, {2}},
        {"match in the last bytes", "abc\n" + Repeat('z', 20000) + "tail", "tail", 2, {2}},
    };
}

TEST(HostLines, FollowTheRulesAndTheReference) {
    for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(c.Name);
        const reference::ScanReport expected = reference::Scan(c.Data, c.Match, true);
        ASSERT_EQ(expected.Lines, c.Lines) << "the reference itself";
        std::vector<std::uint32_t> numbers;
        for (const auto& m : expected.Matches) numbers.push_back(m.Number);
        ASSERT_EQ(numbers, c.Matching) << "the reference itself";
        for (std::uint32_t shortReads : {0u, 1u, 7u}) {
            for (std::size_t steps : {64u, 32u, 16u, 0u}) {
                LimitHostVectorSteps(steps);
                EXPECT_EQ(ScanText(c.Data, c.Match, true, shortReads), expected)
                    << "short reads " << shortReads << ", steps " << steps;
            }
        }
        LimitHostVectorSteps(64);
    }
}

TEST(HostLines, CrLfFileCountsAsWithoutHostText) {
    // A CR LF file has the same lines whichever rule reads it.
    const std::string data = "first\r\nsecond\r\n\r\nfourth\r\n";
    EXPECT_EQ(ScanText(data, "zzz", true).Lines, 4u);
}

TEST(HostLines, LongLineShowsTheMatchAfterTheMark) {
    const std::string line = Repeat('m', 4000) + "FOUND" + Repeat('n', 995);
    const reference::ScanReport report = ScanText(line + "\n", "found", true);
    ASSERT_EQ(report.Matches.size(), 1u);
    const std::string& shown = report.Matches[0].Shown;
    EXPECT_EQ(shown.size(), HostShownLimit);
    EXPECT_EQ(shown.substr(0, 3), "\xE2\x80\xA6");
    EXPECT_EQ(shown.substr(3, HostShownLead), Repeat('m', HostShownLead));
    EXPECT_EQ(shown.substr(3 + HostShownLead, 5), "FOUND");
}

TEST(HostLines, ShortMatchingLineIsShownWhole) {
    const reference::ScanReport report = ScanText("x \xC3\xA9t\xC3\xA9\n", "\xC3\x89T", true);
    ASSERT_EQ(report.Matches.size(), 1u);
    EXPECT_EQ(report.Matches[0].Shown, "x \xC3\xA9t\xC3\xA9");
}

struct WindowCase {
    std::uint64_t Start, End, Window;
};

TEST(HostLines, ShownWindowPlacesTheOccurrenceInView) {
    const WindowCase cases[] = {
        {0, 5, 0},       // at the start
        {250, 255, 0},   // ends on the last byte shown from the start
        {251, 256, 227}, // one byte further: the lead before it, after the mark
        {4000, 4005, 4000 - HostShownLead},
        {1000, 1240, 988},  // a long occurrence leaves less lead: 252 - 240 = 12
        {1000, 1300, 1000}, // longer than the room: its start first
    };
    for (const WindowCase& c : cases) {
        EXPECT_EQ(ShownWindowStart(c.Start, c.End), c.Window) << c.Start << ".." << c.End;
        const std::uint64_t start = ShownWindowStart(c.Start, c.End);
        EXPECT_LE(start, c.Start);
        if (c.End - c.Start <= ShownWindowLength(start)) {
            EXPECT_LE(c.End, start + ShownWindowLength(start));
        }
    }
    EXPECT_EQ(ShownWindowLength(0), 255u);
    EXPECT_EQ(ShownWindowLength(1), 252u);
}

TEST(HostLines, ShownTextLeavesACutCharacterOutWhole) {
    const std::string euro = "\xE2\x82\xAC";
    const auto shown = [](const std::string& bytes, bool leftOut, bool cut) {
        return std::string(ShownLineText(reinterpret_cast<const unsigned char*>(bytes.data()),
                                         bytes.size(), leftOut, cut)
                               .View());
    };
    EXPECT_EQ(shown("ab" + euro.substr(0, 2), false, true), "ab");
    EXPECT_EQ(shown("ab" + euro, false, true), "ab" + euro);
    EXPECT_EQ(shown("ab\xE2", false, true), "ab");
    EXPECT_EQ(shown("ab\xE2", false, false), "ab\xE2");  // the line's own last byte stays
    EXPECT_EQ(shown("ab\x80\x80\x80", false, true), "ab\x80\x80\x80");
    EXPECT_EQ(shown("ab", true, false), "\xE2\x80\xA6" "ab");
}

TEST(HostLines, CountLineEndsOverEveryVectorSeam) {
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        std::string data(1 + random() % 300, 'a');
        for (char& c : data) {
            const unsigned pick = random() % 8;
            c = pick == 0 ? '\r' : pick == 1 ? '\n' : 'a';
        }
        // The first byte is never an LF of an earlier CR in the scan; the reference is
        // the splitter with a closing byte, so every end is counted once.
        if (data[0] == '\n') data[0] = 'a';
        const std::size_t expected = reference::SplitHostLines(data + "z").size() - 1;
        EXPECT_EQ(CountHostLineEnds(reinterpret_cast<const unsigned char*>(data.data()), 0, data.size()), expected)
            << round;
    }
}

TEST(HostLines, ReadErrorDropsTheUnfinishedLine) {
    MemoryDosHost host;
    host.AddFile(FileName, "one x\ntwo x\n" + Repeat('t', 9000));
    host.ReadError = DosReadFault;
    host.FailingRead = 1;
    bool failed = false;
    const reference::ScanReport report = ScanServed(host, "x", true, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(report.Lines, 2u);
    EXPECT_EQ(report.Matches.size(), 2u);
}

TEST(HostLines, SeededTextsMatchTheReference) {
    // Short lines, UTF-8 letters and odd forms, invalid bytes, Ctrl-Z and NUL, in texts
    // over several blocks, read in random short pieces.
    const std::string pieces[] = {"a", "s", "k", "S", "\xC5\xBF", "\xE2\x84\xAA", "\xC3\xA9", "\xC3\x89",
                                  "\xCF\x83", "\xCF\x82", "\xCE\xA3", "\xD0\x94", "\xD0\xB4", "\r", "\n",
                                  "\r\n", "\x1A", "\0"s, "\xC3", "\xA9", "\xE2\x84", " ", "Kas", "\xE1\xB2\x80"};
    const std::string matches[] = {"s", "ka", "sK", "\xC3\xA9", "\xCF\x83\xCF\x83", "\xD0\xB4" "a", "\xC3", "\xA9",
                                   "k\xE2\x84", "a\x1A", "\xE2\x84\xAA", "\xD0\x92"};
    std::mt19937 random(11);
    for (int round = 0; round < 120; ++round) {
        std::string data;
        const std::size_t count = random() % 6000;
        for (std::size_t i = 0; i < count; ++i) data += pieces[random() % std::size(pieces)];
        const std::string& match = matches[random() % std::size(matches)];
        const bool ignoreCase = random() % 4 != 0;
        LimitHostVectorSteps(std::size_t{16} << (random() % 3));
        EXPECT_EQ(ScanText(data, match, ignoreCase, random() % 3), reference::Scan(data, match, ignoreCase))
            << "round " << round;
    }
    LimitHostVectorSteps(64);
}

// Serves every block where the host holds it, in storage of the block's own size made
// afresh at each read (so that a byte read past it, or kept from the block before, is
// caught under the sanitizers), with the scan's own buffer filled with line ends and
// matches that no right answer holds.
class InPlaceHost : public MemoryDosHost {
public:
    std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override {
        std::vector<unsigned char> block(size);
        const std::uint16_t error = ReadBlock(handle, block.data(), size, delivered);
        for (std::uint16_t i = 0; i < size; ++i) buffer[i] = "\nneedle\r"[i % 8];
        Held = std::make_unique<unsigned char[]>(delivered + std::size_t{1});
        std::memcpy(Held.get(), block.data(), delivered);
        data = Held.get();
        return error;
    }
    std::unique_ptr<unsigned char[]> Held;
};

TEST(HostLines, BlocksLeftInPlaceGiveTheSameLines) {
    // Matches on every side of the seams, in lines that start before, inside or after
    // the carry, so that the carry, the lead and the head are all needed across them.
    std::vector<std::string> texts;
    for (const LineCase& c : LineCases()) texts.push_back(c.Data);
    for (std::size_t lineStart : {0u, 150u, 7900u, 8150u, 8190u}) {
        for (std::size_t at = 8192 - 40; at <= 8192 + 60; at += 3) {
            if (at < lineStart) continue;
            texts.push_back(Repeat('a', lineStart == 0 ? 0 : lineStart - 1) + (lineStart == 0 ? "" : "\n") +
                            Repeat('m', at - lineStart) + "NeeDle" + Repeat('z', 300) + "\r\nneedle\n");
        }
    }
    // Lines of a few hundred bytes read in blocks of about as many: the head of a line
    // is gathered over several blocks.
    for (std::size_t length : {40u, 130u, 260u, 700u}) {
        std::string text;
        for (std::size_t k = 0; k < 30; ++k) {
            const std::size_t at = k * 37 % length;
            text += Repeat('m', at) + "needle" + Repeat('n', length - at) + (k % 3 == 0 ? "\r\n" : "\n");
        }
        texts.push_back(text);
    }
    struct Reads {
        std::uint32_t Seed;
        std::vector<std::uint16_t> Deliveries;
    };
    const Reads reads[] = {{0, {}}, {1, {}}, {7, {}}, {0, {97, 61, 130}}, {0, {45, 300, 52}}};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& data = texts[i];
        for (bool ignoreCase : {true, false}) {
            const reference::ScanReport expected = reference::Scan(data, "needle", ignoreCase);
            for (std::size_t r = 0; r < std::size(reads); ++r) {
                for (std::size_t steps : {64u, 32u, 16u, 0u}) {
                    LimitHostVectorSteps(steps);
                    InPlaceHost host;
                    host.AddFile(FileName, data);
                    host.ShortReadSeed = reads[r].Seed;
                    host.Deliveries = reads[r].Deliveries;
                    EXPECT_EQ(ScanServed(host, "needle", ignoreCase), expected)
                        << "text " << i << ", case " << ignoreCase << ", reads " << r << ", steps " << steps;
                }
            }
        }
    }
    LimitHostVectorSteps(64);
}

// A file that is one line of 1 GB without a line end, made as it is read: the scan
// holds only its fixed buffers, so the line is searched whole without being kept.
class GiantLineHost : public MemoryDosHost {
public:
    GiantLineHost() { AddFile(FileName, ""); }
    static constexpr std::uint64_t Size = std::uint64_t{1} << 30;
    static constexpr std::uint64_t NeedleAt = Size - 5000;
    std::uint64_t Served = 0;

    std::uint16_t ReadBlock(FileHandle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        const std::uint64_t take = std::min<std::uint64_t>(size, Size - Served);
        std::memset(buffer, 'x', take);
        for (std::uint64_t i = 0; i < 6; ++i)
            if (NeedleAt + i >= Served && NeedleAt + i < Served + take)
                buffer[NeedleAt + i - Served] = static_cast<unsigned char>("Needle"[i]);
        Served += take;
        delivered = static_cast<std::uint16_t>(take);
        return 0;
    }
};

TEST(HostLines, GiantLineIsSearchedWholeInFixedBuffers) {
    GiantLineHost host;
    const reference::ScanReport report = ScanServed(host, "NEEDLE", true);
    EXPECT_EQ(host.Served, GiantLineHost::Size);
    EXPECT_EQ(report.Lines, 1u);
    ASSERT_EQ(report.Matches.size(), 1u);
    EXPECT_EQ(report.Matches[0].Shown, "\xE2\x80\xA6" + Repeat('x', HostShownLead) + "Needle" +
                                           Repeat('x', HostShownLimit - 3 - HostShownLead - 6));
}

}  // namespace
}  // namespace gx
