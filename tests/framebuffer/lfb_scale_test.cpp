// Frame-buffer round trips when the output is twice the Glide size (TARVIX_RESOLUTION set before
// the open reads it, in a process of its own): a 565 region written then read back, and a lock's
// write read back through a read lock, exact per pixel; each Glide pixel covers 2 x 2 output pixels.
#include "../render/draw_pixels.h"
#include "device/config.h"
#include "framebuffer/lfb.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <vector>

TEST(LfbScaled, RoundTripsAtScaleTwoAreExact) {
    _putenv("TARVIX_RESOLUTION=2");
    ASSERT_NE(drawTestWindow(640, 480), (HWND)NULL);
    grGlideInit();
    // GR_RESOLUTION_320x240, windowed.
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(640, 480), 0x80000001u, 0, GR_COLORFORMAT_ARGB,
                           GR_ORIGIN_UPPER_LEFT, 2, 1), FXTRUE);
    ASSERT_EQ(gScaleX, 2.0f);
    ASSERT_EQ(gGlideWidth, 320u);
    grBufferClear(0, 0, 0);

    const uint32_t w = 40, h = 30;
    std::vector<uint16_t> in((size_t)w * h);
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = (uint16_t)(i * 2654435761u >> 9);
    }
    ASSERT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 300, 220, GR_LFB_SRC_FMT_565, w, h, FXFALSE, w * 2, in.data()),
              FXTRUE);
    // Clipped to the 20 x 20 corner inside the 320 x 240 buffer.
    std::vector<uint16_t> out((size_t)w * h, 0x5555);
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 300, 220, w, h, w * 2, out.data()), FXTRUE);
    int wrong = 0;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint16_t expected = (x < 20 && y < 20) ? in[(size_t)y * w + x] : 0x5555;
            wrong += out[(size_t)y * w + x] != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    const uint16_t corner = in[(size_t)19 * w + 19];
    const uint32_t r = ((corner >> 11) << 3 | (corner >> 13)), g = (((corner >> 5) & 63) << 2 | ((corner >> 9) & 3));
    EXPECT_EQ(p.at(638, 478) >> 16, r) << "the last Glide pixel covers the last 2 x 2 output pixels";
    EXPECT_EQ((p.at(639, 479) >> 8) & 0xFF, g);

    GrLfbInfo_t info;
    ASSERT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                        &info), FXTRUE);
    uint16_t* shadow = (uint16_t*)info.lfbPtr;
    for (uint32_t x = 0; x < 320; ++x) {
        shadow[100 * 320 + x] = (uint16_t)(x * 0x0841 + 1);
    }
    ASSERT_EQ(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER), FXTRUE);
    ASSERT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_ANY, FXFALSE, &info),
              FXTRUE);
    shadow = (uint16_t*)info.lfbPtr;
    wrong = 0;
    for (uint32_t x = 0; x < 320; ++x) {
        const uint16_t written = (uint16_t)(x * 0x0841 + 1);
        wrong += shadow[100 * 320 + x] != (written == LFB_UNTOUCHED_KEY ? 0 : written);
        wrong += shadow[99 * 320 + x] != 0 || shadow[101 * 320 + x] != 0;
    }
    EXPECT_EQ(wrong, 0);
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER);
    grSstWinClose(0);
}
