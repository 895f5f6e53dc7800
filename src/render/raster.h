// Raster, colour-constant, chroma and stencil state outside the Glide state record: the shadows
// of the extension setters, the chroma ranges that texture conversion reads, and the mapping
// helpers and scissor computation behind the raster setters.
#pragma once
#include <windows.h>
#include <stdint.h>

// The host's colour write mask (red 1, green 2, blue 4, alpha 8), whichever mask setter put it
// there: the device holds it on render target 0, or on the selected sub-buffers of a T-buffer frame.
extern uint32_t gColorWriteMask;

extern uint32_t gChromaRangeMode;
extern uint32_t gChromaRangeMin, gChromaRangeMax;
extern uint8_t gChromaRangeMinR, gChromaRangeMinG, gChromaRangeMinB;
extern uint8_t gChromaRangeMaxR, gChromaRangeMaxG, gChromaRangeMaxB;

// Texture chroma ranges, by TMU.
extern uint32_t gTexChromaMode[2];
extern uint32_t gTexChromaRangeMin[2], gTexChromaRangeMax[2];
extern uint8_t gTexChromaRangeMinR[2], gTexChromaRangeMinG[2], gTexChromaRangeMinB[2];
extern uint8_t gTexChromaRangeMaxR[2], gTexChromaRangeMaxG[2], gTexChromaRangeMaxB[2];

// Stencil state on the device, as the Glide values last given.
extern uint32_t gStencilFunction;
extern uint8_t gStencilRef, gStencilMask, gStencilWriteMask;
extern uint32_t gStencilFailOp, gStencilZFailOp, gStencilZPassOp;

// GrCullMode_t to D3DCULL: NEGATIVE gives CCW, POSITIVE CW, anything else NONE.
uint32_t cullModeToD3d(uint32_t mode);
// Glide compare function to D3DCMPFUNC for the stencil test: 0-6 give value + 1, others ALWAYS.
uint32_t stencilFunctionToD3d(uint32_t function);
// GrStencilOp_t to D3DSTENCILOP: 0-7 give value + 1, others KEEP.
uint32_t stencilOpToD3d(uint32_t op);

// The scissor rectangle of a clip window on a render target of the given size: scaled and
// offset to the output (unless drawing goes into a texture buffer), flipped for the lower-left
// origin, computed without wrap-around and clamped to the target, with left <= right and
// top <= bottom.
RECT clipWindowScissor(uint32_t minx, uint32_t miny, uint32_t maxx, uint32_t maxy, int32_t targetWidth,
                       int32_t targetHeight);

// The values every device open gives this state (and the depth, blend and alpha-test shadows).
void resetRasterGlobals();
