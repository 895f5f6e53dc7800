// The extended clear: colour, depth and stencil of whatever is bound in one Clear, and the
// switch to 24-bit depth values under the OpenGL driver.
#pragma once
#include <d3d9.h>
#include <stdint.h>

// The clear's Z, in [0, 1]: 0 with the depth buffer off, else depth x 2^-16, or x 2^-24 in
// 24-bit depth mode. In host mode 1 the first depth of exactly 0xFFFFFF turns that mode on
// (gDepth24) and is already scaled by it.
float bufferClearExtDepth(uint32_t depth);
// The Clear flags: depth while the depth mask is on, stencil too when the bound depth surface
// has stencil bits (neither without a depth surface), colour unless the colour mask is 0.
DWORD bufferClearExtFlags(D3DFORMAT depthFormat, int depthSurfaceBound, uint32_t depthMask, uint32_t colorWriteMask);
