// Texture buffers: grTextureBufferExt binds a render target kept for a texture address (nine
// slots, recycled least recently used first) and, when grRenderBuffer leaves texture-buffer
// mode, copies what was drawn into the texture record at that address; grAuxBufferExt binds a
// slot again, and grTextureAuxBufferExt draws a slot's pixels into the depth buffer.
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/dds_image.h"
#include "device/device.h"
#include "device/present.h"
#include "framebuffer/depth.h"
#include "framebuffer/ext_buffers.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/draw.h"
#include "render/state.h"
#include "texture/address_space.h"
#include "texture/tex_record.h"
#include "texture/texture_memory.h"
#include <stdlib.h>

IDirect3DSurface9* gTexBufferSurfaces[TEX_BUFFER_SURFACES];
int32_t gTexBufferTags[TEX_BUFFER_SURFACES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
uint32_t gTexBufferCurrent;
int32_t gTexBufferCopyBack;
int32_t gTexBufferTmu;
uint32_t gTexBufferStart, gTexBufferEvenOdd;
int32_t gTexBufferThisLod, gTexBufferLargeLod, gTexBufferAspect, gTexBufferFormat;

// When each slot was selected last, on a counter of selections: the oldest is recycled first.
static uint32_t gTexBufferLastUse[TEX_BUFFER_SURFACES];
static uint32_t gTexBufferUseClock;

enum { FIRST_SLOT = 1, LAST_SLOT = TEX_BUFFER_SURFACES - 1, AUX_SLOT_TAG = 1 };

void releaseTextureBuffers() {
    for (int i = 0; i < TEX_BUFFER_SURFACES; ++i) {
        if (gTexBufferSurfaces[i] != NULL) {
            gTexBufferSurfaces[i]->Release();
            gTexBufferSurfaces[i] = NULL;
        }
        gTexBufferTags[i] = -1;
        gTexBufferLastUse[i] = 0;
    }
    gTexBufferCurrent = 0;
}

static IDirect3DBaseTexture9* hostTextureOf(int tmu) {
    const TexRecord* record = gState.texSourceSet == 1 ? texRecordAt(boundTextureIndex(tmu)) : NULL;
    return record != NULL && record->texture != NULL ? (IDirect3DBaseTexture9*)record->texture : gBlankTexture;
}

void rebindHostTextures() {
    gDevice->SetTexture(1, hostTextureOf(0));
    gDevice->SetTexture(0, hostTextureOf(1));
}

uint32_t texBufferTexel(uint32_t pixel, int32_t format) {
    if (format == GR_TEXFMT_ALPHA_INTENSITY_88) {
        return (pixel & 0xFFu) * 0x01010101u;
    }
    return pixel != 0 ? pixel | 0xFF000000u : 0u;
}

// The slot selected last, when it still has its surface.
static IDirect3DSurface9* currentSlot() {
    if (gTexBufferCurrent < FIRST_SLOT || gTexBufferCurrent > LAST_SLOT) {
        return NULL;
    }
    return gTexBufferSurfaces[gTexBufferCurrent];
}

// The system-memory surface slots are read back through; NULL when it cannot be made.
static IDirect3DSurface9* readBackSurface() {
    if (gTexBufferSurfaces[0] == NULL &&
        FAILED(gDevice->CreateOffscreenPlainSurface(gOutputWidth, gOutputHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                    &gTexBufferSurfaces[0], NULL))) {
        gTexBufferSurfaces[0] = NULL;
    }
    return gTexBufferSurfaces[0];
}

// Binds a slot as the only render target; the T-buffer's other targets stay out of it, and its
// selection too: the slot takes the host's colour mask.
static void bindSlot(uint32_t slot) {
    gDevice->SetRenderTarget(0, gTexBufferSurfaces[slot]);
    if (gTBufferActive == 1) {
        tbufferUnbindExtraTargets();
        applyColorWriteEnables();
    }
    gTexBufferCurrent = slot;
    gTexBufferLastUse[slot] = ++gTexBufferUseClock;
}

// Gives a slot to a texture address and binds it, cleared to 0: a new slot's surface is made,
// a recycled one keeps its surface. Returns 0 when no surface could be made (nothing changes).
static int takeSlot(uint32_t slot, int32_t tag) {
    if (gTexBufferSurfaces[slot] == NULL) {
        IDirect3DSurface9* surface = NULL;
        if (FAILED(gDevice->CreateRenderTarget(gOutputWidth, gOutputHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                               &surface, NULL)) ||
            surface == NULL) {
            return 0;
        }
        gTexBufferSurfaces[slot] = surface;
    }
    gTexBufferTags[slot] = tag;
    bindSlot(slot);
    gDevice->Clear(0, NULL, D3DCLEAR_TARGET, 0x00000000, 0.0f, 0);
    return 1;
}

// The slot for a texture address: the one that renders it, else a free one, else the least
// recently used. 0 when there is none.
static uint32_t slotFor(int32_t tag, int* found) {
    *found = 0;
    for (uint32_t j = FIRST_SLOT; j <= LAST_SLOT; ++j) {
        if (gTexBufferTags[j] == tag && gTexBufferSurfaces[j] != NULL) {
            *found = 1;
            return j;
        }
    }
    for (uint32_t j = FIRST_SLOT; j <= LAST_SLOT; ++j) {
        if (gTexBufferTags[j] == -1) {
            return j;
        }
    }
    uint32_t oldest = FIRST_SLOT;
    for (uint32_t j = FIRST_SLOT + 1; j <= LAST_SLOT; ++j) {
        if (gTexBufferLastUse[j] < gTexBufferLastUse[oldest]) {
            oldest = j;
        }
    }
    return oldest;
}

// Target mode: the slot of the address is bound, kept as drawn or started cleared. Without a
// slot drawing goes on into the colour buffer, and nothing is selected to copy back.
static void bindTextureBuffer(int32_t flat) {
    int found = 0;
    const uint32_t slot = readBackSurface() != NULL ? slotFor(flat, &found) : 0;
    if (found) {
        bindSlot(slot);
    } else if (slot == 0 || !takeSlot(slot, flat)) {
        gDevice->SetRenderTarget(0, gBufferSurfaces[gState.renderBuffer & 1]);
        gTexBufferCurrent = 0;
    }
    reapplyClipWindow();
}

// The texture a copy writes into: the record's own when it holds exactly a width x height
// A8R8G8B8 level, else a new one made with the texture buffers' arguments, never a download's
// (NULL when it cannot be made).
static IDirect3DTexture9* copyTarget(const TexRecord* record, uint32_t width, uint32_t height) {
    D3DSURFACE_DESC d;
    if (record != NULL && record->texture != NULL && SUCCEEDED(record->texture->GetLevelDesc(0, &d)) &&
        d.Format == D3DFMT_A8R8G8B8 && d.Width == width && d.Height == height) {
        return record->texture;
    }
    return ddsCreateZeroedTexture(width, height, GR_TEXFMT_ARGB_8888, DDS_USE_TEXTURE_BUFFER);
}

// Copies the rows both the read-back surface and the texture hold, at their own pitches.
static int copyPixels(IDirect3DSurface9* source, IDirect3DTexture9* texture, uint32_t width, uint32_t height,
                      int32_t format) {
    D3DSURFACE_DESC sd, td;
    D3DLOCKED_RECT src, dst;
    if (FAILED(source->GetDesc(&sd)) || FAILED(texture->GetLevelDesc(0, &td)) ||
        FAILED(source->LockRect(&src, NULL, D3DLOCK_READONLY))) {
        return 0;
    }
    if (FAILED(texture->LockRect(0, &dst, NULL, 0))) {
        source->UnlockRect();
        return 0;
    }
    uint32_t cols = width < sd.Width ? width : sd.Width, rows = height < sd.Height ? height : sd.Height;
    cols = cols < td.Width ? cols : td.Width;
    rows = rows < td.Height ? rows : td.Height;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t* in = (const uint32_t*)((const uint8_t*)src.pBits + (size_t)r * src.Pitch);
        uint32_t* out = (uint32_t*)((uint8_t*)dst.pBits + (size_t)r * dst.Pitch);
        for (uint32_t c = 0; c < cols; ++c) {
            out[c] = texBufferTexel(in[c], format);
        }
    }
    source->UnlockRect();
    texture->UnlockRect(0);
    return 1;
}

// Copy mode: the slot selected last into the record at the address, so that grTexSource samples
// what was drawn. Returns 1 when the arguments are to be kept. Before any slot is selected, or
// when the record keeps a larger level, nothing is transferred.
static int copyTextureBuffer(int tmu, int32_t start, int64_t flat, int32_t thisLod, int32_t largeLod, int32_t aspect,
                             int32_t format, uint32_t evenOdd, uint32_t width, uint32_t height) {
    IDirect3DSurface9* const slot = currentSlot();
    IDirect3DSurface9* const readBack = gTexBufferSurfaces[0];
    if (slot == NULL || readBack == NULL) {
        return 0;
    }
    TexRecord* record = texRecordAt(flat);
    if (record != NULL && record->aspect == aspect && record->largeLod == largeLod && record->texture != NULL &&
        record->lod > thisLod) {
        return 0;   // it keeps its larger level
    }
    if (FAILED(gDevice->GetRenderTargetData(slot, readBack))) {
        return 0;
    }
    IDirect3DTexture9* const texture = copyTarget(record, width, height);
    if (texture == NULL) {
        return 0;
    }
    const int fresh = record == NULL || texture != record->texture;
    TexRecord* made = NULL;
    if (record == NULL && (made = (TexRecord*)calloc(1, sizeof(TexRecord))) == NULL) {
        texture->Release();
        return 0;
    }
    if (!copyPixels(readBack, texture, width, height, format) || (made != NULL && !texRecordStore(flat, made))) {
        free(made);
        if (fresh) {
            texture->Release();
        }
        return 0;
    }
    if (made != NULL) {
        record = made;
    } else if (fresh && record->texture != NULL) {
        record->texture->Release();
    }
    record->texture = texture;
    texRecordSetLevel(record, flat, width, height, tmu, start, format, aspect, thisLod, largeLod, evenOdd);
    record->chromakeyValue = 0;
    record->chromakeyMode = 0;
    record->redownloadCount = 0;
    record->frozen = 1;   // re-conversions leave the copied texels alone
    record->keyedTexels = 0;
    record->stale = 0;
    rebindHostTextures();   // the host may sample the record whose texture this replaced
    return 1;
}

extern "C" void GLIDE_API grTextureBufferExt(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                                             GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd) {
    apiEnter("grTextureBufferExt()");
    if (gDevice == NULL || gRenderToTexture != 1) {
        apiLeave();
        return;
    }
    flushTriangleBatch();
    const int64_t flat = texFlatIndex((int)tmu, (int32_t)startAddress);
    if (flat < 0) {
        apiLeave();
        return;   // no such texture address: nothing is bound or kept
    }
    uint32_t width, height;
    texLevelSize(thisLod, aspectRatio, &width, &height);
    int keep = 1;
    if (gTexBufferCopyBack == 1) {
        keep = copyTextureBuffer((int)tmu, (int32_t)startAddress, flat, thisLod, largeLod, aspectRatio, format, evenOdd,
                                 width, height);
    } else {
        bindTextureBuffer((int32_t)flat);
    }
    if (keep) {
        gTexBufferTmu = tmu;
        gTexBufferStart = startAddress;
        gTexBufferThisLod = thisLod;
        gTexBufferLargeLod = largeLod;
        gTexBufferAspect = aspectRatio;
        gTexBufferFormat = format;
        gTexBufferEvenOdd = evenOdd;
    }
    apiLeave();
}

void texBufferCopyBack() {
    gTexBufferCopyBack = 1;
    grTextureBufferExt(gTexBufferTmu, gTexBufferStart, gTexBufferThisLod, gTexBufferLargeLod, gTexBufferAspect,
                       gTexBufferFormat, gTexBufferEvenOdd);
}

extern "C" void GLIDE_API grAuxBufferExt(GrBuffer_t buffer) {
    apiEnter("grAuxBufferExt()");
    if (gDevice == NULL || gRenderToTexture != 1) {
        apiLeave();
        return;
    }
    flushTriangleBatch();
    if (readBackSurface() != NULL) {
        if (gTexBufferSurfaces[FIRST_SLOT] == NULL) {
            takeSlot(FIRST_SLOT, AUX_SLOT_TAG);
        } else {
            bindSlot(currentSlot() != NULL ? gTexBufferCurrent : (uint32_t)FIRST_SLOT);
        }
        reapplyClipWindow();
    }
    apiLeave();
}

extern "C" void GLIDE_API grTextureAuxBufferExt(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                                                GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd) {
    apiEnter("grTextureAuxBufferExt()");
    if (gDevice == NULL || startAddress != 0) {
        apiLeave();
        return;
    }
    flushTriangleBatch();
    IDirect3DSurface9* const slot = currentSlot();
    IDirect3DSurface9* const readBack = gTexBufferSurfaces[0];
    D3DSURFACE_DESC d;
    D3DLOCKED_RECT locked;
    if (slot != NULL && readBack != NULL && SUCCEEDED(gDevice->GetRenderTargetData(slot, readBack)) &&
        SUCCEEDED(readBack->GetDesc(&d)) && SUCCEEDED(readBack->LockRect(&locked, NULL, D3DLOCK_READONLY))) {
        // Only what the surface holds is read: its columns (within the pitch) and its rows.
        const uint32_t pitchPixels = locked.Pitch > 0 ? (uint32_t)locked.Pitch / 4 : 0;
        if (pitchPixels >= gGlideWidth) {
            const uint32_t cols = d.Width < pitchPixels ? d.Width : pitchPixels;
            writeDepthRunsFromPixels((const uint8_t*)locked.pBits, locked.Pitch, cols, d.Height);
        }
        readBack->UnlockRect();
    }
    apiLeave();
}
