// grBufferClearExt: one Clear of colour (under the extension colour mask), depth and stencil,
// made as grBufferClear makes its own (what was sent before it drawn first, only the selected
// T-buffer sub-buffers cleared); where 24-bit depth mode is switched on. Also the drawn colour
// of both clears under a colour mask that Clear cannot keep to.
#include "framebuffer/clear_ext.h"
#include "device/api.h"
#include "device/device.h"
#include "device/present.h"
#include "framebuffer/depth.h"
#include "framebuffer/fb_state.h"
#include "framebuffer/pass_state.h"
#include "glide_exports.h"
#include "render/device_vertex.h"
#include "render/raster.h"
#include "render/state.h"
#include <string.h>

float bufferClearExtDepth(uint32_t depth) {
    if (gState.depthBufferMode == GR_DEPTHBUFFER_DISABLE) {
        return 0.0f;
    }
    if (gHostMode == 1 && depth == 0xFFFFFFu && gDepth24 == 0) {
        gDepth24 = 1;
    }
    const float z = (float)((double)depth * (gDepth24 == 1 ? 1.0 / 16777216.0 : 1.0 / 65536.0));
    return z < 1.0f ? z : 1.0f;
}

DWORD bufferClearExtFlags(D3DFORMAT depthFormat, int depthSurfaceBound, uint32_t depthMask, uint32_t colorWriteMask) {
    DWORD flags = 0;
    if (depthSurfaceBound && depthFormatHasStencil(depthFormat)) {
        flags |= D3DCLEAR_STENCIL;
    }
    if (depthSurfaceBound && depthMask == 1) {
        flags |= D3DCLEAR_ZBUFFER;
    }
    if (colorWriteMask != 0) {
        flags |= D3DCLEAR_TARGET;
    }
    return flags;
}

// The fixed-function states of the colour quad: the diffuse colour as it is, written straight
// into the target (no test, blend, fog, dither or depth), through the mask's channels.
static void passFlatColorStates(PassState* pass, uint32_t mask) {
    static const PassStateValue kStates[] = {
        {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_ZENABLE, D3DZB_FALSE},   {D3DRS_ZWRITEENABLE, FALSE},     {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_FOGENABLE, FALSE},       {D3DRS_SPECULARENABLE, FALSE},   {D3DRS_DITHERENABLE, FALSE},
        {D3DRS_SRGBWRITEENABLE, FALSE}, {D3DRS_FILLMODE, D3DFILL_SOLID},
    };
    passRenderStates(pass, kStates, sizeof(kStates) / sizeof(kStates[0]));
    passRenderState(pass, D3DRS_COLORWRITEENABLE, mask & 0xFu);
    passPixelShader(pass, NULL);
    passStageState(pass, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    passStageState(pass, 0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    passStageState(pass, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    passStageState(pass, 0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    passStageState(pass, 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    passStageState(pass, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// One quad of the colour over the viewport, drawn into each target in turn as target 0 alone
// under the viewport and scissor rectangle given.
static void drawColorQuads(IDirect3DSurface9* const* targets, DWORD count, const D3DVIEWPORT9& viewport,
                           const RECT& scissor, D3DCOLOR colour, uint32_t mask) {
    const float l = (float)viewport.X - 0.5f, t = (float)viewport.Y - 0.5f;
    const float r = l + (float)viewport.Width, b = t + (float)viewport.Height;
    const float corner[4][2] = {{l, t}, {r, t}, {l, b}, {r, b}};
    const int order[6] = {0, 1, 2, 1, 3, 2};
    DeviceVertex quad[6];
    memset(quad, 0, sizeof(quad));
    for (int i = 0; i < 6; ++i) {
        quad[i].x = corner[order[i]][0];
        quad[i].y = corner[order[i]][1];
        quad[i].rhw = 1.0f;
        quad[i].diffuse = colour;
    }
    PassState pass;
    passBegin(&pass);
    for (DWORD i = 1; i < PASS_RENDER_TARGETS; ++i) {
        passExtraRenderTarget(&pass, i, NULL);   // one target at a time: fixed function writes target 0 only
    }
    passFlatColorStates(&pass, mask);
    for (DWORD i = 0; i < count; ++i) {
        passRenderTarget(&pass, targets[i]);
        gDevice->SetViewport(&viewport);
        gDevice->SetScissorRect(&scissor);
        if (gDevice->TestCooperativeLevel() == D3D_OK) {
            gDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(DeviceVertex));
        }
    }
    passEnd(&pass);
}

void clearColorUnderMask(D3DCOLOR colour, uint32_t mask) {
    IDirect3DSurface9* targets[PASS_RENDER_TARGETS] = {NULL, NULL, NULL, NULL};
    DWORD count = 0;
    for (DWORD i = 0; i < PASS_RENDER_TARGETS; ++i) {
        IDirect3DSurface9* target = NULL;
        if (SUCCEEDED(gDevice->GetRenderTarget(i, &target)) && target != NULL) {
            targets[count++] = target;
        }
    }
    // What a Clear of the targets as bound would cover: binding another one as target 0 resets both.
    D3DVIEWPORT9 viewport;
    RECT scissor;
    if (count != 0 && (mask & 0xFu) != 0 && SUCCEEDED(gDevice->GetViewport(&viewport)) &&
        SUCCEEDED(gDevice->GetScissorRect(&scissor))) {
        drawColorQuads(targets, count, viewport, scissor, colour, mask);
    }
    for (DWORD i = 0; i < count; ++i) {
        targets[i]->Release();
    }
}

extern "C" void GLIDE_API grBufferClearExt(GrColor_t color, GrAlpha_t alpha, FxU32 depth, GrStencil_t stencil) {
    apiEnter("grBufferClearExt()");
    if (gDevice != NULL) {
        const float z = bufferClearExtDepth(depth);
        const DWORD flags =
            bufferClearExtFlags(gDepthFormat, gBufferSurfaces[2] != NULL, gState.depthMask, gColorWriteMask);
        clearBoundBuffers(flags, clearColor(color, alpha, gColorFormat), z, stencil & 0xFF);
    }
    apiLeave();
}
