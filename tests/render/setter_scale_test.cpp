// The clip window's scissor when the output is larger than the Glide size: scale 2, a scale with
// an offset (aspect kept), the lower-left origin, clamping, the host-mode window shift, and the
// same scissor after every swap. Each test sets its output through the environment before its open.
#include "device/api.h"
#include "device/config.h"
#include "device/device.h"
#include "glide_exports.h"
#include "glide_window.h"
#include "render/state.h"
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

class ScaledClip : public GlideDevice {
protected:
    void TearDown() override {
        gHostMode = 0;
        GlideDevice::TearDown();
        _putenv("TARVIX_RESOLUTION=");
        _putenv("TARVIX_ASPECT=");
    }
    // Resolution 10 is 1280 x 960; 11 is 1280 x 1024.
    FxBool openScaled(const char* resolution, const char* aspect, uint32_t origin) {
        _putenv(resolution);
        _putenv(aspect);
        return openGlide(0, origin);
    }
};

struct ClipCase {
    uint32_t minx, miny, maxx, maxy;
    LONG l, t, r, b;
};

void expectScissors(const ClipCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const ClipCase& c = cases[i];
        grClipWindow(c.minx, c.miny, c.maxx, c.maxy);
        EXPECT_TRUE(scissorIs(c.l, c.t, c.r, c.b)) << c.minx << " " << c.miny << " " << c.maxx << " " << c.maxy;
    }
}

TEST_F(ScaledClip, ScaleTwoUpperLeft) {
    ASSERT_EQ(openScaled("TARVIX_RESOLUTION=10", "TARVIX_ASPECT=0", 0), FXTRUE);
    ASSERT_EQ(gOutputWidth, 1280u);
    ASSERT_EQ(gScaleY, 2.0f);
    const ClipCase cases[] = {
        {0, 0, 640, 480, 0, 0, 1280, 960},
        {10, 20, 300, 400, 20, 40, 600, 800},
        {0, 0, 700, 900, 0, 0, 1280, 960},
        {639, 479, 640, 480, 1278, 958, 1280, 960},
    };
    expectScissors(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ScaledClip, ScaleTwoLowerLeftStaysTheSameAcrossSwaps) {
    ASSERT_EQ(openScaled("TARVIX_RESOLUTION=10", "TARVIX_ASPECT=0", 1), FXTRUE);
    const ClipCase cases[] = {
        {0, 0, 640, 240, 0, 480, 1280, 960},
        {10, 20, 300, 400, 20, 160, 600, 920},
        {0, 0, 640, 700, 0, 0, 1280, 960},
    };
    expectScissors(cases, sizeof(cases) / sizeof(cases[0]));
    grClipWindow(10, 20, 300, 400);
    for (int i = 0; i < 3; ++i) {
        grBufferSwap(0);
        EXPECT_TRUE(scissorIs(20, 160, 600, 920)) << "after swap " << i;
    }
}

TEST_F(ScaledClip, KeptAspectAddsTheOffset) {
    ASSERT_EQ(openScaled("TARVIX_RESOLUTION=11", "TARVIX_ASPECT=1", 0), FXTRUE);
    ASSERT_EQ(gOutputHeight, 1024u);
    ASSERT_EQ(gOffsetY, 32);
    ASSERT_EQ(gOffsetX, 0);
    const ClipCase cases[] = {
        {0, 0, 640, 480, 0, 32, 1280, 992},
        {0, 0, 640, 240, 0, 32, 1280, 512},
        {0, 0, 640, 500, 0, 32, 1280, 1024},   // below the picture: clamped to the target
    };
    expectScissors(cases, sizeof(cases) / sizeof(cases[0]));
    grBufferSwap(0);
    EXPECT_TRUE(scissorIs(0, 32, 1280, 1024));
}

TEST_F(ScaledClip, KeptAspectLowerLeft) {
    ASSERT_EQ(openScaled("TARVIX_RESOLUTION=11", "TARVIX_ASPECT=1", 1), FXTRUE);
    const ClipCase cases[] = {
        {0, 0, 640, 240, 0, 512, 1280, 992},
        {0, 0, 640, 480, 0, 32, 1280, 992},
    };
    expectScissors(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ScaledClip, HostModeShiftIsAppliedOnceHoweverOftenTheWindowIsReapplied) {
    ASSERT_EQ(openScaled("TARVIX_RESOLUTION=10", "TARVIX_ASPECT=0", 0), FXTRUE);
    gHostMode = 1;   // the window is 480 rows taller than the Glide picture
    const ClipCase cases[] = {
        {0, 500, 640, 600, 0, 40, 1280, 240},
        {0, 480, 640, 480, 0, 0, 1280, 960},    // maxy at the Glide height is not moved
        {0, 100, 640, 400, 0, 200, 1280, 800},  // below the shift: unchanged
    };
    expectScissors(cases, sizeof(cases) / sizeof(cases[0]));
    grClipWindow(0, 500, 640, 1000);
    ASSERT_TRUE(scissorIs(0, 40, 1280, 960));
    EXPECT_EQ(gState.clipWindow[1], 500u) << "the host's own window is recorded";
    EXPECT_EQ(gState.clipWindow[3], 1000u);
    for (int i = 0; i < 3; ++i) {
        grBufferSwap(0);
        EXPECT_TRUE(scissorIs(0, 40, 1280, 960)) << "after swap " << i;
    }
    // A saved and restored state gives the same scissor too.
    GrState block;
    grGlideGetState(&block);
    grClipWindow(0, 0, 1, 1);
    grGlideSetState(&block);
    EXPECT_TRUE(scissorIs(0, 40, 1280, 960));
}

}  // namespace
