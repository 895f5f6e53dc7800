// Reading a render target of gDevice back into memory for the pixel tests: the surface is
// copied to system memory and its rows gathered as 32-bit A8R8G8B8 words.
#pragma once
#include "device/device.h"
#include <d3d9.h>
#include <string.h>
#include <vector>

struct Picture {
    uint32_t width = 0, height = 0;   // 0 when the surface could not be read
    std::vector<uint32_t> pixels;
    uint32_t raw(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
    uint32_t at(uint32_t x, uint32_t y) const { return raw(x, y) & 0x00FFFFFFu; }   // colour, no alpha
};

inline Picture readSurface(IDirect3DSurface9* target) {
    Picture p;
    if (gDevice == NULL || target == NULL) {
        return p;
    }
    D3DSURFACE_DESC d;
    target->GetDesc(&d);
    IDirect3DSurface9* copy = NULL;
    if (gDevice->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, NULL) != D3D_OK) {
        return p;
    }
    D3DLOCKED_RECT lr;
    if (gDevice->GetRenderTargetData(target, copy) == D3D_OK && copy->LockRect(&lr, NULL, D3DLOCK_READONLY) == D3D_OK) {
        p.width = d.Width;
        p.height = d.Height;
        p.pixels.resize((size_t)d.Width * d.Height);
        for (uint32_t y = 0; y < d.Height; ++y) {
            memcpy(&p.pixels[(size_t)y * d.Width], (const uint8_t*)lr.pBits + (size_t)y * lr.Pitch, d.Width * 4);
        }
        copy->UnlockRect();
    }
    copy->Release();
    return p;
}

// The surface bound as render target 0.
inline Picture readBoundRenderTarget() {
    Picture p;
    IDirect3DSurface9* target = NULL;
    if (gDevice != NULL && SUCCEEDED(gDevice->GetRenderTarget(0, &target)) && target != NULL) {
        p = readSurface(target);
        target->Release();
    }
    return p;
}
