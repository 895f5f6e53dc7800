// The aux read-back and the depth runs on a pillar-boxed output three times the Glide size
// (320 x 240 on 1280 x 720 with the aspect kept: 960 x 720 at x 160), chosen through the
// environment before the open reads it, in a process of its own.
#include "device/config.h"
#include "depth_device.h"
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

const int kEnvironment = _putenv("TARVIX_RESOLUTION=7") + _putenv("TARVIX_ASPECT=1");

class ScaledDepthDevice : public DepthDevice {
protected:
    void SetUp() override {
        ASSERT_EQ(kEnvironment, 0);
        DepthDevice::SetUp();
        ASSERT_EQ(gOutputWidth, 1280u);
        // 720 x 4/3 over 320 in floats: within a rounding of 3.
        ASSERT_NEAR(gScaleX, 3.0f, 1e-6f);
        ASSERT_EQ(gScaleY, 3.0f);
        ASSERT_EQ(gOffsetX, 160);
        ASSERT_EQ(gOffsetY, 0);
    }
};

TEST_F(ScaledDepthDevice, ReadBackSamplesTheGlideAreaOfTheOutput) {
    ASSERT_EQ(readBackDepthBuffer(), 1);
    grBufferClear(0, 0, 0xFFFF);
    drawRect(0, 0, 100, kHeight, 32768.0f, 0x00FF00);
    ASSERT_EQ(readBackDepthBuffer(), 1);
    uint32_t first = 0;
    EXPECT_EQ(countOutside(0, 100, 0x7FFF, 0x8001, &first), 0) << std::hex << first;
    EXPECT_EQ(countOutside(100, kWidth, 0xFFFF, 0xFFFF, &first), 0) << std::hex << first;
}

TEST_F(ScaledDepthDevice, RunsCoverTheirGlidePixelsAtOutputResolution) {
    uint16_t* shadow = (uint16_t*)gLfbShadow[2];
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            shadow[y * kWidth + x] = x < 101 ? 0x1000 : 0xFFFF;
        }
    }
    grBufferClear(0x404040, 0, 0);
    writeDepthRuns();
    grDepthBufferFunction(GR_CMP_LESS);
    drawRect(0, 0, kWidth, kHeight, 32768.0f, 0xFF0000);
    flushTriangleBatch();
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 1280u);
    // Glide column 100 ends at output column 160 + 303 - 1; the runs end with the Glide area's
    // truncated width.
    const uint32_t end = 160 + (uint32_t)(kWidth * gScaleX);
    for (uint32_t y : {0u, 1u, 359u, 719u}) {
        EXPECT_EQ(p.at(159, y), 0u) << y;   // the bar left of the Glide area (never cleared)
        EXPECT_EQ(p.at(160, y), 0x404040u) << y;
        EXPECT_EQ(p.at(462, y), 0x404040u) << y;
        EXPECT_EQ(p.at(463, y), 0xFF0000u) << y;
        EXPECT_EQ(p.at(end - 1, y), 0xFF0000u) << y;
        EXPECT_EQ(p.at(1121, y), 0u) << y;   // the bar right of it
    }
}

}  // namespace
