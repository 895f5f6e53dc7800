// The depth-buffer, blend and alpha-test setters: grDepthBufferMode (with the switch between
// 16- and 24-bit depth surfaces), grDepthBufferFunction, grDepthMask, grDepthBiasLevel,
// grDepthRange, grAlphaBlendFunction and its extension, grAlphaTestFunction and its reference.
#include "render/depth_blend.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/setter.h"
#include "render/state.h"

// Translates Glide depth, blend and alpha-test settings into Direct3D 9 render states. The setters
// that reach the device share one path: apiEnter, setterBegin with its unchanged test, the render
// states, a record of the host's raw value in gState, then apiLeave on every way out. The shadows
// follow the device instead of the host. The two can differ for the alpha test, because the
// triangle path overrides it for chroma keying and later compares shadow with gState to bring the
// host's test back. Blend operations are compared against their shadows alone, and the depth bias
// goes to gState without touching the device.
uint32_t gAlphaFuncShadow = GR_CMP_ALWAYS;
uint8_t gAlphaRefShadow;
uint32_t gBlendOpShadow = D3DBLENDOP_ADD;
uint32_t gBlendOpAlphaShadow = D3DBLENDOP_ADD;

// Writes no render state, so it is right only while the device really holds these values. A stale
// shadow would make applyBlendOps skip a needed flush, or the chroma override skip a change of the
// test.
void resetDepthBlendShadows() {
    gAlphaFuncShadow = GR_CMP_ALWAYS;
    gAlphaRefShadow = 0;
    gBlendOpShadow = D3DBLENDOP_ADD;
    gBlendOpAlphaShadow = D3DBLENDOP_ADD;
}

uint32_t depthFunctionToD3d(uint32_t function) {
    // Both enumerations list the comparisons in the same order, Glide from 0 and Direct3D from 1:
    // GR_CMP_LESS is 1 and becomes D3DCMP_LESS, 2.
    return function <= GR_CMP_ALWAYS ? function + 1 : (uint32_t)D3DCMP_NEVER;
}

void alphaTestToD3d(uint32_t function, uint32_t* enable, uint32_t* func) {
    // NEVER leaves the test on with a function that lets every pixel pass; ALWAYS switches it off.
    *enable = function == GR_CMP_ALWAYS ? FALSE : TRUE;
    *func = (function >= GR_CMP_LESS && function <= GR_CMP_GEQUAL) ? function + 1 : (uint32_t)D3DCMP_ALWAYS;
}

uint32_t blendFactorToD3d(uint32_t factor, int argument) {
    // Colour entries: the source factors read the destination colour and the destination
    // factors the source colour, except that the alpha arguments swap the two.
    const int dstColorSide = argument == BLEND_RGB_SRC || argument == BLEND_ALPHA_DST;
    switch (factor) {
    case GR_BLEND_ZERO: return D3DBLEND_ZERO;
    case GR_BLEND_SRC_ALPHA: return D3DBLEND_SRCALPHA;
    // Glide gives source and destination colour the same value, so only the argument position
    // tells them apart: as BLEND_RGB_SRC this yields DESTCOLOR, as BLEND_RGB_DST it yields
    // SRCCOLOR.
    case GR_BLEND_DST_COLOR: return dstColorSide ? D3DBLEND_DESTCOLOR : D3DBLEND_SRCCOLOR;
    case GR_BLEND_DST_ALPHA: return D3DBLEND_DESTALPHA;
    case GR_BLEND_ONE: return D3DBLEND_ONE;
    case GR_BLEND_ONE_MINUS_SRC_ALPHA: return D3DBLEND_INVSRCALPHA;
    case GR_BLEND_ONE_MINUS_DST_COLOR: return dstColorSide ? D3DBLEND_INVDESTCOLOR : D3DBLEND_INVSRCCOLOR;
    case GR_BLEND_ONE_MINUS_DST_ALPHA: return D3DBLEND_INVDESTALPHA;
    // This value is also Glide's GR_BLEND_PREFOG_COLOR, which is what it means as the colour
    // destination; there it becomes the plain source colour. In the other three positions it is
    // alpha saturation.
    case GR_BLEND_ALPHA_SATURATE: return argument == BLEND_RGB_DST ? D3DBLEND_SRCCOLOR : D3DBLEND_SRCALPHASAT;
    default: return D3DBLEND_ZERO;
    }
}

uint32_t blendOpToD3d(uint32_t op) {
    switch (op) {
    case GR_BLEND_OP_SUB: return D3DBLENDOP_SUBTRACT;
    case GR_BLEND_OP_REVSUB: return D3DBLENDOP_REVSUBTRACT;
    default: return D3DBLENDOP_ADD;
    }
}

int switchDepthSurface(D3DFORMAT format) {
    IDirect3DSurface9* surface = NULL;
    // The new surface is made and bound before the old one is let go, so a failure at either step
    // leaves the current surface and gDepthFormat untouched.
    if (FAILED(gDevice->CreateDepthStencilSurface(gOutputWidth, gOutputHeight, format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                  &surface, NULL)) ||
        surface == NULL) {
        return 0;
    }
    if (FAILED(gDevice->SetDepthStencilSurface(surface))) {
        // Binding failed, so the reference from the create call is dropped here or the surface
        // would leak.
        surface->Release();
        return 0;
    }
    if (gBufferSurfaces[2] != NULL) {
        gBufferSurfaces[2]->Release();
        gBufferSurfaces[2] = NULL;
    }
    // The create call's reference passes to this slot, which the next switch releases.
    gBufferSurfaces[2] = surface;
    gDepthFormat = format;
    return 1;
}

extern "C" void GLIDE_API grDepthBufferMode(GrDepthBufferMode_t mode) {
    apiEnter("grDepthBufferMode()");
    if (!setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH_LFB, mode == gState.depthBufferMode)) {
        apiLeave();
        return;
    }
    gDevice->SetRenderState(D3DRS_ZENABLE, mode != GR_DEPTHBUFFER_DISABLE ? D3DZB_TRUE : D3DZB_FALSE);
    const int wantsW = mode == GR_DEPTHBUFFER_WBUFFER || mode == GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS;
    // The W modes ask for 24 bits, and gDepth24 at 1 asks for them in any mode, even DISABLE.
    // Nothing is rebuilt when the surface is already 24-bit.
    if ((wantsW || gDepth24 == 1) && gDepthFormat == D3DFMT_D16) {
        switchDepthSurface(D3DFMT_D24S8);
    }
    const int wantsZ = mode == GR_DEPTHBUFFER_ZBUFFER || mode == GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS;
    // Going back to 16 bits takes a Z mode and gDepth24 at 0; DISABLE keeps whichever surface is
    // bound.
    if (wantsZ && gDepthFormat == D3DFMT_D24S8 && gDepth24 == 0) {
        switchDepthSurface(D3DFMT_D16);
    }
    if (mode == GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS || mode == GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS) {
        // Comes after any switch, so that the clear lands on the surface now bound. It fills the
        // depth with 1.0, the far end.
        gDevice->Clear(0, NULL, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
    gState.depthBufferMode = mode;
    apiLeave();
}

extern "C" void GLIDE_API grDepthBufferFunction(GrCmpFnc_t function) {
    apiEnter("grDepthBufferFunction()");
    if (setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH_LFB, function == gState.depthFunction)) {
        gDevice->SetRenderState(D3DRS_ZFUNC, depthFunctionToD3d(function));
        gState.depthFunction = function;
    }
    apiLeave();
}

extern "C" void GLIDE_API grDepthMask(FxBool mask) {
    apiEnter("grDepthMask()");
    if (setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH_LFB, (uint32_t)mask == gState.depthMask)) {
        gDevice->SetRenderState(D3DRS_ZWRITEENABLE, mask == 1 ? TRUE : FALSE);
        gState.depthMask = (uint32_t)mask;
    }
    apiLeave();
}

extern "C" void GLIDE_API grDepthBiasLevel(FxI32 level) {
    apiEnter("grDepthBiasLevel()");
    // Applied when vertices are converted: recorded with or without a device, never flushed.
    int16_t bias = (int16_t)(uint16_t)(uint32_t)level;
    // The level was cut to its low 16 bits as a signed number, so 65526 counts as -10 here. With
    // any other constant colour than 0x00808080, -10 and -16 are both stored as -50, and gState
    // then holds the replacement, not the host's level.
    if (gState.constantColor != 0x00808080u && (bias == -10 || bias == -16)) {
        bias = -50;
    }
    gState.depthBiasLevel = bias;
    apiLeave();
}

extern "C" void GLIDE_API grDepthRange(FxFloat nearZ, FxFloat farZ) {
    apiEnter("grDepthRange()");
    apiLeave();
}

// Sets both blend operations, drawing what was batched under other operations first.
static void applyBlendOps(uint32_t rgbOp, uint32_t alphaOp) {
    // Does its own flush because grAlphaBlendFunction comes here even when setterBegin has turned
    // the call down. Triangles batched under SUBTRACT, for example, must be drawn before ADD is
    // set, though the four factors stay the same.
    if (rgbOp != gBlendOpShadow || alphaOp != gBlendOpAlphaShadow) {
        flushTriangleBatch();
    }
    gDevice->SetRenderState(D3DRS_BLENDOP, rgbOp);
    gDevice->SetRenderState(D3DRS_BLENDOPALPHA, alphaOp);
    gBlendOpShadow = rgbOp;
    gBlendOpAlphaShadow = alphaOp;
}

static uint32_t blendEnableFor(const uint32_t factors[4]) {
    // ONE and ZERO for both colour and alpha simply write the source, so blending can be off. A
    // change to any one factor turns it on.
    const int off = factors[0] == GR_BLEND_ONE && factors[1] == GR_BLEND_ZERO && factors[2] == GR_BLEND_ONE &&
                    factors[3] == GR_BLEND_ZERO;
    return off ? 0 : 1;
}

static void applyBlendEnable(uint32_t enable) {
    gDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, enable);
    gState.alphaBlendEnabled = enable;
}

// Sets one of the four factors (BLEND_RGB_SRC ...) and records it as the host gave it.
static void applyBlendFactor(int argument, uint32_t factor) {
    // Indexed by the BLEND_RGB_SRC to BLEND_ALPHA_DST values, so the order here must match that
    // enumeration.
    static const D3DRENDERSTATETYPE states[4] = {D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_SRCBLENDALPHA,
                                                 D3DRS_DESTBLENDALPHA};
    gDevice->SetRenderState(states[argument], blendFactorToD3d(factor, argument));
    gState.blendFactors[argument] = factor;
}

extern "C" void GLIDE_API grAlphaBlendFunction(GrAlphaBlendFnc_t rgbSrc, GrAlphaBlendFnc_t rgbDst,
                                               GrAlphaBlendFnc_t alphaSrc, GrAlphaBlendFnc_t alphaDst) {
    apiEnter("grAlphaBlendFunction()");
    // Tested here as well as through setterBegin, since applyBlendOps below uses the device
    // outside that guard.
    if (gDevice == NULL) {
        apiLeave();
        return;
    }
    const uint32_t factors[4] = {rgbSrc, rgbDst, alphaSrc, alphaDst};
    int unchanged = 1;
    for (int i = 0; i < 4; ++i) {
        unchanged &= factors[i] == gState.blendFactors[i];
    }
    if (setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH_LFB, unchanged)) {
        const uint32_t enable = blendEnableFor(factors);
        // gForceState at 1 sends the values even when gState already matches, for times when the
        // record and the device may disagree.
        if (gState.alphaBlendEnabled != enable || gForceState == 1) {
            applyBlendEnable(enable);
        }
        for (int i = 0; i < 4; ++i) {
            if (factors[i] != gState.blendFactors[i] || gForceState == 1) {
                applyBlendFactor(i, factors[i]);
            }
        }
    }
    // Every call leaves the operations at ADD, the plain blend's operations.
    applyBlendOps(D3DBLENDOP_ADD, D3DBLENDOP_ADD);
    apiLeave();
}

extern "C" void GLIDE_API grAlphaBlendFunctionExt(GrAlphaBlendFnc_t rgbSrc, GrAlphaBlendFnc_t rgbDst,
                                                  GrAlphaBlendOp_t rgbOp, GrAlphaBlendFnc_t alphaSrc,
                                                  GrAlphaBlendFnc_t alphaDst, GrAlphaBlendOp_t alphaOp) {
    apiEnter("grAlphaBlendFunctionExt()");
    // No unchanged test: every call sets the whole blend.
    if (setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH_LFB, 0)) {
        const uint32_t factors[4] = {rgbSrc, rgbDst, alphaSrc, alphaDst};
        applyBlendEnable(blendEnableFor(factors));
        for (int i = 0; i < 4; ++i) {
            applyBlendFactor(i, factors[i]);
        }
        applyBlendOps(blendOpToD3d(rgbOp), blendOpToD3d(alphaOp));
    }
    apiLeave();
}

extern "C" void GLIDE_API grAlphaTestFunction(GrCmpFnc_t function) {
    apiEnter("grAlphaTestFunction()");
    if (setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH, function == gState.alphaTestFunction)) {
        uint32_t enable, func;
        alphaTestToD3d(function, &enable, &func);
        gDevice->SetRenderState(D3DRS_ALPHATESTENABLE, enable);
        gDevice->SetRenderState(D3DRS_ALPHAFUNC, func);
        gState.alphaTestFunction = function;
        // Updated together with gState, so the two agree after a host call and restoreAlphaTest
        // finds nothing to undo. That function also calls this setter, with gForceState at 1
        // because the host's value is unchanged in gState.
        gAlphaFuncShadow = function;
    }
    apiLeave();
}

extern "C" void GLIDE_API grAlphaTestReferenceValue(GrAlpha_t value) {
    apiEnter("grAlphaTestReferenceValue()");
    if (setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH, value == gState.alphaTestRef)) {
        gDevice->SetRenderState(D3DRS_ALPHAREF, value);
        gState.alphaTestRef = value;
        gAlphaRefShadow = value;
    }
    apiLeave();
}
