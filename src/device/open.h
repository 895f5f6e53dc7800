// The device open's helpers that tests and other code reach: the decoding of the host's
// resolution and refresh, the window-style fix-up, the first frame's clear and the base shaders.
#pragma once
#include <windows.h>
#include <stdint.h>

// The Glide size of a resolution argument: a GrScreenResolution_t value (bit 31: windowed) or
// a packed height << 16 | width (full screen). Returns 0 for a size the open cannot make: a
// zero side, or a frame buffer of width x height x 4 bytes that does not fit in 32 bits.
int decodeGlideResolution(uint32_t resolution, uint32_t* width, uint32_t* height, int* windowed);

// The host's refresh in Hz: a GrScreenRefresh_t value or a packed rate << 16; 60 Hz for
// unknown values and for a packed rate of 0.
uint32_t decodeGlideRefresh(uint32_t refresh);

// The full-screen style fix-up: 1 and *fixed = the style without WS_MAXIMIZE, WS_CAPTION and
// WS_THICKFRAME for the four styles that get it, else 0.
int fixedWindowStyle(LONG style, int fullscreen, LONG* fixed);
// 1 when the window is nudged with WM_ACTIVATEAPP 0 then 1.
int needsActivateAppNudge(LONG style, LONG exStyle);

// The copy, invert and modulate shaders of cache slots 0 to 2.
extern const char* const gBaseShaderText[3];

// Releases the base shaders' assembled code, kept for the process, when the library unloads.
void releaseBaseShaderCode();

// Clears both colour buffers and the depth-stencil surface (colour 0, depth 0.0, stencil 0),
// the other buffer first, leaving the render buffer bound. Needs a begun scene.
void clearColorBuffers();

// The base resources in the default pool, made by the open and again after a Reset. The
// frame-buffer textures come from a zeroed read-write image of the Glide size; the surfaces
// are the two colour targets, the depth-stencil surface (bound) and the read-back surfaces,
// after the blank texture is bound to stages 0 and 1 and separate alpha blending and the
// scissor test are switched on. Each returns 1 when everything was made.
int createFrameBufferTextures();
int createBaseSurfaces();

// After an open failed: destroys the window that open made, or gives the window it only changed
// its size and visibility back.
void undoWindowOfFailedOpen();

// Internal calls into other parts of the library made by the open.
void redownloadLostTextures();   // texture records whose Direct3D texture was released
int splashPluginDrawsFrame();    // 1 when the splash plug-in drew a frame to present
