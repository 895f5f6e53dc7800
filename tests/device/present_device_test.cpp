// Clear, swap, render buffer and the presentation timer on a real device: the clear colour of
// each colour format in the presented buffer, the buffer toggles, the front-buffer frame the
// timer presents, and the clear's bounded wait for it.
#include "device/api.h"
#include "device/config.h"
#include "device/device.h"
#include "device/probes.h"
#include "render/shader_cache.h"
#include "texture/texture_memory.h"
#include "device/present.h"
#include "device/window.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/state.h"
#include <gtest/gtest.h>
#include "surface_pixels.h"
#include "test_window.h"
#include <stdio.h>
#include <string.h>

namespace {

HWND testWindow() {
    return sharedTestWindow();
}

const uint32_t kWindowed640x480 = 0x80000007u;

// The top-left pixel of a colour buffer, as D3DCOLOR.
uint32_t pixelOf(IDirect3DSurface9* target) {
    Picture p = readSurface(target);
    return p.width != 0 ? p.raw(0, 0) : 0xDEADBEEF;
}

class Present : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testWindow(), (HWND)NULL);
        grGlideInit();
    }
    void TearDown() override { grSstWinClose(0); }
    FxBool open(uint32_t colorFormat) {
        return grSstWinOpen((FxU32)(uintptr_t)testWindow(), kWindowed640x480, 0, colorFormat, 0, 2, 1);
    }
};

TEST_F(Present, ClearColourOfEachFormatReachesThePresentedBuffer) {
    struct Case { uint32_t format; GrColor_t color; uint32_t expected; } cases[] = {
        {0, 0x00102030, 0x80102030},   // ARGB
        {1, 0x00302010, 0x80102030},   // ABGR
        {2, 0x10203000, 0x80102030},   // RGBA
        {3, 0x30201000, 0x80102030},   // BGRA
    };
    for (const Case& c : cases) {
        ASSERT_EQ(open(c.format), FXTRUE) << c.format;
        EXPECT_EQ(gState.renderBuffer, gState.backBuffer);
        uint8_t back = gState.backBuffer;
        grBufferClear(c.color, 0x80, 0);
        EXPECT_EQ(pixelOf(gBufferSurfaces[back]), c.expected) << "format " << c.format;
        grBufferSwap(0);
        EXPECT_EQ(gState.backBuffer, back ^ 1) << "the swap toggles the back buffer";
        EXPECT_EQ(gState.renderBuffer, back ^ 1);
        EXPECT_EQ(gBufferDirty[0], 1);
        EXPECT_EQ(gBufferDirty[1], 1);
        // The presented buffer is now the front buffer and still holds the clear.
        EXPECT_EQ(pixelOf(gBufferSurfaces[gState.backBuffer ^ 1]), c.expected) << "format " << c.format;
    }
}

TEST_F(Present, ColourMaskOffClearsNoColour) {
    ASSERT_EQ(open(0), FXTRUE);
    grBufferClear(0x00405060, 0xFF, 0);
    grColorMask(FXFALSE, FXTRUE);   // the alpha argument alone turns no colour on
    grBufferClear(0x00FFFFFF, 0xFF, 0);
    EXPECT_EQ(pixelOf(gBufferSurfaces[gState.renderBuffer]), 0xFF405060u);
    grColorMask(FXTRUE, FXTRUE);
}

TEST_F(Present, RenderBufferFrontStaysFrontAcrossSwaps) {
    ASSERT_EQ(open(0), FXTRUE);
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(gState.renderBuffer, gState.backBuffer ^ 1);
    grBufferSwap(0);
    EXPECT_EQ(gState.renderBuffer, gState.backBuffer ^ 1) << "drawing stays in the new front buffer";
    IDirect3DSurface9* bound = NULL;
    ASSERT_EQ(gDevice->GetRenderTarget(0, &bound), D3D_OK);
    EXPECT_EQ(bound, gBufferSurfaces[gState.renderBuffer]);
    bound->Release();
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(gState.renderBuffer, gState.backBuffer);
}

TEST_F(Present, TimerPresentsAPendingFrontBufferFrame) {
    ASSERT_EQ(open(0), FXTRUE);
    apiEnter("test()");
    gFramePending = 1;
    apiLeave();
    for (int i = 0; i < 100 && gFramePending == 1; ++i) Sleep(10);
    EXPECT_EQ(gFramePending, 0) << "the 33 ms timer presents the front buffer";

    // The clear waits for the timer to present a pending frame before it clears.
    apiEnter("test()");
    gFramePending = 1;
    apiLeave();
    grBufferClear(0, 0, 0);
    EXPECT_EQ(gFramePending, 0);
}

TEST_F(Present, ClearDoesNotWaitWhenTheTimerCannotRun) {
    ASSERT_EQ(open(0), FXTRUE);
    // The lock held twice: releasing it once would not let the timer in.
    apiEnter("outer()");
    gFramePending = 1;
    DWORD start = GetTickCount();
    grBufferClear(0, 0, 0);
    EXPECT_LT(GetTickCount() - start, 2000u);
    EXPECT_EQ(gFramePending, 1);
    gFramePending = 0;
    apiLeave();

    // No device: the clear returns at once whatever the flag says.
    grSstWinClose(0);
    gFramePending = 1;
    start = GetTickCount();
    grBufferClear(0, 0, 0);
    EXPECT_LT(GetTickCount() - start, 2000u);
    gFramePending = 0;
}

// A game's absurd swap interval is paced as eight frames, not for days.
TEST_F(Present, HugeSwapIntervalWaitsAtMostEightFrames) {
    ASSERT_EQ(open(0), FXTRUE);
    ASSERT_EQ(gSplashShown, 1);
    ASSERT_EQ(gAppRefresh, 60u);
    // The second swap waits until 133 ms after the first one's pacing, which began after start.
    DWORD start = timeGetTime();
    grBufferSwap(0x7FFFFFFF);
    grBufferSwap(0x7FFFFFFF);
    DWORD took = timeGetTime() - start;
    EXPECT_GE(took, 133u) << "paced as eight frames at 60 Hz";
    EXPECT_LT(took, 2000u);
}

// A tick that waits for the lock while the timer is stopped never runs: neither after the
// unload's stop nor after a close made under the lock (which must not wait for it forever:
// the watchdog ends the program when it does).
DWORD WINAPI watchdog(void* done) {
    if (WaitForSingleObject((HANDLE)done, 10000) != WAIT_OBJECT_0) {
        fprintf(stderr, "the close waited for a tick that waited for the close\n");
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
}

TEST_F(Present, StoppedTimerRunsNoWaitingTick) {
    ASSERT_EQ(open(0), FXTRUE);
    apiEnter("test()");
    gFramePending = 1;
    Sleep(100);
    libraryUnloadCleanup();   // what the library does when it is unloaded with a device open
    EXPECT_EQ(gTimerId, 0u);
    apiLeave();
    Sleep(100);
    EXPECT_EQ(gFramePending, 1) << "a tick presented after the timer was stopped";
    gFramePending = 0;
    grSstWinClose(0);

    ASSERT_EQ(open(0), FXTRUE);
    HANDLE done = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE guard = CreateThread(NULL, 0, watchdog, done, 0, NULL);
    ASSERT_NE(guard, (HANDLE)NULL);
    apiEnter("test()");
    gFramePending = 1;
    Sleep(100);
    grSstWinClose(0);
    apiLeave();
    SetEvent(done);
    WaitForSingleObject(guard, INFINITE);
    CloseHandle(guard);
    CloseHandle(done);
    EXPECT_EQ(gDevice, nullptr);
    gFramePending = 0;
}

TEST_F(Present, CallsWithoutADeviceDoNothing) {
    grSstWinClose(0);
    grBufferClear(0x00FFFFFF, 0xFF, 0xFFFF);
    grBufferSwap(1);
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(gDevice, nullptr);
}

TEST_F(Present, OpenExtKeeps32BitPixelsOnlyForTheOpenGLDriver) {
    const GrPixelFormat_t argb8888 = 5;
    ASSERT_EQ(grSstWinOpenExt((FxU32)(uintptr_t)testWindow(), kWindowed640x480, 0, 0, 0, argb8888, 2, 1), FXTRUE);
    EXPECT_EQ(gLfb32Bit, 0);
    D3DSURFACE_DESC d;
    ASSERT_EQ(gReadbackSurface->GetDesc(&d), D3D_OK);
    EXPECT_EQ(d.Format, gRefDevice ? D3DFMT_A8R8G8B8 : D3DFMT_R5G6B5);
    grSstWinClose(0);

    gHostMode = 1;   // as with the 3dfx OpenGL driver loaded
    ASSERT_EQ(grSstWinOpenExt((FxU32)(uintptr_t)testWindow(), kWindowed640x480, 0, 0, 0, argb8888, 2, 1), FXTRUE);
    EXPECT_EQ(gLfb32Bit, 1);
    ASSERT_EQ(gReadbackSurface->GetDesc(&d), D3D_OK);
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
    gHostMode = 0;
    grSstWinClose(0);
    releaseKeptDevice();   // the host-mode-1 close kept the device
    gLfb32Bit = 0;
}

TEST_F(Present, GlideInitWithADeviceOpenChangesNothing) {
    ASSERT_EQ(open(0), FXTRUE);
    static char record[8];
    ASSERT_EQ(texRecordStore(4096, (TexRecord*)record), 1);
    IDirect3DPixelShader9* copyShader = gShaderCache[0].shader;
    gHostMode = 2;
    gTextureUMA = 1;
    grGlideInit();
    EXPECT_EQ(texRecordAt(4096), (TexRecord*)record);
    EXPECT_EQ(gShaderCache[0].shader, copyShader);
    EXPECT_EQ(gHostMode, 2);
    EXPECT_EQ(gTextureUMA, 1);
    EXPECT_NE(gDevice, nullptr);
    gHostMode = 0;
    gTextureUMA = 0;
    texRecordStore(4096, NULL);
}

}  // namespace
