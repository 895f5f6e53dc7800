// The pixel steps of the region calls, apart from the calls so that they can be tested alone.
#pragma once
#include <d3d9.h>
#include <stdint.h>

// Clips a rectangle to the Glide buffer (x and y stay, width and height shrink). Returns 0 for
// a rectangle wholly outside; an empty one whose corner lies inside stays empty and gives 1.
int clipLfbRegion(uint32_t x, uint32_t y, uint32_t* width, uint32_t* height);
// Copies width x height pixels from (x, y) of a locked read-back surface (R5G6B5, or A8R8G8B8
// truncated to 565) into host rows dstStride bytes apart.
void copyReadbackRows(const uint8_t* surface, int32_t pitch, D3DFORMAT format, uint32_t x, uint32_t y,
                      uint32_t width, uint32_t height, uint8_t* dst, uint32_t dstStride);
// Bytes per source pixel of a GrLfbSrcFmt_t: 2 for 565, 555 and 1555, 4 for the others.
uint32_t lfbSourcePixelBytes(uint32_t format);
// Converts count host pixels of a source format into A8R8G8B8 texels; an unknown format
// writes nothing.
void convertRegionPixels(uint32_t format, const uint8_t* src, uint32_t count, uint32_t* dst);
