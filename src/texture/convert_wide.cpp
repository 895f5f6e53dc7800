// SSE2 conversion of the fixed 16-bit formats, eight texels a step: each field is shifted into
// place and its top bits replicated below it in 16-bit lanes, then the lanes are interleaved into
// B, G, R, A bytes. Compiled for SSE2 only here; callers check the processor first.
#include "texture/convert_wide.h"
#include <emmintrin.h>

#pragma GCC target("sse2")

// Stores eight texels from 16-bit lanes holding (G << 8 | B) and (A << 8 | R).
static inline void storeLanes(uint32_t* dst, __m128i gb, __m128i ar) {
    _mm_storeu_si128((__m128i*)dst, _mm_unpacklo_epi16(gb, ar));
    _mm_storeu_si128((__m128i*)(dst + 4), _mm_unpackhi_epi16(gb, ar));
}

// A 5-bit field already at bits 3-7 of its lane (low bits cleared) with its top 3 bits below.
static inline __m128i replicate5(__m128i v) {
    return _mm_or_si128(v, _mm_srli_epi16(v, 5));
}

// 565 replicates with multiplications: a 5-bit field f at bits 11-15 times 0x108, high half,
// is f << 3 | f >> 2; the 6-bit green at bits 10-15 times 0x104, high half, is g << 2 | g >> 4.
static inline void rgb565Eight(const uint8_t* src, uint32_t* dst) {
    const __m128i v = _mm_loadu_si128((const __m128i*)src);
    const __m128i r = _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi16((short)0xF800)), _mm_set1_epi16(0x108));
    const __m128i g = _mm_mulhi_epu16(_mm_and_si128(_mm_slli_epi16(v, 5), _mm_set1_epi16((short)0xFC00)), _mm_set1_epi16(0x104));
    const __m128i b = _mm_mulhi_epu16(_mm_slli_epi16(v, 11), _mm_set1_epi16(0x108));
    storeLanes(dst, _mm_or_si128(_mm_slli_epi16(g, 8), b), _mm_or_si128(_mm_set1_epi16((short)0xFF00), r));
}

// 565 replicates with multiplications: a 5-bit field f at bits 11-15 times 0x108, high half,
// is f << 3 | f >> 2; the 6-bit green at bits 10-15 times 0x104, high half, is g << 2 | g >> 4.
void wideRgb565(const uint8_t* src, uint32_t* dst, uint32_t n) {
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        rgb565Eight(src + 2 * i, dst + i);
        rgb565Eight(src + 2 * i + 16, dst + i + 8);
    }
    for (; i < n; i += 8) {
        rgb565Eight(src + 2 * i, dst + i);
    }
}

void wideArgb1555(const uint8_t* src, uint32_t* dst, uint32_t n) {
    const __m128i mask5 = _mm_set1_epi16(0xF8), alphaMask = _mm_set1_epi16((short)0xFF00);
    for (uint32_t i = 0; i < n; i += 8) {
        const __m128i v = _mm_loadu_si128((const __m128i*)(src + 2 * i));
        const __m128i a = _mm_and_si128(_mm_srai_epi16(v, 15), alphaMask);
        const __m128i r = replicate5(_mm_and_si128(_mm_srli_epi16(v, 7), mask5));
        const __m128i g = replicate5(_mm_and_si128(_mm_srli_epi16(v, 2), mask5));
        const __m128i b = replicate5(_mm_and_si128(_mm_slli_epi16(v, 3), mask5));
        storeLanes(dst + i, _mm_or_si128(_mm_slli_epi16(g, 8), b), _mm_or_si128(a, r));
    }
}

void wideArgb4444(const uint8_t* src, uint32_t* dst, uint32_t n) {
    const __m128i high = _mm_set1_epi16((short)0xF0F0), low = _mm_set1_epi16(0x0F0F);
    for (uint32_t i = 0; i < n; i += 8) {
        const __m128i v = _mm_loadu_si128((const __m128i*)(src + 2 * i));
        // Nibbles times 17: a and g from the high nibbles, r and b from the low ones.
        const __m128i h = _mm_and_si128(v, high), l = _mm_and_si128(v, low);
        const __m128i ag = _mm_or_si128(h, _mm_srli_epi16(h, 4));   // A << 8 | G
        const __m128i rb = _mm_or_si128(l, _mm_slli_epi16(l, 4));   // R << 8 | B
        _mm_storeu_si128((__m128i*)(dst + i), _mm_unpacklo_epi8(rb, ag));
        _mm_storeu_si128((__m128i*)(dst + i + 4), _mm_unpackhi_epi8(rb, ag));
    }
}

void wideAi88(const uint8_t* src, uint32_t* dst, uint32_t n) {
    const __m128i lowByte = _mm_set1_epi16(0xFF);
    for (uint32_t i = 0; i < n; i += 8) {
        const __m128i v = _mm_loadu_si128((const __m128i*)(src + 2 * i));   // A << 8 | I
        const __m128i in = _mm_and_si128(v, lowByte);
        storeLanes(dst + i, _mm_or_si128(in, _mm_slli_epi16(in, 8)), v);
    }
}
