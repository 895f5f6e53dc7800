// Depth access through the aux buffer: the read-back of the depth buffer into the aux shadow
// and the write of the aux shadow's depth values back into the depth buffer.
#pragma once
#include <d3d9.h>
#include <stdint.h>

// The depth texture the depth buffer becomes at the first aux read (NULL until then, and again
// after a close or a device reset). Its level 0 is then gBufferSurfaces[2].
extern IDirect3DTexture9* gDepthTexture;

// Fills gLfbShadow[2] from the depth buffer (16-bit, or 24-bit in 24-bit depth mode), in the
// shadow's row order, and clears gBufferDirty[2]. Returns 1 on success, 0 when the lock must
// fail (the shadow is left as it was).
int readBackDepthBuffer();
// Draws the aux shadow's depth values into the depth buffer as one-pixel-high depth-only runs,
// its rows taken in the shadow's row order.
void writeDepthRuns();

// The size in bytes of an aux shadow pixel: 3 in 24-bit depth mode, else 2.
int auxPixelBytes();
// What one unit of an aux shadow value is worth in Direct3D depth: 2^16 units (2^24 in 24-bit
// mode) span the depth range, or 64 times as many in host mode on an INTZ depth texture, where
// the draw path stores depth 64 times smaller.
double auxDepthScale();
// A Direct3D depth as an aux shadow value: trunc(depth x scale), saturated to 0 .. max (so 1.0
// gives max, never a wrapped 0; NaN gives 0).
uint32_t auxValueOfDepth(float depth, double scale, uint32_t max);
// 1 when a depth-stencil format carries stencil bits.
int depthFormatHasStencil(D3DFORMAT format);

// An aux shadow as the conversions see it: Glide-size rows of 2- or 3-byte pixels, top row
// first unless fromBottom is set, and the scale of its values.
struct DepthRowLayout {
    uint8_t* shadow;
    uint32_t width, height;
    int bytes;
    double scale;
    int fromBottom = 0;
};
// gLfbShadow[2] in the current depth mode and row order (gLfbShadowRows[2]).
DepthRowLayout auxShadowLayout();
// Puts the aux shadow's rows in the order of a lock (fromBottom as lfbRowsFromBottom gives),
// flipping the values it holds when they are in the other order.
void orderAuxShadowRows(int fromBottom);
// Glide-size rows of floats (pitch bytes apart) into the shadow: one value per 4 pixels of a
// row, stored in all of them.
void convertDepthRows(const DepthRowLayout& shadow, const uint8_t* src, int32_t pitch);
// Output-size rows of floats (a srcWidth x srcHeight surface, pitch bytes apart) into the
// shadow: the sw x sh output area at the offsets, every 4th output column stored into the 4
// Glide pixels under it. Pixels outside the surface or the shadow are skipped.
void resampleDepthRows(const DepthRowLayout& shadow, const uint8_t* src, int32_t pitch, uint32_t srcWidth,
                       uint32_t srcHeight, int32_t offsetX, int32_t offsetY, uint32_t sw, uint32_t sh);
// The runs of writeDepthRuns appended to the triangle batch, without its state changes.
void appendDepthRuns();
// The same runs from rows of A8R8G8B8 pixels (pitch bytes apart) whose red and green bytes hold
// a 16-bit depth: Glide-size columns and rows sampled over the output as the aux shadow is, but
// never past cols x rows (the last column or row is used again), at depth value / 65536.
void appendDepthRunsFromPixels(const uint8_t* pixels, int32_t pitch, uint32_t cols, uint32_t rows);
// Draws them into the depth buffer, depth only, as writeDepthRuns draws the aux shadow's.
void writeDepthRunsFromPixels(const uint8_t* pixels, int32_t pitch, uint32_t cols, uint32_t rows);
