// grSstWinOpen: decodes the host's resolution and refresh, reads the configuration, picks or
// creates the window, creates the Direct3D 9 device and the base resources every other part
// draws with, then clears, presents once and starts the presentation timer.
#include "device/open.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/dds_image.h"
#include "device/device.h"
#include "device/fog_lookup.h"
#include "device/probes.h"
#include "device/present.h"
#include "device/query.h"
#include "device/timer.h"
#include "device/window.h"
#include "framebuffer/ext_buffers.h"
#include "framebuffer/fb_state.h"
#include "framebuffer/lfb.h"
#include "glide_exports.h"
#include "render/draw.h"
#include "render/shader_asm.h"
#include "render/shader_cache.h"
#include "render/raster.h"
#include "render/state.h"
#include "render/vertex.h"
#include <d3dx9.h>
#include <mmsystem.h>
#include <string.h>

static const uint16_t kGlideSizes[0x18][2] = {
    {320, 200}, {320, 240}, {400, 256}, {512, 384}, {640, 200}, {640, 350}, {640, 400}, {640, 480},
    {800, 600}, {960, 720}, {856, 480}, {512, 256}, {1024, 768}, {1280, 1024}, {1600, 1200}, {400, 300},
    {1152, 864}, {1280, 960}, {1600, 1024}, {1792, 1344}, {1856, 1392}, {1920, 1440}, {2048, 1536}, {2048, 2048},
};

enum { OPEN_IDLE_WAIT_MS = 2000 };

static const uint32_t kGlideRefresh[9] = {60, 70, 72, 75, 80, 90, 100, 85, 120};

const char* const gBaseShaderText[3] = {
    "ps_2_0\n"
    "dcl_2d s0\n"
    "dcl t0.xy\n"
    "texld r0, t0, s0\n"
    "mov oC0, r0\n"
    "mov oC1, r0\n"
    "mov oC2, r0\n"
    "mov oC3, r0",

    "ps_2_0\n"
    "dcl_2d s0\n"
    "dcl t0.xy\n"
    "def c6, 1.0, 1.0, 1.0, 1.0\n"
    "texld r0, t0, s0\n"
    "sub r0.rgb, c6, r0\n"
    "mov oC0, r0\n"
    "mov oC1, r0\n"
    "mov oC2, r0\n"
    "mov oC3, r0",

    "ps_2_0\n"
    "dcl_2d s0\n"
    "dcl t0.xy\n"
    "dcl v0\n"
    "texld r0, t0, s0\n"
    "mul r0, v0, r0\n"
    "mov oC0, r0",
};

static const D3DVERTEXELEMENT9 kVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 20, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 1},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {0, 40, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
    D3DDECL_END(),
};

int decodeGlideResolution(uint32_t resolution, uint32_t* width, uint32_t* height, int* windowed) {
    uint32_t r = resolution & 0x7FFFFFFFu;
    if (r > 0xFF) {
        *width = resolution & 0xFFFF;
        *height = (resolution >> 16) & 0xFFFF;
        *windowed = 0;
    } else {
        uint32_t index = r < 0x18 ? r : 7;   // every other value is 640 x 480
        *width = kGlideSizes[index][0];
        *height = kGlideSizes[index][1];
        *windowed = (resolution >> 31) & 1;
    }
    if (*width == 0 || *height == 0) {
        return 0;
    }
    return (uint64_t)*width * *height * 4 + DDS_HEADER_SIZE <= 0xFFFFFFFFull ? 1 : 0;
}

uint32_t decodeGlideRefresh(uint32_t refresh) {
    if ((int32_t)refresh > 0xFF) {
        uint32_t rate = (refresh >> 16) & 0xFFFF;
        return rate != 0 ? rate : 60;
    }
    return refresh < 9 ? kGlideRefresh[refresh] : 60;
}

int fixedWindowStyle(LONG style, int fullscreen, LONG* fixed) {
    const DWORD s = (DWORD)style;
    if (fullscreen && (s == 0x95000000u || s == 0x16CF0000u || s == 0x14CF0000u || s == 0x16CA0000u)) {
        *fixed = (LONG)(s & 0xFE3BFFFFu);
        return 1;
    }
    *fixed = style;
    return 0;
}

int needsActivateAppNudge(LONG style, LONG exStyle) {
    return ((DWORD)style == 0x94080000u && (DWORD)exStyle == WS_EX_APPWINDOW) ? 1 : 0;
}

// The per-device switches of the drawing, frame-buffer and presentation code, at open.
static void resetPerDeviceGlobals() {
    gBatchTriangleCount = 0;
    gForceState = 0;
    gDepth24 = 0;
    gRenderToTexture = 0;
    gTexBufferCopyBack = 0;   // else the new device's first texture buffer is copied, not bound
    gFramePending = 0;
    gRepaintPending = 0;
    gDeviceLost = 0;   // a device closed while lost leaves no loss behind for the new one
    gStage0TexCoordIndex = 0;
    gStage1TexCoordIndex = 1;
    gTwoPassFog = 0;
    gLastDrawMode = 0xFF;
    gShamelessPlug = 0;
    gAAOrdered = 0;
    gStencilEnabled = 0;
    gTBufferMask = 0xF;
    gTBufferActive = 0;
    memset(gBufferDirty, 0, sizeof(gBufferDirty));
    resetLfbState();
    resetRasterGlobals();
    // What the library believes the new device's state to be: a new device clips and
    // processes vertices in hardware until the open or the conversion switches it.
    gClippingEnabled = 1;
    gSoftwareVP = 0;
}

// What this open did to its window, so that a failed open can undo it: the library's own window
// it made or showed, or the size and visibility of the host's window it only changed.
static HWND gWindowMadeByOpen;
static HWND gWindowChanged;
static RECT gWindowRectBefore;
static int gWindowVisibleBefore;

static void noteWindowBeforeOpen(HWND window) {
    gWindowChanged = window;
    gWindowVisibleBefore = IsWindowVisible(window) ? 1 : 0;
    if (!GetWindowRect(window, &gWindowRectBefore)) {
        SetRectEmpty(&gWindowRectBefore);
    }
}

void undoWindowOfFailedOpen() {
    if (gHwnd != NULL && gHwnd == gWindowMadeByOpen) {
        destroyOwnWindow();   // no window of a failed open is left behind for a later open to pick
        gHwnd = NULL;
    } else if (gHwnd != NULL && gHwnd == gWindowChanged && IsWindow(gHwnd)) {
        // Another thread's window (one that did not answer, maybe) is changed without waiting.
        const int ownThread = GetWindowThreadProcessId(gHwnd, NULL) == GetCurrentThreadId();
        const RECT& r = gWindowRectBefore;
        SetWindowPos(gHwnd, NULL, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (ownThread ? 0 : SWP_ASYNCWINDOWPOS));
        if (gWindowVisibleBefore && !IsWindowVisible(gHwnd)) {
            if (ownThread) {
                ShowWindow(gHwnd, SW_SHOWNA);
            } else {
                ShowWindowAsync(gHwnd, SW_SHOWNA);
            }
        }
    }
    gWindowMadeByOpen = NULL;
    gWindowChanged = NULL;
}

// The host's window, the active or foreground window of this process, or a window of our own.
static HWND chooseOutputWindow(HWND requested) {
    if (IsWindow(requested) && IsWindowEnabled(requested)) {
        HWND active = GetActiveWindow();
        return (active != NULL && active != requested && windowOfThisProcess(active)) ? active : requested;
    }
    HWND window = GetActiveWindow();
    if (window != NULL) {
        return window;
    }
    window = GetForegroundWindow();
    if (windowOfThisProcess(window)) {
        char className[200];
        int n = GetClassNameA(window, className, sizeof(className));
        className[n > 0 && n < (int)sizeof(className) ? n : 0] = '\0';
        if (strcmp(className, "ConsoleWindowClass") != 0 && strcmp(className, "tty") != 0) {
            return window;
        }
    }
    // The library's own window: the one it already has, shown again at this open's size.
    window = showOwnWindow(gOutputWidth, gOutputHeight);
    if (window != NULL) {
        gWindowMadeByOpen = window;
    }
    return window;
}

static void applyWindowStyleFixups(int fullscreen) {
    gSavedWindowStyle = GetWindowLongA(gHwnd, GWL_STYLE);
    LONG fixed;
    if (fixedWindowStyle(gSavedWindowStyle, fullscreen, &fixed)) {
        gWindowStyleChanged = 1;
        SetWindowLongA(gHwnd, GWL_STYLE, fixed);
    }
    if (needsActivateAppNudge(gSavedWindowStyle, GetWindowLongA(gHwnd, GWL_EXSTYLE))) {
        SendMessageA(gHwnd, WM_ACTIVATEAPP, 0, 0);
        SendMessageA(gHwnd, WM_ACTIVATEAPP, 1, 0);
    }
}

static void fillPresentParams(int windowed) {
    memset(&gPresentParams, 0, sizeof(gPresentParams));
    gPresentParams.BackBufferWidth = gOutputWidth;
    gPresentParams.BackBufferHeight = gOutputHeight;
    gPresentParams.BackBufferFormat = D3DFMT_A8R8G8B8;
    gPresentParams.BackBufferCount = 1;
    gPresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    gPresentParams.MultiSampleQuality = 0;
    gPresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    gPresentParams.hDeviceWindow = NULL;
    gPresentParams.Windowed = windowed ? TRUE : FALSE;
    gPresentParams.EnableAutoDepthStencil = TRUE;
    gPresentParams.AutoDepthStencilFormat = D3DFMT_D24S8;
    gPresentParams.Flags = 0;
    gPresentParams.FullScreen_RefreshRateInHz = windowed ? 0 : gOutputRefresh;
    gPresentParams.PresentationInterval = gVsync != 0 ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
}

// CreateDevice with its fallbacks: twice the Glide size, then 640 x 480, then one more try
// after a lost device has had time to come back.
static HRESULT createDeviceWithRetries(D3DDEVTYPE type) {
    const DWORD flags = D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE;
    HRESULT hr = gD3D->CreateDevice(0, type, gHwnd, flags, &gPresentParams, &gDevice);
    if (hr == D3DERR_INVALIDCALL) {
        gPresentParams.BackBufferWidth = 2 * gGlideWidth;
        gPresentParams.BackBufferHeight = 2 * gGlideHeight;
        hr = gD3D->CreateDevice(0, type, gHwnd, flags, &gPresentParams, &gDevice);
        if (hr == D3DERR_INVALIDCALL) {
            gOutputWidth = 640;
            gOutputHeight = 480;
            gPresentParams.BackBufferWidth = 640;
            gPresentParams.BackBufferHeight = 480;
            gOffsetX = 0;
            gOffsetY = 0;
            gScaleX = (float)(640.0 / gGlideWidth);
            gScaleY = (float)(480.0 / gGlideHeight);
            hr = gD3D->CreateDevice(0, type, gHwnd, flags, &gPresentParams, &gDevice);
        }
    }
    if (hr == D3DERR_DEVICELOST) {
        Sleep(2000);
        SetForegroundWindow(GetDesktopWindow());
        SetForegroundWindow(gHwnd);
        ShowWindow(gHwnd, SW_RESTORE);
        hr = gD3D->CreateDevice(0, type, gHwnd, flags, &gPresentParams, &gDevice);
    }
    if (FAILED(hr)) {
        gDevice = NULL;
    }
    return hr;
}

// A full-screen mode the display refuses (its mode change is not allowed): full screen at the
// desktop's own mode, with no mode change, the Glide picture scaled into it as the desktop-size
// output setting scales it.
static HRESULT createAtDesktopMode(D3DDEVTYPE type) {
    D3DDISPLAYMODE mode;
    if (FAILED(gD3D->GetAdapterDisplayMode(0, &mode)) || mode.Width == 0 || mode.Height == 0) {
        return D3DERR_NOTAVAILABLE;
    }
    gOutputWidth = mode.Width;
    gOutputHeight = mode.Height;
    applyOutputScale();
    gPresentParams.BackBufferWidth = mode.Width;
    gPresentParams.BackBufferHeight = mode.Height;
    gPresentParams.FullScreen_RefreshRateInHz = mode.RefreshRate;
    HRESULT hr = gD3D->CreateDevice(0, type, gHwnd, D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE,
                                    &gPresentParams, &gDevice);
    if (FAILED(hr)) {
        gDevice = NULL;
    }
    return hr;
}

// The write-watched frame-buffer shadows and the two frame-buffer textures.
static int createFrameBufferShadows() {
    const uint32_t bytes = gGlideWidth * gGlideHeight * 4;
    for (int i = 0; i < 3; ++i) {
        gLfbShadow[i] = VirtualAlloc(NULL, bytes, MEM_COMMIT | MEM_RESERVE | MEM_WRITE_WATCH, PAGE_READWRITE);
        if (gLfbShadow[i] == NULL) {
            return 0;
        }
    }
    lfbFillKey(gLfbShadow[0], bytes);
    lfbFillKey(gLfbShadow[1], bytes);
    memset(gLfbShadow[2], 0xFF, bytes);
    return createFrameBufferTextures();
}

int createFrameBufferTextures() {
    uint32_t size = 0;
    uint8_t* image = ddsImageCreate(gGlideWidth, gGlideHeight, 0, &size);
    if (image == NULL) {
        return 0;
    }
    HRESULT sys = ddsCreateTexture(image, size, DDS_USE_LFB_SYSTEM, &gLfbSysTexture);
    HRESULT dyn = SUCCEEDED(sys) ? ddsCreateTexture(image, size, DDS_USE_LFB_DYNAMIC, &gLfbTexture) : sys;
    ddsImageFree(image);
    return SUCCEEDED(sys) && SUCCEEDED(dyn) && gLfbSysTexture != NULL && gLfbTexture != NULL;
}

static int createRenderSurfaces() {
    if (FAILED(D3DXCreateTexture(gDevice, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &gBlankTexture))) {
        gBlankTexture = NULL;
        return 0;
    }
    if (FAILED(D3DXCreateTexture(gDevice, 32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &gStippleTexture))) {
        gStippleTexture = NULL;
        return 0;
    }
    return createBaseSurfaces();
}

int createBaseSurfaces() {
    gDevice->SetTexture(0, gBlankTexture);
    gDevice->SetTexture(1, gBlankTexture);
    gDevice->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    gDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);

    const UINT ow = gOutputWidth, oh = gOutputHeight, gw = gGlideWidth, gh = gGlideHeight;
    for (int i = 0; i < 2; ++i) {
        if (FAILED(gDevice->CreateRenderTarget(ow, oh, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                               &gBufferSurfaces[i], NULL))) {
            gBufferSurfaces[i] = NULL;
            return 0;
        }
    }
    if (FAILED(gDevice->CreateDepthStencilSurface(ow, oh, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                  &gBufferSurfaces[2], NULL))) {
        gBufferSurfaces[2] = NULL;
        return 0;
    }
    gDevice->SetDepthStencilSurface(gBufferSurfaces[2]);
    gDepthFormat = D3DFMT_D24S8;

    const D3DFORMAT readback = (gRefDevice == 1 || gLfb32Bit == 1) ? D3DFMT_A8R8G8B8 : D3DFMT_R5G6B5;
    HRESULT hr = gDevice->CreateOffscreenPlainSurface(gw, gh, readback, D3DPOOL_SYSTEMMEM, &gReadbackSurface, NULL);
    if (SUCCEEDED(hr)) {
        hr = gDevice->CreateRenderTarget(gw, gh, readback, D3DMULTISAMPLE_NONE, 0, TRUE, &gReadbackTarget, NULL);
    }
    if (SUCCEEDED(hr)) {
        hr = gDevice->CreateRenderTarget(ow, oh, D3DFMT_R32F, D3DMULTISAMPLE_NONE, 0, TRUE, &gDepthReadTarget, NULL);
    }
    if (SUCCEEDED(hr)) {
        hr = gDevice->CreateOffscreenPlainSurface(gw, gh, D3DFMT_R32F, D3DPOOL_SYSTEMMEM, &gDepthReadbackSurface, NULL);
    }
    if (SUCCEEDED(hr)) {
        hr = gDevice->CreateRenderTarget(gw, gh, D3DFMT_R32F, D3DMULTISAMPLE_NONE, 0, TRUE, &gDepthReadbackTarget,
                                         NULL);
    }
    return SUCCEEDED(hr) && gReadbackSurface != NULL && gReadbackTarget != NULL && gDepthReadTarget != NULL &&
           gDepthReadbackSurface != NULL && gDepthReadbackTarget != NULL;
}

// The three base shaders into cache slots 0 to 2. Their code never changes: it is assembled
// once per process and kept, since the assembler keeps a little memory behind on every call
// (which an open per level would add up). A shader that does not assemble leaves its slot empty
// after its messages; that does not fail the open.
static ID3DXBuffer* gBaseShaderCode[3];

static void assembleBaseShaders() {
    for (int i = 0; i < 3; ++i) {
        if (gShaderCache[i].shader != NULL) {
            gShaderCache[i].shader->Release();
            gShaderCache[i].shader = NULL;
        }
        if (gBaseShaderCode[i] == NULL) {
            ID3DXBuffer* errors = NULL;
            if (FAILED(D3DXAssembleShader(gBaseShaderText[i], (UINT)strlen(gBaseShaderText[i]), NULL, NULL, 4,
                                          &gBaseShaderCode[i], &errors))) {
                gBaseShaderCode[i] = NULL;
            }
            if (errors != NULL) {
                errors->Release();
            }
        }
        if (gBaseShaderCode[i] == NULL) {
            assemblePixelShader(gBaseShaderText[i], &gShaderCache[i].shader);   // shows the messages
        } else if (FAILED(gDevice->CreatePixelShader((const DWORD*)gBaseShaderCode[i]->GetBufferPointer(),
                                                     &gShaderCache[i].shader))) {
            gShaderCache[i].shader = NULL;
        }
    }
    gShaderCacheNext = SHADER_FIRST_GENERATED_SLOT;
    gShaderCacheCurrent = 0;
}

void releaseBaseShaderCode() {
    for (ID3DXBuffer*& code : gBaseShaderCode) {
        if (code != NULL) {
            code->Release();
            code = NULL;
        }
    }
}

void clearColorBuffers() {
    const uint32_t current = gState.renderBuffer & 1;
    gDevice->SetRenderTarget(0, gBufferSurfaces[current ^ 1]);
    gDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
    gDevice->SetRenderTarget(0, gBufferSurfaces[current]);
    gDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
}

// Undoes everything the open made so far and reports the failure.
static FxBool failOpen() {
    releaseDeviceResources(0);
    undoWindowOfFailedOpen();
    apiLeave();
    return FXFALSE;
}

extern "C" FxBool GLIDE_API grSstWinOpen(FxU32 hWnd, GrScreenResolution_t resolution, GrScreenRefresh_t refresh,
                                         GrColorFormat_t colorFormat, GrOriginLocation_t origin, int nColBuffers,
                                         int nAuxBuffers) {
    // Outside host mode 1 an open device in the same mode is kept as it is, without the lock.
    // In host mode 1 the open always starts afresh. One that a close in host mode 1 kept is
    // released below; any other is closed first.
    // The test is made again under the lock: another thread's open may have made a device
    // after this one looked, and a second device must not replace it (with its timer) unseen.
    for (int round = 0;; ++round) {
        if (gDevice != NULL && !gDeviceKept) {
            if (gHostMode != 1 && resolution == gOpenResolution && refresh == gOpenRefresh &&
                colorFormat == gColorFormat && (uint32_t)origin == gOpenOrigin) {
                return FXTRUE;
            }
            grSstWinClose(1);
        }
        apiEnter("grSstWinOpen()");
        if (gDevice == NULL || gDeviceKept) {
            break;
        }
        apiLeave();
        if (round == 3) {
            return FXFALSE;   // a device that does not close (its window's thread does not answer)
        }
    }
    if (gDeviceKept) {
        releaseKeptDevice();
    }
    gOpenOrigin = origin;
    gOpenRefresh = refresh;
    gColorFormat = colorFormat;
    gOpenNumColorBuffers = nColBuffers;
    gOpenNumAuxBuffers = nAuxBuffers;
    gOpenResolution = resolution;

    uint32_t width = 0, height = 0;
    int windowed = 0;
    if (!decodeGlideResolution(resolution, &width, &height, &windowed)) {
        apiLeave();
        return FXFALSE;
    }
    gOutputWidth = width;
    gOutputHeight = height;
    gOutputRefresh = decodeGlideRefresh(refresh);
    readConfiguration();

    setGlideStateDefaults(origin);
    resetPerDeviceGlobals();

    gWindowMadeByOpen = NULL;
    gHwnd = chooseOutputWindow((HWND)(uintptr_t)hWnd);
    if (gHwnd == NULL) {
        apiLeave();
        return FXFALSE;
    }
    hideOwnWindowBeside(gHwnd);
    if (gHwnd != gWindowMadeByOpen) {
        noteWindowBeforeOpen(gHwnd);
    }
    if (windowed) {
        // Another thread's window is sized without waiting for that thread, which may not be
        // reading its messages; the open on its thread sizes it again.
        const UINT async = GetWindowThreadProcessId(gHwnd, NULL) != GetCurrentThreadId() ? SWP_ASYNCWINDOWPOS : 0;
        SetWindowPos(gHwnd, HWND_TOP, 0, 0, (int)gOutputWidth, (int)gOutputHeight + 40, SWP_NOMOVE | async);
    }
    if (GetWindowThreadProcessId(gHwnd, NULL) != GetCurrentThreadId()) {
        const int handOff = handOffToWindowThread(HANDOFF_OPEN);
        if (handOff == HANDOFF_DONE || handOff == HANDOFF_FAILED) {
            return handOff == HANDOFF_DONE ? FXTRUE : FXFALSE;   // what the open there did
        }
        if (handOff == HANDOFF_RUNNING) {
            // Still running on the window's thread under the lock: every call that follows
            // waits for it and finds its device, or none.
            return FXTRUE;
        }
        if (handOff == HANDOFF_UNANSWERED) {
            // The window's thread did not take the request in time; it never will now.
            undoWindowOfFailedOpen();
            apiLeave();
            return FXFALSE;
        }
    } else {
        removeWindowSubclass();
    }
    applyWindowStyleFixups(!windowed);

    if (gD3D != NULL) {
        gD3D->Release();
    }
    gD3D = Direct3DCreate9(31);
    if (gD3D == NULL) {
        return failOpen();
    }
    const D3DDEVTYPE type = runAdapterProbes();

    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    gGetWriteWatch = (GetWriteWatchProc)GetProcAddress(kernel, "GetWriteWatch");
    gResetWriteWatch = (ResetWriteWatchProc)GetProcAddress(kernel, "ResetWriteWatch");
    if (gGetWriteWatch == NULL || gResetWriteWatch == NULL) {
        return failOpen();
    }

    fillPresentParams(windowed);
    HRESULT created = createDeviceWithRetries(type);
    if (FAILED(created) && !windowed) {
        created = createAtDesktopMode(type);
    }
    if (FAILED(created)) {
        SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, NULL, SPIF_SENDCHANGE);
        ShowWindow(gHwnd, SW_HIDE);
        return failOpen();
    }
    if (!windowed) {
        holdLibraryForDevice();   // a FreeLibrary before the close leaves the device reachable
    }

    if (!windowed && nAuxBuffers == 1 && gOutputWidth == 640 && gOutputHeight == 480 && gOutputRefresh == 60 &&
        GetWindowLongA(gHwnd, GWL_EXSTYLE) == WS_EX_TOPMOST) {
        // Nothing draws through this object; when DirectDraw cannot be had the open goes on.
        if (SUCCEEDED(DirectDrawCreate(NULL, &gDirectDraw, NULL)) && gDirectDraw != NULL) {
            gDirectDraw->SetCooperativeLevel(gHwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
        } else {
            gDirectDraw = NULL;
        }
    }
    if (gClipsTLVerts == 0 && gTextureUMA == 0) {
        gDevice->SetSoftwareVertexProcessing(TRUE);
        gSoftwareVP = 1;
    }
    ShowCursor(TRUE);
    for (int i = 0; i < 1000 && ShowCursor(FALSE) >= 0; ++i) {
    }

    if (!createFrameBufferShadows() || !createRenderSurfaces()) {
        return failOpen();
    }

    GrState block;
    memset(&block, 0, sizeof(block));
    memcpy(&block, &gState, sizeof(gState));
    grGlideSetState(&block);

    if (FAILED(gDevice->CreateVertexDeclaration(kVertexElements, &gVertexDecl)) || gVertexDecl == NULL) {
        gVertexDecl = NULL;
        return failOpen();
    }
    gDevice->SetVertexDeclaration(gVertexDecl);
    if (gPixelShaderAvailable == 1) {
        assembleBaseShaders();
    }
    redownloadLostTextures();
    buildFogLookupTables();
    guGammaCorrectionRGB(1.0f, 1.0f, 1.0f);
    timeBeginPeriod(1);
    gTimePeriodSet = 1;
    if (resolution != GR_RESOLUTION_NONE) {
        UpdateWindow(gHwnd);
    }

    gDevice->BeginScene();
    clearColorBuffers();
    grBufferSwap(0);
    // The system's worker threads of a new device finish their first-frame work, its present
    // included, now, while no loader lock is held: a host that unloads the library right after
    // this open has the device released at unload, which must not wait for work that needs
    // that lock. The host's first paced swap counts its period from the end of this frame.
    waitForDeviceIdle(OPEN_IDLE_WAIT_MS);
    gLastSwapTime = timeGetTime();

    // Without a timer only front-buffer frames that no swap presents stay unseen: go on.
    startPresentationTimer();
    if (gSplashEnabled == 1 && gSplashShown != 1) {
        const int32_t hostMode = gHostMode;
        gHostMode = 0;
        grSplash(0.0f, 0.0f, (float)gGlideWidth, (float)gGlideHeight, 0);
        if (splashPluginDrawsFrame()) {
            grBufferSwap(0);
        }
        gHostMode = hostMode;
    }
    gSplashShown = 1;
    watchWindowPaints();   // a paint of the window has the picture on screen shown again
    apiLeave();
    return FXTRUE;
}
