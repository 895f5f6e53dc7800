// A Glide device at 640 x 480 for the frame-buffer tests, with a host vertex layout and iterated
// colour for the triangles they draw, and readers of the colour buffers and shadows.
#pragma once
#include "../render/draw_pixels.h"
#include "../render/glide_window.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/present.h"
#include "framebuffer/fb_state.h"
#include "framebuffer/lfb.h"

// 565 colours that expand to exact 8-bit ones.
const uint16_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F, kWhite565 = 0xFFFF;
const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class LfbTest : public GlideDevice {
protected:
    void SetUp() override {
        GlideDevice::SetUp();
        useHostVertexLayout();
        ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT), FXTRUE);
        useIteratedColour();
        grCullMode(GR_CULL_DISABLE);
        grBufferClear(0, 0, 0);
    }

    // A lock that must succeed.
    GrLfbInfo_t lock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t mode = GR_LFBWRITEMODE_565,
                     GrOriginLocation_t origin = GR_ORIGIN_UPPER_LEFT, FxBool pipeline = FXFALSE) {
        GrLfbInfo_t info;
        memset(&info, 0, sizeof(info));
        info.size = sizeof(info);
        EXPECT_EQ(grLfbLock(type, buffer, mode, origin, pipeline, &info), FXTRUE);
        return info;
    }

    // A 16-bit pixel of a locked shadow.
    static uint16_t& pixel16(const GrLfbInfo_t& info, uint32_t x, uint32_t y) {
        return *(uint16_t*)((uint8_t*)info.lfbPtr + (size_t)y * info.strideInBytes + x * 2);
    }
    static uint32_t& pixel32(const GrLfbInfo_t& info, uint32_t x, uint32_t y) {
        return *(uint32_t*)((uint8_t*)info.lfbPtr + (size_t)y * info.strideInBytes + x * 4);
    }

    // A colour buffer's render target, by Glide buffer number.
    static Picture buffer(GrBuffer_t b) { return readSurface(gBufferSurfaces[lfbSurfaceIndex((uint32_t)b)]); }

    static void redTriangle(float x, float y, float size) {
        drawHostTriangle(hostVertex(x, y, kRed), hostVertex(x + size, y, kRed), hostVertex(x, y + size, kRed));
    }
};
