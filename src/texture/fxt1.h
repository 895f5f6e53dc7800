// FXT1 block decoding: one 16-byte block of 8 x 4 texels in any of its four modes (MIXED, HI,
// CHROMA, ALPHA) into A8R8G8B8 texels.
#pragma once
#include <stdint.h>

// Decodes a block (plain code) into out[row x stride + column] (4 rows, 0xAARRGGBB) when a level of width x
// height can hold its mode (MIXED at least 4 x 4, the other modes at least 8 x 4) and returns 1;
// returns 0 and writes nothing otherwise. A level under 8 wide gets the left 4 columns only.
int fxt1DecodeBlock(const uint8_t block[16], uint32_t width, uint32_t height, uint32_t* out, uint32_t stride);

typedef int (*Fxt1Decoder)(const uint8_t block[16], uint32_t width, uint32_t height, uint32_t* out, uint32_t stride);

// The fastest decoder of the two that the processor runs (both decode alike).
Fxt1Decoder fxt1Decoder();
