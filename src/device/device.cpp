// Storage of the device globals; the open and close that fill and release them live beside.
#include "device/device.h"

IDirect3D9* gD3D;
IDirect3DDevice9* gDevice;
HWND gHwnd;
int32_t gDeviceLost;
IDirect3DTexture9* gStippleTexture;
