// The splash plug-in: grSplash loads 3dfxSpl3.dll once and runs its start-up splash, and
// drawSplashPlug stamps its logo into every swapped frame while GR_SHAMELESS_PLUG is on. The
// Splash setting is tested before the plug-in is loaded, and no entry point into a freed
// plug-in is kept.
#include "device/splash.h"
#include "device/api.h"
#include "device/config.h"
#include "device/device.h"
#include "device/open.h"
#include "framebuffer/lfb.h"
#include "glide_exports.h"
#include "util/fmath.h"
#include "util/host_memory.h"
#include <string.h>

FxSplashInitProc gFxSplashInit;
FxSplashPlugProc gFxSplashPlug;
FxSplash20Proc gFxSplash20;
FxSplash16Proc gFxSplash16;

static const char kSplashPlugin[] = "3dfxSpl3.dll";

extern "C" void GLIDE_API grSplash(FxFloat x, FxFloat y, FxFloat width, FxFloat height, FxU32 frame) {
    apiEnter("grSplash()");
    if (gSplashEnabled == 0) {
        apiLeave();
        return;
    }
    if (gFxSplashInit == NULL && gFxSplashPlug == NULL && gFxSplash20 == NULL && gFxSplash16 == NULL) {
        HMODULE plugin = LoadLibraryA(kSplashPlugin);
        if (plugin == NULL) {
            apiLeave();
            return;
        }
        gFxSplashInit = (FxSplashInitProc)GetProcAddress(plugin, "_fxSplashInit@24");
        gFxSplashPlug = (FxSplashPlugProc)GetProcAddress(plugin, "_fxSplashPlug@16");
        gFxSplash20 = (FxSplash20Proc)GetProcAddress(plugin, "_fxSplash@20");
        gFxSplash16 = (FxSplash16Proc)GetProcAddress(plugin, "_fxSplash@16");
        if (gFxSplash20 == NULL && gFxSplash16 == NULL) {
            gFxSplashInit = NULL;
            gFxSplashPlug = NULL;
            FreeLibrary(plugin);
            apiLeave();
            return;
        }
        if (gFxSplashInit != NULL) {
            gFxSplashInit(gHwnd, (FxU32)truncToInt(width), (FxU32)truncToInt(height), 2, 1, gColorFormat);
        }
    }

    GrState saved;
    grGlideGetState(&saved);
    if (frame == 0) {
        if (gFxSplash20 != NULL) {
            gFxSplash20(x, y, width, height, 0);
        }
        if (gFxSplash16 != NULL) {
            const uint32_t colorFormat = gColorFormat;
            gColorFormat = GR_COLORFORMAT_ARGB;
            gFxSplash16(gHwnd, (FxU32)truncToInt(width), (FxU32)truncToInt(height), 1);
            gColorFormat = colorFormat;
        }
    }
    grGlideSetState(&saved);
    apiLeave();
}

int splashPluginDrawsFrame() {
    return (gFxSplashInit != NULL && gFxSplash20 != NULL) || gFxSplash16 != NULL;
}

// The state the logo is drawn with: its pixels as they are, blended by the frame-buffer
// writes' constant alpha, black keyed out, no depth.
static void setLogoState() {
    grDisableAllEffects();
    grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
    grDepthMask(FXFALSE);
    grDepthBufferFunction(GR_CMP_ALWAYS);
    grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    grChromakeyValue(0);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    grLfbConstantAlpha(0x40);
    grLfbWriteColorFormat(GR_COLORFORMAT_ARGB);
}

void drawSplashPlug() {
    if (gSplashEnabled == 0) {
        return;
    }
    HMODULE plugin = LoadLibraryA(kSplashPlugin);
    if (plugin == NULL) {
        return;
    }
    if (gFxSplashInit == NULL || gFxSplashPlug == NULL) {
        gFxSplashInit = (FxSplashInitProc)GetProcAddress(plugin, "_fxSplashInit@24");
        gFxSplashPlug = (FxSplashPlugProc)GetProcAddress(plugin, "_fxSplashPlug@16");
        if (gFxSplashInit == NULL || gFxSplashPlug == NULL) {
            gFxSplashInit = NULL;
            gFxSplashPlug = NULL;
            FreeLibrary(plugin);
            return;
        }
        gFxSplashInit(gHwnd, gGlideWidth, gGlideHeight, 2, 1, gColorFormat);
    } else {
        FreeLibrary(plugin);   // the reference taken when the entry points were found stays
    }

    FxU32 width = 0, height = 0;
    FxI32 stride = 0;
    GrLfbWriteMode_t format = 0;
    const uint16_t* logo = (const uint16_t*)gFxSplashPlug(&width, &height, &stride, &format);
    if (logo == NULL || width == 0 || height == 0 || width > gGlideWidth || height > gGlideHeight ||
        !hostMemoryReadable(logo, (size_t)width * height * 2)) {
        return;
    }

    // The frame-buffer write constants live outside the state block: kept aside with it.
    GrState saved;
    grGlideGetState(&saved);
    const uint8_t constantAlpha = gLfbConstantAlpha;
    const uint32_t writeColorFormat = gLfbWriteColorFormat;
    setLogoState();
    gLfbAutoUnlocking = 1;   // drawn at the unlock; left set, as a colour read-back leaves it
    GrLfbInfo_t info;
    memset(&info, 0, sizeof(info));
    info.size = sizeof(info);
    if (grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXTRUE, &info)) {
        if (info.lfbPtr != NULL && info.strideInBytes >= gGlideWidth * 2) {
            uint8_t* row = (uint8_t*)info.lfbPtr + (size_t)(gGlideHeight - height) * info.strideInBytes +
                           (size_t)(gGlideWidth - width) * 2;
            for (FxU32 y = 0; y < height; ++y, row += info.strideInBytes) {
                memcpy(row, logo + (size_t)y * width, (size_t)width * 2);
            }
        }
        grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    }
    grGlideSetState(&saved);
    grLfbConstantAlpha(constantAlpha);
    grLfbWriteColorFormat(writeColorFormat);
}
