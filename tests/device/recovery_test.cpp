// Device-loss recovery on a real device whose loss is scripted: Present reports the device
// lost, TestCooperativeLevel says when it can be reset, and Resets may fail. After recovery
// the base resources exist again, the Glide state and every shadowed device state are back,
// and triangles draw.
#include "device/device.h"
#include "device/present.h"
#include "device/recovery.h"
#include "device/api.h"
#include "device/probes.h"
#include "device/batch.h"
#include "device/config.h"
#include "glide_exports.h"
#include "render/state.h"
#include "render/raster.h"
#include "render/vertex.h"
#include "framebuffer/fb_state.h"
#include "framebuffer/lfb.h"
#include "device_seam.h"
#include "resource_checks.h"
#include "surface_pixels.h"
#include "test_window.h"
#include <gtest/gtest.h>
#include <d3d9.h>
#include <mmsystem.h>
#include <string.h>
#include <vector>

struct Vertex {
    float x, y, r, g, b, a;
};

static void useVertexLayout() {
    grVertexLayout(GR_PARAM_XY, offsetof(Vertex, x), GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_RGB, offsetof(Vertex, r), GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_A, offsetof(Vertex, a), GR_PARAM_ENABLE);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
}

// A triangle covering the box from (x0, y0) to (x1, y1) below its diagonal, in one colour.
static void drawTriangle(float x0, float y0, float x1, float y1, uint32_t rgb) {
    const float r = (float)(rgb >> 16 & 255), g = (float)(rgb >> 8 & 255), b = (float)(rgb & 255);
    Vertex a = {x0, y0, r, g, b, 255}, c = {x1, y1, r, g, b, 255}, d = {x0, y1, r, g, b, 255};
    grDrawTriangle(&a, &c, &d);
}

// What the device holds of the states the library shadows.
struct DeviceState {
    std::vector<DWORD> renderStates;
    RECT scissor;
    DWORD samplers[3][14];
    DWORD texCoordIndex[2];
    float constants[8][4];
    IDirect3DVertexDeclaration9* decl;
    IDirect3DPixelShader9* shader;
    BOOL softwareVP;
};

static const D3DRENDERSTATETYPE kShadowed[] = {
    D3DRS_STENCILENABLE, D3DRS_STENCILFUNC, D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK,
    D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_COLORWRITEENABLE, D3DRS_BLENDOP,
    D3DRS_BLENDOPALPHA, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_SRCBLENDALPHA,
    D3DRS_DESTBLENDALPHA, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC, D3DRS_ALPHAREF, D3DRS_ZENABLE, D3DRS_ZFUNC,
    D3DRS_ZWRITEENABLE, D3DRS_CULLMODE, D3DRS_DITHERENABLE, D3DRS_SCISSORTESTENABLE,
    D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_CLIPPING,
};

static DeviceState readDeviceState() {
    DeviceState s;
    for (D3DRENDERSTATETYPE rs : kShadowed) {
        DWORD v = 0xDEADBEEF;
        gDevice->GetRenderState(rs, &v);
        s.renderStates.push_back(v);
    }
    gDevice->GetScissorRect(&s.scissor);
    for (int i = 0; i < 3; ++i) {
        for (int t = 1; t <= 13; ++t) {
            gDevice->GetSamplerState(i, (D3DSAMPLERSTATETYPE)t, &s.samplers[i][t]);
        }
        s.samplers[i][0] = 0;
    }
    for (int i = 0; i < 2; ++i) {
        gDevice->GetTextureStageState(i, D3DTSS_TEXCOORDINDEX, &s.texCoordIndex[i]);
    }
    gDevice->GetPixelShaderConstantF(0, &s.constants[0][0], 8);
    gDevice->GetVertexDeclaration(&s.decl);
    gDevice->GetPixelShader(&s.shader);
    if (s.decl) s.decl->Release();
    if (s.shader) s.shader->Release();
    s.softwareVP = gDevice->GetSoftwareVertexProcessing();
    return s;
}

static void expectSameDeviceState(const DeviceState& a, const DeviceState& b) {
    for (size_t i = 0; i < a.renderStates.size(); ++i) {
        EXPECT_EQ(a.renderStates[i], b.renderStates[i]) << "render state " << kShadowed[i];
    }
    EXPECT_EQ(memcmp(&a.scissor, &b.scissor, sizeof(RECT)), 0) << "scissor";
    for (int i = 0; i < 3; ++i) {
        for (int t = 1; t <= 13; ++t) EXPECT_EQ(a.samplers[i][t], b.samplers[i][t]) << "sampler " << i << " state " << t;
    }
    EXPECT_EQ(a.texCoordIndex[0], b.texCoordIndex[0]);
    EXPECT_EQ(a.texCoordIndex[1], b.texCoordIndex[1]);
    EXPECT_EQ(memcmp(a.constants, b.constants, sizeof(a.constants)), 0) << "pixel-shader constants";
    EXPECT_EQ(a.decl, b.decl);
    EXPECT_EQ(a.shader, b.shader);
    EXPECT_EQ(a.softwareVP, b.softwareVP);
}

// depth: the format the depth mode in force asks for (D24S8 unless a mode switched it).
static void expectBaseResources(D3DFORMAT depth = D3DFMT_D24S8) {
    const UINT ow = gOutputWidth, oh = gOutputHeight, gw = gGlideWidth, gh = gGlideHeight;
    expectSurface(gBufferSurfaces[0], ow, oh, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, "colour buffer 0");
    expectSurface(gBufferSurfaces[1], ow, oh, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, "colour buffer 1");
    expectSurface(gBufferSurfaces[2], ow, oh, depth, D3DPOOL_DEFAULT, "depth-stencil");
    expectSurface(gReadbackSurface, gw, gh, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, "read-back surface");
    expectSurface(gReadbackTarget, gw, gh, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, "read-back target");
    expectSurface(gDepthReadTarget, ow, oh, D3DFMT_R32F, D3DPOOL_DEFAULT, "depth read target");
    expectSurface(gDepthReadbackSurface, gw, gh, D3DFMT_R32F, D3DPOOL_SYSTEMMEM, "depth read-back surface");
    expectSurface(gDepthReadbackTarget, gw, gh, D3DFMT_R32F, D3DPOOL_DEFAULT, "depth read-back target");
    expectTexture(gLfbSysTexture, gw, gh, D3DPOOL_SYSTEMMEM, 0, "frame-buffer texture in system memory");
    expectTexture(gLfbTexture, gw, gh, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, "dynamic frame-buffer texture");
    EXPECT_EQ(gDepthFormat, depth);
    IDirect3DSurface9* bound = NULL;
    ASSERT_EQ(gDevice->GetDepthStencilSurface(&bound), D3D_OK);
    EXPECT_EQ(bound, gBufferSurfaces[2]) << "depth-stencil surface bound";
    bound->Release();
    ASSERT_EQ(gDevice->GetRenderTarget(0, &bound), D3D_OK);
    EXPECT_EQ(bound, gBufferSurfaces[gState.renderBuffer & 1]) << "render buffer bound";
    bound->Release();
    EXPECT_EQ(lfbDeviceUsable(), 1);
}

static void expectBaseResourcesReleased() {
    IUnknown* const objects[] = {gBufferSurfaces[0], gBufferSurfaces[1], gBufferSurfaces[2], gReadbackSurface,
                                 gReadbackTarget, gDepthReadTarget, gDepthReadbackSurface, gDepthReadbackTarget,
                                 gLfbSysTexture, gLfbTexture};
    for (size_t i = 0; i < sizeof(objects) / sizeof(objects[0]); ++i) EXPECT_EQ(objects[i], nullptr) << "object " << i;
    EXPECT_EQ(lfbDeviceUsable(), 0);
}

class Recovery : public ::testing::Test {
protected:
    void SetUp() override {
        grGlideInit();
        ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)sharedTestWindow(), 0x80000007u, 0, GR_COLORFORMAT_ARGB,
                               GR_ORIGIN_UPPER_LEFT, 2, 1),
                  FXTRUE);
        ASSERT_NE(gDevice, nullptr);
        installDeviceSeam(gDevice);
        useVertexLayout();
    }
    void TearDown() override {
        removeDeviceSeam();
        grSstWinClose(0);
        gDeviceLost = 0;
    }
    // The next swap finds the device lost; TestCooperativeLevel then answers "still lost" this
    // many times before it answers "can be reset".
    void loseDevice(int checksStillLost) {
        DeviceSeam& seam = deviceSeam();
        seam.presentsLost = 1;
        seam.checksStillLost = checksStillLost;
        grBufferSwap(0);
        ASSERT_EQ(gDeviceLost, 1);
    }
};

TEST_F(Recovery, OnlyATriangleOrFrameBufferCallOnAResettableDeviceRecovers) {
    DeviceSeam& seam = deviceSeam();
    IDirect3DSurface9* const before = gBufferSurfaces[0];
    const uint8_t renderBuffer = gState.renderBuffer;
    loseDevice(1);
    EXPECT_EQ(gState.renderBuffer, renderBuffer) << "a lost swap toggles nothing";
    // Nothing but the three calls tries, whatever the device says.
    grBufferSwap(0);
    grBufferClear(0, 0, 0);
    grClipWindow(0, 0, 100, 100);
    gFramePending = 1;
    TIMER(0, 0, 0, 0, 0);
    EXPECT_EQ(seam.resetCalls, 0);
    EXPECT_EQ(gBufferSurfaces[0], before);
    EXPECT_EQ(gDeviceLost, 1);
    // Still lost: the triangle is dropped and nothing is released.
    drawTriangle(0, 0, 100, 100, 0xFFFFFF);
    EXPECT_EQ(seam.resetCalls, 0);
    EXPECT_EQ(gBufferSurfaces[0], before);
    flushTriangleBatch();
    EXPECT_EQ(gBatchTriangleCount, 0u);
    // Resettable now.
    drawTriangle(0, 0, 100, 100, 0xFFFFFF);
    EXPECT_EQ(seam.resetCalls, 1);
    EXPECT_EQ(seam.resets, 1);
    EXPECT_EQ(gDeviceLost, 0);
    expectBaseResources();
    EXPECT_EQ(gState.renderBuffer, renderBuffer ^ 1) << "the recovery swaps once";
}

TEST_F(Recovery, GlideStateAndShadowedDeviceStateComeBack) {
    grEnable(GR_STENCIL_MODE_EXT);
    grStencilFuncExt(GR_CMP_GEQUAL, 0x35, 0x7C);
    grStencilMaskExt(0x0F);
    grStencilOpExt(GR_STENCILOP_INCR_CLAMP, GR_STENCILOP_DECR_CLAMP, GR_STENCILOP_INVERT);
    grAlphaBlendFunctionExt(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_OP_REVSUB, GR_BLEND_ONE,
                            GR_BLEND_ZERO, GR_BLEND_OP_SUB);
    grColorMaskExt(FXTRUE, FXFALSE, FXTRUE, FXFALSE);
    grConstantColorValue(0x55667788);
    grConstantColorValueExt(0, 0x80402010);
    grConstantColorValueExt(1, 0x11223344);
    grFogColorValue(0x00FF8040);
    grAlphaTestFunction(GR_CMP_GREATER);
    grAlphaTestReferenceValue(0x40);
    grClipWindow(10, 20, 300, 200);
    grCullMode(GR_CULL_NEGATIVE);
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    grDepthBufferFunction(GR_CMP_GREATER);
    grDepthMask(FXFALSE);
    grDitherMode(GR_DITHER_DISABLE);
    // Sampler states that no Glide state records, as the texture code may set them.
    gDevice->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0x3F000000);
    gDevice->SetSamplerState(1, D3DSAMP_MAXANISOTROPY, 4);
    gDevice->SetSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    // The drawing path's own adjustments are part of what the device holds.
    drawTriangle(0, 0, 50, 50, 0x808080);
    flushTriangleBatch();
    GrState stateBefore;
    grGlideGetState(&stateBefore);
    const DeviceState deviceBefore = readDeviceState();
    const uint32_t maskBefore = gColorWriteMask;
    const D3DFORMAT depthBefore = gDepthFormat;

    loseDevice(0);
    drawTriangle(0, 0, 50, 50, 0x808080);
    flushTriangleBatch();
    ASSERT_EQ(gDeviceLost, 0);
    ASSERT_EQ(deviceSeam().resets, 1);

    GrState stateAfter;
    grGlideGetState(&stateAfter);
    GlideState* expected = (GlideState*)&stateBefore;
    expected->backBuffer ^= 1;
    expected->renderBuffer ^= 1;
    EXPECT_EQ(memcmp(expected, &stateAfter, sizeof(GlideState)), 0) << "state block";
    // The swap moved to the other buffer; the scissor follows the same clip window there.
    expectSameDeviceState(deviceBefore, readDeviceState());
    EXPECT_EQ(gColorWriteMask, maskBefore);
    EXPECT_EQ(gColorWriteMask, 0x5u);
    expectBaseResources(depthBefore);
}

TEST_F(Recovery, TrianglesDrawIntoClearedBuffers) {
    grClipWindow(0, 0, 640, 480);
    drawTriangle(300, 200, 600, 450, 0xFF0000);   // drawn before the loss: cleared away
    flushTriangleBatch();
    loseDevice(0);
    drawTriangle(20, 20, 200, 200, 0x00FF00);
    flushTriangleBatch();
    ASSERT_EQ(gDeviceLost, 0);
    const Picture back = readSurface(gBufferSurfaces[gState.renderBuffer & 1]);
    ASSERT_EQ(back.width, gOutputWidth);
    EXPECT_EQ(back.at(40, 180), 0x00FF00u) << "inside the new triangle";
    EXPECT_EQ(back.at(180, 40), 0x000000u) << "above its diagonal";
    EXPECT_EQ(back.at(400, 430), 0x000000u) << "where the lost frame's triangle was";
    EXPECT_EQ(back.at(639, 479), 0x000000u);
    const Picture front = readSurface(gBufferSurfaces[(gState.renderBuffer & 1) ^ 1]);
    ASSERT_EQ(front.width, gOutputWidth);
    for (uint32_t y = 0; y < front.height; y += 37) {
        for (uint32_t x = 0; x < front.width; x += 41) {
            ASSERT_EQ(front.at(x, y), 0x000000u) << x << ", " << y;
        }
    }
}

TEST_F(Recovery, FailedResetsLeaveTheDeviceUnusableUntilOneSucceeds) {
    DeviceSeam& seam = deviceSeam();
    seam.resetsFailing = 4;
    loseDevice(0);
    drawTriangle(0, 0, 100, 100, 0x00FF00);
    EXPECT_EQ(seam.resetCalls, 1);
    EXPECT_EQ(gDeviceLost, 1);
    expectBaseResourcesReleased();
    // Every call keeps away from the released objects; the frame-buffer calls give up.
    drawTriangle(0, 0, 100, 100, 0x00FF00);   // tries again, fails again
    EXPECT_EQ(seam.resetCalls, 2);
    grBufferClear(0, 0, 0);
    grBufferSwap(0);
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    grClipWindow(5, 5, 60, 60);
    gFramePending = 1;
    TIMER(0, 0, 0, 0, 0);
    flushTriangleBatch();
    GrLfbInfo_t info;
    memset(&info, 0, sizeof(info));
    info.size = sizeof(info);
    EXPECT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                        &info),
              FXFALSE);
    EXPECT_EQ(seam.resetCalls, 3);
    EXPECT_EQ(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER), FXFALSE) << "nothing to write back into";
    uint16_t pixels[16 * 16] = {};
    EXPECT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 16, 16, 32, pixels), FXFALSE);
    EXPECT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 16, 16, FXFALSE, 32, pixels), FXFALSE);
    EXPECT_EQ(seam.resetCalls, 4);
    expectBaseResourcesReleased();
    // The next try goes through: nothing is left to release, the Reset succeeds.
    grClipWindow(0, 0, 640, 480);
    drawTriangle(20, 20, 200, 200, 0x00FF00);
    EXPECT_EQ(seam.resetCalls, 5);
    EXPECT_EQ(seam.resets, 1);
    EXPECT_EQ(gDeviceLost, 0);
    expectBaseResources();
    flushTriangleBatch();
    const Picture back = readSurface(gBufferSurfaces[gState.renderBuffer & 1]);
    ASSERT_EQ(back.width, gOutputWidth);
    EXPECT_EQ(back.at(40, 180), 0x00FF00u);
}

TEST_F(Recovery, ADeviceOpenedAfterAFailedResetStartsClean) {
    grStencilFuncExt(GR_CMP_GEQUAL, 0x35, 0x7C);
    deviceSeam().resetsFailing = 1;
    loseDevice(0);
    drawTriangle(0, 0, 100, 100, 0x00FF00);
    ASSERT_EQ(gDeviceLost, 1);
    // Closed while lost, then opened again: the new device is not lost, and its own state is
    // what a later recovery puts back.
    removeDeviceSeam();
    grSstWinClose(0);
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)sharedTestWindow(), 0x80000007u, 0, GR_COLORFORMAT_ARGB,
                           GR_ORIGIN_UPPER_LEFT, 2, 1),
              FXTRUE);
    EXPECT_EQ(gDeviceLost, 0);
    EXPECT_EQ(lfbDeviceUsable(), 1);
    installDeviceSeam(gDevice);
    grStencilFuncExt(GR_CMP_LESS, 0x11, 0x22);
    drawTriangle(0, 0, 50, 50, 0x808080);
    flushTriangleBatch();
    const DeviceState before = readDeviceState();
    loseDevice(0);
    drawTriangle(0, 0, 50, 50, 0x808080);
    flushTriangleBatch();
    ASSERT_EQ(gDeviceLost, 0);
    expectSameDeviceState(before, readDeviceState());
}

// The flags that say what the device does (software vertex processing, clipping) describe the
// reset device too, whichever switch set them: the open's or the conversion's, which a Reset
// must not silently undo while the flag still says "switched".
TEST_F(Recovery, VertexProcessingAndClippingFlagsMatchTheResetDevice) {
    struct Case {
        const char* what;
        int32_t textureUMA;   // 1 keeps the open and the recovery from switching by themselves
        int snappedTriangle;  // one triangle in the rounded band switches to software processing
    };
    const Case cases[] = {
        {"switched by the conversion only", 1, 1},
        {"not switched at all", 1, 0},
        {"switched by the open's rule", 0, 0},
    };
    for (int drops = 0; drops < 2; ++drops)
    for (const Case& c : cases) {
        SCOPED_TRACE(drops ? "Reset drops software vertex processing" : "Reset keeps it");
        removeDeviceSeam();
        grSstWinClose(0);
        gTextureUMA = c.textureUMA;
        ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)sharedTestWindow(), 0x80000007u, 0, GR_COLORFORMAT_ARGB,
                               GR_ORIGIN_UPPER_LEFT, 2, 1),
                  FXTRUE)
            << c.what;
        installDeviceSeam(gDevice);
        deviceSeam().resetDropsSoftwareVP = drops == 1;
        useVertexLayout();
        if (c.snappedTriangle) {
            const float band = 524288.0f;
            drawTriangle(band + 10, band + 10, band + 60, band + 60, 0x808080);
            flushTriangleBatch();
        }
        const BOOL before = gDevice->GetSoftwareVertexProcessing();
        EXPECT_EQ(before, gSoftwareVP == 1 ? TRUE : FALSE) << c.what << ": before the loss";
        if (c.snappedTriangle) {
            ASSERT_EQ(before, TRUE) << c.what;
        }
        loseDevice(0);
        drawTriangle(0, 0, 50, 50, 0x808080);
        flushTriangleBatch();
        ASSERT_EQ(gDeviceLost, 0) << c.what;
        EXPECT_EQ(gDevice->GetSoftwareVertexProcessing(), gSoftwareVP == 1 ? TRUE : FALSE) << c.what;
        EXPECT_EQ(gDevice->GetSoftwareVertexProcessing(), before) << c.what << ": the switch did not survive";
        DWORD clipping = 0xDEAD;
        gDevice->GetRenderState(D3DRS_CLIPPING, &clipping);
        EXPECT_EQ(clipping, gClippingEnabled == 1 ? (DWORD)TRUE : (DWORD)FALSE) << c.what;
    }
    gTextureUMA = 0;
}

// After a tick run under the lock: a triangle recovers the device, a swap ends the frame, and
// no scene was begun twice or ended outside one.
static void recoverAndSwapAfterTick() {
    apiLeave();
    drawTriangle(20, 20, 200, 200, 0x00FF00);
    flushTriangleBatch();
    ASSERT_EQ(gDeviceLost, 0);
    grBufferSwap(0);
    EXPECT_EQ(deviceSeam().scenesRefused, 0) << "a scene begun twice or ended outside one";
}

// A front-buffer frame the timer presents while the device is lost, then the recovery: every
// scene is begun once and ended once, and the recovered device draws.
TEST_F(Recovery, TimerTickWhileLostKeepsTheScenesBalanced) {
    loseDevice(0);
    apiEnter("");   // the 33 ms timer stays out until the tick below has run
    gFramePending = 1;
    TIMER(0, 0, 0, 0, 0);
    EXPECT_EQ(gFramePending, 0) << "the tick presents while lost all the same";
    recoverAndSwapAfterTick();
}

// The loss first seen by the timer's own present (a repaint of the window, or a front-buffer
// frame), then the recovery before any swap: the tick leaves no scene open on the lost device,
// so the Reset and the recovery's frame begin and end each scene once.
TEST_F(Recovery, TimerTickThatFindsTheLossKeepsTheScenesBalanced) {
    const struct {
        const char* name;
        int framePending, repaint;
    } cases[] = {{"front-buffer frame", 1, 0}, {"repaint", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grBufferSwap(0);
        deviceSeam().scenesRefused = 0;
        deviceSeam().presentsLost = 1;
        deviceSeam().checksStillLost = 0;
        apiEnter("");   // the 33 ms timer stays out until the tick below has run
        gFramePending = c.framePending;
        gRepaintPending = c.repaint;
        gLastSwapTime = timeGetTime() - 1000;   // no swap lately: a repaint is due
        TIMER(0, 0, 0, 0, 0);
        EXPECT_EQ(gDeviceLost, 1) << "the tick's present found the device lost";
        recoverAndSwapAfterTick();
    }
}
