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

// Which pending back-buffer writes read a setting when they are drawn.
enum LfbSettingReaders {
    LFB_READ_BY_EVERY_WRITE,      // the 8888 byte order and the colour write masks (the frame-buffer constants
                                  // count here too: a change of them draws whatever the lock)
    LFB_READ_BY_PIPELINE_WRITES,  // the chroma key, the colour combine's invert and the host's blend, depth
                                  // and stencil states, read only when the lock went through the pixel pipeline
};
// The one rule for back-buffer writes still pending against the settings that follow their
// unlock: a setter calls this before it changes a setting their drawing reads, and they are drawn
// first, so they look as they would have had they been drawn at the unlock. (While a lock is
// held its pixels take the settings in force at its unlock; when it added to writes still
// pending, those and its pixels so far are drawn first and its written pages keyed.)
void lfbSettingChanging(LfbSettingReaders readers);
