// grBufferClearExt: its Z and flags as a table of depth mode, host mode, depth value and depth
// format, then on a device the colour, depth and stencil each clear leaves, tested with triangles,
// and the device state a clear under a partial colour mask leaves as it found it.
#include "framebuffer/clear_ext.h"
#include "framebuffer/fb_state.h"
#include "render/depth_blend.h"
#include "render/raster.h"
#include "render/state.h"
#include "depth_device.h"
#include <gtest/gtest.h>

namespace {

TEST(BufferClearExtPlan, DepthValueAndTheSwitchTo24Bit) {
    const uint32_t mode = gState.depthBufferMode;
    const int32_t host = gHostMode, depth24 = gDepth24;
    struct Case {
        uint32_t mode;
        int32_t host, depth24Before;
        uint32_t depth;
        float z;
        int32_t depth24After;
    } cases[] = {
        {GR_DEPTHBUFFER_ZBUFFER, 0, 0, 0x8000, 0.5f, 0},
        {GR_DEPTHBUFFER_ZBUFFER, 0, 0, 0xFFFF, 65535.0f / 65536.0f, 0},
        {GR_DEPTHBUFFER_ZBUFFER, 0, 0, 0xFFFFFF, 1.0f, 0},        // about 256: clamped, no switch
        {GR_DEPTHBUFFER_ZBUFFER, 0, 0, 0xFFFFFFFF, 1.0f, 0},
        {GR_DEPTHBUFFER_ZBUFFER, 1, 0, 0xFFFFFF, (float)(0xFFFFFF / 16777216.0), 1},
        {GR_DEPTHBUFFER_ZBUFFER, 1, 1, 0x800000, 0.5f, 1},
        {GR_DEPTHBUFFER_ZBUFFER, 1, 0, 0xFFFF, 65535.0f / 65536.0f, 0},
        {GR_DEPTHBUFFER_ZBUFFER, 1, 0, 0xFFFFFE, 1.0f, 0},        // only 0xFFFFFF switches
        {GR_DEPTHBUFFER_WBUFFER, 1, 0, 0xFFFFFF, (float)(0xFFFFFF / 16777216.0), 1},
        {GR_DEPTHBUFFER_DISABLE, 1, 0, 0xFFFFFF, 0.0f, 0},        // no depth, no switch
        {GR_DEPTHBUFFER_DISABLE, 0, 1, 0x800000, 0.0f, 1},
    };
    for (const Case& c : cases) {
        gState.depthBufferMode = c.mode;
        gHostMode = c.host;
        gDepth24 = c.depth24Before;
        EXPECT_EQ(bufferClearExtDepth(c.depth), c.z) << c.mode << " " << c.host << " " << std::hex << c.depth;
        EXPECT_EQ(gDepth24, c.depth24After) << c.mode << " " << c.host << " " << std::hex << c.depth;
    }
    gState.depthBufferMode = mode;
    gHostMode = host;
    gDepth24 = depth24;
}

TEST(BufferClearExtPlan, StencilOnlyWhereTheDepthSurfaceHasIt) {
    const DWORD T = D3DCLEAR_TARGET, Z = D3DCLEAR_ZBUFFER, S = D3DCLEAR_STENCIL;
    struct Case {
        D3DFORMAT format;
        int bound;
        uint32_t depthMask, colorMask;
        DWORD flags;
    } cases[] = {
        {D3DFMT_D24S8, 1, 1, 0xF, T | Z | S},
        {kIntz, 1, 1, 0xF, T | Z | S},
        {D3DFMT_D16, 1, 1, 0xF, T | Z},
        {D3DFMT_D32F_LOCKABLE, 1, 1, 0xF, T | Z},
        {(D3DFORMAT)MAKEFOURCC('D', 'F', '2', '4'), 1, 1, 0x1, T | Z},
        {(D3DFORMAT)MAKEFOURCC('D', 'F', '1', '6'), 1, 0, 0xF, T},
        {D3DFMT_D24S8, 1, 0, 0, S},
        {D3DFMT_D24S8, 0, 1, 0xF, T},   // no depth surface bound
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bufferClearExtFlags(c.format, c.bound, c.depthMask, c.colorMask), c.flags) << c.format;
    }
}

TEST(BufferClearExt, WithoutADeviceDoesNothing) {
    grGlideInit();
    ASSERT_EQ(gDevice, nullptr);
    grBufferClearExt(0x112233, 0x44, 0xFFFFFF, 1);
    EXPECT_EQ(gDepth24, 0);
}

class ClearExtDevice : public DepthDevice {
protected:
    // Binds a depth surface of the format: the open's kind, a depth texture through a read, or
    // a lockable one.
    bool bindDepthFormat(D3DFORMAT format) {
        if (format == kIntz || format == D3DFMT_D32F_LOCKABLE) {
            if (!usePath(format == kIntz ? 3 : 0)) {
                return false;
            }
            readBackDepthBuffer();
        } else {
            switchDepthSurface(format);
        }
        return gDepthFormat == format;
    }
    // Left: a rectangle just in front of the cleared depth; right: one just behind it.
    void drawAroundDepth(float nearZ, float farZ) {
        grDepthBufferFunction(GR_CMP_LESS);
        drawRect(0, 0, kWidth / 2, kHeight, nearZ, 0xFF0000);
        drawRect(kWidth / 2, 0, kWidth, kHeight, farZ, 0x00FF00);
        flushTriangleBatch();
        grDepthBufferFunction(GR_CMP_ALWAYS);
    }
    // A rectangle drawn where the stencil equals ref.
    void drawWhereStencilIs(uint32_t ref, uint32_t rgb) {
        gDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        grStencilFuncExt(GR_CMP_EQUAL, ref, 0xFF);
        drawRect(0, 0, kWidth, kHeight, 0.0f, rgb);
        flushTriangleBatch();
        gDevice->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    }
};

TEST_F(ClearExtDevice, ColourDepthAndStencilOnEachDepthFormat) {
    struct Case {
        const char* name;
        D3DFORMAT format;
        bool stencil;
    } cases[] = {
        {"D24S8", D3DFMT_D24S8, true},
        {"D16", D3DFMT_D16, false},
        {"INTZ", kIntz, true},
        {"D32F lockable", D3DFMT_D32F_LOCKABLE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(bindDepthFormat(c.format));
        grBufferClear(0, 0, 0);
        // Z 0.5 and stencil 0x42 (the low byte of 0x142).
        grBufferClearExt(0x203040, 0x80, 0x8000, 0x142);
        Picture p = readRenderTarget();
        ASSERT_EQ(p.width, kWidth);
        EXPECT_EQ(p.raw(5, 5), 0x80203040u);
        drawAroundDepth(0x7F00, 0x8100);
        p = readRenderTarget();
        EXPECT_EQ(p.at(10, 10), 0xFF0000u);
        EXPECT_EQ(p.at(kWidth - 10, 10), 0x203040u);
        if (c.stencil) {
            drawWhereStencilIs(0x43, 0x0000FF);
            drawWhereStencilIs(0x42, 0xFFFF00);
            EXPECT_EQ(readRenderTarget().at(kWidth - 10, 10), 0xFFFF00u);
        }
        ASSERT_TRUE(reopen());
    }
}

TEST_F(ClearExtDevice, HostModeSwitchesTo24BitAtTheLargestDepth) {
    gHostMode = 1;
    gDepthTextureKind = 0;   // vertex depth as on a device without INTZ: Z / 2^24 in 24-bit mode
    ASSERT_TRUE(bindDepthFormat(D3DFMT_D24S8));
    grBufferClearExt(0, 0, 0xFFFF, 0);
    EXPECT_EQ(gDepth24, 0);
    grBufferClearExt(0, 0, 0xFFFFFF, 0);
    EXPECT_EQ(gDepth24, 1);
    grBufferClearExt(0x000010, 0xFF, 0x800000, 0);
    drawAroundDepth(0x7F0000, 0x810000);
    Picture p = readRenderTarget();
    EXPECT_EQ(p.at(10, 10), 0xFF0000u);
    EXPECT_EQ(p.at(kWidth - 10, 10), 0x000010u);
}

TEST_F(ClearExtDevice, MasksLeaveColourOrDepthAlone) {
    grBufferClear(0x101010, 0, 0x8000);
    grColorMaskExt(FXFALSE, FXFALSE, FXFALSE, FXFALSE);
    grBufferClearExt(0xFFFFFF, 0xFF, 0x1000, 0);   // depth only
    grColorMaskExt(FXTRUE, FXTRUE, FXTRUE, FXTRUE);
    EXPECT_EQ(readRenderTarget().at(5, 5), 0x101010u);
    drawAroundDepth(0x0F00, 0x1100);
    Picture p = readRenderTarget();
    EXPECT_EQ(p.at(10, 10), 0xFF0000u);
    EXPECT_EQ(p.at(kWidth - 10, 10), 0x101010u);

    grDepthMask(FXFALSE);
    grBufferClearExt(0x202020, 0xFF, 0xFFFF, 0);   // colour only: depth stays 0x1000 on the right
    grDepthMask(FXTRUE);
    drawAroundDepth(0x0E00, 0x1100);
    p = readRenderTarget();
    EXPECT_EQ(p.at(10, 10), 0xFF0000u);
    EXPECT_EQ(p.at(kWidth - 10, 10), 0x202020u);
}

// The pixel a white clear (alpha 0xFF) leaves over a start under a colour mask: each enabled
// channel 0xFF, the others as they were.
uint32_t maskedWhiteOver(uint32_t start, uint32_t mask) {
    const uint32_t channel[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};   // red, green, blue, alpha
    uint32_t out = start;
    for (int i = 0; i < 4; ++i) {
        if ((mask >> i & 1u) != 0) {
            out |= channel[i];
        }
    }
    return out;
}

uint16_t to565(uint32_t argb) {
    return (uint16_t)((argb >> 19 & 0x1F) << 11 | (argb >> 10 & 0x3F) << 5 | (argb >> 3 & 0x1F));
}

void colorMaskBits(uint32_t mask) {
    grColorMaskExt(mask & 1, mask >> 1 & 1, mask >> 2 & 1, mask >> 3 & 1);
}

// Both clears change only the channels the extension colour mask enables, frame after frame,
// and still clear depth under it; drawing afterwards keeps to the mask as well.
TEST_F(ClearExtDevice, BothClearsKeepToTheColourMask) {
    const struct {
        const char* name;
        void (*clearWhite)(uint32_t depth);
    } clears[] = {
        {"grBufferClear", [](uint32_t depth) { grBufferClear(0xFFFFFF, 0xFF, depth); }},
        {"grBufferClearExt", [](uint32_t depth) { grBufferClearExt(0xFFFFFF, 0xFF, depth, 0); }},
    };
    const uint32_t masks[] = {0xD, 0x5, 0x1, 0x2, 0x8, 0x7, 0x0, 0xF};
    const uint32_t start = 0x40000000u;   // black, alpha 0x40
    for (int frame = 0; frame < 3; ++frame) {
        for (const auto& c : clears) {
            for (uint32_t mask : masks) {
                SCOPED_TRACE(testing::Message() << c.name << " mask " << std::hex << mask << " frame " << frame);
                colorMaskBits(0xF);
                grBufferClear(0x000000, 0x40, 0xFFFF);
                colorMaskBits(mask);
                c.clearWhite(0x8000);
                const uint32_t want = maskedWhiteOver(start, mask);
                EXPECT_EQ(readRenderTarget().raw(5, 5), want);
                uint16_t pixel = 0;
                ASSERT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 5, 5, 1, 1, 2, &pixel), FXTRUE);
                EXPECT_EQ(pixel, to565(want));
                // Drawn black under the same mask: the enabled colour channels go to 0.
                drawRect(0, 200, 20, 220, 0, 0x000000);
                flushTriangleBatch();
                EXPECT_EQ(readRenderTarget().raw(5, 210), want & ~(maskedWhiteOver(0, mask & 7u)));
                // The depth part: 0x8000 on the right stops a rectangle just behind it.
                colorMaskBits(0xF);
                drawAroundDepth(0x7F00, 0x8100);
                Picture p = readRenderTarget();
                EXPECT_EQ(p.at(10, 10), 0xFF0000u);
                EXPECT_EQ(p.at(kWidth - 10, 10), want & 0xFFFFFFu);
            }
        }
        grBufferSwap(0);
    }
}

// Whichever setter gave the mask last, both clears change the channels drawing writes: the
// extension's mask after the classic one turned colour off (and the classic one after it).
TEST_F(ClearExtDevice, BothClearsFollowTheMaskSetLast) {
    const struct {
        const char* name;
        void (*setMask)();
        uint32_t channels;   // what a triangle drawn under the mask writes, red 1, green 2, blue 4, alpha 8
    } cases[] = {
        {"classic off, then all on", [] { grColorMask(FXFALSE, FXFALSE); colorMaskBits(0xF); }, 0xF},
        {"classic off, then no green", [] { grColorMask(FXFALSE, FXFALSE); colorMaskBits(0xD); }, 0xD},
        {"no green, then classic on", [] { colorMaskBits(0xD); grColorMask(FXTRUE, FXFALSE); }, 0xF},
        {"no green, then classic off", [] { colorMaskBits(0xD); grColorMask(FXFALSE, FXTRUE); }, 0x0},
    };
    const uint32_t start = 0x40000000u;
    for (const auto& c : cases) {
        for (int ext = 0; ext < 2; ++ext) {
            SCOPED_TRACE(testing::Message() << c.name << (ext ? ", grBufferClearExt" : ", grBufferClear"));
            grColorMask(FXTRUE, FXTRUE);
            colorMaskBits(0xF);
            grBufferClear(0x000000, 0x40, 0xFFFF);
            c.setMask();
            if (ext) {
                grBufferClearExt(0xFFFFFF, 0xFF, 0xFFFF, 0);
            } else {
                grBufferClear(0xFFFFFF, 0xFF, 0xFFFF);
            }
            EXPECT_EQ(readRenderTarget().raw(5, 5), maskedWhiteOver(start, c.channels));
            drawRect(0, 200, 20, 220, 0, 0x000000);   // alpha 255 black under the same mask
            flushTriangleBatch();
            const uint32_t black = maskedWhiteOver(0, c.channels) & 0xFFFFFFu;
            EXPECT_EQ(readRenderTarget().raw(5, 210), (maskedWhiteOver(start, c.channels) & ~black) |
                                                          (c.channels & 8u ? 0xFF000000u : 0u))
                << "drawing writes the same channels";
        }
    }
    grColorMask(FXTRUE, FXTRUE);
    colorMaskBits(0xF);
}

// A clear drawn under a partial mask covers what a clear under the full mask covers: the whole
// target, or as much of it as the clip window leaves.
TEST_F(ClearExtDevice, AMaskedClearCoversWhatAFullOneCovers) {
    const uint32_t points[][2] = {{5, 5}, {99, 99}, {100, 100}, {kWidth - 1, kHeight - 1}, {kWidth - 1, 0}};
    for (bool clipped : {false, true}) {
        uint32_t full[5];
        for (uint32_t mask : {0xFu, 0xDu}) {
            SCOPED_TRACE(testing::Message() << (clipped ? "clipped" : "whole") << " mask " << std::hex << mask);
            grClipWindow(0, 0, kWidth, kHeight);
            colorMaskBits(0xF);
            grBufferClear(0x000000, 0x40, 0xFFFF);
            if (clipped) {
                grClipWindow(0, 0, 100, 100);
            }
            colorMaskBits(mask);
            grBufferClear(0xFFFFFF, 0xFF, 0x8000);
            Picture p = readRenderTarget();
            for (int i = 0; i < 5; ++i) {
                const uint32_t got = p.raw(points[i][0], points[i][1]);
                if (mask == 0xF) {
                    full[i] = got;
                    EXPECT_EQ(got, i < 2 || !clipped ? 0xFFFFFFFFu : 0x40000000u) << i;
                } else {
                    EXPECT_EQ(got, full[i] == 0x40000000u ? full[i] : maskedWhiteOver(0x40000000u, mask)) << i;
                }
            }
        }
    }
    grClipWindow(0, 0, kWidth, kHeight);
    colorMaskBits(0xF);
}

// A depth past 0xFFFF is taken as the far plane by both clears, and the colour is cleared with it.
TEST_F(ClearExtDevice, DepthsAboveTheRangeClearColourAndFarDepth) {
    const uint32_t depths[] = {0x10000, 0x123456, 0xFFFFFFFF};
    for (bool ext : {false, true}) {
        for (uint32_t depth : depths) {
            SCOPED_TRACE(testing::Message() << (ext ? "clear ext " : "clear ") << std::hex << depth);
            grBufferClear(0x101010, 0, 0x1000);
            if (ext) {
                grBufferClearExt(0x203040, 0xFF, depth, 0);
            } else {
                grBufferClear(0x203040, 0xFF, depth);
            }
            EXPECT_EQ(readRenderTarget().at(5, 5), 0x203040u);
            // Far depth: a rectangle at the largest Glide Z still passes a less-than test.
            drawAroundDepth(65535.0f, 65535.0f);
            EXPECT_EQ(readRenderTarget().at(10, 10), 0xFF0000u);
            EXPECT_EQ(readRenderTarget().at(kWidth - 10, 10), 0x00FF00u);
        }
    }
}

// Triangles still in the batch when the clear comes belong before it: the clear covers them,
// in colour and in depth.
TEST_F(ClearExtDevice, BatchedTrianglesAreDrawnBeforeTheClear) {
    grBufferClear(0, 0, 0xFFFF);
    drawRect(0, 0, kWidth, kHeight, 0x1000, 0xFF0000);
    ASSERT_GT(gBatchTriangleCount, 0u);
    grBufferClearExt(0x203040, 0xFF, 0xFFFF, 0);
    flushTriangleBatch();
    EXPECT_EQ(readRenderTarget().at(10, 10), 0x203040u);

    // Depth only: the near rectangle's depth must not survive the clear.
    grColorMaskExt(FXFALSE, FXFALSE, FXFALSE, FXFALSE);
    drawRect(0, 0, kWidth, kHeight, 0x1000, 0xFF0000);
    ASSERT_GT(gBatchTriangleCount, 0u);
    grBufferClearExt(0, 0, 0xFFFF, 0);
    grColorMaskExt(FXTRUE, FXTRUE, FXTRUE, FXTRUE);
    drawAroundDepth(0x8000, 0x8000);   // both halves behind the rectangle, in front of the clear
    Picture p = readRenderTarget();
    EXPECT_EQ(p.at(10, 10), 0xFF0000u);
    EXPECT_EQ(p.at(kWidth - 10, 10), 0x00FF00u);
}

TEST_F(ClearExtDevice, ColourBytesFollowTheColourFormat) {
    grSstWinClose(0);
    ASSERT_EQ(open(GR_COLORFORMAT_RGBA), FXTRUE);
    grBufferClearExt(0x11223344, 0x80, 0xFFFF, 0);   // the 0x44 byte is the ignored alpha
    EXPECT_EQ(readRenderTarget().raw(5, 5), 0x80112233u);
}

}  // namespace

namespace {

// What a clear may not leave changed on the device: every render state, the first two
// stages' states, the pixel shader, the targets, viewport and scissor rectangle.
struct DeviceStateSnapshot {
    DWORD render[D3DRS_BLENDOPALPHA + 1];
    DWORD stage[2][D3DTSS_CONSTANT + 1];
    IDirect3DPixelShader9* shader;
    IDirect3DSurface9* targets[4];
    D3DVIEWPORT9 viewport;
    RECT scissor;
};

DeviceStateSnapshot snapshotDevice() {
    DeviceStateSnapshot s;
    memset(&s, 0, sizeof(s));
    for (DWORD i = 0; i <= D3DRS_BLENDOPALPHA; ++i) {
        gDevice->GetRenderState((D3DRENDERSTATETYPE)i, &s.render[i]);
    }
    for (DWORD t = 0; t < 2; ++t) {
        for (DWORD i = 0; i <= D3DTSS_CONSTANT; ++i) {
            gDevice->GetTextureStageState(t, (D3DTEXTURESTAGESTATETYPE)i, &s.stage[t][i]);
        }
    }
    if (SUCCEEDED(gDevice->GetPixelShader(&s.shader)) && s.shader != NULL) {
        s.shader->Release();
    }
    for (DWORD i = 0; i < 4; ++i) {
        if (SUCCEEDED(gDevice->GetRenderTarget(i, &s.targets[i])) && s.targets[i] != NULL) {
            s.targets[i]->Release();
        }
    }
    gDevice->GetViewport(&s.viewport);
    gDevice->GetScissorRect(&s.scissor);
    return s;
}

// A clear under a partial mask leaves the device as it found it, with and without pixel
// shaders, with blending, alpha test and fog on: a half-transparent rectangle drawn after it
// gives what it gives after the full clear of the same picture.
TEST_F(ClearExtDevice, AMaskedClearLeavesTheDeviceStateAsItWas) {
    const int32_t shaders = gPixelShaderAvailable;
    for (int32_t withShaders : {1, 0}) {
        SCOPED_TRACE(withShaders ? "pixel shaders" : "fixed stages");
        gPixelShaderAvailable = withShaders;
        grClipWindow(10, 20, 300, 200);
        grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
        grAlphaTestFunction(GR_CMP_GREATER);
        grFogMode(GR_FOG_WITH_TABLE_ON_Q);
        uint32_t drawn[2] = {0, 0};
        for (uint32_t mask : {0xFu, 0xDu}) {
            colorMaskBits(0xF);
            grBufferClear(0x204060, 0xFF, 0xFFFF);
            colorMaskBits(mask);
            flushTriangleBatch();
            const DeviceStateSnapshot before = snapshotDevice();
            grBufferClear(0x204060, 0xFF, 0xFFFF);   // the picture it finds, under the mask
            const DeviceStateSnapshot after = snapshotDevice();
            EXPECT_EQ(memcmp(before.render, after.render, sizeof(before.render)), 0) << std::hex << mask;
            EXPECT_EQ(memcmp(before.stage, after.stage, sizeof(before.stage)), 0) << std::hex << mask;
            EXPECT_EQ(before.shader, after.shader);
            EXPECT_EQ(memcmp(before.targets, after.targets, sizeof(before.targets)), 0);
            EXPECT_EQ(memcmp(&before.viewport, &after.viewport, sizeof(before.viewport)), 0);
            EXPECT_TRUE(EqualRect(&before.scissor, &after.scissor));
            colorMaskBits(0xF);
            HostVertex a = hostVertex(0, 0, 0xFF0000, 128.0f, 0), b = hostVertex(200, 0, 0xFF0000, 128.0f, 0);
            HostVertex c = hostVertex(200, 150, 0xFF0000, 128.0f, 0);
            grDrawTriangle(&a, &b, &c);
            flushTriangleBatch();
            drawn[mask == 0xF ? 0 : 1] = readRenderTarget().raw(150, 40);
        }
        EXPECT_EQ(drawn[1], drawn[0]) << std::hex << drawn[0];
        EXPECT_NE(drawn[0] & 0xFFFFFF, 0x204060u) << "the rectangle was drawn";
        grFogMode(0);   // fog off
        grAlphaTestFunction(GR_CMP_ALWAYS);
        grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
        grClipWindow(0, 0, kWidth, kHeight);
    }
    gPixelShaderAvailable = shaders;
}

}  // namespace
