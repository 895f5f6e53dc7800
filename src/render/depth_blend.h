// Depth-buffer, blending and alpha-test state: the Glide-to-Direct3D value mappings, the
// alpha-test and blend-operation shadows of what the device holds, and the depth-surface switch.
#pragma once
#include <d3d9.h>
#include <stdint.h>

// The Glide compare function and alpha reference whose alpha test is on the device; the
// triangle path changes these (and the device) when it overrides the test for chroma keying.
extern uint32_t gAlphaFuncShadow;
extern uint8_t gAlphaRefShadow;

// The colour and alpha blend operations (D3DBLENDOP) on the device: ADD after grAlphaBlendFunction,
// whatever grAlphaBlendFunctionExt gave after that call.
extern uint32_t gBlendOpShadow;
extern uint32_t gBlendOpAlphaShadow;

// Which of the four grAlphaBlendFunction arguments a blend factor is.
enum { BLEND_RGB_SRC, BLEND_RGB_DST, BLEND_ALPHA_SRC, BLEND_ALPHA_DST };

// Glide compare function to D3DCMPFUNC for the depth test: 0-7 give value + 1, others NEVER.
uint32_t depthFunctionToD3d(uint32_t function);
// Glide compare function to the alpha test's enable (0 or 1) and D3DCMPFUNC.
void alphaTestToD3d(uint32_t function, uint32_t* enable, uint32_t* func);
// Glide blend factor to D3DBLEND for one of the four arguments (BLEND_RGB_SRC ...).
uint32_t blendFactorToD3d(uint32_t factor, int argument);
// GrAlphaBlendOp_t to D3DBLENDOP: ADD, SUBTRACT, REVSUBTRACT; any other value ADD.
uint32_t blendOpToD3d(uint32_t op);

// Replaces the depth-stencil surface by one of the given format at the output size. On success
// the new surface is bound, the old one released and gDepthFormat records the format; when the
// new surface cannot be made, the old surface stays bound and gDepthFormat stays as it was.
// Returns 1 on success.
int switchDepthSurface(D3DFORMAT format);

// The values the open gives these shadows (a new device holds ADD and the alpha test off).
void resetDepthBlendShadows();
