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

void releaseKeptDevice() {
    releaseObject(gDevice);
    releaseObject(gD3D);
    gDeviceKept = 0;
    dropLibraryHold();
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
    texRecordsReleaseTextures();   // the records stay; the next open re-creates their textures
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
    freeFrameBufferShadows();
    releaseObject(gBlankTexture);
    releaseObject(gStippleTexture);
    releaseObject(gDirectDraw);
    if (keepDevice && gDevice != NULL) {
        gDeviceKept = 1;
    } else {
        releaseKeptDevice();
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
