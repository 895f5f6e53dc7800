// The Glide state record: its defaults at open, the save and restore of the whole record and
// of the vertex layout (the restore replays every setter under the force flag), and the small
// state calls that only record a value: origin, viewport, coordinate space.
#include "render/state.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "glide_exports.h"
#include "framebuffer/ext_buffers.h"
#include "framebuffer/fb_state.h"
#include "framebuffer/lfb.h"
#include "render/setter.h"
#include "render/vertex.h"
#include "texture/texture_memory.h"
#include <d3d9.h>
#include <string.h>
#include <windows.h>

GlideState gState;
int32_t gForceState;
void (*gReplayTrace)(const char* setter);

static_assert(sizeof(GrState) >= sizeof(GlideState), "the host's block holds the record");

void setGlideStateDefaults(uint32_t origin) {
    // Everything before the vertex layout is rewritten; the layout keeps its value.
    memset(&gState, 0, offsetof(GlideState, vertexLayout));
    gState.origin = origin;
    gState.viewport[2] = (int32_t)gGlideWidth;
    gState.viewport[3] = (int32_t)gGlideHeight;
    gState.clipWindow[2] = gGlideWidth;
    gState.clipWindow[3] = gGlideHeight;
    gState.colorMask[0] = 1;
    gState.colorMask[1] = 1;
    gState.depthFunction = GR_CMP_LESS;
    gState.depthMask = 1;
    gState.lfbLockType = 1;
    gState.lfbLockBuffer = 1;
    gState.backBuffer = 1;
    gState.renderBuffer = 1;
    gState.lfbBytesPerPixel = 2;
    gState.lfbStride = 2 * gGlideWidth;
    gState.ditherMode = GR_DITHER_4x4;
    gState.constantColor = 0xFFFFFFFFu;
    memset(gState.constantColorBytes, 0xFF, sizeof(gState.constantColorBytes));
    const uint32_t colorCombine[5] = {3, 8, 0, 0, 0};
    const uint32_t alphaCombine[5] = {3, 8, 1, 2, 0};
    memcpy(gState.colorCombine, colorCombine, sizeof(colorCombine));
    memcpy(gState.alphaCombine, alphaCombine, sizeof(alphaCombine));
    gState.blendFactors[0] = GR_BLEND_ONE;
    gState.blendFactors[2] = GR_BLEND_ONE;
    gState.alphaTestFunction = GR_CMP_ALWAYS;
    for (int t = 0; t < 2; ++t) {
        gState.texRgbFunction[t] = 1;
        gState.texAlphaFunction[t] = 1;
        gState.texClampS[t] = 1;
        gState.texClampT[t] = 1;
    }
    // The W maximum of the depth emulation starts over with every open as well.
    gMaxW = 1.0f;
}

int lfbLockRecordTrusted(const GlideState* state) {
    uint32_t bpp = state->lfbBytesPerPixel;
    if (bpp != 2 && bpp != 3 && bpp != 4) {
        return 0;
    }
    return (uint64_t)state->lfbStride == (uint64_t)bpp * gGlideWidth ? 1 : 0;
}

extern "C" void GLIDE_API grGlideGetState(GrState* state) {
    apiEnter("grGlideGetState()");
    if (state != NULL && !IsBadWritePtr(state, GLIDE_STATE_BYTES)) {
        memcpy(state, &gState, GLIDE_STATE_BYTES);
    }
    apiLeave();
}

static void replayNext(const char* setter) {
    if (gReplayTrace != NULL) {
        gReplayTrace(setter);
    }
}

// Re-binds the restored texture sources, TMU0 first, to the stage of the record's own TMU.
static void rebindTextureSources() {
    for (int t = 0; t < 2; ++t) {
        int64_t flat = gState.texSourceAddress[t];
        if (t == 1 && gTextureUMA == 0) {
            flat += TEX_TMU_SPAN;
        }
        // Addresses outside the texture address space find no record and are skipped.
        const TexRecord* record = texRecordAt(flat);
        if (record == NULL) {
            continue;
        }
        int32_t tmu = 0;
        IDirect3DBaseTexture9* texture = texRecordBindTexture(record, &tmu);
        gDevice->SetTexture(tmu == 0 ? 1 : 0, texture);
    }
}

// What a restore keeps of the record it replaces. The block names the buffers of the frame it
// was saved in; the device has swapped since, maybe an odd number of times. So the back buffer
// stays the device's, and the render buffer is the block's choice of front or back on the
// device's buffers, bound when that changes where drawing goes. A lock still held keeps its own
// record (type, buffer, write mode, origin, pixel size, stride, pixel pipeline) until its
// unlock, which converts and places its pixels by it.
static void keepLiveRecord(const GlideState& before) {
    const uint8_t back = before.backBuffer & 1;
    const uint8_t intoFront = (gState.renderBuffer ^ gState.backBuffer) & 1;
    gState.backBuffer = back;
    gState.renderBuffer = back ^ intoFront;
    if (gLfbLocked == 1) {
        gState.lfbLockType = before.lfbLockType;
        gState.lfbLockBuffer = before.lfbLockBuffer;
        gState.lfbWriteMode = before.lfbWriteMode;
        gState.lfbOrigin = before.lfbOrigin;
        gState.lfbBytesPerPixel = before.lfbBytesPerPixel;
        gState.lfbStride = before.lfbStride;
        gState.lfbPixelPipeline = before.lfbPixelPipeline;
    }
    // A texture buffer being drawn stays bound; leaving it binds the render buffer.
    if (gDevice != NULL && gRenderToTexture != 1 && (gState.renderBuffer != (before.renderBuffer & 1))) {
        flushTriangleBatch();   // drawn where it was meant to go
        bindRenderBuffer();
    }
}

extern "C" void GLIDE_API grGlideSetState(const GrState* state) {
    apiEnter("grGlideSetState()");
    flushPendingLfbWrites();
    if (state == NULL || IsBadReadPtr(state, GLIDE_STATE_BYTES)) {
        apiLeave();
        return;
    }
    // Writes an earlier lock left waiting, sharing the shadow with a lock still held, are drawn
    // by the settings they were written under, not by the block's.
    lfbSettingChanging(LFB_READ_BY_EVERY_WRITE);
    const GlideState before = gState;
    memcpy(&gState, state, GLIDE_STATE_BYTES);
    keepLiveRecord(before);

    gForceState = 1;
    const GlideState& s = gState;
    replayNext("grSstOrigin");
    grSstOrigin((GrOriginLocation_t)s.origin);
    replayNext("grCullMode");
    grCullMode(s.cullMode);
    replayNext("grClipWindow");
    grClipWindow(s.clipWindow[0], s.clipWindow[1], s.clipWindow[2], s.clipWindow[3]);
    replayNext("grCoordinateSpace");
    grCoordinateSpace(s.coordinateSpace);
    replayNext("grColorMask");
    grColorMask(s.colorMask[0], s.colorMask[1]);
    replayNext("grDepthBufferFunction");
    grDepthBufferFunction(s.depthFunction);
    replayNext("grDepthMask");
    grDepthMask(s.depthMask);
    replayNext("grDepthBiasLevel");
    grDepthBiasLevel((FxI32)s.depthBiasLevel);
    replayNext("grDepthBufferMode");
    grDepthBufferMode(s.depthBufferMode);
    replayNext("grDitherMode");
    grDitherMode(s.ditherMode);
    replayNext("grFogMode");
    grFogMode(s.fogMode);
    replayNext("grFogColorValue");
    grFogColorValue(s.fogColor);
    replayNext("grChromakeyValue");
    grChromakeyValue(s.chromakeyValue);
    replayNext("grChromakeyMode");
    grChromakeyMode(s.chromakeyMode);
    replayNext("grConstantColorValue");
    grConstantColorValue(s.constantColor);
    replayNext("grColorCombine");
    grColorCombine(s.colorCombine[0], s.colorCombine[1], s.colorCombine[2], s.colorCombine[3], s.colorCombine[4]);
    replayNext("grAlphaCombine");
    grAlphaCombine(s.alphaCombine[0], s.alphaCombine[1], s.alphaCombine[2], s.alphaCombine[3], s.alphaCombine[4]);
    replayNext("grAlphaBlendFunction");
    grAlphaBlendFunction(s.blendFactors[0], s.blendFactors[1], s.blendFactors[2], s.blendFactors[3]);
    replayNext("grAlphaTestFunction");
    grAlphaTestFunction(s.alphaTestFunction);
    replayNext("grAlphaTestReferenceValue");
    grAlphaTestReferenceValue(s.alphaTestRef);
    replayNext("grAlphaControlsITRGBLighting");
    grAlphaControlsITRGBLighting(s.alphaControlsItrgbLighting);
    for (int t = 0; t < 2; ++t) {
        replayNext("grTexCombine");
        grTexCombine(t, s.texRgbFunction[t], s.texRgbFactor[t], s.texAlphaFunction[t], s.texAlphaFactor[t],
                     s.texRgbInvert[t], s.texAlphaInvert[t]);
    }
    for (int t = 0; t < 2; ++t) {
        replayNext("grTexClampMode");
        grTexClampMode(t, s.texClampS[t], s.texClampT[t]);
    }
    for (int t = 0; t < 2; ++t) {
        replayNext("grTexMipMapMode");
        grTexMipMapMode(t, s.texMipMapMode[t], FXFALSE);
    }
    for (int t = 0; t < 2; ++t) {
        replayNext("grTexFilterMode");
        grTexFilterMode(t, s.texMinFilter[t], s.texMagFilter[t]);
    }
    for (int t = 0; t < 2; ++t) {
        replayNext("grTexMultibase");
        grTexMultibase(t, s.texMultibase[t]);
    }
    replayNext("grTexNCCTable");
    grTexNCCTable(s.nccTable);

    if (gState.texSourceSet == 1 && gDevice != NULL) {
        rebindTextureSources();
    }
    gForceState = 0;
    apiLeave();
}

extern "C" void GLIDE_API grGlideGetVertexLayout(void* layout) {
    apiEnter("grGlideGetVertexLayout()");
    if (layout != NULL && !IsBadWritePtr(layout, VERTEX_LAYOUT_BYTES)) {
        memcpy(layout, gState.vertexLayout, VERTEX_LAYOUT_BYTES);
    }
    apiLeave();
}

extern "C" void GLIDE_API grGlideSetVertexLayout(const void* layout) {
    apiEnter("grGlideSetVertexLayout()");
    if (layout != NULL && !IsBadReadPtr(layout, VERTEX_LAYOUT_BYTES)) {
        memcpy(gState.vertexLayout, layout, VERTEX_LAYOUT_BYTES);
    }
    apiLeave();
}

extern "C" void GLIDE_API grSstOrigin(GrOriginLocation_t origin) {
    apiEnter("grSstOrigin()");
    if (origin == GR_ORIGIN_UPPER_LEFT || origin == GR_ORIGIN_LOWER_LEFT) {
        gState.origin = (uint32_t)origin;
    }
    apiLeave();
}

extern "C" void GLIDE_API grViewport(FxI32 x, FxI32 y, FxI32 width, FxI32 height) {
    apiEnter("grViewport()");
    gState.viewport[0] = x;
    gState.viewport[1] = y;
    gState.viewport[2] = width;
    gState.viewport[3] = height;
    apiLeave();
}

extern "C" void GLIDE_API grCoordinateSpace(GrCoordinateSpaceMode_t mode) {
    apiEnter("grCoordinateSpace()");
    if (mode == GR_WINDOW_COORDS || mode == GR_CLIP_COORDS) {
        gState.coordinateSpace = mode;
    }
    apiLeave();
}

extern "C" void GLIDE_API grDisableAllEffects(void) {
    apiEnter("grDisableAllEffects()");
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
    grAlphaTestFunction(GR_CMP_NEVER);
    grChromakeyMode(0);     // chroma keying off
    grFogMode(0);           // fog off
    grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    apiLeave();
}
