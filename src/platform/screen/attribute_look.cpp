/*
 * Splits a DOS attribute byte into foreground and background and turns them into one SGR sequence.
 * In monochrome the sequence is built from the flags of MonochromeLookOf, otherwise from the
 * colour table.
 */
#include "platform/screen/attribute_look.h"

#include <array>

namespace gx {
namespace {

// ANSI colour index of each DOS colour number 0-7 (DOS counts blue as 1, ANSI red).
constexpr std::array<int, 8> AnsiOfDos = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

MonochromeLook MonochromeLookOf(std::uint8_t attr) {
    const int foreground = attr & 7;
    const int background = (attr >> 4) & 7;
    MonochromeLook look;
    look.Bright = (attr & 8) != 0;
    if (foreground == 0 && background == 7) {
        look.Reverse = true;
    } else if (foreground == 0 && background == 0) {
        look.Hidden = true;
        // Black on black drops the bright bit too: 0x08 is hidden, not bright.
        look.Bright = false;
    } else if (foreground == 1) {
        look.Underline = true;
    }
    return look;
}

std::string_view AttributeSgr(std::uint8_t attr, bool monochrome, SgrText& text) {
    std::size_t n = 0;
    auto put = [&](char c) { text[n++] = c; };
    auto number = [&](int v) {
        if (v >= 100) put(static_cast<char>('0' + v / 100));
        if (v >= 10) put(static_cast<char>('0' + v / 10 % 10));
        put(static_cast<char>('0' + v % 10));
    };
    put('\x1b');
    put('[');
    if (monochrome) {
        // Hidden adds no code here, so the caller has to write blanks itself.
        const MonochromeLook look = MonochromeLookOf(attr);
        // The 0 clears what an earlier attribute set, since the codes after it only add.
        put('0');
        if (look.Bright) put(';'), put('1');
        if (look.Underline) put(';'), put('4');
        if (look.Reverse) put(';'), put('7');
    } else {
        const int fg = attr & 0x0F;
        const int bg = attr >> 4;
        // For 0x1E: 90 + 3 and 40 + 4, giving 93;44.
        number((fg >= 8 ? 90 : 30) + AnsiOfDos[fg & 7]);
        put(';');
        number((bg >= 8 ? 100 : 40) + AnsiOfDos[bg & 7]);
    }
    put('m');
    return std::string_view(text.data(), n);
}

}  // namespace gx
