// Opens a real Direct3D 9 device in a window of the test's own and checks what the open made:
// every base resource with its size, format and pool, the shadows' memory, the base shaders,
// the first clear, and that the close (or a failed open) leaves nothing behind.
#include "device/api.h"
#include "device/config.h"
#include "device/device.h"
#include "device/fog_lookup.h"
#include "device/open.h"
#include "device/present.h"
#include "device/probes.h"
#include "device/query.h"
#include "device/batch.h"
#include "framebuffer/ext_buffers.h"
#include "framebuffer/fb_state.h"
#include "framebuffer/lfb.h"
#include "render/draw.h"
#include "texture/texture_state.h"
#include "device/timer.h"
#include "glide_exports.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include <gtest/gtest.h>
#include "surface_pixels.h"
#include "test_window.h"
#include <string.h>
#include "resource_checks.h"

namespace {

HWND testWindow() {
    return sharedTestWindow();
}

const uint32_t kWindowed640x480 = 0x80000007u;

class DeviceOpen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testWindow(), (HWND)NULL);
        grGlideInit();
    }
    void TearDown() override { grSstWinClose(0); }
    FxBool open(uint32_t resolution) {
        return grSstWinOpen((FxU32)(uintptr_t)testWindow(), resolution, 0, 0, 0, 2, 1);
    }
};

// Counts the pixels of an A8R8G8B8 render target that are not 0.
int nonZeroPixels(IDirect3DSurface9* target) {
    Picture p = readSurface(target);
    if (p.width == 0) {
        return -1;
    }
    int count = 0;
    for (uint32_t word : p.pixels) {
        count += word != 0;
    }
    return count;
}

TEST_F(DeviceOpen, MakesEveryBaseResource) {
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    ASSERT_NE(gDevice, nullptr);
    ASSERT_NE(gD3D, nullptr);
    EXPECT_EQ(gHwnd, testWindow());
    EXPECT_EQ(gGlideWidth, 640u);
    EXPECT_EQ(gGlideHeight, 480u);
    EXPECT_EQ(gRefDevice, 0);

    expectSurface(gBufferSurfaces[0], gOutputWidth, gOutputHeight, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, "colour 0");
    expectSurface(gBufferSurfaces[1], gOutputWidth, gOutputHeight, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, "colour 1");
    expectSurface(gBufferSurfaces[2], gOutputWidth, gOutputHeight, D3DFMT_D24S8, D3DPOOL_DEFAULT, "depth");
    expectSurface(gReadbackSurface, 640, 480, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, "read-back surface");
    expectSurface(gReadbackTarget, 640, 480, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, "read-back target");
    expectSurface(gDepthReadTarget, gOutputWidth, gOutputHeight, D3DFMT_R32F, D3DPOOL_DEFAULT, "depth read target");
    expectSurface(gDepthReadbackSurface, 640, 480, D3DFMT_R32F, D3DPOOL_SYSTEMMEM, "depth read-back surface");
    expectSurface(gDepthReadbackTarget, 640, 480, D3DFMT_R32F, D3DPOOL_DEFAULT, "depth read-back target");
    expectTexture(gLfbSysTexture, 640, 480, D3DPOOL_SYSTEMMEM, 0, "frame-buffer texture, system memory");
    expectTexture(gLfbTexture, 640, 480, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, "frame-buffer texture, dynamic");
    expectTexture(gBlankTexture, 1, 1, D3DPOOL_MANAGED, 0, "blank texture");
    expectTexture(gStippleTexture, 32, 32, D3DPOOL_MANAGED, 0, "stipple texture");

    IDirect3DSurface9* bound = NULL;
    ASSERT_EQ(gDevice->GetDepthStencilSurface(&bound), D3D_OK);
    EXPECT_EQ(bound, gBufferSurfaces[2]);
    bound->Release();
    ASSERT_EQ(gDevice->GetRenderTarget(0, &bound), D3D_OK);
    EXPECT_EQ(bound, gBufferSurfaces[gState.renderBuffer]);
    bound->Release();
    IDirect3DBaseTexture9* stage = NULL;
    ASSERT_EQ(gDevice->GetTexture(1, &stage), D3D_OK);
    EXPECT_EQ(stage, (IDirect3DBaseTexture9*)gBlankTexture);
    if (stage) stage->Release();

    // The vertex declaration describes the 48-byte device vertex.
    ASSERT_NE(gVertexDecl, nullptr);
    D3DVERTEXELEMENT9 elements[8];
    UINT count = 8;
    ASSERT_EQ(gVertexDecl->GetDeclaration(elements, &count), D3D_OK);
    ASSERT_EQ(count, 7u);
    const WORD offsets[6] = {0, 16, 20, 24, 32, 40};
    const BYTE usages[6] = {D3DDECLUSAGE_POSITIONT, D3DDECLUSAGE_COLOR, D3DDECLUSAGE_COLOR,
                            D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD};
    const BYTE indexes[6] = {0, 0, 1, 0, 1, 2};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(elements[i].Offset, offsets[i]) << i;
        EXPECT_EQ(elements[i].Usage, usages[i]) << i;
        EXPECT_EQ(elements[i].UsageIndex, indexes[i]) << i;
    }
    EXPECT_EQ(elements[6].Stream, 0xFF);

    // The base shaders assemble on this device.
    ASSERT_EQ(gPixelShaderAvailable, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(gShaderCache[i].shader, nullptr) << "slot " << i;
    }
    EXPECT_EQ(gShaderCache[3].shader, nullptr);

    EXPECT_NE(gTimerId, 0u);
    EXPECT_EQ(gSplashShown, 1);

    // The fog lookup tables are built for the draw path's range of W.
    EXPECT_EQ(gFogIndexByW[9], 0);
    EXPECT_EQ(gFogIndexByW[10], 0);
    EXPECT_EQ(gFogIndexByW[11], 1);
    EXPECT_EQ(gFogIndexByW[655350], 63);
    EXPECT_EQ(gFogIndexByW[655351], 0);

    EXPECT_EQ(gPresentParams.Windowed, TRUE);
    EXPECT_EQ(gPresentParams.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(gPresentParams.BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(gPresentParams.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(gPresentParams.PresentationInterval, (UINT)(gVsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE));
}

// The same-mode reopen is answered before the lock: another thread holding it does not block it.
DWORD WINAPI holdLock(void* events) {
    HANDLE* e = (HANDLE*)events;
    apiEnter("holdLock()");
    SetEvent(e[0]);
    WaitForSingleObject(e[1], 10000);
    apiLeave();
    SetEvent(e[2]);
    return 0;
}

TEST_F(DeviceOpen, SameModeReopenDoesNotWaitForTheLock) {
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    HANDLE events[3] = {CreateEventA(NULL, TRUE, FALSE, NULL), CreateEventA(NULL, TRUE, FALSE, NULL),
                        CreateEventA(NULL, TRUE, FALSE, NULL)};
    HANDLE thread = CreateThread(NULL, 0, holdLock, events, 0, NULL);
    ASSERT_NE(thread, (HANDLE)NULL);
    ASSERT_EQ(WaitForSingleObject(events[0], 10000), WAIT_OBJECT_0);
    EXPECT_EQ(open(kWindowed640x480), FXTRUE);
    EXPECT_EQ(WaitForSingleObject(events[2], 0), (DWORD)WAIT_TIMEOUT);   // the lock is still held
    SetEvent(events[1]);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    for (HANDLE e : events) CloseHandle(e);
}

TEST_F(DeviceOpen, ShadowsAreWriteWatchedReadWriteMemory) {
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    const uint32_t bytes = 640 * 480 * 4;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(gLfbShadow[i], nullptr);
        MEMORY_BASIC_INFORMATION info;
        ASSERT_EQ(VirtualQuery(gLfbShadow[i], &info, sizeof(info)), sizeof(info));
        EXPECT_EQ(info.Protect, (DWORD)PAGE_READWRITE) << i;
        EXPECT_GE(info.RegionSize, bytes) << i;
    }
    const uint16_t* colour = (const uint16_t*)gLfbShadow[1];
    EXPECT_EQ(colour[0], 0x506C);
    EXPECT_EQ(colour[bytes / 2 - 1], 0x506C);
    const uint8_t* depth = (const uint8_t*)gLfbShadow[2];
    EXPECT_EQ(depth[0], 0xFF);
    EXPECT_EQ(depth[bytes - 1], 0xFF);

    ASSERT_NE(gGetWriteWatch, nullptr);
    ASSERT_NE(gResetWriteWatch, nullptr);
    ASSERT_EQ(gResetWriteWatch(gLfbShadow[0], bytes), 0u);
    ((uint8_t*)gLfbShadow[0])[8192 + 3] = 1;
    void* pages[16];
    ULONG_PTR found = 16;
    ULONG granularity = 0;
    ASSERT_EQ(gGetWriteWatch(0, gLfbShadow[0], bytes, pages, &found, &granularity), 0u);
    ASSERT_EQ(found, 1u);
    EXPECT_EQ((uint8_t*)pages[0], (uint8_t*)gLfbShadow[0] + (8192 / granularity) * granularity);
}

TEST_F(DeviceOpen, BothColourBuffersStartCleared) {
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    EXPECT_EQ(nonZeroPixels(gBufferSurfaces[0]), 0);
    EXPECT_EQ(nonZeroPixels(gBufferSurfaces[1]), 0);

    // Painted over, the first frame's clear brings both back to 0.
    ASSERT_EQ(gDevice->ColorFill(gBufferSurfaces[0], NULL, 0xFFFF0000), D3D_OK);
    ASSERT_EQ(gDevice->ColorFill(gBufferSurfaces[1], NULL, 0xFF00FF00), D3D_OK);
    ASSERT_EQ(nonZeroPixels(gBufferSurfaces[0]), (int)(gOutputWidth * gOutputHeight));
    clearColorBuffers();
    EXPECT_EQ(nonZeroPixels(gBufferSurfaces[0]), 0);
    EXPECT_EQ(nonZeroPixels(gBufferSurfaces[1]), 0);
}

TEST_F(DeviceOpen, WindowedOpenSizesTheHostWindow) {
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    RECT r;
    ASSERT_TRUE(GetWindowRect(testWindow(), &r));
    EXPECT_EQ(r.right - r.left, (LONG)gOutputWidth);
    EXPECT_EQ(r.bottom - r.top, (LONG)gOutputHeight + 40);
}

TEST_F(DeviceOpen, CloseReleasesEverythingAndReopens) {
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    EXPECT_EQ(grSstWinClose(0), FXTRUE);
    EXPECT_EQ(gDevice, nullptr);
    EXPECT_EQ(gD3D, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gBufferSurfaces[i], nullptr);
        EXPECT_EQ(gLfbShadow[i], nullptr);
        EXPECT_EQ(gShaderCache[i].shader, nullptr);
    }
    EXPECT_EQ(gReadbackSurface, nullptr);
    EXPECT_EQ(gDepthReadbackTarget, nullptr);
    EXPECT_EQ(gLfbTexture, nullptr);
    EXPECT_EQ(gStippleTexture, nullptr);
    EXPECT_EQ(gVertexDecl, nullptr);
    EXPECT_EQ(gTimerId, 0u);
    EXPECT_EQ(gTimePeriodSet, 0);
    EXPECT_EQ(grSstWinClose(0), FXTRUE);   // a second close finds nothing to release

    ASSERT_EQ(open(0x80000008u), FXTRUE);  // 800 x 600
    EXPECT_EQ(gGlideWidth, 800u);
    expectSurface(gReadbackSurface, 800, 600, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, "read-back surface");
}

TEST_F(DeviceOpen, ReopenInTheSameModeKeepsTheDevice) {
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    IDirect3DDevice9* device = gDevice;
    IDirect3DSurface9* colour = gBufferSurfaces[0];
    EXPECT_EQ(grSstWinOpen(0, kWindowed640x480, 0, 0, 0, 3, 0), FXTRUE);
    EXPECT_EQ(gDevice, device);
    EXPECT_EQ(gBufferSurfaces[0], colour);
    // Another mode closes the device and opens a new one.
    ASSERT_EQ(open(0x80000006u), FXTRUE);   // 640 x 400
    EXPECT_EQ(gGlideHeight, 400u);
    expectSurface(gDepthReadbackSurface, 640, 400, D3DFMT_R32F, D3DPOOL_SYSTEMMEM, "depth read-back surface");
}

TEST_F(DeviceOpen, HostModeOneCloseKeepsTheDeviceForTheNextOpen) {
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    gHostMode = 1;
    EXPECT_EQ(grSstWinClose(0), FXTRUE);
    EXPECT_NE(gDevice, nullptr);
    EXPECT_NE(gD3D, nullptr);
    EXPECT_EQ(gDeviceKept, 1);
    EXPECT_EQ(gBufferSurfaces[0], nullptr);
    // The same mode again: the kept device is released and a whole new open runs.
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    EXPECT_EQ(gDeviceKept, 0);
    EXPECT_NE(gBufferSurfaces[0], nullptr);
    gHostMode = 0;
}

// With the OpenGL driver's host mode, an open in the same mode does not keep the open device:
// it is closed (kept by the host-mode close), released and opened afresh with the defaults.
TEST_F(DeviceOpen, HostModeOneSameModeOpenStartsAfresh) {
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    IDirect3DSurface9* firstTarget = gBufferSurfaces[0];
    firstTarget->AddRef();   // keeps its address from being reused by the next open
    gHostMode = 1;
    gState.cullMode = 2;
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    EXPECT_EQ(gState.cullMode, 0u) << "the state record was reset";
    EXPECT_NE(gBufferSurfaces[0], firstTarget) << "the base resources were made again";
    EXPECT_EQ(gDeviceKept, 0);
    gHostMode = 0;
    firstTarget->Release();
}

TEST_F(DeviceOpen, ImpossibleSizesFailWithoutADevice) {
    const uint32_t sizes[] = {0x00000100u, 0x01000000u, 0x7FFFFFFFu, 0xFFFFFFFFu};
    for (uint32_t size : sizes) {
        EXPECT_EQ(open(size), FXFALSE) << std::hex << size;
        EXPECT_EQ(gDevice, nullptr);
        EXPECT_EQ(gLfbShadow[0], nullptr);
    }
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    EXPECT_NE(gBufferSurfaces[1], nullptr);
}

}  // namespace

namespace {

// A full-screen device the display cannot give: the open fails at the device creation and
// leaves neither a device nor a Direct3D object, and a later open works.
TEST_F(DeviceOpen, FailedDeviceCreationLeavesNothingBehind) {
    EXPECT_EQ(open(0x40004000u), FXFALSE);
    EXPECT_EQ(gDevice, nullptr);
    EXPECT_EQ(gD3D, nullptr);
    EXPECT_EQ(gLfbShadow[0], nullptr);
    EXPECT_EQ(gTimerId, 0u);
    EXPECT_EQ(gTimePeriodSet, 0);
    EXPECT_EQ(gWindowStyleChanged, 0);
    EXPECT_EQ(gPresentParams.Windowed, FALSE);                 // a packed size is full screen
    EXPECT_EQ(gPresentParams.FullScreen_RefreshRateInHz, 60u);

    ShowWindow(testWindow(), SW_SHOWNORMAL);   // a failed device creation hides the window
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    EXPECT_NE(gLfbShadow[2], nullptr);
}

}  // namespace

namespace {

MMRESULT WINAPI noTimer(UINT, UINT, LPTIMECALLBACK, DWORD_PTR, UINT) {
    return 0;
}

// The system gives no multimedia timer: the open goes on without one, and the calls that
// would wait for it do not.
TEST_F(DeviceOpen, OpensWithoutAPresentationTimer) {
    gTimerStart = noTimer;
    FxBool opened = open(kWindowed640x480);
    gTimerStart = timeSetEvent;
    ASSERT_EQ(opened, FXTRUE);
    EXPECT_NE(gDevice, nullptr);
    EXPECT_NE(gVertexDecl, nullptr);
    EXPECT_EQ(gTimerId, 0u);
    EXPECT_EQ(gSplashShown, 1);
    gFramePending = 1;
    DWORD start = GetTickCount();
    grBufferClear(0x00FF0000, 0xFF, 0);
    EXPECT_LT(GetTickCount() - start, 2000u) << "the clear waited for a timer that does not exist";
    grBufferSwap(0);
    gFramePending = 0;
    EXPECT_EQ(grSstWinClose(0), FXTRUE);
    EXPECT_EQ(gDevice, nullptr);
}

}  // namespace

namespace {

// The display refuses the mode change of a 640 x 480 full-screen open (this display has one
// mode): the device is made full screen at the desktop's own mode, the picture scaled into it,
// with the aspect kept when the Aspect setting asks for it.
TEST_F(DeviceOpen, RefusedFullScreenModeOpensAtTheDesktopMode) {
    struct Case { const char* aspect; } cases[] = {{"TARVIX_ASPECT=0"}, {"TARVIX_ASPECT=1"}};
    for (const Case& c : cases) {
        _putenv(c.aspect);
        FxBool opened = open(0x7);   // GR_RESOLUTION_640x480, full screen
        _putenv("TARVIX_ASPECT=");
        ASSERT_EQ(opened, FXTRUE) << c.aspect;
        ASSERT_NE(gDevice, nullptr);
        D3DDISPLAYMODE mode;
        ASSERT_EQ(gD3D->GetAdapterDisplayMode(0, &mode), D3D_OK);
        EXPECT_EQ(gPresentParams.Windowed, FALSE);
        EXPECT_EQ(gPresentParams.BackBufferWidth, mode.Width);
        EXPECT_EQ(gPresentParams.BackBufferHeight, mode.Height);
        EXPECT_EQ(gOutputWidth, mode.Width);
        EXPECT_EQ(gOutputHeight, mode.Height);
        EXPECT_EQ(gGlideWidth, 640u);
        expectSurface(gBufferSurfaces[0], mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, "colour 0");
        if (c.aspect[14] == '0') {
            EXPECT_FLOAT_EQ(gScaleX, mode.Width / 640.0f);
            EXPECT_FLOAT_EQ(gScaleY, mode.Height / 480.0f);
            EXPECT_EQ(gOffsetX, 0);
        } else {
            // A wide desktop: 4:3 in its height, centred across its width.
            ASSERT_GT(mode.Width * 3, mode.Height * 4);
            EXPECT_NEAR(gScaleX, mode.Height / 480.0f, 1e-5);
            EXPECT_NEAR(gScaleY, mode.Height / 480.0f, 1e-5);
            EXPECT_NEAR(gOffsetX, (int)(mode.Width - 640 * gScaleX) / 2, 1);
        }
        grBufferClear(0x00FF0000, 0xFF, 0);
        grBufferSwap(0);
        EXPECT_EQ(grSstWinClose(0), FXTRUE);
    }
    ShowWindow(testWindow(), SW_SHOWNORMAL);
}

}  // namespace

namespace {

// The per-device switches a closed device may leave at any value, and what each new device
// starts with.
struct PerDeviceSwitch {
    const char* name;
    void* value;   // a 32-bit integer
    uint32_t atOpen;
};

TEST_F(DeviceOpen, EveryPerDeviceSwitchStartsAtItsOpenValue) {
    const PerDeviceSwitch switches[] = {
        {"gStencilEnabled", &gStencilEnabled, 0},
        {"gAAOrdered", &gAAOrdered, 0},
        {"gShamelessPlug", &gShamelessPlug, 0},
        {"gBatchTriangleCount", &gBatchTriangleCount, 0},
        {"gStage0TexCoordIndex", &gStage0TexCoordIndex, 0},
        {"gStage1TexCoordIndex", &gStage1TexCoordIndex, 1},
        {"gTwoPassFog", &gTwoPassFog, 0},
        {"gTexStateDirty[0]", &gTexStateDirty[0], 1},
        {"gTexStateDirty[1]", &gTexStateDirty[1], 1},
        {"gTBufferMask", &gTBufferMask, 0xF},
        {"gTBufferActive", &gTBufferActive, 0},
        {"gDepth24", &gDepth24, 0},
        {"gLfbLastLockType", &gLfbLastLockType, 0xFF},
        {"gLfbWritesPending", &gLfbWritesPending, 0},
        {"gLfbAutoUnlocking", &gLfbAutoUnlocking, 0},
        {"gLfbSkipRekey", &gLfbSkipRekey, 0},
        {"gLfbReadAgain", &gLfbReadAgain, 0},
        {"gBufferDirty[2]", &gBufferDirty[2], 0},
        {"gFramePending", &gFramePending, 0},
        {"gRenderToTexture", &gRenderToTexture, 0},
        {"gTexBufferCopyBack", &gTexBufferCopyBack, 0},
        {"gDeviceLost", &gDeviceLost, 0},
        {"gTexAlphaFix", &gTexAlphaFix, 0},
        {"gTexRedownload", &gTexRedownload, 0},
    };
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    ASSERT_EQ(grSstWinClose(0), FXTRUE);
    for (const PerDeviceSwitch& s : switches) {
        *(uint32_t*)s.value = 0x5A5A5A5Au;   // what a closed device may have left
    }
    ASSERT_EQ(open(kWindowed640x480), FXTRUE);
    for (const PerDeviceSwitch& s : switches) {
        EXPECT_EQ(*(const uint32_t*)s.value, s.atOpen) << s.name;
    }
}

}  // namespace
