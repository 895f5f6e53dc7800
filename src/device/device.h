// The window and the Direct3D 9 objects of the open device, shared by every subsystem.
// Owned by the device open and close; read everywhere a call needs a device.
#pragma once
#include <windows.h>
#include <d3d9.h>
#include <stdint.h>

extern IDirect3D9* gD3D;
extern IDirect3DDevice9* gDevice;
extern HWND gHwnd;
extern int32_t gDeviceLost;

#include <ddraw.h>

// The mode of the last open, kept for the reopen test and for a replay of the open.
extern uint32_t gOpenResolution, gOpenRefresh, gColorFormat, gOpenOrigin;
extern int32_t gOpenNumColorBuffers, gOpenNumAuxBuffers;

extern D3DPRESENT_PARAMETERS gPresentParams;   // kept for Reset
extern int32_t gSoftwareVP;                    // 1 once the open device processes vertices in software
extern IDirectDraw* gDirectDraw;               // exclusive-mode object of one full-screen case
extern int32_t gLfb32Bit;                      // frame buffer kept with 32-bit pixels

typedef BOOL(WINAPI* ResetWriteWatchProc)(LPVOID base, SIZE_T size);
typedef UINT(WINAPI* GetWriteWatchProc)(DWORD flags, PVOID base, SIZE_T size, PVOID* addresses,
                                        ULONG_PTR* count, ULONG* granularity);
extern GetWriteWatchProc gGetWriteWatch;
extern ResetWriteWatchProc gResetWriteWatch;

// The base resources the open makes (and a reset makes again).
extern void* gLfbShadow[3];                    // write-watched frame-buffer shadows, Glide size x 4
extern IDirect3DSurface9* gBufferSurfaces[3];  // [0], [1] colour render targets, [2] depth-stencil
extern IDirect3DSurface9* gReadbackSurface;
extern IDirect3DSurface9* gReadbackTarget;
extern IDirect3DSurface9* gDepthReadTarget;
extern IDirect3DSurface9* gDepthReadbackSurface;
extern IDirect3DSurface9* gDepthReadbackTarget;
extern IDirect3DTexture9* gLfbSysTexture;
extern IDirect3DTexture9* gLfbTexture;
extern IDirect3DTexture9* gBlankTexture;
extern IDirect3DTexture9* gStippleTexture;
extern IDirect3DVertexDeclaration9* gVertexDecl;
extern D3DFORMAT gDepthFormat;

// The window: subclass state of the window-thread hand-off and the style the open changed.
extern int32_t gWndSubclassed;
extern WNDPROC gOldWndProc;
extern LONG gSavedWindowStyle;
extern int32_t gWindowStyleChanged;

extern MMRESULT gTimerId;         // the 33 ms presentation timer
extern int32_t gTimePeriodSet;    // 1 while the open's timeBeginPeriod(1) is in force
extern int32_t gSplashShown;      // 1 after the first open of the process reached its end
extern int32_t gDeviceKept;       // 1 when a close in host mode 1 kept gDevice and gD3D

// Releases the colour, depth and read-back surfaces and the frame-buffer textures: every
// default-pool object, which a Reset needs released (the close releases them too). Objects
// that other parts create in the default pool join this list.
void releaseDefaultPoolResources();
// Releases a COM object when there is one and sets the pointer to NULL.
template <class T>
inline void releaseObject(T*& object) {
    if (object != NULL) {
        object->Release();
        object = NULL;
    }
}

// Releases everything the open made (every pointer tested, released and set NULL), stops the
// timer, gives the window its style back and shows the cursor again. With keepDevice the
// device and the Direct3D object stay (host mode 1) and gDeviceKept says so.
void releaseDeviceResources(int keepDevice);
// The close's release when the window's thread does not answer, on the calling thread without
// waiting for that thread: what releaseDeviceResources releases, except that a full-screen
// device (and the window's style, when the open changed it) is given back by a thread of its
// own, which finishes once the window's thread reads its messages. gDevice is NULL afterwards
// unless keepDevice kept it.
void releaseDeviceOffWindowThread(int keepDevice);
// Frees the three frame-buffer shadows (memory of the library's own, no Direct3D object).
void freeFrameBufferShadows();
// Releases a device and Direct3D object that a host-mode-1 close kept, and first what was made on
// that device since the close (texture records' textures, cached shaders, other device objects).
void releaseKeptDevice();
