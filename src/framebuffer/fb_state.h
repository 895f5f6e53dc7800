// Frame-buffer and extension-buffer switches read outside the frame-buffer code.
#pragma once
#include <stdint.h>

extern int32_t gDepth24;          // 24-bit depth mode of the extended clear; 0 at every open
extern int32_t gRenderToTexture;  // 1 while drawing goes into a texture buffer
extern int32_t gFramePending;     // 1 when the front buffer changed outside a swap

extern int32_t gTBufferActive;    // 1 while drawing goes into the T-buffer's sub-buffers
extern uint32_t gTBufferMask;     // sub-buffers selected by the last write mask; 0xF at open

// Draws the frame-buffer writes still waiting for the next drawing call.
void flushPendingLfbWrites();
