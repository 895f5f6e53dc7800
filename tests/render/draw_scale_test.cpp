// A right triangle's pixels when the output is twice the Glide size (TARVIX_RESOLUTION set
// before the open reads it, in a process of its own): positions scale before the half-pixel
// offset, so the edges land on the doubled grid with the same fill rule.
#include "device/batch.h"
#include "device/config.h"
#include "draw_pixels.h"
#include <gtest/gtest.h>
#include <stdlib.h>

TEST(DrawScaled, RightTriangleAtScaleTwo) {
    _putenv("TARVIX_RESOLUTION=2");   // 640 x 480 output, read through the C runtime
    ASSERT_NE(drawTestWindow(640, 480), (HWND)NULL);
    grGlideInit();
    useHostVertexLayout();
    // GR_RESOLUTION_320x240, windowed.
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(640, 480), 0x80000001u, 0, GR_COLORFORMAT_ARGB,
                           GR_ORIGIN_UPPER_LEFT, 2, 1), FXTRUE);
    ASSERT_EQ(gScaleX, 2.0f);
    ASSERT_EQ(gScaleY, 2.0f);
    gDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    gDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    useIteratedColour();
    grBufferClear(0, 0, 0);
    drawHostTriangle(hostVertex(10, 10, 0xFF00FF), hostVertex(20, 10, 0xFF00FF), hostVertex(10, 20, 0xFF00FF));
    flushTriangleBatch();
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    // Output pixel centres inside (19.5,19.5), (39.5,19.5), (19.5,39.5), left and top edges included.
    int wrong = 0;
    for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 70; ++x) {
            const bool inside = x >= 20 && y >= 20 && x + y <= 58;
            if (p.at(x, y) != (inside ? 0xFF00FFu : 0u) && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(p.at(38, 20), 0xFF00FFu);
    EXPECT_EQ(p.at(39, 20), 0u);
    EXPECT_EQ(p.at(20, 38), 0xFF00FFu);
    EXPECT_EQ(p.at(19, 20), 0u);
    grSstWinClose(0);
}

// A point covers one scaled Glide pixel: its 2 x 2 block of output pixels.
TEST(DrawScaled, PointLightsItsBlockAtScaleTwo) {
    _putenv("TARVIX_RESOLUTION=2");
    grGlideInit();
    useHostVertexLayout();
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(640, 480), 0x80000001u, 0, GR_COLORFORMAT_ARGB,
                           GR_ORIGIN_UPPER_LEFT, 2, 1), FXTRUE);
    ASSERT_EQ(gScaleX, 2.0f);
    gDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    useIteratedColour();
    grBufferClear(0, 0, 0);
    HostVertex v = hostVertex(10, 10, 0x00FFFF);
    grDrawPoint(&v);
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    int wrong = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 20 && x <= 21 && y >= 20 && y <= 21;
            if (p.at(x, y) != (inside ? 0x00FFFFu : 0u) && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    grSstWinClose(0);
}
