#pragma once
// Takes values off the front of a fuzz input; what is left is the payload.
// Running out gives zeros, so every input means something.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace gx::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    /// The next byte, 0 when none is left.
    std::uint8_t Byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }
    /// The next two bytes, low first.
    std::uint16_t Word() {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    /// Up to n bytes.
    std::string_view Take(std::size_t n) {
        const std::size_t k = n < size_ ? n : size_;
        std::string_view taken(reinterpret_cast<const char*>(data_), k);
        data_ += k;
        size_ -= k;
        return taken;
    }
    /// All that is left.
    std::string_view Rest() { return Take(size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace gx::fuzz

/// A broken property: says which, then aborts so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                         \
    do {                                                                              \
        if (!(condition)) {                                                           \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__,  \
                         #condition);                                                 \
            std::abort();                                                             \
        }                                                                             \
    } while (0)

namespace gx::fuzz {
/// The largest block buffer fuzzed: every 16-bit size.
inline constexpr std::size_t MaxFuzzedBufferSize = 65535;
}  // namespace gx::fuzz
