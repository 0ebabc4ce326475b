// The scan of one file as the host's own text (/U): the same stream, counts and pauses
// as the DOS path for a CR LF file and for its LF copy; lines ended by CR alone; UTF-8
// letters folded; a long line shown with its match in view; Esc at a pause.
#include <string>

#include "driver/file_scan.h"
#include "driver_fixture.h"
#include "text/host_lines.h"

namespace gx::testing {
namespace {

constexpr const char* Name = "C:\\DOCS\\A.TXT";

class HostTextScanTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        dos.AddDirectory("C:\\DOCS");
    }
    // Scans contents under Name, as the host's text when hostText, and answers the stream.
    std::string Scan(const std::string& contents, bool hostText, const char* name = Name) {
        tap.clear();
        ResetRunRecords();
        SetMatch("hello");
        SearchSettings.HostText = hostText;
        if (hostText) SearchSettings.MatchString = Text("hello");  // as typed, as the command line keeps it
        SearchSettings.NoPause = true;
        dos.AddFile(name, contents);
        ScanFile(Text(name));
        return tap;
    }
};

std::string WithLineEnds(std::string text, const std::string& end) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t cr = text.find("\r\n", at);
        if (cr == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, cr - at) + end;
        at = cr + 2;
    }
    return out;
}

TEST_F(HostTextScanTest, CrLfAndLfFilesGiveTheDosPathsStreamAndCounts) {
    const std::string crLf = NumberedLines(700, {3, 256, 699});
    const std::string dos = Scan(crLf, false, "C:\\DOCS\\DOS.TXT");
    const SearchTotalsRecord dosTotals = SearchTotals;
    const auto same = [&](const std::string& contents, const char* name) {
        std::string expected = dos;
        for (std::size_t at; (at = expected.find("C:\\DOCS\\DOS.TXT")) != std::string::npos;)
            expected.replace(at, 15, name);
        EXPECT_EQ(Scan(contents, true, name), expected) << name;
        EXPECT_EQ(SearchTotals.FilesSearched, dosTotals.FilesSearched);
        EXPECT_EQ(SearchTotals.LinesSearched, dosTotals.LinesSearched);
        EXPECT_EQ(SearchTotals.MatchesFound, dosTotals.MatchesFound);
    };
    same(crLf, "C:\\DOCS\\CRLF.TXT");
    same(WithLineEnds(crLf, "\n"), "C:\\DOCS\\LF.TXT");
    same(WithLineEnds(crLf, "\r"), "C:\\DOCS\\CR.TXT");
    EXPECT_EQ(dosTotals.LinesSearched, 700);
    EXPECT_EQ(dosTotals.MatchesFound, 3);
}

TEST_F(HostTextScanTest, LfFileIsOneLineWithoutHostText) {
    Scan("one\nhello\nthree\n", false);
    EXPECT_EQ(SearchTotals.LinesSearched, 1);
    Scan("one\nhello\nthree\n", true, "C:\\DOCS\\B.TXT");
    EXPECT_EQ(SearchTotals.LinesSearched, 3);
    EXPECT_EQ(SearchTotals.MatchesFound, 1);
}

TEST_F(HostTextScanTest, FoldsUtf8LettersAndNoLoneByte) {
    ResetRunRecords();
    SearchSettings.HostText = true;
    SearchSettings.NoPause = true;
    SearchSettings.IgnoreCase = true;
    SearchSettings.MatchString = Text("\xCF\x83");  // σ
    dos.AddFile(Name, "\xCE\xA3 big\n\xCF\x82 end\none \xE5\n");
    ScanFile(Text(Name));
    EXPECT_EQ(SearchTotals.LinesSearched, 3);
    EXPECT_EQ(SearchTotals.MatchesFound, 2);

    ResetRunRecords();
    SearchSettings.HostText = true;
    SearchSettings.NoPause = true;
    SearchSettings.MatchString = Text("a");  // the code page would fold 0xE5 (å) to A
    ScanFile(Text(Name));
    EXPECT_EQ(SearchTotals.MatchesFound, 0);
}

TEST_F(HostTextScanTest, LongLineIsShownWithItsMatchInView) {
    const std::string line = std::string(4000, 'm') + "hello" + std::string(995, 'n');
    const std::string stream = Scan("short\n" + line + "\n", true);
    const std::string shown = "\xE2\x80\xA6" + std::string(HostShownLead, 'm') + "hello" +
                              std::string(HostShownLimit - 3 - HostShownLead - 5, 'n');
    EXPECT_NE(stream.find("(2)\r\n" + shown + "\r\n"), std::string::npos);
    EXPECT_EQ(SearchTotals.LinesSearched, 2);
}

TEST_F(HostTextScanTest, EscAtAPauseEndsTheFileUncounted) {
    ResetRunRecords();
    SearchSettings.HostText = true;
    SearchSettings.MatchString = Text("hello");
    keys.Script = {EscKey};
    dos.AddFile(Name, "hello\nhello\n");
    ScanFile(Text(Name));
    EXPECT_EQ(LastKey, EscKey);
    EXPECT_EQ(SearchTotals.FilesSearched, 0);
    EXPECT_EQ(SearchTotals.LinesSearched, 1);
    EXPECT_EQ(SearchTotals.MatchesFound, 1);
    EXPECT_EQ(dos.OpenHandles, 0);
}

}  // namespace
}  // namespace gx::testing
