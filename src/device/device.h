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
// The 32x32 stipple mask sampled on stage 2; made by the open, filled by grStipplePattern.
extern IDirect3DTexture9* gStippleTexture;
