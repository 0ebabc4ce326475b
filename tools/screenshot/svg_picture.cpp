// The SVG writer: background runs as rectangles, glyph runs as text with one x per
// cell, line-drawing characters as strokes grouped by colour.
#include "svg_picture.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace gxshot {
namespace {

constexpr int DefaultForeground = 7;   // light grey, what a DOS screen starts with
constexpr int DefaultBackground = 0;   // black
constexpr int BaselineOffset = 15;     // from a cell's top to the text baseline
constexpr double DoubleGap = 2.5;      // half the distance between the lines of a double
constexpr double LineWidth = 1.4;

// Single and double line-drawing characters of code page 437: left, right, up, down.
struct BoxEntry {
    char32_t Char;
    BoxLines Lines;
};
constexpr BoxEntry BoxTable[] = {
    {U'─', {1, 1, 0, 0}}, {U'│', {0, 0, 1, 1}}, {U'┌', {0, 1, 0, 1}}, {U'┐', {1, 0, 0, 1}},
    {U'└', {0, 1, 1, 0}}, {U'┘', {1, 0, 1, 0}}, {U'├', {0, 1, 1, 1}}, {U'┤', {1, 0, 1, 1}},
    {U'┬', {1, 1, 0, 1}}, {U'┴', {1, 1, 1, 0}}, {U'┼', {1, 1, 1, 1}}, {U'═', {2, 2, 0, 0}},
    {U'║', {0, 0, 2, 2}}, {U'╒', {0, 2, 0, 1}}, {U'╓', {0, 1, 0, 2}}, {U'╔', {0, 2, 0, 2}},
    {U'╕', {2, 0, 0, 1}}, {U'╖', {1, 0, 0, 2}}, {U'╗', {2, 0, 0, 2}}, {U'╘', {0, 2, 1, 0}},
    {U'╙', {0, 1, 2, 0}}, {U'╚', {0, 2, 2, 0}}, {U'╛', {2, 0, 1, 0}}, {U'╜', {1, 0, 2, 0}},
    {U'╝', {2, 0, 2, 0}}, {U'╞', {0, 2, 1, 1}}, {U'╟', {0, 1, 2, 2}}, {U'╠', {0, 2, 2, 2}},
    {U'╡', {2, 0, 1, 1}}, {U'╢', {1, 0, 2, 2}}, {U'╣', {2, 0, 2, 2}}, {U'╤', {2, 2, 0, 1}},
    {U'╥', {1, 1, 0, 2}}, {U'╦', {2, 2, 0, 2}}, {U'╧', {2, 2, 1, 0}}, {U'╨', {1, 1, 2, 0}},
    {U'╩', {2, 2, 2, 0}}, {U'╪', {2, 2, 1, 1}}, {U'╫', {1, 1, 2, 2}}, {U'╬', {2, 2, 2, 2}},
};

struct CellColors {
    int Fg;
    int Bg;
};

CellColors ColorsOf(const gxtest::TermCell& cell) {
    CellColors c{cell.Fg >= 0 ? cell.Fg : DefaultForeground, cell.Bg >= 0 ? cell.Bg : DefaultBackground};
    if (cell.Reverse) std::swap(c.Fg, c.Bg);
    return c;
}

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Where a line towards one edge starts, seen from the cell's centre along its axis:
// near and far are the offsets of the two lines of a crossing double (towards and
// away from that edge). Lines join the crossing the way printed box characters do.
double SingleStart(int crossWeight, bool crossPassesThrough) {
    if (crossWeight != 2) return 0;
    return crossPassesThrough ? DoubleGap : -DoubleGap;
}

// For one of the two lines of a double towards an edge: crossOnThisSide is the weight
// of the crossing segment on this line's side, opposite that of the other half of this
// line's own direction.
double DoubleStart(int crossWeight, int crossOnThisSide, int opposite) {
    if (crossWeight != 2) return 0;
    if (crossOnThisSide == 2) return DoubleGap;  // stop at the crossing's near line
    if (opposite == 2) return 0;                 // runs on through the centre
    return -DoubleGap;                           // a corner: reach the far line
}

// Appends the strokes of one line-drawing character at cell (x0, y0) to path.
void AppendBox(std::string& path, const BoxLines& b, double x0, double y0) {
    const double cx = x0 + CellWidth / 2.0;
    const double cy = y0 + CellHeight / 2.0;
    const int across = std::max(b.Up, b.Down);     // weight crossing a horizontal line
    const int along = std::max(b.Left, b.Right);   // weight crossing a vertical line
    auto segment = [&](double x, double y, char axis, double to) {
        path += 'M';
        path += Number(x);
        path += ' ';
        path += Number(y);
        path += axis;
        path += Number(to);
    };
    auto hline = [&](double y, double xFrom, double xTo) { segment(xFrom, y, 'H', xTo); };
    auto vline = [&](double x, double yFrom, double yTo) { segment(x, yFrom, 'V', yTo); };
    // Towards the left (sign -1) and the right (sign +1) edge.
    for (int sign : {-1, 1}) {
        const int w = sign < 0 ? b.Left : b.Right;
        const int opposite = sign < 0 ? b.Right : b.Left;
        const double edge = sign < 0 ? x0 : x0 + CellWidth;
        if (w == 1) {
            hline(cy, cx + sign * SingleStart(across, b.Up && b.Down), edge);
        } else if (w == 2) {
            hline(cy - DoubleGap, cx + sign * DoubleStart(across, b.Up, opposite), edge);
            hline(cy + DoubleGap, cx + sign * DoubleStart(across, b.Down, opposite), edge);
        }
    }
    // Towards the top (sign -1) and the bottom (sign +1) edge.
    for (int sign : {-1, 1}) {
        const int w = sign < 0 ? b.Up : b.Down;
        const int opposite = sign < 0 ? b.Down : b.Up;
        const double edge = sign < 0 ? y0 : y0 + CellHeight;
        if (w == 1) {
            vline(cx, cy + sign * SingleStart(along, b.Left && b.Right), edge);
        } else if (w == 2) {
            vline(cx - DoubleGap, cy + sign * DoubleStart(along, b.Left, opposite), edge);
            vline(cx + DoubleGap, cy + sign * DoubleStart(along, b.Right, opposite), edge);
        }
    }
}

void AppendBackground(std::string& svg, const gxtest::Picture& p) {
    for (int row = 1; row <= p.Rows; ++row) {
        int col = 1;
        while (col <= p.Columns) {
            const int bg = ColorsOf(p.At(row, col)).Bg;
            int end = col;
            while (end + 1 <= p.Columns && ColorsOf(p.At(row, end + 1)).Bg == bg) ++end;
            if (bg != DefaultBackground) {
                svg += "<rect x=\"" + std::to_string((col - 1) * CellWidth) + "\" y=\"" +
                       std::to_string((row - 1) * CellHeight) + "\" width=\"" +
                       std::to_string((end - col + 1) * CellWidth) + "\" height=\"" +
                       std::to_string(CellHeight) + "\" fill=\"" + DosColorRgb(bg) + "\"/>\n";
            }
            col = end + 1;
        }
    }
}

// Glyphs go out as runs of one colour; blanks inside a run are kept (each character
// has its own x), runs end at a colour change or at a drawn line character.
void AppendText(std::string& svg, const gxtest::Picture& p) {
    for (int row = 1; row <= p.Rows; ++row) {
        const std::string y = std::to_string((row - 1) * CellHeight + BaselineOffset);
        int col = 1;
        while (col <= p.Columns) {
            const gxtest::TermCell first = p.At(row, col);
            // The second half of a wide character is drawn by the character itself.
            const bool blank = first.Char == 0 || first.Char == U' ' || first.Char == gxtest::WideCharTail;
            if (blank || BoxLinesOf(first.Char).Any()) {
                ++col;
                continue;
            }
            const int fg = ColorsOf(first).Fg;
            std::vector<int> xs;
            std::vector<char32_t> chars;
            int end = col;
            for (; end <= p.Columns; ++end) {
                const gxtest::TermCell c = p.At(row, end);
                const bool cellBlank = c.Char == 0 || c.Char == U' ' || c.Char == gxtest::WideCharTail;
                if (BoxLinesOf(c.Char).Any()) break;
                if (!cellBlank && ColorsOf(c).Fg != fg) break;
                xs.push_back((end - 1) * CellWidth);
                chars.push_back(cellBlank ? U' ' : c.Char);
            }
            while (chars.back() == U' ') {  // trailing blanks carry nothing
                chars.pop_back();
                xs.pop_back();
            }
            std::string xList;
            std::string text;
            for (std::size_t i = 0; i < xs.size(); ++i) {
                if (i > 0) xList += ' ';
                xList += std::to_string(xs[i]);
                text += gxtest::Utf8(chars[i]);
            }
            svg += "<text x=\"" + xList + "\" y=\"" + y + "\" fill=\"" + DosColorRgb(fg) + "\">" +
                   EscapeXml(text) + "</text>\n";
            col = end;
        }
    }
}

void AppendLines(std::string& svg, const gxtest::Picture& p) {
    std::map<int, std::string> paths;  // colour -> its strokes
    for (int row = 1; row <= p.Rows; ++row) {
        for (int col = 1; col <= p.Columns; ++col) {
            const gxtest::TermCell c = p.At(row, col);
            const BoxLines lines = BoxLinesOf(c.Char);
            if (lines.Any())
                AppendBox(paths[ColorsOf(c).Fg], lines, (col - 1) * CellWidth, (row - 1) * CellHeight);
        }
    }
    for (const auto& [color, d] : paths) {
        svg += "<path fill=\"none\" stroke=\"" + DosColorRgb(color) + "\" stroke-width=\"" +
               Number(LineWidth) + "\" stroke-linecap=\"square\" d=\"" + d + "\"/>\n";
    }
}

}  // namespace

std::string DosColorRgb(int color) {
    static constexpr const char* Palette[16] = {
        "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
        "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
    };
    return (color >= 0 && color < 16) ? Palette[color] : Palette[DefaultForeground];
}

std::string EscapeXml(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        switch (b) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            case '"': out += "&quot;"; continue;
            default: break;
        }
        if (b < 0x20 || b == 0x7F) {  // XML 1.0 holds no C0 controls; DEL is legal but unseen
            out += ' ';
        } else if (b == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(utf8[i + 2]) == 0xBE ||
                    static_cast<unsigned char>(utf8[i + 2]) == 0xBF)) {
            out += ' ';  // U+FFFE and U+FFFF are not characters
            i += 2;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

BoxLines BoxLinesOf(char32_t c) {
    for (const BoxEntry& e : BoxTable)
        if (e.Char == c) return e.Lines;
    return BoxLines{};
}

std::string PictureToSvg(const gxtest::Picture& p, std::string_view title) {
    const int width = p.Columns * CellWidth;
    const int height = p.Rows * CellHeight;
    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
           std::to_string(height) +
           "\" font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace\" "
           "font-size=\"16\" xml:space=\"preserve\" style=\"white-space: pre\">\n";
    svg += "<title>" + EscapeXml(title) + "</title>\n";
    svg += "<desc>";
    for (int row = 1; row <= p.Rows; ++row) svg += EscapeXml(p.RowText(row)) + "\n";
    svg += "</desc>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"" + DosColorRgb(DefaultBackground) + "\"/>\n";
    AppendBackground(svg, p);
    AppendText(svg, p);
    AppendLines(svg, p);
    svg += "</svg>\n";
    return svg;
}

}  // namespace gxshot
