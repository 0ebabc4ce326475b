#pragma once
// How a DOS attribute byte looks on the terminal: as 16-colour SGR, or, for a
// monochrome display, as what such a display shows: normal or bright, underlined
// (foreground 1), reverse (foreground 0 on background 7), or nothing at all
// (foreground 0 on background 0). No colour sequence is ever part of the latter.

#include <array>
#include <cstdint>
#include <string_view>

namespace gx {

/// What a monochrome display shows for an attribute.
struct MonochromeLook {
    bool Bright = false;
    bool Underline = false;
    bool Reverse = false;
    bool Hidden = false;  ///< the character is not shown
};

/// The monochrome look of attr (background x 16 + foreground; the blink bit aside).
MonochromeLook MonochromeLookOf(std::uint8_t attr);

/// Room for the longest SGR sequence of an attribute.
using SgrText = std::array<char, 16>;

/// The SGR sequence that sets attr, its 16 colours or its monochrome look, written
/// into text (nothing allocated: it goes out with every change of attribute).
std::string_view AttributeSgr(std::uint8_t attr, bool monochrome, SgrText& text);

}  // namespace gx
