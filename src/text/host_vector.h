#pragma once
// The vector steps of the host text scan: 16-byte SSE2 steps on every x86-64, 32-byte
// AVX2 steps where the processor has them, and for the search that counts line ends
// 64-byte AVX-512BW steps, chosen at run time. A target attribute on each function, not
// a pragma, so that clang builds it too.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GX_HOST_WIDE 1
#define GX_HOST_WIDE_TARGET __attribute__((target("avx2,popcnt")))
#define GX_HOST_WIDEST_TARGET __attribute__((target("avx2,popcnt,avx512f,avx512bw")))
#endif

#include <cstdint>

namespace gx {

#if defined(GX_HOST_WIDE)
/// True when the processor has AVX2 (asked once).
inline bool HasWideSteps() {
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return wide;
}
/// True when the processor has AVX-512BW (asked once).
inline bool HasWidestSteps() {
    static const bool widest = HasWideSteps() && __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw");
    return widest;
}
#endif

/// The line ends among 64 bytes, a bit each, from their CR bits crs and LF bits lfs:
/// every CR, and every LF that does not follow a CR (carry: the byte before the 64 was
/// one).
inline std::uint64_t LineEndBits(std::uint64_t crs, std::uint64_t lfs, std::uint64_t carry) {
    return crs | (lfs & ~((crs << 1) | carry));
}

#if defined(__SSE2__)
/// Bit i: t[i] == c, for the 64 bytes at t.
inline std::uint64_t Mask64(const unsigned char* t, __m128i c) {
    std::uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 * k));
        m |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, c)))) << (16 * k);
    }
    return m;
}
#endif

#if defined(GX_HOST_WIDE)
/// Mask64 in two 32-byte compares.
GX_HOST_WIDE_TARGET inline std::uint64_t WideMask64(const unsigned char* t, __m256i c) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 32));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, c))) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, c))))
            << 32);
}
#endif

}  // namespace gx
