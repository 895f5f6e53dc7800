// Depth access through the aux buffer. A read turns the depth buffer into a depth texture (read
// through a copy pass into an R32F target) or into a lockable float surface the first time, then
// fills the aux shadow; a write draws the shadow back as one-pixel-high runs of equal depth.
#include "framebuffer/depth.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "device/message.h"
#include "device/present.h"
#include "device/probes.h"
#include "framebuffer/fb_state.h"
#include "framebuffer/lfb.h"
#include "framebuffer/pass_state.h"
#include "render/depth_blend.h"
#include "render/draw.h"
#include "render/shader_cache.h"
#include "util/fmath.h"

IDirect3DTexture9* gDepthTexture;

int auxPixelBytes() {
    return gDepth24 == 1 ? 3 : 2;
}

double auxDepthScale() {
    const double scale = gDepth24 == 1 ? 16777216.0 : 65536.0;
    return (gHostMode == 1 && gDepthTextureKind == 3) ? scale * 64.0 : scale;
}

static uint32_t auxMaxValue(int bytes) {
    return bytes == 3 ? 0xFFFFFFu : 0xFFFFu;
}

uint32_t auxValueOfDepth(float depth, double scale, uint32_t max) {
    const double v = (double)depth * scale;
    if (!(v > 0.0)) {
        return 0;
    }
    return v >= (double)max ? max : (uint32_t)v;
}

int depthFormatHasStencil(D3DFORMAT format) {
    switch ((DWORD)format) {
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D15S1:
    case D3DFMT_D24FS8:
    case MAKEFOURCC('I', 'N', 'T', 'Z'):
        return 1;
    default:
        return 0;
    }
}

DepthRowLayout auxShadowLayout() {
    DepthRowLayout layout;
    layout.shadow = (uint8_t*)gLfbShadow[2];
    layout.width = gGlideWidth;
    layout.height = gGlideHeight;
    layout.bytes = auxPixelBytes();
    layout.scale = auxDepthScale();
    layout.fromBottom = gLfbShadowRows[2] == 1;
    return layout;
}

// The shadow row holding buffer row y (counted from the top).
static uint8_t* auxRow(const DepthRowLayout& shadow, uint32_t y) {
    return shadow.shadow + (size_t)lfbBufferRow(y, shadow.height, shadow.fromBottom) * shadow.width * shadow.bytes;
}

void orderAuxShadowRows(int fromBottom) {
    if (gLfbShadowRows[2] == fromBottom) {
        return;
    }
    gLfbShadowRows[2] = fromBottom;
    const DepthRowLayout shadow = auxShadowLayout();
    if (shadow.shadow == NULL) {
        return;
    }
    const size_t rowBytes = (size_t)shadow.width * shadow.bytes;
    for (uint32_t y = 0; y < shadow.height / 2; ++y) {
        uint8_t* a = shadow.shadow + (size_t)y * rowBytes;
        uint8_t* b = shadow.shadow + (size_t)lfbBufferRow(y, shadow.height, 1) * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i) {
            const uint8_t t = a[i];
            a[i] = b[i];
            b[i] = t;
        }
    }
}

static void storeAuxPixels(uint8_t* p, uint32_t value, int bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, p += bytes) {
        p[0] = (uint8_t)value;
        p[1] = (uint8_t)(value >> 8);
        if (bytes == 3) {
            p[2] = (uint8_t)(value >> 16);
        }
    }
}

static uint32_t loadAuxPixel(const uint8_t* p, int bytes) {
    uint32_t value = (uint32_t)p[0] | (uint32_t)p[1] << 8;
    return bytes == 3 ? value | (uint32_t)p[2] << 16 : value;
}

void convertDepthRows(const DepthRowLayout& shadow, const uint8_t* src, int32_t pitch) {
    // One conversion per 4 pixels of a row, its value stored in all of them; a row's last group
    // may be shorter, so nothing is read or written past a row.
    const uint32_t max = auxMaxValue(shadow.bytes);
    for (uint32_t y = 0; y < shadow.height; ++y) {
        const float* row = (const float*)(src + (intptr_t)y * pitch);
        uint8_t* out = auxRow(shadow, y);
        for (uint32_t x = 0; x < shadow.width; x += 4) {
            const uint32_t n = shadow.width - x < 4 ? shadow.width - x : 4;
            storeAuxPixels(out + (size_t)x * shadow.bytes, auxValueOfDepth(row[x], shadow.scale, max), shadow.bytes, n);
        }
    }
}

// The Glide screen's size on the output, as the resampling of both directions uses it.
static void scaledGlideSize(uint32_t* sw, uint32_t* sh) {
    const int32_t w = truncToInt((double)((float)gGlideWidth * gScaleX));
    const int32_t h = truncToInt((double)((float)gGlideHeight * gScaleY));
    *sw = w > 0 ? (uint32_t)w : 0;
    *sh = h > 0 ? (uint32_t)h : 0;
}

// The 16.16 step from output pixels to Glide pixels over a span of the output.
static uint32_t glideStep(uint32_t glide, uint32_t span) {
    return (uint32_t)(((uint64_t)glide << 16) / span + 1);
}

void resampleDepthRows(const DepthRowLayout& shadow, const uint8_t* src, int32_t pitch, uint32_t srcWidth,
                       uint32_t srcHeight, int32_t offsetX, int32_t offsetY, uint32_t sw, uint32_t sh) {
    if (sw == 0 || sh == 0 || shadow.width == 0 || shadow.height == 0) {
        return;
    }
    const uint32_t max = auxMaxValue(shadow.bytes);
    const uint32_t stepX = glideStep(shadow.width, sw), stepY = glideStep(shadow.height, sh);
    const uint32_t floatsPerRow = pitch > 0 ? (uint32_t)pitch / 4 : 0;
    const uint32_t rowLimit = srcWidth < floatsPerRow ? srcWidth : floatsPerRow;
    for (uint32_t y = 0; y < sh; ++y) {
        const int64_t sy = (int64_t)offsetY + y;
        const uint32_t gy = (uint32_t)(((uint64_t)y * stepY) >> 16);
        if (sy < 0 || sy >= (int64_t)srcHeight || gy >= shadow.height) {
            continue;
        }
        const float* row = (const float*)(src + (intptr_t)sy * pitch);
        uint8_t* out = auxRow(shadow, gy);
        for (uint32_t x = 0; x < sw; x += 4) {
            const int64_t sx = (int64_t)offsetX + x;
            const uint32_t gx = (uint32_t)(((uint64_t)x * stepX) >> 16);
            if (sx < 0 || sx >= (int64_t)rowLimit || gx >= shadow.width) {
                continue;
            }
            const uint32_t n = shadow.width - gx < 4 ? shadow.width - gx : 4;
            storeAuxPixels(out + (size_t)gx * shadow.bytes, auxValueOfDepth(row[sx], shadow.scale, max), shadow.bytes, n);
        }
    }
}

// ---- The depth-buffer switch ---------------------------------------------------------------------

static D3DFORMAT depthTextureFormat(int32_t kind) {
    switch (kind) {
    case 1: return (D3DFORMAT)MAKEFOURCC('D', 'F', '1', '6');
    case 2: return (D3DFORMAT)MAKEFOURCC('D', 'F', '2', '4');
    case 3: return (D3DFORMAT)MAKEFOURCC('I', 'N', 'T', 'Z');
    default: return D3DFMT_UNKNOWN;
    }
}

// 1 when the device's adapter takes the format as a depth-stencil resource of the given type
// beside the colour render targets.
static int depthFormatAccepted(D3DFORMAT format, D3DRESOURCETYPE type) {
    D3DDEVICE_CREATION_PARAMETERS creation;
    IDirect3D9* d3d = NULL;
    if (format == D3DFMT_UNKNOWN || FAILED(gDevice->GetCreationParameters(&creation)) ||
        FAILED(gDevice->GetDirect3D(&d3d)) || d3d == NULL) {
        return 0;
    }
    const UINT adapter = creation.AdapterOrdinal;
    const int accepted =
        SUCCEEDED(d3d->CheckDeviceFormat(adapter, creation.DeviceType, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, type,
                                         format)) &&
        SUCCEEDED(d3d->CheckDepthStencilMatch(adapter, creation.DeviceType, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, format));
    d3d->Release();
    return accepted;
}

// A new depth surface holds whatever the video memory held: it is cleared to the far value at
// once, over the whole output (an output-size target is bound for the clear).
static void clearNewDepthSurface() {
    PassState pass;
    passBegin(&pass);
    if (gDepthReadTarget != NULL) {
        passRenderTarget(&pass, gDepthReadTarget);
    }
    passRenderState(&pass, D3DRS_SCISSORTESTENABLE, FALSE);
    const DWORD flags = D3DCLEAR_ZBUFFER | (depthFormatHasStencil(gDepthFormat) ? D3DCLEAR_STENCIL : 0);
    gDevice->Clear(0, NULL, flags, 0, 1.0f, 0);
    passEnd(&pass);
}

// Replaces the depth-stencil surface by level 0 of a new depth texture. The old surface goes
// only once the new one is bound; any failure leaves it bound and gDepthFormat as it was.
static int switchToDepthTexture(D3DFORMAT format) {
    if (!depthFormatAccepted(format, D3DRTYPE_TEXTURE)) {
        return 0;
    }
    IDirect3DTexture9* texture = NULL;
    IDirect3DSurface9* surface = NULL;
    if (FAILED(gDevice->CreateTexture(gOutputWidth, gOutputHeight, 1, D3DUSAGE_DEPTHSTENCIL, format, D3DPOOL_DEFAULT,
                                      &texture, NULL)) ||
        texture == NULL) {
        return 0;
    }
    if (FAILED(texture->GetSurfaceLevel(0, &surface)) || surface == NULL ||
        FAILED(gDevice->SetDepthStencilSurface(surface))) {
        if (surface != NULL) {
            surface->Release();
        }
        texture->Release();
        return 0;
    }
    if (gBufferSurfaces[2] != NULL) {
        gBufferSurfaces[2]->Release();
    }
    if (gDepthTexture != NULL) {
        gDepthTexture->Release();
    }
    gBufferSurfaces[2] = surface;
    gDepthTexture = texture;
    gDepthFormat = format;
    clearNewDepthSurface();
    return 1;
}

static int switchToLockableSurface() {
    if (gHasD32FLockable != 1 || !depthFormatAccepted(D3DFMT_D32F_LOCKABLE, D3DRTYPE_SURFACE) ||
        !switchDepthSurface(D3DFMT_D32F_LOCKABLE)) {
        return 0;
    }
    clearNewDepthSurface();
    return 1;
}

// ---- Drawing-pass state --------------------------------------------------------------------------

static const PassStateValue kCopyRenderStates[] = {
    {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_CULLMODE, D3DCULL_NONE},  {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_ZENABLE, D3DZB_FALSE},   {D3DRS_ZWRITEENABLE, FALSE},     {D3DRS_FOGENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, 0xF},  {D3DRS_COLORWRITEENABLE1, 0},    {D3DRS_COLORWRITEENABLE2, 0},
    {D3DRS_COLORWRITEENABLE3, 0},   {D3DRS_STENCILENABLE, FALSE},
};
static const PassStateValue kCopySamplerStates[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
    {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
    {D3DSAMP_MINFILTER, D3DTEXF_POINT},
    {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
};
static const PassStateValue kRunRenderStates[] = {
    {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_ZENABLE, D3DZB_TRUE},    {D3DRS_ZWRITEENABLE, TRUE},     {D3DRS_ZFUNC, D3DCMP_ALWAYS},
    {D3DRS_FOGENABLE, FALSE},       {D3DRS_COLORWRITEENABLE, 0},
    // The T-buffer's other sub-buffers, bound as targets 1 to 3 in its frames, take no colour either.
    {D3DRS_COLORWRITEENABLE1, 0},   {D3DRS_COLORWRITEENABLE2, 0},  {D3DRS_COLORWRITEENABLE3, 0},
};
#define COUNT_OF(a) ((int)(sizeof(a) / sizeof((a)[0])))

static void fillVertex(DeviceVertex* v, float x, float y, float z, float u, float tv) {
    v->x = x;
    v->y = y;
    v->z = z;
    v->rhw = 1.0f;
    v->diffuse = 0xFFFFFFFFu;
    v->specular = 0xFF000000u;
    v->u0 = v->u1 = u;
    v->v0 = v->v1 = tv;
    v->u2 = v->v2 = 0.0f;
}

// Draws the depth texture over the whole R32F read target through the copy shader.
static void copyDepthTextureToReadTarget() {
    PassState pass;
    passBegin(&pass);
    passRenderTarget(&pass, gDepthReadTarget);
    passRenderStates(&pass, kCopyRenderStates, COUNT_OF(kCopyRenderStates));
    for (int i = 0; i < COUNT_OF(kCopySamplerStates); ++i) {
        passSamplerState(&pass, 0, (D3DSAMPLERSTATETYPE)kCopySamplerStates[i].state, kCopySamplerStates[i].value);
    }
    passStageState(&pass, 0, D3DTSS_TEXCOORDINDEX, 0);
    if (gPixelShaderAvailable == 1) {
        passPixelShader(&pass, gShaderCache[0].shader);
    }
    if (gDevice->TestCooperativeLevel() == D3D_OK) {
        passTexture(&pass, 0, gDepthTexture);
        const float l = -0.5f, t = -0.5f, r = (float)gOutputWidth - 0.5f, b = (float)gOutputHeight - 0.5f;
        DeviceVertex quad[6];
        fillVertex(&quad[0], l, t, 0.0f, 0.0f, 0.0f);
        fillVertex(&quad[1], r, t, 0.0f, 1.0f, 0.0f);
        fillVertex(&quad[2], l, b, 0.0f, 0.0f, 1.0f);
        fillVertex(&quad[3], r, t, 0.0f, 1.0f, 0.0f);
        fillVertex(&quad[4], r, b, 0.0f, 1.0f, 1.0f);
        fillVertex(&quad[5], l, b, 0.0f, 0.0f, 1.0f);
        gDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(DeviceVertex));
    }
    // The host's render target, viewport, scissor, textures, shader and states come back as
    // they were.
    passEnd(&pass);
}

// ---- The read-back -------------------------------------------------------------------------------

static int readThroughDepthTexture() {
    const D3DFORMAT format = depthTextureFormat(gDepthTextureKind);
    if (gBufferSurfaces[2] != NULL && gDepthFormat != format) {
        switchToDepthTexture(format);
    }
    if (format == D3DFMT_UNKNOWN || gDepthFormat != format || gDepthTexture == NULL || gDepthReadTarget == NULL ||
        gDepthReadbackTarget == NULL || gDepthReadbackSurface == NULL) {
        return 0;
    }
    copyDepthTextureToReadTarget();

    uint32_t sw, sh;
    scaledGlideSize(&sw, &sh);
    RECT source = {gOffsetX, gOffsetY, gOffsetX + (LONG)sw, gOffsetY + (LONG)sh};
    if (FAILED(gDevice->StretchRect(gDepthReadTarget, &source, gDepthReadbackTarget, NULL, D3DTEXF_NONE))) {
        return 0;
    }
    gDevice->GetRenderTargetData(gDepthReadbackTarget, gDepthReadbackSurface);
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    if (FAILED(gDepthReadbackSurface->GetDesc(&desc)) || desc.Width < gGlideWidth || desc.Height < gGlideHeight ||
        FAILED(gDepthReadbackSurface->LockRect(&locked, NULL, D3DLOCK_READONLY))) {
        showMessageBox(gHwnd, "grLfbLock() lockbuffer aux failed", "Error", MB_ICONERROR);
        return 0;
    }
    convertDepthRows(auxShadowLayout(), (const uint8_t*)locked.pBits, locked.Pitch);
    gDepthReadbackSurface->UnlockRect();
    return 1;
}

static int readThroughLockableSurface() {
    if (gBufferSurfaces[2] != NULL && gDepthFormat != D3DFMT_D32F_LOCKABLE) {
        switchToLockableSurface();
    }
    if (gDepthFormat != D3DFMT_D32F_LOCKABLE || gBufferSurfaces[2] == NULL) {
        return 0;
    }
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    if (FAILED(gBufferSurfaces[2]->GetDesc(&desc)) ||
        FAILED(gBufferSurfaces[2]->LockRect(&locked, NULL, D3DLOCK_READONLY))) {
        return 0;
    }
    uint32_t sw, sh;
    scaledGlideSize(&sw, &sh);
    resampleDepthRows(auxShadowLayout(), (const uint8_t*)locked.pBits, locked.Pitch, desc.Width, desc.Height, gOffsetX,
                      gOffsetY, sw, sh);
    gBufferSurfaces[2]->UnlockRect();
    return 1;
}

int readBackDepthBuffer() {
    if (gDevice == NULL || gLfbShadow[2] == NULL) {
        return 0;
    }
    flushTriangleBatch();
    gBufferDirty[2] = 0;
    const int read = (gDepthTextureKind != 0 && gRefDevice == 0) ? readThroughDepthTexture()
                                                                 : readThroughLockableSurface();
    if (!read) {
        // The shadow still holds older depth: the next read tries again.
        gBufferDirty[2] = 1;
    }
    return read;
}

// ---- The write-back ------------------------------------------------------------------------------

// Appends the runs of one source: output rows and columns over the Glide area, each sampled at
// the Glide pixel under it (16.16 steps over glideWidth x glideHeight), clamped to the cols x
// rows the source can give. valueAt(row, x) gives the value of column x of a source row.
template <class Source>
static void appendRunsOf(const Source& source, uint32_t glideWidth, uint32_t glideHeight, uint32_t cols, uint32_t rows,
                         double scale) {
    uint32_t sw, sh;
    scaledGlideSize(&sw, &sh);
    if (glideWidth == 0 || glideHeight == 0 || cols == 0 || rows == 0 || sw == 0 || sh == 0) {
        return;
    }
    const uint32_t stepX = glideStep(glideWidth, sw), stepY = glideStep(glideHeight, sh);
    const float ox = (float)gOffsetX, oy = (float)gOffsetY;
    for (uint32_t y = 0; y < sh; ++y) {
        uint32_t gy = (uint32_t)(((uint64_t)y * stepY) >> 16);
        if (gy >= rows) {
            gy = rows - 1;
        }
        const auto row = source.row(gy);
        // The source value at a 16.16 Glide column of this row.
        auto depthAt = [&](uint64_t column) {
            uint32_t gx = (uint32_t)(column >> 16);
            if (gx >= cols) {
                gx = cols - 1;
            }
            return source.valueAt(row, gx);
        };
        // Output column x sits at Glide column x x stepX, kept as a running sum.
        uint64_t column = 0;
        uint32_t x = 0, d0 = depthAt(0);
        while (x < sw) {
            uint32_t n = 1, next = 0;
            column += stepX;
            while (x + n < sw) {
                next = depthAt(column);
                if (next != d0 && (d0 == 0 || next != d0 - 1)) {
                    break;
                }
                ++n;
                column += stepX;
            }
            const float z = (float)((double)d0 / scale);
            const float left = ox + (float)x, right = ox + (float)(x + n);
            const float top = oy + (float)y, bottom = oy + (float)(y + 1);
            DeviceVertex v[3];
            fillVertex(&v[0], left, top, z, 0.0f, 0.0f);
            fillVertex(&v[1], right, top, z, 0.0f, 0.0f);
            fillVertex(&v[2], right, bottom, z, 0.0f, 0.0f);
            appendTriangle(v);
            x += n;
            d0 = next;   // the value that ended the run starts the next one
        }
    }
}

// The aux shadow's 2- or 3-byte pixels.
struct AuxShadowSource {
    const DepthRowLayout& shadow;
    const uint8_t* row(uint32_t y) const { return auxRow(shadow, y); }
    uint32_t valueAt(const uint8_t* row, uint32_t x) const {
        return loadAuxPixel(row + (size_t)x * shadow.bytes, shadow.bytes);
    }
};

// A8R8G8B8 pixels whose red and green bytes carry a 16-bit depth.
struct ColorPixelSource {
    const uint8_t* pixels;
    int32_t pitch;
    const uint32_t* row(uint32_t y) const { return (const uint32_t*)(pixels + (intptr_t)y * pitch); }
    uint32_t valueAt(const uint32_t* row, uint32_t x) const { return (row[x] >> 8) & 0xFFFFu; }
};

void appendDepthRuns() {
    const DepthRowLayout shadow = auxShadowLayout();
    if (shadow.shadow == NULL) {
        return;
    }
    appendRunsOf(AuxShadowSource{shadow}, shadow.width, shadow.height, shadow.width, shadow.height, shadow.scale);
}

void appendDepthRunsFromPixels(const uint8_t* pixels, int32_t pitch, uint32_t cols, uint32_t rows) {
    if (pixels == NULL || pitch <= 0) {
        return;
    }
    appendRunsOf(ColorPixelSource{pixels, pitch}, gGlideWidth, gGlideHeight, cols, rows, 65536.0);
}

// Draws what append adds to the batch into the depth buffer only, under the run states.
static void drawDepthRuns(void (*append)(const void* context), const void* context) {
    // Triangles still batched are drawn first, under the host's own states.
    PassState pass;
    passBegin(&pass);
    passRenderStates(&pass, kRunRenderStates, COUNT_OF(kRunRenderStates));
    append(context);
    flushTriangleBatch();
    passEnd(&pass);
    gBufferDirty[2] = 1;
}

void writeDepthRuns() {
    if (gDevice == NULL || gLfbShadow[2] == NULL) {
        return;
    }
    drawDepthRuns([](const void*) { appendDepthRuns(); }, NULL);
}

struct PixelRuns {
    const uint8_t* pixels;
    int32_t pitch;
    uint32_t cols, rows;
};

void writeDepthRunsFromPixels(const uint8_t* pixels, int32_t pitch, uint32_t cols, uint32_t rows) {
    if (gDevice == NULL) {
        return;
    }
    const PixelRuns runs = {pixels, pitch, cols, rows};
    drawDepthRuns(
        [](const void* context) {
            const PixelRuns* r = (const PixelRuns*)context;
            appendDepthRunsFromPixels(r->pixels, r->pitch, r->cols, r->rows);
        },
        &runs);
}
