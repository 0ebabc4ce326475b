// The picture tool: its SVG is well-formed XML whatever the screen holds, and the tool
// still runs the real gx over the demo tree and writes both pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "svg_picture.h"

namespace fs = std::filesystem;

namespace {

// A small checker of XML well-formedness for what the writer produces: one root
// element, properly nested tags, quoted attributes, no stray '<' or '&' in text, and
// only the five named entities or numeric ones. Answers "" or what is wrong.
std::string XmlProblem(const std::string& xml) {
    // Names of the elements still open, the root at the bottom and the innermost at the back.
    // While it is empty the scan stands outside the root, where only blanks, newlines and the
    // root's own tag are expected.
    std::vector<std::string> open;
    bool rootSeen = false;
    std::size_t i = 0;
    // rfind with position 0 is a starts-with test. The declaration is skipped by hand because the
    // tag branch would push "?xml" as an element that nothing closes.
    if (xml.rfind("<?xml", 0) == 0) {
        i = xml.find("?>");
        if (i == std::string::npos) return "unterminated XML declaration";
        i += 2;
    }
    while (i < xml.size()) {
        const char c = xml[i];
        if (c == '&') {
            // A bare '&' runs on to whatever ';' comes next, so "a & b &lt;" gives the name " b
            // &lt" and is reported as unknown.
            const std::size_t end = xml.find(';', i);
            if (end == std::string::npos) return "unterminated entity";
            const std::string name = xml.substr(i + 1, end - i - 1);
            const bool named = name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
            // Decimal digits only, and at least one of them: "#38" passes, "#" and "#x26" do not.
            const bool numeric = name.size() > 1 && name[0] == '#' &&
                                 name.find_first_not_of("0123456789", 1) == std::string::npos;
            if (!named && !numeric) return "unknown entity &" + name + ";";
            i = end + 1;
            continue;
        }
        if (c != '<') {
            // The writer puts a newline after the declaration and after the closing svg tag, so
            // those must pass here.
            if (open.empty() && c != '\n' && c != ' ') return "text outside the root element";
            // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they
            // would count as control characters.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r')
                return "control character in the document";
            ++i;
            continue;
        }
        const std::size_t end = xml.find('>', i);
        if (end == std::string::npos) return "unterminated tag";
        std::string tag = xml.substr(i + 1, end - i - 1);
        i = end + 1;
        // The tag was cut at the first '>', so a '<' within it means that an earlier tag never
        // closed or that an attribute holds a raw '<'.
        if (tag.find('<') != std::string::npos) return "'<' inside a tag";
        if (!tag.empty() && tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1)) return "mismatched </" + tag.substr(1) + ">";
            open.pop_back();
            continue;
        }
        // The slash goes before the name is cut, so that "<br/>" yields "br" and not "br/".
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        if (selfClosing) tag.pop_back();
        const std::string name = tag.substr(0, tag.find_first_of(" \n"));
        if (name.empty()) return "tag without a name";
        // Attribute values are quoted: the quotes in a tag pair up.
        std::size_t quotes = 0;
        for (char t : tag) quotes += t == '"';
        if (quotes % 2 != 0) return "unbalanced quotes in <" + name + ">";
        // Checked for self-closing tags too, since such a tag can be the whole root although it
        // never enters the stack.
        if (open.empty()) {
            if (rootSeen) return "second root element <" + name + ">";
            rootSeen = true;
        }
        if (!selfClosing) open.push_back(name);
    }
    if (!open.empty()) return "unclosed <" + open.back() + ">";
    if (!rootSeen) return "no root element";
    return "";
}

// A file that cannot be opened reads as "", which XmlProblem then reports as "no root element".
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

gxtest::Picture BlankPicture(int rows, int columns) {
    gxtest::Picture p;
    p.Rows = rows;
    p.Columns = columns;
    p.Cells.assign(static_cast<std::size_t>(rows * columns), gxtest::TermCell{});
    return p;
}

// Row and column count from 1 and cells lie row by row: in a picture 20 columns wide, row 2 column
// 1 is index 20. Nothing is clipped, so the caller must keep the text within its row; one code
// point takes one cell.
void Put(gxtest::Picture& p, int row, int col, std::u32string_view text, int fg, int bg) {
    for (char32_t c : text) {
        gxtest::TermCell& cell = p.Cells[static_cast<std::size_t>((row - 1) * p.Columns + (col - 1))];
        cell.Char = c;
        cell.Fg = fg;
        cell.Bg = bg;
        ++col;
    }
}

TEST(SvgPicture, MarkupInCellsStaysTextAndColoursAreDosRgb) {
    gxtest::Picture p = BlankPicture(3, 20);
    Put(p, 1, 1, U"╒══╕", 11, 1);
    Put(p, 2, 1, U"│<a&\"b\">│", 14, 1);
    // Holds what XML text may not: U+FFFE, a control character and "]]>". EscapeXml turns the
    // first two into blanks and the '>' into an entity.
    Put(p, 3, 1, U"x\U0000FFFE\U00000001y ]]>", 15, 4);
    const std::string svg = gxshot::PictureToSvg(p, "a <title> & more");
    EXPECT_EQ(XmlProblem(svg), "") << svg;
    EXPECT_NE(svg.find("&lt;a&amp;&quot;b&quot;&gt;"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<title>a &lt;title&gt; &amp; more</title>"), std::string::npos);
    // 20 columns of 10 pixels by 3 rows of 20.
    EXPECT_NE(svg.find("viewBox=\"0 0 200 60\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"#0000aa\""), std::string::npos) << "blue background";
    EXPECT_NE(svg.find("fill=\"#ffff55\""), std::string::npos) << "yellow text";
    // Only AppendLines writes a stroke attribute, so this colour proves that the frame went out as
    // a path.
    EXPECT_NE(svg.find("stroke=\"#55ffff\""), std::string::npos) << "light cyan frame lines";
    EXPECT_NE(svg.find("fill=\"#aa0000\""), std::string::npos) << "red background";
    // Frame characters are drawn, not written as glyphs.
    EXPECT_EQ(svg.find("<text x=\"0\" y=\"15\" fill=\"#55ffff\""), std::string::npos) << svg;
}

TEST(SvgPicture, LineCharactersOfTheFramesAreKnown) {
    for (char32_t c : std::u32string_view(U"╒═╕╘╛│├─┤")) {
        EXPECT_TRUE(gxshot::BoxLinesOf(c).Any()) << static_cast<unsigned>(c);
    }
    EXPECT_FALSE(gxshot::BoxLinesOf(U'A').Any());
    EXPECT_FALSE(gxshot::BoxLinesOf(U'░').Any()) << "shades are glyphs, not lines";
}

// Makes one shell word of s. A quote inside closes the string, adds an escaped quote and reopens
// it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TEST(ScreenshotTool, RunsGxOverTheDemoTreeAndWritesBothPictures) {
    const std::string tool = GX_SCREENSHOT_PATH;
    const std::string gx = GX_BINARY_PATH;
    const std::string source = GX_SOURCE_PATH;
    // The process id keeps test processes running side by side apart; the removal clears what an
    // earlier process with the same id may have left.
    const fs::path out = fs::temp_directory_path() / ("gx-shot-test." + std::to_string(::getpid()));
    fs::remove_all(out);
    // timeout ends a hung tool after 120 seconds, with a kill 5 seconds later if needed, and its
    // non-zero exit status then fails the test.
    const std::string command = "timeout -k 5 120 " + Quote(tool) + " --gx " + Quote(gx) + " --demo " +
                                Quote(source + "/tools/screenshot/demo") + " --list " +
                                Quote(source + "/data/GXIGNORE.DAT") + " --out " +
                                Quote(out.string());
    // ASSERT leaves the test here, so after a failed run the output directory stays on disk. The
    // EXPECT checks below go on after a failure and still reach the cleanup.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const std::string pause = ReadFile(out / "gx-pause.svg");
    const std::string summary = ReadFile(out / "gx-summary.svg");
    for (const std::string* svg : {&pause, &summary}) {
        EXPECT_EQ(XmlProblem(*svg), "");
        EXPECT_NE(svg->find("viewBox=\"0 0 1320 600\""), std::string::npos) << "132 x 30 cells";
        // The '>' before and the closing tag after pin the whole run: a colour change or a line
        // character within the title would split it and fail this.
        EXPECT_NE(svg->find(">Quennel Utilities Text Finder v 1.2</text>"), std::string::npos)
            << "the title row as one run of text";
        EXPECT_NE(svg->find("[ BUDGET ]"), std::string::npos) << "the match string in the frame";
    }
    EXPECT_NE(pause.find("Hit any key to continue......"), std::string::npos);
    EXPECT_NE(pause.find("readme.txt(4)"), std::string::npos) << "the first match's heading";
    EXPECT_NE(summary.find("Files searched"), std::string::npos);
    EXPECT_NE(summary.find("Matches found"), std::string::npos);
    fs::remove_all(out);
}

}  // namespace
