// The T-buffer on a real device at the Glide size: sub-buffers chosen by the write mask, the
// clear of the selected ones, the resolve into the back buffer by the swap, and a T-buffer that
// cannot be made.
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "device/probes.h"
#include "framebuffer/depth.h"
#include "framebuffer/ext_buffers.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/shader_cache.h"
#include "../render/draw_pixels.h"
#include "device_seam.h"
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

const uint32_t kWidth = 320, kHeight = 240;

class TBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(drawTestWindow(kWidth, kHeight), (HWND)NULL);
        grGlideInit();
        useHostVertexLayout();
        ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(kWidth, kHeight), 0x80000001u, 0, GR_COLORFORMAT_ARGB,
                               GR_ORIGIN_UPPER_LEFT, 2, 1),
                  FXTRUE);
        useIteratedColour();
        grCullMode(GR_CULL_DISABLE);
        installDeviceSeam(gDevice);
    }
    void TearDown() override {
        removeDeviceSeam();
        grSstWinClose(0);
    }
    static void fill(uint32_t rgb, float x0 = 0, float y0 = 0, float x1 = (float)kWidth, float y1 = (float)kHeight) {
        HostVertex a = hostVertex(x0, y0, rgb), b = hostVertex(x1, y0, rgb), c = hostVertex(x1, y1, rgb),
                   d = hostVertex(x0, y1, rgb);
        grDrawTriangle(&a, &b, &c);
        grDrawTriangle(&a, &c, &d);
        flushTriangleBatch();
    }
    static DWORD writeEnable(int i) {
        static const D3DRENDERSTATETYPE kStates[] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1,
                                                     D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3};
        DWORD v = 0xDEAD;
        gDevice->GetRenderState(kStates[i], &v);
        return v;
    }
    static IDirect3DSurface9* boundTarget(DWORD i) {
        IDirect3DSurface9* s = NULL;
        if (SUCCEEDED(gDevice->GetRenderTarget(i, &s)) && s != NULL) {
            s->Release();
        }
        return s;
    }
    // The colour of sub-buffer i at a pixel.
    static uint32_t subBufferAt(int i, uint32_t x, uint32_t y) {
        Picture p = readSurface(gTBufferTargets[i]);
        return p.width != 0 ? p.at(x, y) : 0xDEADBEEFu;
    }
};

::testing::AssertionResult channelsWithin(uint32_t got, uint32_t want, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int g = (int)(got >> shift & 255), w = (int)(want >> shift & 255);
        if (abs(g - w) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << got << " is not " << want << " +-" << tolerance;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(TBuffer, MaskSelectsSubBuffersAndTheirWriteEnables) {
    const struct {
        uint32_t mask;
        DWORD enables[4];
    } cases[] = {
        {0x5, {0xF, 0, 0xF, 0}},
        {0x0, {0, 0, 0, 0}},
        {0x13, {0xF, 0xF, 0, 0}},   // bit 4 is kept and does nothing
        {0xF, {0xF, 0xF, 0xF, 0xF}},
    };
    for (const auto& c : cases) {
        grTBufferWriteMaskExt(c.mask);
        EXPECT_EQ(gTBufferActive, 1);
        EXPECT_EQ(gTBufferMask, c.mask);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(writeEnable(i), c.enables[i]) << "mask " << c.mask << " sub-buffer " << i;
            EXPECT_EQ(boundTarget(i), gTBufferTargets[i]) << i;
        }
    }
    // The shaders bound from now on write all four outputs.
    fill(0x102030);
    EXPECT_NE(strstr(gShaderText, "mov oC3"), nullptr);
}

TEST_F(TBuffer, FirstUseCopiesTheRenderBufferAndDrawingReachesOnlyTheSelectedSubBuffers) {
    grBufferClear(0x204060, 0, 0);
    grTBufferWriteMaskExt(0x5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(subBufferAt(i, 10, 10), 0x204060u) << "sub-buffer " << i << " starts from the render buffer";
    }
    fill(0xFF8000, 0, 0, 100, 100);
    EXPECT_EQ(subBufferAt(0, 50, 50), 0xFF8000u);
    EXPECT_EQ(subBufferAt(1, 50, 50), 0x204060u);
    EXPECT_EQ(subBufferAt(2, 50, 50), 0xFF8000u);
    EXPECT_EQ(subBufferAt(3, 50, 50), 0x204060u);

    // The clear reaches the selected sub-buffers only, and all four are bound again after it.
    grBufferClear(0x00FF00, 0, 0);
    EXPECT_EQ(subBufferAt(0, 150, 150), 0x00FF00u);
    EXPECT_EQ(subBufferAt(1, 150, 150), 0x204060u);
    EXPECT_EQ(subBufferAt(2, 150, 150), 0x00FF00u);
    EXPECT_EQ(subBufferAt(3, 150, 150), 0x204060u);
    for (DWORD i = 0; i < 4; ++i) {
        EXPECT_EQ(boundTarget(i), gTBufferTargets[i]) << i;
    }
    // With nothing selected no colour is cleared at all.
    grTBufferWriteMaskExt(0);
    grBufferClear(0x0000FF, 0, 0);
    EXPECT_EQ(subBufferAt(0, 150, 150), 0x00FF00u);
    EXPECT_EQ(subBufferAt(1, 150, 150), 0x204060u);
}

TEST_F(TBuffer, SwapResolvesFourSubBuffersToTheirAverage) {
    const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
    for (int i = 0; i < 4; ++i) {
        grTBufferWriteMaskExt(1u << i);
        fill(colours[i]);
    }
    const uint32_t average = 0x606060;   // each channel (255 + 128) / 4 = 95.75
    const uint8_t back = gState.backBuffer;
    grBufferSwap(0);
    Picture shown = readSurface(gBufferSurfaces[back]);
    ASSERT_EQ(shown.width, kWidth);
    for (uint32_t y : {0u, 119u, 239u}) {
        for (uint32_t x : {0u, 160u, 319u}) {
            EXPECT_TRUE(channelsWithin(shown.at(x, y), average, 1)) << x << ", " << y;
        }
    }
    // Sub-buffer 3, the one selected, starts the next frame from the blend; the others keep
    // what they held. Drawing goes on into the sub-buffers after the swap.
    EXPECT_TRUE(channelsWithin(subBufferAt(3, 5, 5), average, 1));
    EXPECT_EQ(subBufferAt(0, 5, 5), 0xFF0000u);
    EXPECT_EQ(subBufferAt(2, 5, 5), 0x0000FFu);
    EXPECT_EQ(boundTarget(0), gTBufferTargets[0]);
    EXPECT_EQ(deviceSeam().scenesRefused, 0);
}

TEST_F(TBuffer, TwoSubBuffersResolveToHalfTheirSum) {
    grBufferClear(0, 0, 0);
    grTBufferWriteMaskExt(0x3);
    fill(0x000000);
    grTBufferWriteMaskExt(0xC);
    fill(0xC0C0C0);   // sub-buffers 2 and 3 hold it, 0 and 1 stay black
    grTBufferWriteMaskExt(0x3);
    const uint8_t back = gState.backBuffer;
    grBufferSwap(0);
    Picture shown = readSurface(gBufferSurfaces[back]);
    ASSERT_EQ(shown.width, kWidth);
    EXPECT_TRUE(channelsWithin(shown.at(100, 100), 0x606060, 1));
    // Sub-buffers 0 and 1 hold the blend now, 2 and 3 what they held.
    EXPECT_TRUE(channelsWithin(subBufferAt(0, 100, 100), 0x606060, 1));
    EXPECT_TRUE(channelsWithin(subBufferAt(1, 100, 100), 0x606060, 1));
    EXPECT_EQ(subBufferAt(2, 100, 100), 0xC0C0C0u);
}

TEST_F(TBuffer, AHostResolveMidFrameDrawsInsideItsSceneAndLeavesTheFeatureOff) {
    // Before any other call: the sub-buffers are made and resolved, but T-buffer rendering
    // stays off and the shaders keep one output.
    grBufferClear(0x336699, 0, 0);
    grTBufferWriteMaskExt(0xFFFFFFFF);
    ASSERT_NE(gTBufferTargets[0], nullptr);
    EXPECT_EQ(gTBufferActive, 0);
    EXPECT_EQ(gTBufferMask, 0xFu);
    // Four copies of one image come back as that image within one unit.
    Picture back = readSurface(gBufferSurfaces[gState.backBuffer]);
    EXPECT_TRUE(channelsWithin(back.at(7, 7), 0x336699, 1));
    // The resolve was drawn inside the open scene: none begun twice, none ended outside. Drawing
    // goes on into the back buffer, which the swap presents, and not into the sub-buffers.
    fill(0x00FF00, 0, 0, 10, 10);
    EXPECT_EQ(readSurface(gBufferSurfaces[gState.backBuffer]).at(5, 5), 0x00FF00u);
    EXPECT_TRUE(channelsWithin(subBufferAt(0, 5, 5), 0x336699, 1));
    EXPECT_EQ(deviceSeam().scenesRefused, 0);
    // The host's textures are bound again: the blank texture where none is recorded.
    IDirect3DBaseTexture9* stage0 = NULL;
    gDevice->GetTexture(0, &stage0);
    EXPECT_EQ(stage0, (IDirect3DBaseTexture9*)gBlankTexture);
    if (stage0 != NULL) stage0->Release();
}

// A resolve before any selection, the first of the device's life and a later one, leaves the
// target drawing went into bound alone: the back buffer, the front buffer or a texture buffer,
// render targets 1 to 3 unbound and target 0 under the host's colour mask.
TEST_F(TBuffer, AResolveBeforeAnySelectionLeavesDrawingWhereItWent) {
    const struct {
        const char* name;
        GrBuffer_t buffer;
        FxBool colourMask;
    } cases[] = {
        {"back buffer", GR_BUFFER_BACKBUFFER, FXTRUE},
        {"front buffer", GR_BUFFER_FRONTBUFFER, FXTRUE},
        {"texture buffer", GR_BUFFER_TEXTUREBUFFER_EXT, FXTRUE},
        {"back buffer under the colour mask off", GR_BUFFER_BACKBUFFER, FXFALSE},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (round == 0 ? ", first" : ", later") << " resolve");
            grRenderBuffer(c.buffer);
            if (c.buffer == GR_BUFFER_TEXTUREBUFFER_EXT) {
                grTextureBufferExt(0, 0x20000, 6, 6, 0, GR_TEXFMT_RGB_565, GR_MIPMAPLEVELMASK_BOTH);
            }
            grColorMask(c.colourMask, FXFALSE);
            IDirect3DSurface9* const drawn = boundTarget(0);
            ASSERT_NE(drawn, nullptr);
            grTBufferWriteMaskExt(0xFFFFFFFF);
            ASSERT_NE(gTBufferTargets[0], nullptr);
            EXPECT_EQ(gTBufferActive, 0);
            EXPECT_EQ(boundTarget(0), drawn);
            for (DWORD i = 1; i < 4; ++i) {
                EXPECT_EQ(boundTarget(i), nullptr) << i;
            }
            EXPECT_EQ(writeEnable(0), c.colourMask ? 0xFu : 0u);
            grColorMask(FXTRUE, FXFALSE);
            grRenderBuffer(GR_BUFFER_BACKBUFFER);
        }
    }
}

// In a T-buffer frame a resolve while drawing goes into a texture buffer leaves that texture
// buffer bound alone: what is drawn next reaches it, not the sub-buffers; back in the back
// buffer, drawing goes into the sub-buffers again.
TEST_F(TBuffer, AResolveInATBufferFrameLeavesATextureBufferBeingDrawnBound) {
    grBufferClear(0x000000, 0, 0);
    grTBufferWriteMaskExt(0xF);
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    grTextureBufferExt(0, 0x20000, 6, 6, 0, GR_TEXFMT_RGB_565, GR_MIPMAPLEVELMASK_BOTH);
    IDirect3DSurface9* const slot = boundTarget(0);
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot, gTBufferTargets[0]);
    grTBufferWriteMaskExt(0xFFFFFFFF);
    EXPECT_EQ(boundTarget(0), slot);
    for (DWORD i = 1; i < 4; ++i) {
        EXPECT_EQ(boundTarget(i), nullptr) << i;
    }
    fill(0xFF0000, 0, 0, 10, 10);
    EXPECT_EQ(readSurface(slot).at(5, 5), 0xFF0000u);
    EXPECT_EQ(subBufferAt(0, 5, 5), 0x000000u) << "the texture buffer's drawing stays out of the frame";
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    for (DWORD i = 0; i < 4; ++i) {
        EXPECT_EQ(boundTarget(i), gTBufferTargets[i]) << i;
    }
}

TEST_F(TBuffer, WithoutPixelShadersTheFixedStagesGiveTheSameAverage) {
    const int32_t shaders = gPixelShaderAvailable;
    DWORD before[2] = {0, 0}, after[2] = {0, 0};
    gDevice->GetTextureStageState(0, D3DTSS_COLOROP, &before[0]);
    gDevice->GetTextureStageState(0, D3DTSS_ALPHAARG2, &before[1]);
    gPixelShaderAvailable = 0;
    grBufferClear(0x00FF00, 0, 0);
    grTBufferWriteMaskExt(0x1);
    grBufferClear(0xFF0000, 0, 0);   // sub-buffer 0 red, the other three green
    grTBufferWriteMaskExt(0xFFFFFFFF);
    gPixelShaderAvailable = shaders;
    Picture back = readSurface(gBufferSurfaces[gState.backBuffer]);
    ASSERT_EQ(back.width, kWidth);
    EXPECT_TRUE(channelsWithin(back.at(100, 100), 0x40BF00, 1)) << std::hex << back.at(100, 100);
    // The stages are the host's again.
    gDevice->GetTextureStageState(0, D3DTSS_COLOROP, &after[0]);
    gDevice->GetTextureStageState(0, D3DTSS_ALPHAARG2, &after[1]);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
}

TEST_F(TBuffer, ATBufferThatCannotBeMadeLeavesDrawingInTheColourBuffer) {
    // A sub-buffer's texture, then the accumulation target, fail: nothing stays made.
    struct Case {
        int textures, targets;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 1}}) {
        DeviceSeam& seam = deviceSeam();
        seam.texturesFailing = c.textures;
        seam.targetsFailing = c.targets;
        grTBufferWriteMaskExt(0x1);
        EXPECT_EQ(gTBufferActive, 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(gTBufferTargets[i], nullptr);
            EXPECT_EQ(gTBufferTextures[i], nullptr);
        }
        EXPECT_EQ(gTBufferAccumTarget, nullptr);
        EXPECT_EQ(boundTarget(0), gBufferSurfaces[gState.renderBuffer]);
        EXPECT_EQ(boundTarget(1), nullptr);
        fill(0xABCDEF, 0, 0, 20, 20);
        EXPECT_EQ(readRenderTarget().at(10, 10), 0xABCDEFu);
        grBufferSwap(0);   // nothing to resolve
    }
    // Once creation works again the T-buffer is made.
    grTBufferWriteMaskExt(0x1);
    EXPECT_EQ(gTBufferActive, 1);
    EXPECT_NE(gTBufferAccumTarget, nullptr);
}

TEST_F(TBuffer, ASelectionWhileDrawingIntoTheFrontBufferTakesEffectBackInTheBackBuffer) {
    grTBufferWriteMaskExt(0xF);
    grBufferClear(0x000000, 0, 0);
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);   // the front buffer alone, under the host's colour mask
    grTBufferWriteMaskExt(0x2);
    EXPECT_EQ(boundTarget(0), gBufferSurfaces[gState.renderBuffer]);
    for (DWORD i = 1; i < 4; ++i) {
        EXPECT_EQ(boundTarget(i), nullptr) << i;
    }
    EXPECT_EQ(writeEnable(0), 0xFu);
    fill(0xFF0000, 0, 0, 10, 10);
    EXPECT_EQ(readSurface(gBufferSurfaces[gState.renderBuffer]).at(5, 5), 0xFF0000u);
    EXPECT_EQ(subBufferAt(1, 5, 5), 0x000000u);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    for (DWORD i = 0; i < 4; ++i) {
        EXPECT_EQ(boundTarget(i), gTBufferTargets[i]) << i;
        EXPECT_EQ(writeEnable(i), i == 1 ? 0xFu : 0u) << i;
    }
    fill(0x00FFFF, 0, 0, 10, 10);
    EXPECT_EQ(subBufferAt(1, 5, 5), 0x00FFFFu) << "the frame is drawn into the sub-buffers, not lost";
    EXPECT_EQ(subBufferAt(0, 5, 5), 0x000000u);
}

TEST_F(TBuffer, CloseReleasesTheSubBuffersAndANewDeviceStartsOff) {
    grTBufferWriteMaskExt(0x2);
    removeDeviceSeam();   // the table goes back before the device goes
    grSstWinClose(0);
    EXPECT_EQ(gTBufferTargets[0], nullptr);
    EXPECT_EQ(gTBufferAccumTarget, nullptr);
    grTBufferWriteMaskExt(0x2);   // no device: nothing
    EXPECT_EQ(gTBufferTargets[0], nullptr);
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(kWidth, kHeight), 0x80000001u, 0, GR_COLORFORMAT_ARGB,
                           GR_ORIGIN_UPPER_LEFT, 2, 1),
              FXTRUE);
    installDeviceSeam(gDevice);
    EXPECT_EQ(gTBufferActive, 0);
    EXPECT_EQ(gTBufferMask, 0xFu);
}

}  // namespace

namespace {

// A mask that selects none of the four sub-buffers, whatever its higher bits, clears no colour:
// the clear must not fall through to whatever sub-buffer is bound as target 0.
TEST_F(TBuffer, AClearUnderAMaskSelectingNoSubBufferClearsNoColour) {
    grBufferClear(0x112233, 0, 0);
    for (uint32_t mask : {0x0u, 0x10u, 0xF0u, 0x80000000u}) {
        grTBufferWriteMaskExt(mask);
        grBufferClear(0xFFFFFF, 0, 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(subBufferAt(i, 20, 20), 0x112233u) << "mask " << std::hex << mask << " sub-buffer " << i;
        }
        for (DWORD i = 0; i < 4; ++i) {
            EXPECT_EQ(boundTarget(i), gTBufferTargets[i]) << i;
        }
    }
}

// Reading the depth buffer back in a T-buffer frame draws into its own target only: the
// sub-buffers keep their pixels and stay bound.
TEST_F(TBuffer, ADepthReadBackLeavesTheSubBuffersAlone) {
    grTBufferWriteMaskExt(0xF);
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    grDepthMask(FXTRUE);
    grBufferClear(0x224466, 0, 0x8000);
    for (int read = 0; read < 2; ++read) {   // the first read may make the depth buffer readable
        ASSERT_EQ(readBackDepthBuffer(), 1);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(subBufferAt(i, 30, 30), 0x224466u) << "sub-buffer " << i;
    }
    for (DWORD i = 0; i < 4; ++i) {
        EXPECT_EQ(boundTarget(i), gTBufferTargets[i]) << i;
    }
}

// A back-buffer read in a T-buffer frame resolves the sub-buffers for itself only: they keep
// their pixels, stay bound with the selection's write enables, and drawing goes on into them.
TEST_F(TBuffer, ABackBufferReadLeavesTheFrameAsItWas) {
    grTBufferWriteMaskExt(0xF);
    grBufferClear(0x000000, 0, 0);
    grTBufferWriteMaskExt(0x5);
    fill(0xFF0000, 0, 0, 40, 40);   // sub-buffers 0 and 2 red there, 1 and 3 black
    uint16_t pixel = 0;
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 10, 10, 1, 1, 2, &pixel), FXTRUE);
    EXPECT_EQ(pixel, 0x8000) << "half red, as the swap would show it";
    const DWORD enables[4] = {0xF, 0, 0xF, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boundTarget(i), gTBufferTargets[i]) << i;
        EXPECT_EQ(writeEnable(i), enables[i]) << i;
        EXPECT_EQ(subBufferAt(i, 10, 10), i % 2 == 0 ? 0xFF0000u : 0u) << "sub-buffer " << i;
    }
    fill(0x00FF00, 50, 50, 60, 60);
    EXPECT_EQ(subBufferAt(0, 55, 55), 0x00FF00u);
    EXPECT_EQ(subBufferAt(1, 55, 55), 0u);
}

}  // namespace

namespace {

// Both clears to white, by name.
const struct {
    const char* name;
    void (*clearWhite)();
} kWhiteClears[] = {
    {"grBufferClear", [] { grBufferClear(0xFFFFFF, 0, 0); }},
    {"grBufferClearExt", [] { grBufferClearExt(0xFFFFFF, 0, 0, 0); }},
};

// Both clears reach exactly the sub-buffers the mask selects, also when it leaves sub-buffer 0
// out (the one bound as target 0 the rest of the time), and none under the mask 0.
TEST_F(TBuffer, BothClearsReachOnlyTheSelectedSubBuffers) {
    for (const auto& c : kWhiteClears) {
        for (uint32_t mask : {0x2u, 0xAu, 0x0u, 0x5u}) {
            grTBufferWriteMaskExt(0xF);
            grBufferClear(0x112233, 0, 0);
            grTBufferWriteMaskExt(mask);
            c.clearWhite();
            for (int i = 0; i < 4; ++i) {
                const uint32_t want = (mask >> i & 1u) != 0 ? 0xFFFFFFu : 0x112233u;
                EXPECT_EQ(subBufferAt(i, 40, 40), want) << c.name << " mask " << std::hex << mask << " sub-buffer " << i;
            }
            for (DWORD i = 0; i < 4; ++i) {
                EXPECT_EQ(boundTarget(i), gTBufferTargets[i]) << c.name << " " << i;
            }
        }
    }
}

}  // namespace

namespace {

// Under the extension colour mask both clears change only its channels, in every sub-buffer the
// selection takes, frame after frame; the sub-buffers stay bound with their write enables.
TEST_F(TBuffer, BothClearsKeepToTheColourMaskInTheSelectedSubBuffers) {
    const uint32_t selections[] = {0xF, 0x5, 0xA};
    const struct {
        uint32_t mask, rgb;   // the colour a white clear leaves over black
    } masks[] = {{0xD, 0xFF00FF}, {0x2, 0x00FF00}, {0x6, 0x00FFFF}, {0xF, 0xFFFFFF}};
    for (int frame = 0; frame < 2; ++frame) {
        for (const auto& c : kWhiteClears) {
            for (uint32_t selection : selections) {
                for (const auto& m : masks) {
                    SCOPED_TRACE(testing::Message() << c.name << " selection " << std::hex << selection << " mask "
                                                    << m.mask << " frame " << frame);
                    grColorMaskExt(FXTRUE, FXTRUE, FXTRUE, FXTRUE);
                    grTBufferWriteMaskExt(0xF);
                    grBufferClear(0x000000, 0, 0);
                    grTBufferWriteMaskExt(selection);
                    grColorMaskExt(m.mask & 1, m.mask >> 1 & 1, m.mask >> 2 & 1, m.mask >> 3 & 1);
                    c.clearWhite();
                    for (int i = 0; i < 4; ++i) {
                        EXPECT_EQ(subBufferAt(i, 40, 40), (selection >> i & 1u) != 0 ? m.rgb : 0u) << "sub-buffer " << i;
                        EXPECT_EQ(boundTarget((DWORD)i), gTBufferTargets[i]) << i;
                        EXPECT_EQ(writeEnable(i), (selection >> i & 1u) != 0 ? m.mask : 0u) << i;
                    }
                }
            }
        }
        grColorMaskExt(FXTRUE, FXTRUE, FXTRUE, FXTRUE);
        grBufferSwap(0);
    }
}

}  // namespace

namespace {

// Both clears stay inside the clip window in every sub-buffer, whichever the selection takes:
// binding only the selected ones must not widen the clear to the whole target.
TEST_F(TBuffer, BothClearsKeepToTheClipWindowUnderEverySelection) {
    for (const auto& c : kWhiteClears) {
        for (uint32_t mask : {0xFu, 0x5u, 0x2u, 0xAu}) {
            SCOPED_TRACE(testing::Message() << c.name << " mask " << std::hex << mask);
            grClipWindow(0, 0, kWidth, kHeight);
            grTBufferWriteMaskExt(0xF);
            grBufferClear(0x112233, 0, 0);
            grTBufferWriteMaskExt(mask);
            grClipWindow(100, 100, 200, 200);
            c.clearWhite();
            for (int i = 0; i < 4; ++i) {
                const uint32_t inside = (mask >> i & 1u) != 0 ? 0xFFFFFFu : 0x112233u;
                EXPECT_EQ(subBufferAt(i, 150, 150), inside) << "sub-buffer " << i;
                EXPECT_EQ(subBufferAt(i, 40, 40), 0x112233u) << "sub-buffer " << i;
                EXPECT_EQ(subBufferAt(i, 250, 210), 0x112233u) << "sub-buffer " << i;
            }
            // Drawing after the clear is still clipped.
            fill(0x00FF00);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(subBufferAt(i, 40, 40), 0x112233u) << "after a draw, sub-buffer " << i;
            }
        }
    }
    grClipWindow(0, 0, kWidth, kHeight);
}

}  // namespace
