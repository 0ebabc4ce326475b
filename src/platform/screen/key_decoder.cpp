#include "platform/screen/key_decoder.h"

#include <array>

#include "platform/screen/cp437.h"

namespace gx {
namespace {

constexpr unsigned char EscByte = 27;
// Longest escape sequence taken whole; anything longer is swallowed as one unknown key
// so a stream of junk cannot grow without bound.
constexpr std::size_t MaxSequence = 16;

// US-layout scan codes of the printable ASCII characters, shifted forms included.
constexpr std::array<std::uint8_t, 128> BuildScanCodes() {
    std::array<std::uint8_t, 128> s{};
    const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    const std::uint8_t firstScan[] = {0x02, 0x10, 0x1E, 0x2B};
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; rows[r][i] != 0; ++i) {
            s[static_cast<unsigned char>(rows[r][i])] = static_cast<std::uint8_t>(firstScan[r] + i);
            s[static_cast<unsigned char>(shifted[r][i])] = static_cast<std::uint8_t>(firstScan[r] + i);
        }
    }
    s[' '] = 0x39;
    return s;
}

constexpr std::array<std::uint8_t, 128> ScanCodes = BuildScanCodes();

constexpr std::uint16_t Extended(std::uint8_t scan) { return static_cast<std::uint16_t>(scan << 8); }

bool TimedOut(int sinceLastByteMs) { return sinceLastByteMs >= EscapeWaitMs; }

// Alt with a printable key: the PC gives the key's scan code with character 0; the
// digit row has its own codes.
std::uint16_t AltCode(unsigned char c) {
    if (c >= '1' && c <= '9') return Extended(static_cast<std::uint8_t>(0x78 + (c - '1')));
    if (c == '0') return Extended(0x81);
    if (c == '-') return Extended(0x82);
    if (c == '=') return Extended(0x83);
    return Extended(ScanCodes[c]);
}

// The key of a sequence "ESC [ params final", the modifiers ignored.
std::uint16_t CsiKey(int firstParam, unsigned char final) {
    switch (final) {
        case 'A': return KeyUp;
        case 'B': return KeyDown;
        case 'C': return KeyRight;
        case 'D': return KeyLeft;
        case 'E': return Extended(0x4C);  // keypad 5
        case 'F': return Extended(0x4F);  // End
        case 'H': return Extended(0x47);  // Home
        case 'P': return Extended(0x3B);
        case 'Q': return Extended(0x3C);
        case 'R': return Extended(0x3D);
        case 'S': return Extended(0x3E);
        case 'Z': return Extended(0x0F);  // Shift-Tab
        case '~': break;
        default: return KeyUnknown;
    }
    switch (firstParam) {
        case 1: case 7: return Extended(0x47);  // Home
        case 2: return Extended(0x52);          // Insert
        case 3: return Extended(0x53);          // Delete
        case 4: case 8: return Extended(0x4F);  // End
        case 5: return Extended(0x49);          // Page Up
        case 6: return Extended(0x51);          // Page Down
        case 11: case 12: case 13: case 14: case 15:
            return Extended(static_cast<std::uint8_t>(0x3B + firstParam - 11));  // F1-F5
        case 17: case 18: case 19: case 20: case 21:
            return Extended(static_cast<std::uint8_t>(0x40 + firstParam - 17));  // F6-F10
        case 23: return Extended(0x85);  // F11
        case 24: return Extended(0x86);  // F12
        default: return KeyUnknown;
    }
}

// The key of "ESC O final" (application cursor and keypad keys, F1-F4).
std::uint16_t Ss3Key(unsigned char final) {
    switch (final) {
        case 'M': return KeyEnter;
        case 'P': case 'Q': case 'R': case 'S':
            return Extended(static_cast<std::uint8_t>(0x3B + final - 'P'));
        case '~': return KeyUnknown;
        default: return CsiKey(1, final);
    }
}

// bytes[0] is Esc and bytes[1] is '[': a control sequence, or the Linux console's
// "ESC [ [ A".."ESC [ [ E" for F1-F5.
DecodedKey DecodeCsi(std::string_view bytes, int sinceLastByteMs) {
    const std::size_t n = bytes.size();
    if (n >= 3 && bytes[2] == '[') {
        if (n == 3) return TimedOut(sinceLastByteMs) ? DecodedKey{1, KeyEsc} : DecodedKey{};
        const auto c = static_cast<unsigned char>(bytes[3]);
        if (c >= 'A' && c <= 'E') return {4, Extended(static_cast<std::uint8_t>(0x3B + c - 'A'))};
        return {1, KeyEsc};
    }
    int firstParam = 0;
    bool inFirst = true;
    for (std::size_t i = 2; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x40 && c <= 0x7E) return {i + 1, CsiKey(firstParam == 0 ? 1 : firstParam, c)};
        if (c < 0x20 || c > 0x7E) return {1, KeyEsc};  // not a sequence after all
        if (c == ';') inFirst = false;
        if (inFirst && c >= '0' && c <= '9' && firstParam < 1000) firstParam = firstParam * 10 + (c - '0');
        if (i + 1 >= MaxSequence) return {i + 1, KeyUnknown};
    }
    return TimedOut(sinceLastByteMs) ? DecodedKey{1, KeyEsc} : DecodedKey{};
}

DecodedKey DecodeEscape(std::string_view bytes, int sinceLastByteMs) {
    const std::size_t n = bytes.size();
    if (n == 1) return TimedOut(sinceLastByteMs) ? DecodedKey{1, KeyEsc} : DecodedKey{};
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (second == '[' || second == 'O') {
        if (n == 2) {
            // Esc followed by '[' or 'O' and nothing more in time: Alt with that key.
            return TimedOut(sinceLastByteMs) ? DecodedKey{2, AltCode(second)} : DecodedKey{};
        }
        if (second == '[') return DecodeCsi(bytes, sinceLastByteMs);
        const auto final = static_cast<unsigned char>(bytes[2]);
        if (final < 0x40 || final > 0x7E) return {2, AltCode(second)};
        return {3, Ss3Key(final)};
    }
    if (second > 32 && second < 127) return {2, AltCode(second)};
    return {1, KeyEsc};  // Esc, then whatever follows as a key of its own
}

std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// A character typed as UTF-8: its cp437 byte as the character, scan code 0, as the PC
// gives for characters typed with Alt and the keypad.
DecodedKey DecodeUtf8(std::string_view bytes, int sinceLastByteMs) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = Utf8Length(lead);
    if (length == 1) return {1, lead};
    if (bytes.size() < length) {
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return {1, lead};
        }
        return TimedOut(sinceLastByteMs) ? DecodedKey{1, lead} : DecodedKey{};
    }
    char32_t codePoint = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c & 0xC0) != 0x80) return {1, lead};
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    unsigned char byte = 0;
    if (ByteOfCodePoint(codePoint, byte)) return {length, byte < 128 ? KeyCodeOfByte(byte) : static_cast<std::uint16_t>(byte)};
    return {length, KeyUnknown};
}

}  // namespace

std::uint16_t KeyCodeOfByte(unsigned char byte) {
    switch (byte) {
        case 0: return 0x0300;  // Ctrl-@
        case 8: case 127: return KeyBackspace;  // terminals send either for Backspace
        case 9: return KeyTab;
        case 10: return 0x1C0A;  // Ctrl-Enter
        case 13: return KeyEnter;
        case EscByte: return KeyEsc;
        case 28: return 0x2B1C;
        case 29: return 0x1B1D;
        case 30: return 0x071E;
        case 31: return 0x0C1F;
        default: break;
    }
    if (byte < 27) {  // Ctrl with a letter: the letter's scan code, the control character
        return static_cast<std::uint16_t>((ScanCodes['a' + byte - 1] << 8) | byte);
    }
    if (byte < 128) return static_cast<std::uint16_t>((ScanCodes[byte] << 8) | byte);
    return byte;
}

DecodedKey DecodeKey(std::string_view bytes, int sinceLastByteMs) {
    if (bytes.empty()) return {};
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == EscByte) return DecodeEscape(bytes, sinceLastByteMs);
    if (first >= 0x80) return DecodeUtf8(bytes, sinceLastByteMs);
    return {1, KeyCodeOfByte(first)};
}

}  // namespace gx
