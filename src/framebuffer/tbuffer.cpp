// The T-buffer: grTBufferWriteMaskExt selects which of four output-size sub-buffers the
// following drawing writes (bound as render targets 0 to 3), and the mask 0xFFFFFFFF blends the
// four into the back colour buffer, as the swap does while T-buffer rendering is on.
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "device/present.h"
#include "device/probes.h"
#include "framebuffer/ext_buffers.h"
#include "framebuffer/fb_state.h"
#include "framebuffer/pass_state.h"
#include "glide_exports.h"
#include "render/raster.h"
#include "render/shader_cache.h"
#include "render/state.h"

IDirect3DTexture9* gTBufferTextures[TBUFFER_SUB_BUFFERS];
IDirect3DSurface9* gTBufferTargets[TBUFFER_SUB_BUFFERS];
IDirect3DSurface9* gTBufferAccumTarget;

enum : uint32_t { TBUFFER_RESOLVE = 0xFFFFFFFFu };

// One sub-buffer's share of the resolve: 64/255 of each channel, four of them summing to 256/255.
enum : uint32_t { RESOLVE_WEIGHT = 0x40404040u };

static const D3DRENDERSTATETYPE kWriteEnables[TBUFFER_SUB_BUFFERS] = {
    D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3};

void tbufferUnbindExtraTargets() {
    for (DWORD i = 1; i < TBUFFER_SUB_BUFFERS; ++i) {
        gDevice->SetRenderTarget(i, NULL);
    }
}

void releaseTBuffer() {
    if (gDevice != NULL && gTBufferTargets[0] != NULL) {
        tbufferUnbindExtraTargets();
    }
    for (int i = 0; i < TBUFFER_SUB_BUFFERS; ++i) {
        releaseObject(gTBufferTargets[i]);
        releaseObject(gTBufferTextures[i]);
    }
    releaseObject(gTBufferAccumTarget);
}

// Sub-buffer i's colour write enable: the host's colour mask where the selection has it, else none.
static DWORD subBufferWriteEnable(int i) {
    return (gTBufferMask >> i & 1u) != 0 ? gColorWriteMask : 0u;
}

// 1 when render target 0 is sub-buffer 0.
static int subBuffersBound() {
    IDirect3DSurface9* bound = NULL;
    if (gTBufferTargets[0] == NULL || FAILED(gDevice->GetRenderTarget(0, &bound)) || bound == NULL) {
        return 0;
    }
    bound->Release();
    return bound == gTBufferTargets[0];
}

void applyColorWriteEnables() {
    if (!subBuffersBound()) {
        gDevice->SetRenderState(D3DRS_COLORWRITEENABLE, gColorWriteMask);
        return;
    }
    for (int i = 0; i < TBUFFER_SUB_BUFFERS; ++i) {
        gDevice->SetRenderState(kWriteEnables[i], subBufferWriteEnable(i));
    }
}

void tbufferBindAll() {
    for (DWORD i = 0; i < TBUFFER_SUB_BUFFERS; ++i) {
        gDevice->SetRenderTarget(i, gTBufferTargets[i]);
    }
    applyColorWriteEnables();
    reapplyClipWindow();   // binding target 0 reset the scissor rectangle
}

// 1 when the host draws into the front buffer, which a T-buffer frame's sub-buffers and their
// selection leave alone.
static int drawingIntoFront() {
    return gRenderToTexture != 1 && (gState.renderBuffer & 1) != (gState.backBuffer & 1);
}

int tbufferSelectsNone() {
    return (gTBufferMask & 0xFu) == 0 && gRenderToTexture != 1 && !drawingIntoFront();
}

int tbufferBindSelected() {
    // While drawing goes into a texture buffer or the front buffer, the clear is that target's alone.
    if (gTBufferActive != 1 || gTBufferMask == 0xF || gTBufferTargets[0] == NULL || gRenderToTexture == 1 ||
        drawingIntoFront()) {
        return 0;
    }
    tbufferUnbindExtraTargets();
    DWORD next = 0;
    for (int i = 0; i < TBUFFER_SUB_BUFFERS; ++i) {
        if ((gTBufferMask >> i & 1u) != 0) {
            gDevice->SetRenderTarget(next++, gTBufferTargets[i]);
        }
    }
    reapplyClipWindow();   // binding target 0 reset the scissor rectangle: the clear keeps to the clip window
    return 1;
}

// Each sub-buffer starts from the picture of the current render buffer.
static void copyRenderBufferIntoSubBuffers() {
    IDirect3DSurface9* const current = gBufferSurfaces[gState.renderBuffer & 1];
    if (current == NULL) {
        return;
    }
    for (int i = 0; i < TBUFFER_SUB_BUFFERS; ++i) {
        gDevice->StretchRect(current, NULL, gTBufferTargets[i], NULL, D3DTEXF_NONE);
    }
}

// First use: the four sub-buffers and the accumulation target, each checked. Either all are
// made, bound as render targets 0 to 3 and given a copy of the current render buffer, or none
// is kept and drawing goes on into the colour buffer.
static int createTBuffer() {
    D3DCAPS9 caps;
    if (FAILED(gDevice->GetDeviceCaps(&caps)) || caps.NumSimultaneousRTs < TBUFFER_SUB_BUFFERS) {
        return 0;
    }
    for (int i = 0; i < TBUFFER_SUB_BUFFERS; ++i) {
        IDirect3DTexture9* texture = NULL;
        IDirect3DSurface9* level = NULL;
        if (FAILED(gDevice->CreateTexture(gOutputWidth, gOutputHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                          D3DPOOL_DEFAULT, &texture, NULL))) {
            texture = NULL;
        }
        if (texture != NULL && FAILED(texture->GetSurfaceLevel(0, &level))) {
            level = NULL;
        }
        gTBufferTextures[i] = texture;
        gTBufferTargets[i] = level;
        if (level == NULL) {
            releaseTBuffer();
            return 0;
        }
    }
    const D3DFORMAT accumFormat = gHasRgba16Target == 1 ? D3DFMT_A16B16G16R16 : D3DFMT_A8R8G8B8;
    IDirect3DSurface9* accum = NULL;
    if (FAILED(gDevice->CreateRenderTarget(gOutputWidth, gOutputHeight, accumFormat, D3DMULTISAMPLE_NONE, 0, TRUE,
                                           &accum, NULL)) ||
        accum == NULL) {
        releaseTBuffer();
        return 0;
    }
    gTBufferAccumTarget = accum;
    copyRenderBufferIntoSubBuffers();
    // A texture buffer being drawn stays bound; leaving its mode for the back buffer binds these.
    if (gRenderToTexture != 1) {
        for (DWORD i = 0; i < TBUFFER_SUB_BUFFERS; ++i) {
            gDevice->SetRenderTarget(i, gTBufferTargets[i]);
        }
    }
    return 1;
}

static void fillResolveVertex(DeviceVertex* v, float x, float y, float u, float tv) {
    v->x = x;
    v->y = y;
    v->z = 0.0f;
    v->rhw = 1.0f;
    v->diffuse = RESOLVE_WEIGHT;
    v->specular = 0xFF000000u;
    v->u0 = v->u1 = u;
    v->v0 = v->v1 = tv;
    v->u2 = v->v2 = 0.0f;
}

// The quad over the Glide area of the output, sampling each sub-buffer's pixels one to one.
static void buildResolveQuad(DeviceVertex quad[6]) {
    const float w = (float)gGlideWidth * gScaleX, h = (float)gGlideHeight * gScaleY;
    const float ox = (float)gOffsetX, oy = (float)gOffsetY;
    const float l = ox - 0.5f, t = oy - 0.5f, r = w + ox - 0.5f, b = h + oy - 0.5f;
    const float ow = gOutputWidth != 0 ? (float)gOutputWidth : 1.0f, oh = gOutputHeight != 0 ? (float)gOutputHeight : 1.0f;
    const float u0 = ox / ow, v0 = oy / oh, u1 = (ox + w) / ow, v1 = (oy + h) / oh;
    fillResolveVertex(&quad[0], l, t, u0, v0);
    fillResolveVertex(&quad[1], r, t, u1, v0);
    fillResolveVertex(&quad[2], l, b, u0, v1);
    fillResolveVertex(&quad[3], r, t, u1, v0);
    fillResolveVertex(&quad[4], r, b, u1, v1);
    fillResolveVertex(&quad[5], l, b, u0, v1);
}

// Adds the four sub-buffers, each weighted 64/255, into the cleared accumulation target. It
// draws inside the scene its caller has open: the swap resolves before it ends its scene. The
// targets bound and their write enables come back as they were.
static void accumulateSubBuffers() {
    PassState pass;
    passBegin(&pass);
    passRenderTarget(&pass, gTBufferAccumTarget);
    for (DWORD i = 1; i < TBUFFER_SUB_BUFFERS; ++i) {
        passExtraRenderTarget(&pass, i, NULL);
    }
    passRenderState(&pass, D3DRS_COLORWRITEENABLE, 0xF);
    gDevice->Clear(0, NULL, D3DCLEAR_TARGET, 0x00000000, 0.0f, 0);

    static const PassStateValue kStates[] = {
        {D3DRS_ALPHATESTENABLE, FALSE},     {D3DRS_CULLMODE, D3DCULL_NONE},    {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},     {D3DRS_DESTBLEND, D3DBLEND_ONE},   {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
        {D3DRS_DESTBLENDALPHA, D3DBLEND_ONE}, {D3DRS_ZENABLE, D3DZB_FALSE},    {D3DRS_ZWRITEENABLE, FALSE},
        {D3DRS_ZFUNC, D3DCMP_ALWAYS},       {D3DRS_FOGENABLE, FALSE},          {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
    };
    passRenderStates(&pass, kStates, sizeof(kStates) / sizeof(kStates[0]));
    passSamplerState(&pass, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    passSamplerState(&pass, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    passSamplerState(&pass, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    passSamplerState(&pass, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    passStageState(&pass, 0, D3DTSS_TEXCOORDINDEX, 0);
    IDirect3DPixelShader9* const modulate = gPixelShaderAvailable == 1 ? gShaderCache[2].shader : NULL;
    passPixelShader(&pass, modulate);
    if (modulate == NULL) {
        // The fixed-function form of the same product: texture times diffuse, stage 1 off.
        passStageState(&pass, 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        passStageState(&pass, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        passStageState(&pass, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        passStageState(&pass, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        passStageState(&pass, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        passStageState(&pass, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        passStageState(&pass, 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        passStageState(&pass, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }

    DeviceVertex quad[6];
    buildResolveQuad(quad);
    for (int i = 0; i < TBUFFER_SUB_BUFFERS; ++i) {
        if (gDevice->TestCooperativeLevel() == D3D_OK) {
            gDevice->SetTexture(0, gTBufferTextures[i]);
            gDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(DeviceVertex));
        }
    }
    passEnd(&pass);
    rebindHostTextures();
}

// The blend of the sub-buffers replaces the whole back colour buffer.
static void resolveIntoBackBuffer() {
    accumulateSubBuffers();
    IDirect3DSurface9* const back = gBufferSurfaces[gState.backBuffer & 1];
    if (back != NULL) {
        gDevice->StretchRect(gTBufferAccumTarget, NULL, back, NULL, D3DTEXF_NONE);
    }
}

static void resolveTBuffer() {
    resolveIntoBackBuffer();
    // The selected sub-buffers start the next frame from the blended image.
    for (int i = 0; i < TBUFFER_SUB_BUFFERS; ++i) {
        if ((gTBufferMask >> i & 1u) != 0) {
            gDevice->StretchRect(gTBufferAccumTarget, NULL, gTBufferTargets[i], NULL, D3DTEXF_NONE);
        }
    }
    // Drawing goes on where it went: in a T-buffer frame into the sub-buffers that hold the back
    // buffer, else into the render buffer alone, though the first use bound the sub-buffers; a
    // texture buffer being drawn, in a T-buffer frame or not, is bound again by the blend's pass.
    if (gRenderToTexture != 1) {
        bindRenderBuffer();
    }
}

int tbufferHoldsSurface(uint32_t s) {
    return gTBufferActive == 1 && gTBufferTargets[0] != NULL && gTBufferAccumTarget != NULL &&
           s == (uint32_t)(gState.backBuffer & 1);
}

void tbufferResolveForRead(uint32_t s) {
    if (gDevice != NULL && tbufferHoldsSurface(s)) {
        resolveIntoBackBuffer();
    }
}

void bindRenderBuffer() {
    const uint32_t s = gState.renderBuffer & 1;
    if (tbufferHoldsSurface(s)) {
        tbufferBindAll();
        return;
    }
    gDevice->SetRenderTarget(0, gBufferSurfaces[s]);
    if (gTBufferTargets[0] != NULL) {
        tbufferUnbindExtraTargets();
        gDevice->SetRenderState(D3DRS_COLORWRITEENABLE, gColorWriteMask);   // no selection's
    }
    reapplyClipWindow();   // binding target 0 reset the scissor rectangle
}

void passColorBufferTargets(PassState* pass, uint32_t s) {
    if (tbufferHoldsSurface(s)) {
        // Where the frame's triangles go: the sub-buffers, under the selection's write enables.
        passRenderTarget(pass, gTBufferTargets[0]);
        for (DWORD i = 1; i < TBUFFER_SUB_BUFFERS; ++i) {
            passExtraRenderTarget(pass, i, gTBufferTargets[i]);
        }
        // While the host draws elsewhere (the front buffer, a texture buffer) the enables in force
        // are that target's and an earlier selection's: the pass takes those of the frame's triangles.
        for (int i = 0; i < TBUFFER_SUB_BUFFERS; ++i) {
            passRenderState(pass, kWriteEnables[i], subBufferWriteEnable(i));
        }
        return;
    }
    passRenderTarget(pass, gBufferSurfaces[s & 1]);
    if (gTBufferTargets[0] != NULL) {
        // The sub-buffers stay out of it, and the colour buffer takes the host's colour mask,
        // not sub-buffer 0's enable.
        for (DWORD i = 1; i < TBUFFER_SUB_BUFFERS; ++i) {
            passExtraRenderTarget(pass, i, NULL);
        }
        passRenderState(pass, D3DRS_COLORWRITEENABLE, gColorWriteMask);
    }
}

extern "C" void GLIDE_API grTBufferWriteMaskExt(FxU32 mask) {
    apiEnter("grTBufferWriteMaskExt()");
    if (gDevice == NULL) {
        apiLeave();
        return;
    }
    // Back-buffer writes still waiting go where they would have gone at their unlock.
    lfbSettingChanging(LFB_READ_BY_EVERY_WRITE);
    flushTriangleBatch();
    const int made = gTBufferTargets[0] != NULL;
    if (!made && !createTBuffer()) {
        apiLeave();
        return;   // no T-buffer: drawing goes on into the colour buffer
    }
    if (mask != TBUFFER_RESOLVE) {
        if (gTBufferActive != 1) {
            if (made) {
                copyRenderBufferIntoSubBuffers();   // made by a resolve: the frame so far goes on in them
            }
            gTBufferActive = 1;
            gShaderDirty = 1;   // the shaders write all four outputs from now on
            gBufferDirty[GR_BUFFER_BACKBUFFER] = 1;   // the back buffer shows the sub-buffers' blend now
        }
        gTBufferMask = mask;
        if (gRenderToTexture == 1 || (tbufferHoldsSurface(gState.renderBuffer & 1) && subBuffersBound())) {
            applyColorWriteEnables();
        } else {
            bindRenderBuffer();   // first use bound the sub-buffers, or a render-buffer change the colour buffer
        }
    } else {
        resolveTBuffer();
    }
    apiLeave();
}
