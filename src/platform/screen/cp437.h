#pragma once
// Code page 437 as the terminal shows it: each byte's glyph as a Unicode code point
// and its UTF-8 bytes. The control range has its glyphs too (1 is a smiling face,
// 27 a left arrow, 127 a house); 0 and 255 show as blanks. No byte ever maps to a
// terminal control character.

#include <cstdint>
#include <string_view>

namespace gx {

/// The Unicode code point of the glyph of byte.
char32_t GlyphCodePoint(unsigned char byte);

/// The UTF-8 bytes of the glyph of byte (one to three bytes).
std::string_view GlyphUtf8(unsigned char byte);

/// The cp437 byte whose glyph is codePoint; false when there is none.
bool ByteOfCodePoint(char32_t codePoint, unsigned char& byte);

}  // namespace gx
