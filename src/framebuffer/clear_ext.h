// The extended clear: colour, depth and stencil of whatever is bound in one Clear, and the
// switch to 24-bit depth values under the OpenGL driver; the colour of both clears under a
// colour mask that leaves some channels out.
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

// The colour part of a clear under a colour mask that leaves some channels out, which Clear
// cannot do (it writes every channel whatever the write enables say): one quad of the colour
// over the viewport of each render target bound (0 to 3), under the scissor rectangle a Clear
// would keep to, with only the mask's channels (red 1, green 2, blue 4, alpha 8) written.
// The targets, viewport, scissor, shader, textures and states come back as they were.
void clearColorUnderMask(D3DCOLOR colour, uint32_t mask);
