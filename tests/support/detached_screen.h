#pragma once
// The window kit without a terminal, as tests drive it: keys from a script (then one
// key for ever after), with a count of the keys read (the number of pauses), and the
// text stream tapped for one scope.

#include <cstdint>
#include <deque>
#include <string>

#include "platform/screen/window_kit.h"

namespace gx::testing {

/// Key codes as the kit gives them: scan code x 256 + character.
inline constexpr std::uint16_t EnterKey = 0x1C0D;
inline constexpr std::uint16_t EscapeKey = 0x011B;

class ScriptedKeys : public KeySource {
public:
    std::deque<std::uint16_t> Script;
    int KeysRead = 0;

    /// Once the script is used up, every key is afterwards.
    explicit ScriptedKeys(std::uint16_t afterwards = EnterKey) : afterwards_(afterwards) {}

    std::uint16_t NextKey() override {
        ++KeysRead;
        if (Script.empty()) return afterwards_;
        const std::uint16_t key = Script.front();
        Script.pop_front();
        return key;
    }

private:
    std::uint16_t afterwards_;
};

/// Starts the kit afresh without a terminal (keys from keys) with the text stream
/// tapped into tap, for one scope; no tap after.
class ScopedDetachedScreen {
public:
    ScopedDetachedScreen(KeySource& keys, std::string& tap) {
        StartScreenDetached(&keys);
        SetTextStreamTap(&tap);
    }
    ~ScopedDetachedScreen() { SetTextStreamTap(nullptr); }
    ScopedDetachedScreen(const ScopedDetachedScreen&) = delete;
    ScopedDetachedScreen& operator=(const ScopedDetachedScreen&) = delete;
};

/// Sends every byte of the text stream to tap for one scope; no tap after.
class ScopedTextStreamTap {
public:
    explicit ScopedTextStreamTap(std::string& tap) { SetTextStreamTap(&tap); }
    ~ScopedTextStreamTap() { SetTextStreamTap(nullptr); }
    ScopedTextStreamTap(const ScopedTextStreamTap&) = delete;
    ScopedTextStreamTap& operator=(const ScopedTextStreamTap&) = delete;
};

}  // namespace gx::testing
