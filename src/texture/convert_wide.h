// Vector forms of the conversion: the fixed 16-bit formats (SSE2, AVX2) and FXT1 blocks (SSSE3),
// each giving exactly what the plain code gives, and the choice between them.
#pragma once
#include <stdint.h>

// n texels (a multiple of 8) of little-endian source texels into A8R8G8B8.
typedef void (*WideRun)(const uint8_t* src, uint32_t* dst, uint32_t n);

void wideRgb565(const uint8_t* src, uint32_t* dst, uint32_t n);
void wideArgb1555(const uint8_t* src, uint32_t* dst, uint32_t n);
void wideArgb4444(const uint8_t* src, uint32_t* dst, uint32_t n);
void wideAi88(const uint8_t* src, uint32_t* dst, uint32_t n);

// The same for processors with AVX2 and a system that keeps the YMM registers.
void wideRgb565Avx2(const uint8_t* src, uint32_t* dst, uint32_t n);
void wideArgb1555Avx2(const uint8_t* src, uint32_t* dst, uint32_t n);
void wideArgb4444Avx2(const uint8_t* src, uint32_t* dst, uint32_t n);
void wideAi88Avx2(const uint8_t* src, uint32_t* dst, uint32_t n);

// The vector form the conversion takes for a fixed 16-bit format at the level texVectorLevel
// gives now: AVX2 at level 3, SSE2 at levels 1 and 2, NULL at level 0 and for other formats.
WideRun wideRun(uint32_t format);

// What the processor offers the conversion, asked once: 0 plain code only, 1 SSE2, 2 SSE2 and
// SSSE3, 3 those and AVX2 with the YMM state enabled. Never above gTexVectorLimit.
int texVectorLevel();

// The highest level the conversion may use (3, all of them); tests lower it to run the other
// forms on a processor that has the wider ones.
extern int gTexVectorLimit;

// fxt1DecodeBlocks for processors with SSSE3.
uint32_t fxt1DecodeBlocksWide(const uint8_t* blocks, uint32_t count, uint32_t width, uint32_t height, uint32_t* out,
                              uint32_t stride);
// The same with AVX2 (the processor and the system's YMM state checked first).
uint32_t fxt1DecodeBlocksAvx2(const uint8_t* blocks, uint32_t count, uint32_t width, uint32_t height, uint32_t* out,
                              uint32_t stride);
