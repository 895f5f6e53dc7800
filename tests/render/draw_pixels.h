// Helpers of the triangle pixel tests: a window of the test's own, a host vertex layout with
// position, depth, q, colour and alpha, and the render target read back as D3DCOLOR words.
#pragma once
#include "device/device.h"
#include "glide_exports.h"
#include "render/state.h"
#include <gtest/gtest.h>
#include "surface_pixels.h"
#include "test_window.h"
#include <string.h>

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

// The colour buffer the library renders into, row by row, as D3DCOLOR; empty when it cannot
// be read.
inline Picture readRenderTarget() {
    return readSurface(gBufferSurfaces[gState.renderBuffer & 1]);
}

// A 640 x 480 windowed device in the draw-test window, with the host layout, iterated colour,
// no depth test and a black picture.
inline void openDrawTestDevice() {
    ASSERT_NE(drawTestWindow(640, 480), (HWND)NULL);
    grGlideInit();
    useHostVertexLayout();
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(640, 480), 0x80000007u, 0, GR_COLORFORMAT_ARGB,
                           GR_ORIGIN_UPPER_LEFT, 2, 1),
              FXTRUE);
    gDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    useIteratedColour();
    grBufferClear(0, 0, 0);
}
