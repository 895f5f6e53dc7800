// Storage of the device globals: the window, the Direct3D objects, the open mode and the base
// resources that the open creates and the close releases.
#include "device/device.h"

IDirect3D9* gD3D;
IDirect3DDevice9* gDevice;
HWND gHwnd;
int32_t gDeviceLost;

uint32_t gOpenResolution, gOpenRefresh, gColorFormat, gOpenOrigin;
int32_t gOpenNumColorBuffers, gOpenNumAuxBuffers;

D3DPRESENT_PARAMETERS gPresentParams;
int32_t gSoftwareVP;
IDirectDraw* gDirectDraw;
int32_t gLfb32Bit;
GetWriteWatchProc gGetWriteWatch;
ResetWriteWatchProc gResetWriteWatch;

void* gLfbShadow[3];
IDirect3DSurface9* gBufferSurfaces[3];
IDirect3DSurface9* gReadbackSurface;
IDirect3DSurface9* gReadbackTarget;
IDirect3DSurface9* gDepthReadTarget;
IDirect3DSurface9* gDepthReadbackSurface;
IDirect3DSurface9* gDepthReadbackTarget;
IDirect3DTexture9* gLfbSysTexture;
IDirect3DTexture9* gLfbTexture;
IDirect3DTexture9* gBlankTexture;
IDirect3DTexture9* gStippleTexture;
IDirect3DVertexDeclaration9* gVertexDecl;
D3DFORMAT gDepthFormat;

int32_t gWndSubclassed;
WNDPROC gOldWndProc;
LONG gSavedWindowStyle;
int32_t gWindowStyleChanged;

MMRESULT gTimerId;
int32_t gTimePeriodSet;
int32_t gSplashShown;
int32_t gDeviceKept;
