// The raster setters (cull mode, colour masks, dither, clip window), the constant and fog colours
// in the pixel-shader constants, the fog table, the chroma-key, chroma-range and texture-chroma
// state, and the stencil extensions.
#include "render/raster.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "framebuffer/ext_buffers.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/color.h"
#include "render/depth_blend.h"
#include "render/draw.h"
#include "render/fog_table.h"
#include "render/setter.h"
#include "render/state.h"
#include "util/fmath.h"
#include <d3d9.h>
#include <string.h>

// Turns the host's raster settings into Direct3D render states, a scissor rectangle and
// pixel-shader constants, and keeps shadows of them in gState and in these globals. A typical
// device setter compares the request with its shadow, draws what is queued under the old setting,
// writes the device and then updates the shadow. The chroma settings are stored and raise
// gTexStateDirty, so that the next textured draw looks at the bound records again. The fog table
// is only copied, for the vertex conversion to read.
uint32_t gColorWriteMask;
uint32_t gChromaRangeMode;
uint32_t gChromaRangeMin, gChromaRangeMax;
uint8_t gChromaRangeMinR, gChromaRangeMinG, gChromaRangeMinB;
uint8_t gChromaRangeMaxR, gChromaRangeMaxG, gChromaRangeMaxB;
uint32_t gTexChromaMode[2];
uint32_t gTexChromaRangeMin[2], gTexChromaRangeMax[2];
uint8_t gTexChromaRangeMinR[2], gTexChromaRangeMinG[2], gTexChromaRangeMinB[2];
uint8_t gTexChromaRangeMaxR[2], gTexChromaRangeMaxG[2], gTexChromaRangeMaxB[2];
uint32_t gStencilFunction;
uint8_t gStencilRef, gStencilMask, gStencilWriteMask;
uint32_t gStencilFailOp, gStencilZFailOp, gStencilZPassOp;

// Pixel-shader constant registers of the colours set here.
enum { CONST_COLOR_REGISTER = 0, CONST_TMU1_REGISTER = 1, CONST_TMU0_REGISTER = 2, FOG_COLOR_REGISTER = 7 };

static const float kByteToFloat = 1.0f / 255.0f;

// Sets shadows without any device call. The stencil and write-mask values match Direct3D's
// defaults for a new device, and they have to agree with it: the stencil setters skip the write
// when a shadow already holds the requested value.
void resetRasterGlobals() {
    gStencilFunction = GR_CMP_ALWAYS;
    gStencilRef = 0;
    gStencilMask = 0xFF;
    gStencilWriteMask = 0xFF;
    gStencilFailOp = gStencilZFailOp = gStencilZPassOp = GR_STENCILOP_KEEP;
    gColorWriteMask = 0xF;
    gChromaRangeMode = 0;
    gChromaRangeMinR = gChromaRangeMinG = gChromaRangeMinB = 0;
    gChromaRangeMaxR = gChromaRangeMaxG = gChromaRangeMaxB = 0;
    for (int t = 0; t < 2; ++t) {
        gTexChromaMode[t] = 0;
        gTexChromaRangeMinR[t] = gTexChromaRangeMinG[t] = gTexChromaRangeMinB[t] = 0;
        gTexChromaRangeMaxR[t] = gTexChromaRangeMaxG[t] = gTexChromaRangeMaxB[t] = 0;
        // Both TMUs start dirty, so the first textured draw checks its record against the cleared
        // chroma state.
        gTexStateDirty[t] = 1;
    }
    resetDepthBlendShadows();
}

uint32_t cullModeToD3d(uint32_t mode) {
    switch (mode) {
    case GR_CULL_NEGATIVE: return D3DCULL_CCW;
    case GR_CULL_POSITIVE: return D3DCULL_CW;
    default: return D3DCULL_NONE;
    }
}

uint32_t stencilFunctionToD3d(uint32_t function) {
    // Glide counts these from 0 and Direct3D from 1, in the same order: GR_CMP_LESS, 1, becomes
    // D3DCMP_LESS, 2. GR_CMP_ALWAYS and any value above it become D3DCMP_ALWAYS.
    return function < GR_CMP_ALWAYS ? function + 1 : (uint32_t)D3DCMP_ALWAYS;
}

uint32_t stencilOpToD3d(uint32_t op) {
    // The same shift by one, so 0 (keep) becomes 1. An op past the last known one falls back to
    // keep, which leaves the stencil value alone.
    return op <= GR_STENCILOP_DECR_WRAP ? op + 1 : (uint32_t)D3DSTENCILOP_KEEP;
}

// The chroma key and the chroma range are shared by the TMUs, so either bound record may need
// converting again.
static void markTexStateDirty() {
    gTexStateDirty[0] = 1;
    gTexStateDirty[1] = 1;
}

// Writes a colour's four bytes, each scaled to 0..1, into one pixel-shader constant register.
static void setColorConstant(uint32_t reg, uint8_t r, uint8_t g, uint8_t b, float a) {
    // Byte 0 becomes 0.0 and 255 becomes 1.0. The alpha arrives as a float because the fog colour
    // passes a fixed 1.
    const float value[4] = {(float)r * kByteToFloat, (float)g * kByteToFloat, (float)b * kByteToFloat, a};
    gDevice->SetPixelShaderConstantF(reg, value, 1);
}

// ---- Cull mode, colour masks, dither -----------------------------------------------------------

// The colour write mask of both mask setters: the host's mask, on every target it draws into.
static void applyColorWriteMask(uint32_t mask) {
    gColorWriteMask = mask;
    applyColorWriteEnables();
}

extern "C" void GLIDE_API grCullMode(GrCullMode_t mode) {
    apiEnter("grCullMode()");
    // cullingBackAfterOwnDrawing calls this with the mode already recorded and relies on
    // gForceState to have it written again.
    if (setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH, mode == gState.cullMode)) {
        gDevice->SetRenderState(D3DRS_CULLMODE, cullModeToD3d(mode));
        gState.cullMode = mode;
    }
    apiLeave();
}

extern "C" void GLIDE_API grColorMask(FxBool rgb, FxBool alpha) {
    apiEnter("grColorMask()");
    // The alpha argument is recorded only: an rgb mask that is on lets alpha through as well.
    const uint32_t mask = rgb != 0 ? 0xF : 0;
    // The arguments alone do not show what is on the device, since grColorMaskExt changes
    // gColorWriteMask but not gState.colorMask. After grColorMask(1, 1) and grColorMaskExt(1, 0,
    // 0, 0) the mask is 1; a second grColorMask(1, 1) matches both recorded arguments, and only
    // the comparison of 0xF with 1 gets it applied.
    const int unchanged = (uint32_t)rgb == gState.colorMask[0] && (uint32_t)alpha == gState.colorMask[1] &&
                          mask == gColorWriteMask;
    if (setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH_LFB_ALL, unchanged)) {
        applyColorWriteMask(mask);
        gState.colorMask[0] = (uint32_t)rgb;
        gState.colorMask[1] = (uint32_t)alpha;
    }
    apiLeave();
}

extern "C" void GLIDE_API grColorMaskExt(FxBool r, FxBool g, FxBool b, FxBool a) {
    apiEnter("grColorMaskExt()");
    // The bits are laid out as in D3DRS_COLORWRITEENABLE: red and blue alone give 5.
    const uint32_t mask = (r != 0 ? 1u : 0u) | (g != 0 ? 2u : 0u) | (b != 0 ? 4u : 0u) | (a != 0 ? 8u : 0u);
    if (gDevice != NULL && mask != gColorWriteMask) {
        lfbSettingChanging(LFB_READ_BY_EVERY_WRITE);
        flushTriangleBatch();
        applyColorWriteMask(mask);
    }
    apiLeave();
}

extern "C" void GLIDE_API grDitherMode(GrDitherMode_t mode) {
    apiEnter("grDitherMode()");
    if (setterBegin(SETTER_NEEDS_DEVICE, mode == gState.ditherMode)) {
        const int on = mode == GR_DITHER_2x2 || mode == GR_DITHER_4x4;
        gDevice->SetRenderState(D3DRS_DITHERENABLE, on ? TRUE : FALSE);
        gState.ditherMode = mode;
    }
    apiLeave();
}

// ---- Clip window ---------------------------------------------------------------------------------

// One scissor edge: the integer part of coord x scale + 0.5, plus the offset, clamped to 0..limit.
static LONG scissorEdge(double coord, double scale, int32_t offset, int32_t limit) {
    // Adding 0.5 before the truncation rounds to the nearest pixel: 101 at scale 1.5 gives 152.
    double v = coord * scale + 0.5;
    // Far outside any target: pin before converting so that nothing wraps.
    if (v < -1.0e9) {
        v = -1.0e9;
    } else if (v > 1.0e9) {
        v = 1.0e9;
    }
    int64_t edge = (int64_t)truncToInt(v) + offset;
    if (edge < 0) {
        edge = 0;
    } else if (edge > limit) {
        edge = limit;
    }
    return (LONG)edge;
}

// Maps a host window to target pixels: origin flip, then scale, offset and clamp. With a
// lower-left origin, gGlideHeight 480, a vertical scale of 2 and an offset of 10, y from 100 to
// 300 flips to 180 and 380 and ends as top 370 and bottom 770, if the target is that tall and the
// host-mode shift does not apply.
RECT clipWindowScissor(uint32_t minx, uint32_t miny, uint32_t maxx, uint32_t maxy, int32_t targetWidth,
                       int32_t targetHeight) {
    // scissorEdge would hand a negative limit back as the edge, so the size is kept at 0 or more.
    if (targetWidth < 0) {
        targetWidth = 0;
    }
    if (targetHeight < 0) {
        targetHeight = 0;
    }
    const double gh = (double)gGlideHeight;
    double top, bottom;
    double scaleX = gScaleX, scaleY = gScaleY;
    int32_t offsetX = gOffsetX, offsetY = gOffsetY;
    double y0 = miny, y1 = maxy;
    // A texture buffer is drawn at the host's coordinates, so neither the output scale nor the
    // offset applies.
    if (gRenderToTexture == 1) {
        scaleX = scaleY = 1.0;
        offsetX = offsetY = 0;
    } else if (gHostMode == 1 && gScaleY != 1.0f) {
        // Host mode with a vertical scale: coordinates at or past the output's extra height are
        // moved up by it. Worked out from the host's values each time, so a re-apply of the
        // recorded window never moves it again.
        const int64_t d = (int64_t)gOutputHeight - (int64_t)gGlideHeight;
        // With an output height of 600 and a Glide height of 480, d is 120: a window from 120 to
        // 400 moves to 0 to 280, while a miny of 100 stays. A maxy equal to the Glide height is
        // left alone, so a full-height window keeps its far edge. An output shorter than the Glide
        // height shifts nothing.
        if (d >= 0) {
            if ((int64_t)miny >= d) {
                y0 = (double)((int64_t)miny - d);
            }
            if ((int64_t)maxy >= d && maxy != gGlideHeight) {
                y1 = (double)((int64_t)maxy - d);
            }
        }
    }
    if (gState.origin == GR_ORIGIN_UPPER_LEFT) {
        top = y0;
        bottom = y1;
    } else {
        top = gh - y1;
        bottom = gh - y0;
    }
    RECT rect;
    // Scissor right edges are exclusive and both sides round alike, so windows side by side meet
    // without a gap or an overlap.
    rect.left = scissorEdge((double)minx, scaleX, offsetX, targetWidth);
    rect.right = scissorEdge((double)maxx, scaleX, offsetX, targetWidth);
    rect.top = scissorEdge(top, scaleY, offsetY, targetHeight);
    rect.bottom = scissorEdge(bottom, scaleY, offsetY, targetHeight);
    // An inverted window is an empty one.
    if (rect.right < rect.left) {
        // A left edge of 300 with a right edge of 200 becomes 300 to 300, which lets no pixel
        // through.
        rect.right = rect.left;
    }
    if (rect.bottom < rect.top) {
        rect.bottom = rect.top;
    }
    return rect;
}

// The size of the bound colour target; the output size when the device cannot say.
static void renderTargetSize(int32_t* width, int32_t* height) {
    *width = (int32_t)gOutputWidth;
    *height = (int32_t)gOutputHeight;
    IDirect3DSurface9* target = NULL;
    if (SUCCEEDED(gDevice->GetRenderTarget(0, &target)) && target != NULL) {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(target->GetDesc(&desc))) {
            *width = (int32_t)desc.Width;
            *height = (int32_t)desc.Height;
        }
        // GetRenderTarget adds a reference, which has to be given back even when GetDesc fails; a
        // surface still held can make a later device reset fail.
        target->Release();
    }
}

extern "C" void GLIDE_API grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy) {
    apiEnter("grClipWindow()");
    // Only the four host values are compared. The scissor also depends on the origin, the scale
    // and the render target, so after a change of those the same window has to be set again under
    // gForceState.
    const int unchanged = minx == gState.clipWindow[0] && miny == gState.clipWindow[1] &&
                          maxx == gState.clipWindow[2] && maxy == gState.clipWindow[3];
    if (setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH, unchanged)) {
        int32_t width, height;
        renderTargetSize(&width, &height);
        RECT rect = clipWindowScissor(minx, miny, maxx, maxy, width, height);
        gDevice->SetScissorRect(&rect);
        // The host's own values: the scissor is derived from them again at every re-apply.
        gState.clipWindow[0] = minx;
        gState.clipWindow[1] = miny;
        gState.clipWindow[2] = maxx;
        gState.clipWindow[3] = maxy;
    }
    apiLeave();
}

// ---- Constant and fog colours, fog table ---------------------------------------------------------

extern "C" void GLIDE_API grConstantColorValue(GrColor_t value) {
    apiEnter("grConstantColorValue()");
    if (setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH, value == gState.constantColor)) {
        const ColorBytes c = splitGlideColor(value, gColorFormat);
        setColorConstant(CONST_COLOR_REGISTER, c.r, c.g, c.b, (float)c.a * kByteToFloat);
        gState.constantColor = value;
        gState.constantColorBytes[0] = c.r;
        gState.constantColorBytes[1] = c.g;
        gState.constantColorBytes[2] = c.b;
        gState.constantColorBytes[3] = c.a;
    }
    apiLeave();
}

extern "C" void GLIDE_API grConstantColorValueExt(GrChipID_t tmu, GrColor_t value) {
    apiEnter("grConstantColorValueExt()");
    // No shadow is kept for these two registers, so the value is passed as changed each time
    // instead of being compared.
    if (setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH, 0)) {
        const ColorBytes c = splitGlideColor(value, gColorFormat);
        setColorConstant(tmu == 0 ? CONST_TMU0_REGISTER : CONST_TMU1_REGISTER, c.r, c.g, c.b, (float)c.a * kByteToFloat);
    }
    apiLeave();
}

extern "C" void GLIDE_API grFogColorValue(GrColor_t value) {
    apiEnter("grFogColorValue()");
    if (setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH, value == gState.fogColor)) {
        const ColorBytes c = splitGlideColor(value, gColorFormat);
        // The fog fragments read only rgb from this register, so the colour's own alpha byte is
        // not used.
        setColorConstant(FOG_COLOR_REGISTER, c.r, c.g, c.b, 1.0f);
        gState.fogColor = value;
        gState.fogColorBytes[0] = c.r;
        gState.fogColorBytes[1] = c.g;
        gState.fogColorBytes[2] = c.b;
    }
    apiLeave();
}

// The table is copied whole, so the host may reuse its array afterwards. A null or unreadable
// pointer leaves the previous table in force. Vertices converted earlier keep the fog they were
// given.
extern "C" void GLIDE_API grFogTable(const GrFog_t* table) {
    apiEnter("grFogTable()");
    // Read when vertices are converted: no device needed, nothing flushed.
    if (table != NULL && !IsBadReadPtr(table, sizeof(gFogTable))) {
        memcpy(gFogTable, table, sizeof(gFogTable));
    }
    apiLeave();
}

// ---- Chroma key, chroma ranges -------------------------------------------------------------------

extern "C" void GLIDE_API grChromakeyMode(GrChromakeyMode_t mode) {
    apiEnter("grChromakeyMode()");
    // The test is written out here because the mode is recorded without a device too.
    // lfbSettingChanging has to run while gState still holds the old mode.
    if (mode != gState.chromakeyMode || gForceState == 1) {
        lfbSettingChanging(LFB_READ_BY_PIPELINE_WRITES);   // the write-back keys by it
        markTexStateDirty();
        gState.chromakeyMode = mode;
    }
    apiLeave();
}

extern "C" void GLIDE_API grChromakeyValue(GrColor_t value) {
    apiEnter("grChromakeyValue()");
    const ColorBytes c = splitGlideColor(value, gColorFormat);
    // The split bytes are compared, not the packed value, so a difference in alpha alone does not
    // count as a new key for the framebuffer writes. The textures are marked dirty on every call,
    // whether or not the key changed.
    if (c.r != gState.chromakeyBytes[0] || c.g != gState.chromakeyBytes[1] || c.b != gState.chromakeyBytes[2]) {
        lfbSettingChanging(LFB_READ_BY_PIPELINE_WRITES);   // the write-back keys by it
    }
    markTexStateDirty();
    gState.chromakeyValue = value;
    gState.chromakeyBytes[0] = c.r;
    gState.chromakeyBytes[1] = c.g;
    gState.chromakeyBytes[2] = c.b;
    apiLeave();
}

extern "C" void GLIDE_API grChromaRangeModeExt(GrChromakeyMode_t mode) {
    apiEnter("grChromaRangeModeExt()");
    gChromaRangeMode = mode;
    markTexStateDirty();
    apiLeave();
}

extern "C" void GLIDE_API grChromaRangeExt(GrColor_t minColor, GrColor_t maxColor, FxU32 mode) {
    apiEnter("grChromaRangeExt()");
    // The range mode is grChromaRangeModeExt's alone; this mode argument is not used.
    const ColorBytes lo = splitGlideColor(minColor, gColorFormat);
    const ColorBytes hi = splitGlideColor(maxColor, gColorFormat);
    // The bounds are split with the colour format in force at this call. They are stored as given,
    // without putting a minimum above its maximum in order.
    gChromaRangeMinR = lo.r;
    gChromaRangeMinG = lo.g;
    gChromaRangeMinB = lo.b;
    gChromaRangeMaxR = hi.r;
    gChromaRangeMaxG = hi.g;
    gChromaRangeMaxB = hi.b;
    gChromaRangeMin = minColor;
    gChromaRangeMax = maxColor;
    markTexStateDirty();
    apiLeave();
}

extern "C" void GLIDE_API grTexChromaModeExt(GrChipID_t tmu, GrChromakeyMode_t mode) {
    apiEnter("grTexChromaModeExt()");
    // tmu indexes two-element arrays, so any other chip value is ignored. Only this TMU is marked
    // dirty, unlike with the shared chroma key and range.
    if (tmu == 0 || tmu == 1) {
        gTexChromaMode[tmu] = mode;
        gTexStateDirty[tmu] = 1;
    }
    apiLeave();
}

extern "C" void GLIDE_API grTexChromaRangeExt(GrChipID_t tmu, GrColor_t minColor, GrColor_t maxColor, FxU32 mode) {
    apiEnter("grTexChromaRangeExt()");
    // The mode argument is not read: the per-TMU mode comes from grTexChromaModeExt.
    if (tmu == 0 || tmu == 1) {
        const ColorBytes lo = splitGlideColor(minColor, gColorFormat);
        const ColorBytes hi = splitGlideColor(maxColor, gColorFormat);
        gTexChromaRangeMinR[tmu] = lo.r;
        gTexChromaRangeMinG[tmu] = lo.g;
        gTexChromaRangeMinB[tmu] = lo.b;
        gTexChromaRangeMaxR[tmu] = hi.r;
        gTexChromaRangeMaxG[tmu] = hi.g;
        gTexChromaRangeMaxB[tmu] = hi.b;
        gTexChromaRangeMin[tmu] = minColor;
        gTexChromaRangeMax[tmu] = maxColor;
        gTexStateDirty[tmu] = 1;
    }
    apiLeave();
}

// ---- Stencil -------------------------------------------------------------------------------------

extern "C" void GLIDE_API grStencilFuncExt(GrCmpFnc_t function, GrStencil_t ref, GrStencil_t mask) {
    apiEnter("grStencilFuncExt()");
    // Narrowed before the comparison, because the shadows hold 8 bits: a ref of 0x1FF counts as
    // 0xFF and changes nothing when that is already set.
    const uint8_t ref8 = (uint8_t)ref, mask8 = (uint8_t)mask;
    if (gDevice != NULL && (function != gStencilFunction || ref8 != gStencilRef || mask8 != gStencilMask)) {
        lfbSettingChanging(LFB_READ_BY_PIPELINE_WRITES);
        // The batch is drawn once, ahead of the first state write, so queued triangles keep the
        // whole old test. The shadow then takes Glide's function value, not the Direct3D one,
        // since the next call compares against it.
        flushTriangleBatch();
        if (function != gStencilFunction) {
            gDevice->SetRenderState(D3DRS_STENCILFUNC, stencilFunctionToD3d(function));
            gStencilFunction = function;
        }
        if (ref8 != gStencilRef) {
            gDevice->SetRenderState(D3DRS_STENCILREF, ref8);
            gStencilRef = ref8;
        }
        if (mask8 != gStencilMask) {
            gDevice->SetRenderState(D3DRS_STENCILMASK, mask8);
            gStencilMask = mask8;
        }
    }
    apiLeave();
}

extern "C" void GLIDE_API grStencilMaskExt(GrStencil_t writeMask) {
    apiEnter("grStencilMaskExt()");
    // This mask limits the stencil bits that drawing may change, whereas the one in
    // grStencilFuncExt limits the bits that are compared.
    const uint8_t mask8 = (uint8_t)writeMask;
    if (gDevice != NULL && mask8 != gStencilWriteMask) {
        lfbSettingChanging(LFB_READ_BY_PIPELINE_WRITES);
        flushTriangleBatch();
        gDevice->SetRenderState(D3DRS_STENCILWRITEMASK, mask8);
        gStencilWriteMask = mask8;
    }
    apiLeave();
}

extern "C" void GLIDE_API grStencilOpExt(GrStencilOp_t stencilFail, GrStencilOp_t depthFail, GrStencilOp_t depthPass) {
    apiEnter("grStencilOpExt()");
    // The three arrays run in parallel: index i names the requested op, its shadow and its render
    // state, so their order must stay the same. When only the depth-fail op differs, the batch is
    // drawn once and D3DRS_STENCILZFAIL alone is written. Without a device the shadows stay as
    // they are, so they do not claim a state that was never set.
    const uint32_t ops[3] = {stencilFail, depthFail, depthPass};
    uint32_t* const records[3] = {&gStencilFailOp, &gStencilZFailOp, &gStencilZPassOp};
    static const D3DRENDERSTATETYPE states[3] = {D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS};
    if (gDevice != NULL && (ops[0] != *records[0] || ops[1] != *records[1] || ops[2] != *records[2])) {
        lfbSettingChanging(LFB_READ_BY_PIPELINE_WRITES);
        flushTriangleBatch();
        for (int i = 0; i < 3; ++i) {
            if (ops[i] != *records[i]) {
                gDevice->SetRenderState(states[i], stencilOpToD3d(ops[i]));
                *records[i] = ops[i];
            }
        }
    }
    apiLeave();
}
