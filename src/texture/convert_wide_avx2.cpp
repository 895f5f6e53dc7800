// AVX2 conversion of the fixed 16-bit formats, sixteen texels a step: the same field arithmetic
// as the SSE2 forms in 256-bit registers. The source's 64-bit quarters are loaded in the order
// 0, 2, 1, 3 so that the in-lane interleaves give texels 0-7, then 8-15, in order.
// Compiled for AVX2 only here; callers check the processor and the system's YMM state first.
#include "texture/convert_wide.h"
#include <immintrin.h>

#pragma GCC target("avx2")

namespace {

inline __m256i loadSixteen(const uint8_t* src) {
    return _mm256_permute4x64_epi64(_mm256_loadu_si256((const __m256i*)src), _MM_SHUFFLE(3, 1, 2, 0));
}

// Stores sixteen texels from 16-bit lanes holding (G << 8 | B) and (A << 8 | R).
inline void storeLanes(uint32_t* dst, __m256i gb, __m256i ar) {
    _mm256_storeu_si256((__m256i*)dst, _mm256_unpacklo_epi16(gb, ar));
    _mm256_storeu_si256((__m256i*)(dst + 8), _mm256_unpackhi_epi16(gb, ar));
}

inline __m256i replicate5(__m256i v) {
    return _mm256_or_si256(v, _mm256_srli_epi16(v, 5));
}

} // namespace

// A last group of eight goes to the SSE2 form, which gives the same texels.
void wideRgb565Avx2(const uint8_t* src, uint32_t* dst, uint32_t n) {
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = loadSixteen(src + 2 * i);
        const __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi16((short)0xF800)), _mm256_set1_epi16(0x108));
        const __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(v, 5), _mm256_set1_epi16((short)0xFC00)),
                                             _mm256_set1_epi16(0x104));
        const __m256i b = _mm256_mulhi_epu16(_mm256_slli_epi16(v, 11), _mm256_set1_epi16(0x108));
        storeLanes(dst + i, _mm256_or_si256(_mm256_slli_epi16(g, 8), b), _mm256_or_si256(_mm256_set1_epi16((short)0xFF00), r));
    }
    if (i < n) {
        wideRgb565(src + 2 * i, dst + i, n - i);
    }
}

void wideArgb1555Avx2(const uint8_t* src, uint32_t* dst, uint32_t n) {
    const __m256i mask5 = _mm256_set1_epi16(0xF8), alphaMask = _mm256_set1_epi16((short)0xFF00);
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = loadSixteen(src + 2 * i);
        const __m256i a = _mm256_and_si256(_mm256_srai_epi16(v, 15), alphaMask);
        const __m256i r = replicate5(_mm256_and_si256(_mm256_srli_epi16(v, 7), mask5));
        const __m256i g = replicate5(_mm256_and_si256(_mm256_srli_epi16(v, 2), mask5));
        const __m256i b = replicate5(_mm256_and_si256(_mm256_slli_epi16(v, 3), mask5));
        storeLanes(dst + i, _mm256_or_si256(_mm256_slli_epi16(g, 8), b), _mm256_or_si256(a, r));
    }
    if (i < n) {
        wideArgb1555(src + 2 * i, dst + i, n - i);
    }
}

void wideArgb4444Avx2(const uint8_t* src, uint32_t* dst, uint32_t n) {
    const __m256i high = _mm256_set1_epi16((short)0xF0F0), low = _mm256_set1_epi16(0x0F0F);
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = loadSixteen(src + 2 * i);
        const __m256i h = _mm256_and_si256(v, high), l = _mm256_and_si256(v, low);
        const __m256i ag = _mm256_or_si256(h, _mm256_srli_epi16(h, 4));   // A << 8 | G
        const __m256i rb = _mm256_or_si256(l, _mm256_slli_epi16(l, 4));   // R << 8 | B
        _mm256_storeu_si256((__m256i*)(dst + i), _mm256_unpacklo_epi8(rb, ag));
        _mm256_storeu_si256((__m256i*)(dst + i + 8), _mm256_unpackhi_epi8(rb, ag));
    }
    if (i < n) {
        wideArgb4444(src + 2 * i, dst + i, n - i);
    }
}

void wideAi88Avx2(const uint8_t* src, uint32_t* dst, uint32_t n) {
    const __m256i lowByte = _mm256_set1_epi16(0xFF);
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = loadSixteen(src + 2 * i);   // A << 8 | I
        const __m256i in = _mm256_and_si256(v, lowByte);
        storeLanes(dst + i, _mm256_or_si256(in, _mm256_slli_epi16(in, 8)), v);
    }
    if (i < n) {
        wideAi88(src + 2 * i, dst + i, n - i);
    }
}
