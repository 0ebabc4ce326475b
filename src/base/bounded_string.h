#pragma once
// BoundedString: GX's one text type. A length-prefixed byte string with a fixed
// maximum, in fixed storage (no heap). Assigning or appending beyond the maximum
// cuts silently, as DOS strings do. Positions count from 1; bytes compare unsigned.
// DOS texts hold at most 255 bytes behind a length byte; the host's own paths (/U)
// are longer, and a text of more than 255 bytes keeps its length in 16 bits.

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace gx {

template <std::size_t Max = 255>
class BoundedString {
    static_assert(Max >= 1 && Max <= 65535, "a 16-bit length holds at most 65535");
    using LengthType = std::conditional_t<(Max <= 255), std::uint8_t, std::uint16_t>;

public:
    /// The most bytes this text can hold.
    static constexpr std::size_t MaxLength = Max;

    /// The empty text.
    BoundedString() = default;
    /// A copy of text, cut to the maximum.
    BoundedString(std::string_view text) { Assign(text); }  // NOLINT: implicit by design
    /// A copy of text (C string), cut to the maximum.
    BoundedString(const char* text) { Assign(std::string_view(text)); }  // NOLINT
    /// A copy of a text of another maximum, cut to this one.
    template <std::size_t Other>
    BoundedString(const BoundedString<Other>& other) { Assign(other.View()); }  // NOLINT

    /// Replaces the contents with n bytes, cut to the maximum; the bytes may be a part
    /// of this text itself.
    void Assign(const void* bytes, std::size_t n) {
        length_ = static_cast<LengthType>(std::min(n, Max));
        if (length_ != 0) std::memmove(bytes_.data(), bytes, length_);
    }
    /// Replaces the contents with text, cut to the maximum.
    void Assign(std::string_view text) { Assign(text.data(), text.size()); }

    /// Appends n bytes; what does not fit is dropped.
    void Append(const void* bytes, std::size_t n) {
        const std::size_t room = Max - length_;
        const std::size_t take = std::min(n, room);
        if (take != 0) std::memcpy(bytes_.data() + length_, bytes, take);
        length_ = static_cast<LengthType>(length_ + take);
    }
    /// Appends text; what does not fit is dropped.
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    /// Appends one byte unless the text is full.
    void Append(unsigned char c) { Append(&c, 1); }
    /// Appends another text; what does not fit is dropped.
    template <std::size_t Other>
    void Append(const BoundedString<Other>& other) { Append(other.Bytes(), other.Length()); }

    /// Shortens the text to at most n bytes.
    void Cut(std::size_t n) {
        if (n < length_) length_ = static_cast<LengthType>(n);
    }
    /// Makes the text empty.
    void Clear() { length_ = 0; }

    /// Number of bytes held.
    std::size_t Length() const { return length_; }
    /// True when no byte is held.
    bool Empty() const { return length_ == 0; }
    /// The byte at position (counted from 1); position must be 1..Length().
    unsigned char At(std::size_t position) const { return bytes_[position - 1]; }
    /// Overwrites the byte at position (counted from 1); position must be 1..Length().
    void Set(std::size_t position, unsigned char c) { bytes_[position - 1] = c; }
    /// The first byte of the text.
    const unsigned char* Bytes() const { return bytes_.data(); }
    /// The text as a view of its bytes.
    std::string_view View() const {
        return std::string_view(reinterpret_cast<const char*>(bytes_.data()), length_);
    }

    /// Appends text; what does not fit is dropped.
    template <typename T>
    BoundedString& operator+=(const T& text) {
        Append(text);
        return *this;
    }

private:
    LengthType length_ = 0;                   // bytes in use
    std::array<unsigned char, Max> bytes_;    // only the first length_ bytes are defined
};

/// The ordinary text of up to 255 bytes.
using Text = BoundedString<255>;
/// Paths, masks and file names: up to 64 bytes, as DOS limits them.
using PathText = BoundedString<64>;
/// The longest path the host can name (its PATH_MAX of 4096) in DOS form, with "C:".
inline constexpr std::size_t HostPathLimit = 4096 + 2;
/// A path of the host's own tree (/U): as long as the host allows.
using HostPathText = BoundedString<HostPathLimit>;

/// Equal: same length and same bytes.
template <std::size_t A, std::size_t B>
bool operator==(const BoundedString<A>& a, const BoundedString<B>& b) {
    return a.View() == b.View();
}
template <std::size_t A>
bool operator==(const BoundedString<A>& a, std::string_view b) {
    return a.View() == b;
}
template <std::size_t A>
bool operator==(const BoundedString<A>& a, const char* b) {
    return a.View() == std::string_view(b);
}

/// Byte by byte as unsigned values; a text that is the start of the other is smaller.
template <std::size_t A, std::size_t B>
std::strong_ordering operator<=>(const BoundedString<A>& a, const BoundedString<B>& b) {
    const std::size_t common = std::min(a.Length(), b.Length());
    const int c = common == 0 ? 0 : std::memcmp(a.Bytes(), b.Bytes(), common);  // memcmp is unsigned
    if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.Length() <=> b.Length();
}

/// Concatenation; the result is a 255-byte text, cut where it overflows.
template <std::size_t A, std::size_t B>
Text operator+(const BoundedString<A>& a, const BoundedString<B>& b) {
    Text result(a);
    result.Append(b);
    return result;
}
template <std::size_t A>
Text operator+(const BoundedString<A>& a, std::string_view b) {
    Text result(a);
    result.Append(b);
    return result;
}
template <std::size_t A>
Text operator+(std::string_view a, const BoundedString<A>& b) {
    Text result(a);
    result.Append(b);
    return result;
}
template <std::size_t A>
Text operator+(const BoundedString<A>& a, const char* b) {
    return a + std::string_view(b);
}
template <std::size_t A>
Text operator+(const char* a, const BoundedString<A>& b) {
    return std::string_view(a) + b;
}

}  // namespace gx
