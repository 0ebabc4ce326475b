#pragma once
// Turns a picture of the emulated terminal into an SVG image: one cell per character
// position, DOS colours as the VGA palette's RGB, glyphs as Unicode text in a
// monospace font. Box-drawing characters are drawn as lines, so that frames join
// whatever font the viewer has.

#include <string>
#include <string_view>

#include "terminal/vterm_harness.h"

namespace gxshot {

/// Cell size of the image in pixels.
inline constexpr int CellWidth = 10;
inline constexpr int CellHeight = 20;

/// "#rrggbb" of DOS colour 0-15 (VGA palette); other values give light grey.
std::string DosColorRgb(int color);

/// Text with &, <, > and " written as entities, and every character that XML 1.0
/// cannot hold (controls, U+FFFE, U+FFFF) as a blank.
std::string EscapeXml(std::string_view utf8);

/// The lines of a box-drawing character: weights 0 (none), 1 (single) or 2 (double)
/// towards the left, right, top and bottom edges of the cell.
struct BoxLines {
    int Left = 0;
    int Right = 0;
    int Up = 0;
    int Down = 0;
    /// False for a character that is not one of the line-drawing characters.
    bool Any() const { return Left || Right || Up || Down; }
};

/// The lines of c, for the single and double line-drawing characters of code page 437.
BoxLines BoxLinesOf(char32_t c);

/// The whole SVG document of picture, with title as its <title> and the picture's
/// rows as text in its <desc>.
std::string PictureToSvg(const gxtest::Picture& picture, std::string_view title);

}  // namespace gxshot
