// A plain windowed 64 x 64 Direct3D 9 device on a window of the test process, for unit tests
// that drive the library's code on a device without going through the Glide open.
#pragma once
#include <d3d9.h>

// Creates the Direct3D object and the device with the given behaviour flags (vertex
// processing). Returns the device, or NULL with nothing left behind.
inline IDirect3DDevice9* createBareDevice(HWND window, DWORD behaviour, IDirect3D9** d3dOut) {
    *d3dOut = NULL;
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == NULL) {
        return NULL;
    }
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.hDeviceWindow = window;
    IDirect3DDevice9* device = NULL;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, behaviour, &pp, &device))) {
        d3d->Release();
        return NULL;
    }
    *d3dOut = d3d;
    return device;
}
