// The T-buffer resolve on a pillar-boxed output three times the Glide size (320 x 240 on
// 1280 x 720 with the aspect kept: 960 x 720 at x 160), chosen through the environment before the
// open reads it, in a process of its own: the sub-buffers' Glide area lands one to one.
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "framebuffer/ext_buffers.h"
#include "glide_exports.h"
#include "../render/draw_pixels.h"
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

const int kEnvironment = _putenv("TARVIX_RESOLUTION=7") + _putenv("TARVIX_ASPECT=1");

TEST(ScaledTBuffer, ResolveMapsTheGlideAreaOneToOne) {
    ASSERT_EQ(kEnvironment, 0);
    grGlideInit();
    useHostVertexLayout();
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(320, 240), 0x80000001u, 0, GR_COLORFORMAT_ARGB,
                           GR_ORIGIN_UPPER_LEFT, 2, 1),
              FXTRUE);
    ASSERT_EQ(gOutputWidth, 1280u);
    ASSERT_EQ(gOffsetX, 160);
    useIteratedColour();
    grCullMode(GR_CULL_DISABLE);
    grTBufferWriteMaskExt(0xF);
    grBufferClear(0x000000, 0, 0);
    // Glide columns 0 to 99 in one colour, 100 to 319 in another, in all four sub-buffers.
    const struct {
        float x0, x1;
        uint32_t rgb;
    } bands[] = {{0, 100, 0xC04000}, {100, 320, 0x0040C0}};
    for (const auto& b : bands) {
        HostVertex a = hostVertex(b.x0, 0, b.rgb), c = hostVertex(b.x1, 0, b.rgb), d = hostVertex(b.x1, 240, b.rgb),
                   e = hostVertex(b.x0, 240, b.rgb);
        grDrawTriangle(&a, &c, &d);
        grDrawTriangle(&a, &d, &e);
    }
    const uint8_t back = gState.backBuffer;
    grBufferSwap(0);
    Picture shown = readSurface(gBufferSurfaces[back]);
    ASSERT_EQ(shown.width, 1280u);
    auto within = [](uint32_t got, uint32_t want) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (abs((int)(got >> shift & 255) - (int)(want >> shift & 255)) > 1) return false;
        }
        return true;
    };
    for (uint32_t y : {0u, 360u, 719u}) {
        EXPECT_EQ(shown.at(100, y), 0u) << "the bar left of the Glide area";
        EXPECT_TRUE(within(shown.at(161, y), 0xC04000)) << std::hex << shown.at(161, y);
        EXPECT_TRUE(within(shown.at(459, y), 0xC04000)) << std::hex << shown.at(459, y);
        EXPECT_TRUE(within(shown.at(460, y), 0x0040C0)) << std::hex << shown.at(460, y);
        EXPECT_TRUE(within(shown.at(1119, y), 0x0040C0)) << std::hex << shown.at(1119, y);
        EXPECT_EQ(shown.at(1121, y), 0u) << "the bar right of it";
    }
    grSstWinClose(0);
}

}  // namespace
