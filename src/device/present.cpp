// grBufferClear, grBufferSwap, grRenderBuffer and the presentation timer. Glide's front and
// back buffers are the two colour render targets; presenting copies one into the swap chain's
// back buffer and calls Present.
#include "device/present.h"
#include "device/api.h"
#include "device/timer.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "device/splash.h"
#include "framebuffer/clear_ext.h"
#include "framebuffer/ext_buffers.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/color.h"
#include "render/raster.h"
#include "render/state.h"
#include "util/fmath.h"
#include <mmsystem.h>

uint32_t gLastSwapTime;
uint32_t gStage0TexCoordIndex;
uint32_t gStage1TexCoordIndex = 1;
int32_t gBufferDirty[3];
int32_t gShamelessPlug;
volatile LONG gRepaintPending;

// A pending front-buffer frame is waited for at most this many 16 ms naps: the timer presents
// it within one 33 ms period when it runs at all.
enum { CLEAR_WAIT_NAPS = 64 };

int32_t clampSwapInterval(uint32_t swapInterval) {
    const int32_t interval = (int32_t)swapInterval;
    return interval < 0 ? 0 : interval > MAX_SWAP_INTERVAL ? MAX_SWAP_INTERVAL : interval;
}

int swapNeedsPacing(uint32_t appRefresh, uint32_t outputRefresh, int32_t vsync, int32_t interval) {
    return !(outputRefresh == appRefresh && interval <= 1 && vsync != 0);
}

uint32_t swapPeriodMs(uint32_t appRefresh, int32_t interval) {
    if (appRefresh == 0 || interval <= 0) {
        return 0;
    }
    int32_t period = truncToInt(1000.0 / (double)appRefresh * (double)interval);
    return period > 0 ? (uint32_t)period : 0;
}

int swapDeadlinePending(uint32_t last, uint32_t period, uint32_t now) {
    // Elapsed time on the wrapping clock: correct across the 49.7-day wrap of timeGetTime.
    return (uint32_t)(now - last) < period;
}

uint32_t clearColor(uint32_t color, uint8_t alpha, uint32_t colorFormat) {
    ColorBytes c = splitGlideColor(color, colorFormat);
    return d3dColorFromBytes(alpha, c.r, c.g, c.b);
}

float clearDepth(uint32_t depth, uint32_t depthBufferMode) {
    if (depthBufferMode == 0) {
        return 0.0f;
    }
    const float z = (float)((double)depth * (1.0 / 65536.0));
    return z < 1.0f ? z : 1.0f;
}

void markRenderBufferChanged(int colour, int depth, int presentFront) {
    int glideBuffer;
    if (gState.renderBuffer == (gState.backBuffer ^ 1)) {
        glideBuffer = 0;
    } else if (gState.renderBuffer == gState.backBuffer) {
        glideBuffer = 1;
    } else {
        return;
    }
    if (colour) {
        gBufferDirty[glideBuffer] = 1;
        if (glideBuffer == 0 && presentFront) {
            gFramePending = 1;
        }
    }
    if (depth) {
        gBufferDirty[2] = 1;
    }
}

// Copies a colour buffer into the swap chain's back buffer and presents it. Returns the
// result of Present.
static HRESULT presentColorBuffer(uint32_t index) {
    IDirect3DSurface9* backBuffer = NULL;
    // Between a failed Reset and a successful one the colour buffers are released.
    IDirect3DSurface9* source = gBufferSurfaces[index & 1];
    if (source != NULL && SUCCEEDED(gDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) &&
        backBuffer != NULL) {
        gDevice->StretchRect(source, NULL, backBuffer, NULL, D3DTEXF_NONE);
        backBuffer->Release();
    }
    return gDevice->Present(NULL, NULL, NULL, NULL);
}

void reapplyClipWindow() {
    gForceState = 1;
    grClipWindow(gState.clipWindow[0], gState.clipWindow[1], gState.clipWindow[2], gState.clipWindow[3]);
    gForceState = 0;
}

extern "C" void GLIDE_API grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU32 depth) {
    apiEnter("grBufferClear()");
    // Wait for the timer to present a pending front-buffer frame, but only when it can: the
    // lock must be held once (so releasing it lets the timer in) and a device and timer exist.
    for (int nap = 0; nap < CLEAR_WAIT_NAPS && gFramePending == 1 && gDevice != NULL && gTimerId != 0 &&
                      apiLockDepth() == 1;
         ++nap) {
        apiLeave();
        Sleep(16);
        apiEnter("");
    }
    if (gDevice == NULL) {
        apiLeave();
        return;
    }
    DWORD flags = 0;
    if (gState.depthMask == 1) {
        flags |= D3DCLEAR_ZBUFFER;
    }
    // The mask drawing writes under, whichever of the two setters gave it last: the classic one
    // sets it to all channels or none, so its rgb argument alone decides while it was the last.
    if (gColorWriteMask != 0) {
        flags |= D3DCLEAR_TARGET;
    }
    clearBoundBuffers(flags, clearColor(color, alpha, gColorFormat), clearDepth(depth, gState.depthBufferMode), 0);
    apiLeave();
}

void clearBoundBuffers(DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
    if (tbufferSelectsNone()) {
        flags &= ~(DWORD)D3DCLEAR_TARGET;   // drawing goes into the sub-buffers and none is selected
    }
    if (flags == 0) {
        return;
    }
    flushPendingLfbWrites();
    flushTriangleBatch();
    const int selected = tbufferBindSelected();
    // Clear writes every colour channel: under a mask that leaves some out the colour is drawn.
    const uint32_t mask = gColorWriteMask & 0xFu;
    const int drawnColour = (flags & D3DCLEAR_TARGET) != 0 && mask != 0xFu;
    const DWORD cleared = drawnColour ? flags & ~(DWORD)D3DCLEAR_TARGET : flags;
    if (cleared != 0) {
        gDevice->Clear(0, NULL, cleared, colour, z, stencil);
    }
    if (drawnColour) {
        clearColorUnderMask(colour, mask);
    }
    if (selected) {
        tbufferBindAll();
    }
    // A read straight after the clear must see it, not the shadow of the old picture.
    const int colourChanged = (flags & D3DCLEAR_TARGET) != 0 && mask != 0;
    markRenderBufferChanged(colourChanged, (flags & D3DCLEAR_ZBUFFER) != 0, 0);
}

extern "C" void GLIDE_API grBufferSwap(FxU32 swapInterval) {
    apiEnter("grBufferSwap()");
    if (gDevice == NULL) {
        apiLeave();
        return;
    }
    flushPendingLfbWrites();
    flushTriangleBatch();
    if (gShamelessPlug == 1) {
        drawSplashPlug();
    }

    const int32_t interval = clampSwapInterval(swapInterval);
    if (gLastSwapTime == 0) {
        gLastSwapTime = timeGetTime();
    }
    if (swapNeedsPacing(gAppRefresh, gOutputRefresh, gVsync, interval)) {
        uint32_t period = swapPeriodMs(gAppRefresh, interval);
        while (gSplashShown == 1 && swapDeadlinePending(gLastSwapTime, period, timeGetTime())) {
            // Spins: the open raised the timer resolution to 1 ms, and a sleep would overshoot.
        }
    }
    gLastSwapTime = timeGetTime();

    if (gTBufferActive == 1) {
        grTBufferWriteMaskExt(0xFFFFFFFF);   // blends the sub-buffers, inside this frame's scene
    }
    gDevice->EndScene();
    if (gStage0TexCoordIndex != 0) {
        gDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        gStage0TexCoordIndex = 0;
    }
    if (gStage1TexCoordIndex != 1) {
        gDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        gStage1TexCoordIndex = 1;
    }
    if (presentColorBuffer(gState.backBuffer) == D3DERR_DEVICELOST) {
        gDeviceLost = 1;
        apiLeave();
        return;
    }
    gState.backBuffer ^= 1;
    gState.renderBuffer ^= 1;
    bindRenderBuffer();   // the resolve bound the sub-buffers; a host drawing into the front buffer goes on there
    HWND active = GetActiveWindow();
    if (active != gHwnd) {
        SetForegroundWindow(active);
    }
    gDevice->BeginScene();
    gBufferDirty[0] = 1;
    gBufferDirty[1] = 1;
    apiLeave();
}

extern "C" void GLIDE_API grRenderBuffer(GrBuffer_t buffer) {
    apiEnter("grRenderBuffer()");
    if (gDevice == NULL) {
        apiLeave();
        return;
    }
    flushTriangleBatch();
    if (gRenderToTexture == 1 && buffer != GR_BUFFER_TEXTUREBUFFER_EXT) {
        texBufferCopyBack();
    }
    if (buffer == GR_BUFFER_FRONTBUFFER || buffer == GR_BUFFER_BACKBUFFER) {
        uint8_t index = buffer == GR_BUFFER_BACKBUFFER ? gState.backBuffer : (uint8_t)(gState.backBuffer ^ 1);
        gState.renderBuffer = index;
        gRenderToTexture = 0;
        bindRenderBuffer();   // in a T-buffer frame the back buffer is drawn into the sub-buffers
    } else if (buffer == GR_BUFFER_TEXTUREBUFFER_EXT) {
        gTexBufferCopyBack = 0;
        gRenderToTexture = 1;
    } else {
        gRenderToTexture = 0;
    }
    reapplyClipWindow();
    apiLeave();
}

int repaintDue(uint32_t now) {
    return gRepaintPending > 0 && now - gLastSwapTime >= (uint32_t)REPAINT_QUIET_MS;
}

void CALLBACK TIMER(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2) {
    timerCallbackBegin();
    if (gDevice != NULL && (gFramePending == 1 || repaintDue(timeGetTime())) && timerTakeLock()) {
        // Tested again under the lock: the device may have been closed while this tick waited.
        // A paint after this point asks again; one before it is answered by this present.
        const LONG repaints = repaintDue(timeGetTime()) ? gRepaintPending : 0;
        if (repaints > 0) {
            InterlockedCompareExchange(&gRepaintPending, repaints - 1, repaints);
        }
        if (gDevice != NULL && (gFramePending == 1 || repaints > 0)) {
            // A swap that found the device lost left no scene open; the recovery begins the
            // next one, so a tick in between neither ends nor begins one.
            const int sceneOpen = gDeviceLost == 0;
            if (gFramePending == 1) {
                flushTriangleBatch();   // a repaint alone shows the front buffer as it is
            }
            if (sceneOpen) {
                gDevice->EndScene();
            }
            if (presentColorBuffer(gState.backBuffer ^ 1) == D3DERR_DEVICELOST) {
                gDeviceLost = 1;
            }
            if (sceneOpen && gDeviceLost == 0) {
                gDevice->BeginScene();   // a present that found the device lost leaves none, as a swap does
            }
            gFramePending = 0;
        }
        apiLeave();
    }
    timerCallbackEnd();
}

int waitForDeviceIdle(uint32_t timeoutMs) {
    if (gDevice == NULL) {
        return 1;
    }
    IDirect3DQuery9* query = NULL;
    if (FAILED(gDevice->CreateQuery(D3DQUERYTYPE_EVENT, &query)) || query == NULL) {
        return 1;   // no event queries: nothing to learn, nothing to wait for
    }
    query->Issue(D3DISSUE_END);
    const DWORD start = timeGetTime();
    HRESULT hr;
    while ((hr = query->GetData(NULL, 0, D3DGETDATA_FLUSH)) == S_FALSE && timeGetTime() - start < timeoutMs) {
        Sleep(1);
    }
    query->Release();
    return hr != S_FALSE ? 1 : 0;
}
