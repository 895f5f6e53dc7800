// A Glide device in a 320 x 240 window for the depth tests, with the depth test on and always
// passing, and readers of the aux shadow's pixels.
#pragma once
#include "device/api.h"
#include "device/batch.h"
#include "device/device.h"
#include "device/probes.h"
#include "framebuffer/depth.h"
#include "glide_exports.h"
#include "../render/draw_pixels.h"
#include <gtest/gtest.h>

const D3DFORMAT kIntz = (D3DFORMAT)MAKEFOURCC('I', 'N', 'T', 'Z');
const uint32_t kWidth = 320, kHeight = 240;

inline uint32_t auxAt(const uint8_t* shadow, uint32_t width, int bytes, uint32_t x, uint32_t y) {
    const uint8_t* p = shadow + ((size_t)y * width + x) * bytes;
    return bytes == 3 ? (uint32_t)p[0] | p[1] << 8 | p[2] << 16 : (uint32_t)p[0] | p[1] << 8;
}

class DepthDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(drawTestWindow(kWidth, kHeight), (HWND)NULL);
        grGlideInit();
        useHostVertexLayout();
        ASSERT_EQ(open(GR_COLORFORMAT_ARGB), FXTRUE);
        // The probes of the open decide these; the tests that force them put them back.
        savedKind = gDepthTextureKind;
        savedD32F = gHasD32FLockable;
    }
    void TearDown() override {
        gHostMode = savedHostMode;
        grSstWinClose(0);
        gDepthTextureKind = savedKind;
        gHasD32FLockable = savedD32F;
    }
    FxBool open(uint32_t colorFormat) {
        // GR_RESOLUTION_320x240 in a window: output the Glide size.
        FxBool opened = grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(kWidth, kHeight), 0x80000001u, 0, colorFormat,
                                     GR_ORIGIN_UPPER_LEFT, 2, 1);
        if (opened) {
            useIteratedColour();
            grCullMode(GR_CULL_DISABLE);
            grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
            grDepthMask(FXTRUE);
            grDepthBufferFunction(GR_CMP_ALWAYS);
        }
        return opened;
    }
    // A fresh device for the next case of a table, out of host mode again.
    bool reopen() {
        gHostMode = savedHostMode;
        grSstWinClose(0);
        return open(GR_COLORFORMAT_ARGB) == FXTRUE;
    }
    // Chooses the read path: the probed depth-texture kind, or the lockable surface (kind 0).
    bool usePath(int32_t kind) {
        gDepthTextureKind = kind;
        return kind == 0 ? gHasD32FLockable == 1 : savedKind == kind;
    }
    // Two triangles over the rectangle at one Glide Z.
    static void drawRect(float x0, float y0, float x1, float y1, float z, uint32_t rgb) {
        HostVertex a = hostVertex(x0, y0, rgb, 255.0f, z), b = hostVertex(x1, y0, rgb, 255.0f, z);
        HostVertex c = hostVertex(x1, y1, rgb, 255.0f, z), d = hostVertex(x0, y1, rgb, 255.0f, z);
        grDrawTriangle(&a, &b, &c);
        grDrawTriangle(&a, &c, &d);
    }
    const uint8_t* aux() const { return (const uint8_t*)gLfbShadow[2]; }
    uint32_t auxValue(uint32_t x, uint32_t y) const { return auxAt(aux(), kWidth, auxPixelBytes(), x, y); }
    // The number of shadow pixels whose value lies outside [lo, hi] in the given columns.
    int countOutside(uint32_t x0, uint32_t x1, uint32_t lo, uint32_t hi, uint32_t* first) const {
        int wrong = 0;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = x0; x < x1; ++x) {
                const uint32_t v = auxValue(x, y);
                if (v < lo || v > hi) {
                    if (wrong++ == 0) {
                        *first = v;
                    }
                }
            }
        }
        return wrong;
    }

    int32_t savedKind = 0;
    int32_t savedD32F = 0;
    const int32_t savedHostMode = gHostMode;
};
