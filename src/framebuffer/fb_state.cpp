// Storage of the frame-buffer switches.
#include "framebuffer/fb_state.h"

int32_t gDepth24;
int32_t gRenderToTexture;
int32_t gFramePending;
int32_t gTBufferActive;
uint32_t gTBufferMask = 0xF;
