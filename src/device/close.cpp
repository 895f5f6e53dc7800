// Releasing what the device open made, shared by the close and by an open that fails part way,
// and grSstWinClose. Every release tests its pointer and sets it NULL afterwards, so a second
// run (or a run after a half-made open) only finds NULLs.
#include "device/api.h"
#include "device/device.h"
#include "framebuffer/depth.h"
#include "device/timer.h"
#include "device/window.h"
#include "framebuffer/ext_buffers.h"
#include "glide_exports.h"
#include "render/shader_cache.h"
#include "texture/tex_record.h"
#include <mmsystem.h>
#include <string.h>

// Everything made on the device that the library holds: the texture records' textures (the
// records stay; the next open re-creates their textures), the shader cache and the base
// resources. Downloads and drawing after a host-mode-1 close make textures and shaders on the
// kept device, so this runs again before that device goes.
static void releaseObjectsMadeOnDevice() {
    texRecordsReleaseTextures();
    for (int i = 0; i < SHADER_CACHE_SLOTS; ++i) {
        if (gShaderCache[i].shader != NULL) {
            gShaderCache[i].shader->Release();
            memset(&gShaderCache[i], 0, sizeof(gShaderCache[i]));
        }
    }
    gShaderCacheNext = 0;
    gShaderCacheCurrent = 0;
    releaseObject(gVertexDecl);
    releaseDefaultPoolResources();
    releaseObject(gBlankTexture);
    releaseObject(gStippleTexture);
    releaseObject(gDirectDraw);
}

static void releaseDeviceAndD3D() {
    releaseObject(gDevice);
    releaseObject(gD3D);
    gDeviceKept = 0;
    dropLibraryHold();
}

void releaseKeptDevice() {
    releaseObjectsMadeOnDevice();
    releaseDeviceAndD3D();
}

// The one list of the surfaces and textures a Reset needs gone, in the order they are released.
// Every object that lives in the default pool (or goes with one) belongs here: a Reset fails
// while any of them is alive.
void releaseDefaultPoolResources() {
    for (int i = 0; i < 3; ++i) {
        releaseObject(gBufferSurfaces[i]);
    }
    releaseTextureBuffers();   // their tags go with them
    releaseTBuffer();
    releaseObject(gReadbackSurface);
    releaseObject(gReadbackTarget);
    releaseObject(gDepthReadTarget);
    releaseObject(gDepthReadbackTarget);
    releaseObject(gDepthReadbackSurface);
    releaseObject(gDepthTexture);
    releaseObject(gLfbSysTexture);
    releaseObject(gLfbTexture);
}

void freeFrameBufferShadows() {
    for (int i = 0; i < 3; ++i) {
        if (gLfbShadow[i] != NULL) {
            VirtualFree(gLfbShadow[i], 0, MEM_RELEASE);
            gLfbShadow[i] = NULL;
        }
    }
}

void releaseDeviceResources(int keepDevice) {
    stopPresentationTimer();
    stopWatchingWindowPaints();
    releaseObjectsMadeOnDevice();
    freeFrameBufferShadows();
    if (keepDevice && gDevice != NULL) {
        gDeviceKept = 1;
    } else {
        releaseDeviceAndD3D();
    }
    if (gWindowStyleChanged == 1) {
        SetWindowLongA(gHwnd, GWL_STYLE, gSavedWindowStyle);
        gWindowStyleChanged = 0;
    }
    ShowCursor(TRUE);
    if (ShowCursor(FALSE) < 0) {
        ShowCursor(TRUE);
    }
    if (gTimePeriodSet) {
        timeEndPeriod(1);
        gTimePeriodSet = 0;
    }
}

// What a close off the window's thread leaves for another thread: a full-screen device, whose
// release gives the window its place back, and the window's style. Both send to the window,
// which waits for the window's thread.
struct DetachedDevice {
    IDirect3DDevice9* device;
    IDirect3D9* d3d;
    HWND window;
    LONG style;
    int restoreStyle;
    HMODULE module;   // the library, held loaded while the releasing thread runs in it
};

static void releaseDetached(DetachedDevice* d) {
    releaseObject(d->device);
    releaseObject(d->d3d);
    if (d->restoreStyle && IsWindow(d->window)) {
        SetWindowLongA(d->window, GWL_STYLE, d->style);
    }
}

static DWORD WINAPI releaseDetachedThread(void* p) {
    DetachedDevice* d = (DetachedDevice*)p;
    releaseDetached(d);
    const HMODULE module = d->module;
    HeapFree(GetProcessHeap(), 0, d);
    FreeLibraryAndExitThread(module, 0);
    return 0;
}

void releaseDeviceOffWindowThread(int keepDevice) {
    const int detachDevice = gDevice != NULL && !keepDevice && !gPresentParams.Windowed;
    DetachedDevice* d = NULL;
    if (detachDevice || gWindowStyleChanged == 1) {
        d = (DetachedDevice*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(DetachedDevice));
    }
    if (d == NULL) {
        releaseDeviceResources(keepDevice);   // a windowed device does not wait for its window
        return;
    }
    d->window = gHwnd;
    d->style = gSavedWindowStyle;
    d->restoreStyle = gWindowStyleChanged == 1;
    gWindowStyleChanged = 0;
    releaseDeviceResources(1);   // everything made on the device; the device and gD3D stay
    if (detachDevice) {
        d->device = gDevice;
        d->d3d = gD3D;
        gDevice = NULL;
        gD3D = NULL;
        gDeviceKept = 0;
        dropLibraryHold();   // the releasing thread holds the library loaded itself
    }
    HMODULE module = NULL;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, (LPCSTR)(void*)releaseDetachedThread, &module);
    d->module = module;
    HANDLE thread = module != NULL ? CreateThread(NULL, 0, releaseDetachedThread, d, 0, NULL) : NULL;
    if (thread != NULL) {
        CloseHandle(thread);
        return;
    }
    releaseDetached(d);   // no thread to be had: done here, waiting for the window's thread
    if (module != NULL) {
        FreeLibrary(module);
    }
    HeapFree(GetProcessHeap(), 0, d);
}
