// FXT1 block decoding: 16-byte blocks of 8 x 4 texels in any of their four modes (MIXED, HI,
// CHROMA, ALPHA) into A8R8G8B8 texels.
#pragma once
#include <stdint.h>

// Decodes count consecutive blocks, block i into out + 8 i, as out[row x stride + column] (4
// rows, 0xAARRGGBB), while a level of width x height can hold the block's mode (MIXED at least
// 4 x 4, the other modes at least 8 x 4). Returns the blocks decoded: at the first that does not
// fit nothing more is written. A level under 8 wide gets the left 4 columns of each block only.
uint32_t fxt1DecodeBlocks(const uint8_t* blocks, uint32_t count, uint32_t width, uint32_t height, uint32_t* out,
                          uint32_t stride);

typedef uint32_t (*Fxt1Decoder)(const uint8_t* blocks, uint32_t count, uint32_t width, uint32_t height, uint32_t* out,
                                uint32_t stride);

// The fastest of the plain decoder and the vector ones that the processor runs (all decode alike).
Fxt1Decoder fxt1Decoder();
