// What the device open leaves for the rest of the library: the open mode, the colour buffers
// and the other base resources, the window subclass and style bookkeeping, the timer.
#pragma once
#include <windows.h>
#include <d3d9.h>
#include <stdint.h>

extern uint32_t gOpenResolution, gOpenRefresh, gColorFormat, gOpenOrigin;
extern int32_t gOpenNumColorBuffers, gOpenNumAuxBuffers;
extern IDirect3DSurface9* gBufferSurfaces[3];
extern MMRESULT gTimerId;
extern int32_t gSplashShown;
extern int32_t gWndSubclassed;
extern WNDPROC gOldWndProc;
extern LONG gSavedWindowStyle;
extern int32_t gWindowStyleChanged;
