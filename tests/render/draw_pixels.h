// Helpers of the triangle pixel tests: a window of the test's own, a host vertex layout with
// position, depth, q, colour and alpha, and the render target read back as D3DCOLOR words.
#pragma once
#include "device/device.h"
#include "glide_exports.h"
#include "render/state.h"
#include <gtest/gtest.h>
#include "test_window.h"
#include <string.h>
#include <vector>

struct HostVertex {
    float x, y, z, q;
    float r, g, b, a;
};

inline HWND drawTestWindow(int width, int height) {
    static HWND window = createTestWindow("DrawTestWnd", "draw", DefWindowProcA, WS_POPUP | WS_VISIBLE, width, height);
    return window;
}

inline void useHostVertexLayout() {
    grVertexLayout(GR_PARAM_XY, offsetof(HostVertex, x), GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_Z, offsetof(HostVertex, z), GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_Q, offsetof(HostVertex, q), GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_RGB, offsetof(HostVertex, r), GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_A, offsetof(HostVertex, a), GR_PARAM_ENABLE);
}

// Colour from the iterated vertex colour and alpha, no texture.
inline void useIteratedColour() {
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT, FXFALSE);
}

inline HostVertex hostVertex(float x, float y, uint32_t rgb, float a = 255.0f, float z = 0.0f, float q = 1.0f) {
    HostVertex v = {x, y, z, q, (float)((rgb >> 16) & 255), (float)((rgb >> 8) & 255), (float)(rgb & 255), a};
    return v;
}

inline void drawHostTriangle(const HostVertex& a, const HostVertex& b, const HostVertex& c) {
    grDrawTriangle(&a, &b, &c);
}

// The current render target, row by row, as D3DCOLOR; empty when it cannot be read.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[y * width + x] & 0x00FFFFFFu; }
};

inline Picture readRenderTarget() {
    Picture p;
    IDirect3DSurface9* target = gBufferSurfaces[gState.renderBuffer & 1];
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
