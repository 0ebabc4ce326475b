#pragma once
// The PC keyboard's key codes from the bytes a terminal sends. Pure: bytes and the
// time since the last of them arrived go in, a key code and the bytes it used come
// out, so Esc timing is tested without a terminal.
//
// A key code is scan code x 256 + character, as the PC BIOS gives it: printable keys
// with their US-layout scan codes, Enter 0x1C0D, Tab 0x0F09, Backspace 0x0E08, Esc
// 0x011B. Arrow, editing and function keys become extended codes (character 0).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gx {

/// How long a lone Esc byte waits for the rest of a sequence before it counts as Esc.
inline constexpr int EscapeWaitMs = 30;

/// Key codes the program and its tests name.
inline constexpr std::uint16_t KeyEsc = 0x011B;
inline constexpr std::uint16_t KeyEnter = 0x1C0D;
inline constexpr std::uint16_t KeyTab = 0x0F09;
inline constexpr std::uint16_t KeyBackspace = 0x0E08;
inline constexpr std::uint16_t KeyUp = 0x4800;
inline constexpr std::uint16_t KeyDown = 0x5000;
inline constexpr std::uint16_t KeyLeft = 0x4B00;
inline constexpr std::uint16_t KeyRight = 0x4D00;
inline constexpr std::uint16_t KeyF1 = 0x3B00;
inline constexpr std::uint16_t KeyF4 = 0x3E00;
inline constexpr std::uint16_t KeyHome = 0x4700;
inline constexpr std::uint16_t KeyEnd = 0x4F00;
inline constexpr std::uint16_t KeyPageUp = 0x4900;
inline constexpr std::uint16_t KeyPageDown = 0x5100;
/// An extended key this decoder has no code for: still a key press.
inline constexpr std::uint16_t KeyUnknown = 0x0000;
/// No key: the terminal's size changed during the wait (only when asked for).
inline constexpr std::uint16_t KeyResized = 0xFF00;

/// One decoded key: its code and how many bytes it used (0: wait for more bytes).
struct DecodedKey {
    std::size_t Consumed = 0;
    std::uint16_t Code = 0;
};

/// Decodes the first key in bytes. sinceLastByteMs is the time since the last of
/// them arrived; an unfinished sequence that has waited EscapeWaitMs or more (or at
/// the end of input, pass EscapeWaitMs) is taken apart: its Esc is a key of its own.
DecodedKey DecodeKey(std::string_view bytes, int sinceLastByteMs);

/// The key code of one typed byte (no Esc sequences): printable, control or cp437.
std::uint16_t KeyCodeOfByte(unsigned char byte);

}  // namespace gx
