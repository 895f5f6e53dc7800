// grLfbUnlock and the write-back of a colour write lock: the written shadow pages are converted
// into the overlay texture by the recorded write mode and drawn over the render target, at once
// for the front buffer and at the next drawing call for the back buffer. Also the constant,
// format and swizzle setters of the write-back.
#include "framebuffer/lfb.h"
#include "device/api.h"
#include "device/config.h"
#include "device/device.h"
#include "device/message.h"
#include "device/present.h"
#include "device/probes.h"
#include "framebuffer/depth.h"
#include "framebuffer/ext_buffers.h"
#include "framebuffer/fb_state.h"
#include "framebuffer/pass_state.h"
#include "glide_exports.h"
#include "render/device_vertex.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include <string.h>

LfbConvertRules lfbConvertRulesNow() {
    LfbConvertRules r;
    r.writeMode = gState.lfbWriteMode;
    r.pixelPipeline = gState.lfbPixelPipeline;
    r.chroma = gState.chromakeyMode == 1 ? 1 : 0;
    r.chromaRgb[0] = gState.chromakeyBytes[0];
    r.chromaRgb[1] = gState.chromakeyBytes[1];
    r.chromaRgb[2] = gState.chromakeyBytes[2];
    r.constantAlpha = gLfbConstantAlpha;
    r.rgbaOrder = gLfbWriteColorFormat == GR_COLORFORMAT_RGBA ? 1 : 0;
    return r;
}

// How a write mode's pixels are laid out and what alpha they get.
enum PixelLayout { LAYOUT_565, LAYOUT_555, LAYOUT_888, LAYOUT_8888 };
enum AlphaRule { ALPHA_OPAQUE, ALPHA_CONSTANT, ALPHA_BIT15, ALPHA_PIXEL, ALPHA_NONE_PASS };

uint32_t convertLfbPixels(const LfbConvertRules* rules, const uint8_t* src, uint32_t step, uint32_t count,
                          uint32_t* dst, uint32_t* first) {
    *first = count;
    PixelLayout layout = LAYOUT_565;
    switch (rules->writeMode) {
    case GR_LFBWRITEMODE_555:
    case GR_LFBWRITEMODE_1555:
    case GR_LFBWRITEMODE_555_DEPTH:
    case GR_LFBWRITEMODE_1555_DEPTH:
        layout = LAYOUT_555;
        break;
    case GR_LFBWRITEMODE_888:
        layout = LAYOUT_888;
        break;
    case GR_LFBWRITEMODE_8888:
        layout = LAYOUT_8888;
        break;
    default:
        break;   // 565, 565_DEPTH and every other value read as 565
    }
    const int pipeline = rules->pixelPipeline != 0;
    AlphaRule alpha = ALPHA_OPAQUE;
    int chroma = 0;
    if (pipeline) {
        switch (rules->writeMode) {
        case GR_LFBWRITEMODE_1555:
        case GR_LFBWRITEMODE_1555_DEPTH:
            alpha = rules->pixelPipeline == 1 ? ALPHA_BIT15 : ALPHA_NONE_PASS;
            break;
        case GR_LFBWRITEMODE_8888:
            alpha = ALPHA_PIXEL;
            break;
        case GR_LFBWRITEMODE_565_DEPTH:
        case GR_LFBWRITEMODE_555_DEPTH:
            alpha = ALPHA_OPAQUE;
            chroma = rules->chroma;
            break;
        default:
            alpha = ALPHA_CONSTANT;
            chroma = rules->chroma;
            break;
        }
    }
    if (alpha == ALPHA_NONE_PASS) {
        return 0;
    }
    uint32_t lo = count, end = 0;
    const uint32_t constantAlpha = (uint32_t)rules->constantAlpha << 24;
    const uint32_t key = (uint32_t)rules->chromaRgb[0] << 16 | (uint32_t)rules->chromaRgb[1] << 8 | rules->chromaRgb[2];
    for (uint32_t i = 0; i < count; ++i, src += step) {
        const uint32_t p = (uint32_t)src[0] | (uint32_t)src[1] << 8;
        if (p == LFB_UNTOUCHED_KEY) {
            continue;
        }
        uint32_t rgb;
        uint32_t a = 0xFF000000u;
        switch (layout) {
        case LAYOUT_565:
            rgb = expand5(p >> 11) << 16 | expand6((p >> 5) & 0x3F) << 8 | expand5(p & 0x1F);
            break;
        case LAYOUT_555:
            rgb = expand5((p >> 10) & 0x1F) << 16 | expand5((p >> 5) & 0x1F) << 8 | expand5(p & 0x1F);
            break;
        case LAYOUT_888:
            rgb = (uint32_t)src[2] << 16 | (uint32_t)src[1] << 8 | src[0];
            break;
        default:
            if (rules->rgbaOrder) {
                rgb = (uint32_t)src[3] << 16 | (uint32_t)src[2] << 8 | src[1];
                a = (uint32_t)src[0] << 24;
            } else {
                rgb = (uint32_t)src[2] << 16 | (uint32_t)src[1] << 8 | src[0];
                a = (uint32_t)src[3] << 24;
            }
            break;
        }
        if (chroma && rgb == key) {
            continue;
        }
        switch (alpha) {
        case ALPHA_CONSTANT:
            a = constantAlpha;
            break;
        case ALPHA_BIT15:
            if ((p & 0x8000u) == 0) {
                continue;
            }
            a = 0xFF000000u;
            break;
        case ALPHA_PIXEL:
            break;   // the pixel's own
        default:
            a = 0xFF000000u;
            break;
        }
        dst[i] = a | rgb;
        lo = i < lo ? i : lo;
        end = i + 1;
    }
    *first = lo;
    return end;
}

uint8_t* lockOverlayRows(uint32_t top, uint32_t bottom, int32_t* pitch, const char* invalidCallMessage) {
    D3DLOCKED_RECT locked;
    const HRESULT hr = gLfbTexture->LockRect(0, &locked, NULL, D3DLOCK_DISCARD);
    if (hr == D3DERR_INVALIDCALL) {
        showMessageBox(gHwnd, invalidCallMessage, "Error", MB_ICONERROR);
    }
    if (FAILED(hr)) {
        return NULL;
    }
    const uint32_t first = top > 0 ? top - 1 : 0, end = bottom < gGlideHeight ? bottom + 1 : bottom;
    for (uint32_t y = first; y < end; ++y) {
        memset((uint8_t*)locked.pBits + (size_t)y * locked.Pitch, 0, (size_t)gGlideWidth * 4);
    }
    *pitch = locked.Pitch;
    return (uint8_t*)locked.pBits + (size_t)top * locked.Pitch;
}

void unlockOverlay() {
    gLfbTexture->UnlockRect(0);
}

void drawLfbOverlay(uint32_t s, uint8_t pixelPipeline, int depthWrite, const RECT* band) {
    PassState pass;
    passBegin(&pass);
    passColorBufferTargets(&pass, s);
    passRenderState(&pass, D3DRS_ALPHATESTENABLE, TRUE);
    passRenderState(&pass, D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    passRenderState(&pass, D3DRS_ALPHAREF, 0);
    passRenderState(&pass, D3DRS_CULLMODE, D3DCULL_NONE);
    passSamplerState(&pass, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    passSamplerState(&pass, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    passSamplerState(&pass, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    passSamplerState(&pass, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    passStageState(&pass, 0, D3DTSS_TEXCOORDINDEX, 0);
    if (pixelPipeline == 0) {
        passRenderState(&pass, D3DRS_ALPHABLENDENABLE, TRUE);
        passRenderState(&pass, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        passRenderState(&pass, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        passRenderState(&pass, D3DRS_SRCBLENDALPHA, D3DBLEND_SRCALPHA);
        passRenderState(&pass, D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA);
        passRenderState(&pass, D3DRS_BLENDOP, D3DBLENDOP_ADD);
        passRenderState(&pass, D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
        passRenderState(&pass, D3DRS_ZENABLE, depthWrite ? D3DZB_TRUE : D3DZB_FALSE);
        passRenderState(&pass, D3DRS_ZWRITEENABLE, TRUE);
        passRenderState(&pass, D3DRS_ZFUNC, D3DCMP_ALWAYS);
        passRenderState(&pass, D3DRS_FOGENABLE, FALSE);
        passRenderState(&pass, D3DRS_STENCILENABLE, FALSE);
    }
    if (gPixelShaderAvailable == 1) {
        const int invert = pixelPipeline == 1 && gState.colorCombine[4] == 1;
        passPixelShader(&pass, gShaderCache[invert ? 1 : 0].shader);
    }
    if (gDevice->TestCooperativeLevel() == D3D_OK) {
        passTexture(&pass, 0, gLfbTexture);
        // The full quad's mapping from Glide pixels to the output, cut to the band.
        // Texel coordinates by the texture's own size, should the texture be larger.
        D3DSURFACE_DESC desc;
        const int sized = SUCCEEDED(gLfbTexture->GetLevelDesc(0, &desc)) && desc.Width >= gGlideWidth &&
                          desc.Height >= gGlideHeight;
        const float w = (float)(sized ? desc.Width : gGlideWidth), h = (float)(sized ? desc.Height : gGlideHeight);
        const float l = (float)gOffsetX + (float)band->left * gScaleX - 0.5f;
        const float t = (float)gOffsetY + (float)band->top * gScaleY - 0.5f;
        const float r = (float)gOffsetX + (float)band->right * gScaleX - 0.5f;
        const float b = (float)gOffsetY + (float)band->bottom * gScaleY - 0.5f;
        const float u0 = (float)band->left / w, v0 = (float)band->top / h;
        const float u1 = (float)band->right / w, v1 = (float)band->bottom / h;
        const float z = pixelPipeline == 1 ? (float)gLfbConstantDepth / 65536.0f : 0.0f;
        const float corner[4][4] = {{l, t, u0, v0}, {r, t, u1, v0}, {l, b, u0, v1}, {r, b, u1, v1}};
        const int order[6] = {0, 1, 2, 1, 3, 2};
        DeviceVertex quad[6];
        memset(quad, 0, sizeof(quad));
        for (int i = 0; i < 6; ++i) {
            const float* c = corner[order[i]];
            quad[i].x = c[0];
            quad[i].y = c[1];
            quad[i].z = z;
            quad[i].rhw = 1.0f;
            quad[i].diffuse = 0xFFFFFFFFu;
            quad[i].specular = 0xFF000000u;
            quad[i].u0 = quad[i].u1 = c[2];
            quad[i].v0 = quad[i].v1 = c[3];
        }
        gDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(DeviceVertex));
    }
    passEnd(&pass);
}

// Converts the pages written into colour shadow s under the recorded lock and draws them over
// buffer's render target. Returns 0 when the written pages or the texture could not be had.
static int writeBackColorBuffer(uint32_t buffer) {
    gLfbWritesPending = 0;
    const uint32_t s = lfbSurfaceIndex(buffer);
    const uint8_t* shadow = (const uint8_t*)gLfbShadow[s];
    if (gDevice == NULL || shadow == NULL || gLfbTexture == NULL ||
        gBufferSurfaces[s] == NULL) {
        return 0;
    }
    WrittenPages written;
    if (!lfbWrittenPages(gLfbShadow[s], &written)) {
        return 0;
    }
    void** const pages = written.page;
    const uint32_t count = written.count, pageBytes = written.pageBytes;
    // A record restored by the host may claim any pixel size: the mode's own is used then.
    const uint32_t bpp = lfbLockRecordTrusted(&gState) ? gState.lfbBytesPerPixel
                                                       : lfbPixelBytes(gState.lfbWriteMode, buffer);
    const uint32_t w = gGlideWidth, h = gGlideHeight;
    const uint64_t pixels = (uint64_t)w * h;
    // Pixel p starts at byte p x bpp; a page holds the pixels that start in it.
    const uint64_t first = count > 0 ? ((uint64_t)((const uint8_t*)pages[0] - shadow) + bpp - 1) / bpp : 0;
    if (count == 0 || first >= pixels) {
        return 1;   // nothing the buffer shows was written
    }
    uint64_t end = ((uint64_t)((const uint8_t*)pages[count - 1] - shadow) + pageBytes + bpp - 1) / bpp;
    if (end > pixels) {
        end = pixels;
    }
    // The shadow rows rowLo to rowHi - 1 hold the written pixels; top and bottom bound the
    // buffer rows they stand for.
    const int fromBottom = lfbRowsFromBottom(gState.lfbOrigin);
    const uint32_t rowLo = (uint32_t)(first / w), rowHi = (uint32_t)((end - 1) / w + 1);
    const uint32_t rowA = lfbBufferRow(rowLo, h, fromBottom), rowB = lfbBufferRow(rowHi - 1, h, fromBottom);
    const uint32_t top = rowA < rowB ? rowA : rowB, bottom = (rowA < rowB ? rowB : rowA) + 1;

    int32_t pitch = 0;
    uint8_t* rows = lockOverlayRows(top, bottom, &pitch, "grLfbUnlock() lockbuffer invalidcall");
    if (rows == NULL) {
        return 0;
    }
    const LfbConvertRules rules = lfbConvertRulesNow();
    uint32_t columnLo = w, columnHi = 0;   // the columns that received texels
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t offset = (uint64_t)((const uint8_t*)pages[i] - shadow);
        uint64_t p = (offset + bpp - 1) / bpp;
        uint64_t pageEnd = (offset + pageBytes + bpp - 1) / bpp;
        if (pageEnd > pixels) {
            pageEnd = pixels;
        }
        while (p < pageEnd) {
            const uint32_t row = (uint32_t)(p / w), column = (uint32_t)(p % w);
            const uint64_t left = pageEnd - p;
            const uint32_t n = left < w - column ? (uint32_t)left : w - column;
            const uint32_t texRow = lfbBufferRow(row, h, fromBottom);
            uint32_t* dst = (uint32_t*)(rows + (size_t)(texRow - top) * pitch) + column;
            uint32_t firstWritten = 0;
            const uint32_t endWritten = convertLfbPixels(&rules, shadow + p * bpp, bpp, n, dst, &firstWritten);
            if (endWritten > 0) {
                columnLo = column + firstWritten < columnLo ? column + firstWritten : columnLo;
                columnHi = column + endWritten > columnHi ? column + endWritten : columnHi;
            }
            p += n;
        }
    }
    unlockOverlay();
    if (columnHi > columnLo) {
        const RECT drawn = {(LONG)columnLo, (LONG)top, (LONG)columnHi, (LONG)bottom};
        drawLfbOverlay(s, gState.lfbPixelPipeline, 0, &drawn);
    }
    if (buffer == GR_BUFFER_FRONTBUFFER) {
        gFramePending = 1;
    }
    gBufferDirty[buffer] = 1;
    if (gState.lfbPixelPipeline != 0) {
        gBufferDirty[2] = 1;   // the host's depth write applied to the overlay at the constant depth
    }
    return 1;
}

static int recordIsColorWrite() {
    return (gState.lfbLockType == GR_LFB_WRITE_ONLY || gState.lfbLockType == (GR_LFB_WRITE_ONLY | GR_LFB_NOIDLE)) &&
           gState.lfbLockBuffer <= GR_BUFFER_BACKBUFFER;
}

void drawPendingLfbWrites() {
    if (gLfbWritesPending != 1) {
        return;
    }
    if (recordIsColorWrite()) {
        writeBackColorBuffer(gState.lfbLockBuffer);
    }
    gLfbWritesPending = 0;
}

void flushPendingLfbWrites() {
    if (gLfbWritesPending != 1 || gLfbLocked != 0) {
        return;
    }
    if (!recordIsColorWrite()) {
        gLfbWritesPending = 0;   // a record the host restored names no colour write to draw
        return;
    }
    const int32_t autoUnlocking = gLfbAutoUnlocking;
    gLfbAutoUnlocking = 1;
    grLfbUnlock((GrLock_t)gState.lfbLockType, (GrBuffer_t)gState.lfbLockBuffer);
    gLfbAutoUnlocking = autoUnlocking;
}

void lfbSettingChanging(LfbSettingReaders readers) {
    if (readers != LFB_READ_BY_EVERY_WRITE && gState.lfbPixelPipeline == 0) {
        return;
    }
    if (gLfbLocked == 1 && gLfbWritesPending == 1) {
        // A write lock of the same kind, taken while an earlier one's writes were waiting, shares
        // the shadow with them: they are drawn now, with what the held lock wrote so far, and
        // the written pages keyed, so that the held lock's later pixels alone take the change.
        const uint32_t buffer = gState.lfbLockBuffer;
        drawPendingLfbWrites();
        if (buffer <= GR_BUFFER_BACKBUFFER) {
            rekeyShadow(lfbSurfaceIndex(buffer));
        }
        return;
    }
    flushPendingLfbWrites();
}

extern "C" FxBool GLIDE_API grLfbUnlock(GrLock_t type, GrBuffer_t buffer) {
    apiEnter("grLfbUnlock()");
    const uint32_t b = (uint32_t)buffer;
    if (b > GR_BUFFER_AUXBUFFER || gDevice == NULL) {
        apiLeave();
        return FXFALSE;
    }
    const int write = type == GR_LFB_WRITE_ONLY || type == (GR_LFB_WRITE_ONLY | GR_LFB_NOIDLE);
    FxBool result = FXTRUE;
    if (b == GR_BUFFER_AUXBUFFER) {
        const int read = type == GR_LFB_READ_ONLY || type == (GR_LFB_READ_ONLY | GR_LFB_NOIDLE);
        if (write && gState.lfbWriteMode == GR_LFBWRITEMODE_ZA16 && gLfbShadow[2] != NULL) {
            writeDepthRuns();
        }
        if (!read) {
            gLfbLocked = 0;
        }
        apiLeave();
        return FXTRUE;
    }
    if (!write) {
        if (gLfbLocked == 0 && gLfbLastLockBuffer == b && gLfbLastLockType != (uint32_t)type) {
            // A read nested in a write lock of this buffer, ended after it: the shadow holds
            // the picture the write-back just drew.
            gBufferDirty[b] = 0;
            gLfbSkipRekey = 1;
        } else {
            gLfbSkipRekey = 0;
        }
    } else if (gLfbAutoUnlocking == 0 && b == GR_BUFFER_BACKBUFFER) {
        gLfbWritesPending = 1;   // drawn by the next drawing call, swap or frame-buffer call
    } else if (!writeBackColorBuffer(b)) {
        result = FXFALSE;
    }
    gLfbLocked = 0;
    apiLeave();
    return result;
}

extern "C" void GLIDE_API grLfbConstantAlpha(GrAlpha_t alpha) {
    apiEnter("grLfbConstantAlpha()");
    if ((uint8_t)alpha != gLfbConstantAlpha) {
        lfbSettingChanging(LFB_READ_BY_EVERY_WRITE);   // drawn with the alpha they were written under
        gLfbConstantAlpha = (uint8_t)alpha;
    }
    apiLeave();
}

extern "C" void GLIDE_API grLfbConstantDepth(FxU32 depth) {
    apiEnter("grLfbConstantDepth()");
    if ((uint16_t)depth != gLfbConstantDepth) {
        lfbSettingChanging(LFB_READ_BY_EVERY_WRITE);
        gLfbConstantDepth = (uint16_t)depth;
    }
    apiLeave();
}

extern "C" void GLIDE_API grLfbWriteColorFormat(GrColorFormat_t colorFormat) {
    apiEnter("grLfbWriteColorFormat()");
    if (colorFormat != gLfbWriteColorFormat) {
        lfbSettingChanging(LFB_READ_BY_EVERY_WRITE);   // 8888 pixels written so far keep their byte order
        gLfbWriteColorFormat = colorFormat;
    }
    apiLeave();
}

extern "C" void GLIDE_API grLfbWriteColorSwizzle(FxBool swizzleBytes, FxBool swapWords) {
    apiEnter("grLfbWriteColorSwizzle()");
    apiLeave();
}

extern "C" void GLIDE_API grLfbConstantStencilExt(GrStencil_t value) {
    apiEnter("grLfbConstantStencilExt()");
    apiLeave();
}
