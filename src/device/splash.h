// The 3dfx splash plug-in "3dfxSpl3.dll": its four entry points, looked up once and shared by
// grSplash (the start-up splash) and drawSplashPlug (the logo stamped at swaps).
#pragma once
#include "glide3x.h"
#include <windows.h>

typedef FxBool(WINAPI* FxSplashInitProc)(HWND hwnd, FxU32 width, FxU32 height, FxU32 colorBuffers,
                                         FxU32 auxBuffers, GrColorFormat_t colorFormat);
typedef const void*(WINAPI* FxSplashPlugProc)(FxU32* width, FxU32* height, FxI32* stride,
                                              GrLfbWriteMode_t* format);
typedef void(WINAPI* FxSplash20Proc)(float x, float y, float width, float height, FxU32 frame);
typedef void(WINAPI* FxSplash16Proc)(HWND hwnd, FxU32 width, FxU32 height, FxU32 frame);

// NULL until looked up, and NULL again whenever the plug-in is freed for a missing entry point.
extern FxSplashInitProc gFxSplashInit;
extern FxSplashPlugProc gFxSplashPlug;
extern FxSplash20Proc gFxSplash20;
extern FxSplash16Proc gFxSplash16;

// Stamps the plug-in's logo into the bottom-right corner of the back buffer through a 565
// write lock, with the Glide state saved and restored around it. Called by grBufferSwap while
// GR_SHAMELESS_PLUG is enabled, with the API lock held. Nothing happens with the Splash
// setting 0, without the plug-in or its logo, for a logo larger than the Glide buffer, or when
// the lock fails.
void drawSplashPlug();
