// Frame-buffer and extension-buffer switches read outside the frame-buffer code.
#pragma once
#include <stdint.h>

extern int32_t gDepth24;          // 24-bit depth mode of the extended clear; 0 at every open
extern int32_t gRenderToTexture;  // 1 while drawing goes into a texture buffer
extern int32_t gFramePending;     // 1 when the front buffer changed outside a swap
