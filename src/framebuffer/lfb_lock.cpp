// grLfbLock and the shadow bookkeeping behind it: the read-back of a colour buffer into its
// shadow, the re-keying of the pages a host wrote, and the write-watch queries both rely on.
#include "framebuffer/lfb.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "device/message.h"
#include "device/present.h"
#include "framebuffer/depth.h"
#include "framebuffer/ext_buffers.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/state.h"
#include "util/fmath.h"
#include <stdlib.h>
#include <string.h>

int32_t gLfbLocked;
uint32_t gLfbLastLockType = 0xFF;
uint32_t gLfbLastLockBuffer = 0xFF;
int32_t gLfbWritesPending;
int32_t gLfbAutoUnlocking;
int32_t gLfbSkipRekey;
int32_t gLfbReadAgain;
int32_t gReadbackHolds = -1;
int32_t gLfbShadowRows[3] = {-1, -1, 0};
uint8_t gLfbConstantAlpha = 0xFF;
uint16_t gLfbConstantDepth = 0xFFFF;
uint32_t gLfbWriteColorFormat;

// Room for the page list of one write-watch query, grown to cover a whole shadow.
static void** gPageList;
static uint32_t gPageListRoom;

void resetLfbState() {
    gLfbLocked = 0;
    gLfbLastLockType = 0xFF;
    gLfbLastLockBuffer = 0xFF;
    gLfbWritesPending = 0;
    gLfbAutoUnlocking = 0;
    gLfbSkipRekey = 0;
    gLfbReadAgain = 0;
    gReadbackHolds = -1;
    gLfbShadowRows[0] = gLfbShadowRows[1] = -1;   // the open fills the colour shadows with the key
    gLfbShadowRows[2] = 0;
    gLfbConstantAlpha = 0xFF;
    gLfbConstantDepth = 0xFFFF;
    gLfbWriteColorFormat = 0;
}

uint32_t lfbSurfaceIndex(uint32_t buffer) {
    return buffer == GR_BUFFER_FRONTBUFFER ? (uint32_t)((gState.backBuffer ^ 1) & 1) : (uint32_t)(gState.backBuffer & 1);
}

uint32_t lfbPixelBytes(uint32_t writeMode, uint32_t buffer) {
    switch (writeMode) {
    case GR_LFBWRITEMODE_888:
    case GR_LFBWRITEMODE_8888:
    case GR_LFBWRITEMODE_565_DEPTH:
    case GR_LFBWRITEMODE_555_DEPTH:
    case GR_LFBWRITEMODE_1555_DEPTH:
        return 4;
    case GR_LFBWRITEMODE_ZA16:
        return (buffer == GR_BUFFER_AUXBUFFER && gDepth24 == 1) ? 3 : 2;
    default:
        return 2;
    }
}

int lfbDeviceUsable() {
    if (gDevice == NULL || gDeviceLost != 0) {
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        if (gLfbShadow[i] == NULL || gBufferSurfaces[i] == NULL) {
            return 0;
        }
    }
    if (gReadbackSurface == NULL || gReadbackTarget == NULL || gLfbTexture == NULL) {
        return 0;
    }
    return gDevice->TestCooperativeLevel() == D3D_OK;
}

static SIZE_T shadowBytes() {
    return (SIZE_T)gGlideWidth * gGlideHeight * 4;
}

int lfbWrittenPages(void* shadow, WrittenPages* written) {
    written->page = NULL;
    written->count = 0;
    written->pageBytes = 0;
    if (shadow == NULL || gGetWriteWatch == NULL) {
        return 0;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const uint32_t page = info.dwPageSize != 0 ? info.dwPageSize : 4096;
    // Every page of the shadow fits, so a single query reports all the host wrote.
    const uint32_t room = (uint32_t)(shadowBytes() / page) + 2;
    if (room > gPageListRoom) {
        void** grown = (void**)realloc(gPageList, (size_t)room * sizeof(void*));
        if (grown == NULL) {
            return 0;
        }
        gPageList = grown;
        gPageListRoom = room;
    }
    ULONG_PTR count = gPageListRoom;
    ULONG granularity = 0;
    if (gGetWriteWatch(0, shadow, shadowBytes(), gPageList, &count, &granularity) != 0 || granularity == 0) {
        return 0;
    }
    written->page = gPageList;
    written->count = (uint32_t)count;
    written->pageBytes = granularity;
    return 1;
}

int readBackToSurface(uint32_t s, const char* caller) {
    tbufferResolveForRead(s);   // in a T-buffer frame, the frame being drawn as the swap would present it
    RECT source;
    source.left = gOffsetX;
    source.top = gOffsetY;
    source.right = gOffsetX + (LONG)truncToInt((double)gGlideWidth * gScaleX);
    source.bottom = gOffsetY + (LONG)truncToInt((double)gGlideHeight * gScaleY);
    if (FAILED(gDevice->StretchRect(gBufferSurfaces[s & 1], &source, gReadbackTarget, NULL, D3DTEXF_NONE))) {
        if (caller != NULL) {
            char text[64];
            strcpy(text, caller);
            strcat(text, " stretchrect failed");
            showMessageBox(gHwnd, text, "Error", MB_ICONERROR);
        }
        return 0;
    }
    if (FAILED(gDevice->GetRenderTargetData(gReadbackTarget, gReadbackSurface))) {
        gReadbackHolds = -1;
        return 0;
    }
    gReadbackHolds = (int32_t)(s & 1);
    return 1;
}

// Copies gReadbackSurface into a colour shadow in a lock's row order: 16-bit pixels as they are,
// 32-bit pixels as they are into a 32-bit shadow, else truncated to 565. Returns 0 when the
// surface cannot be locked.
static int copyReadbackToShadow(uint32_t s, int fromBottom) {
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    if (FAILED(gReadbackSurface->GetDesc(&desc)) || desc.Width < gGlideWidth || desc.Height < gGlideHeight ||
        FAILED(gReadbackSurface->LockRect(&locked, NULL, D3DLOCK_READONLY))) {
        showMessageBox(gHwnd, "grLfbLock() lockbuffer failed", "Error", MB_ICONERROR);
        return 0;
    }
    const uint32_t w = gGlideWidth, h = gGlideHeight;
    const uint8_t* from = (const uint8_t*)locked.pBits;
    if (desc.Format == D3DFMT_R5G6B5) {
        uint16_t* to = (uint16_t*)gLfbShadow[s];
        for (uint32_t y = 0; y < h; ++y) {
            memcpy(to + (size_t)y * w, from + (size_t)lfbBufferRow(y, h, fromBottom) * locked.Pitch, (size_t)w * 2);
        }
    } else if (gLfb32Bit == 1) {
        uint32_t* to = (uint32_t*)gLfbShadow[s];
        for (uint32_t y = 0; y < h; ++y) {
            memcpy(to + (size_t)y * w, from + (size_t)lfbBufferRow(y, h, fromBottom) * locked.Pitch, (size_t)w * 4);
        }
    } else {
        uint16_t* to = (uint16_t*)gLfbShadow[s];
        for (uint32_t y = 0; y < h; ++y) {
            const uint32_t* row = (const uint32_t*)(from + (size_t)lfbBufferRow(y, h, fromBottom) * locked.Pitch);
            uint16_t* out = to + (size_t)y * w;
            for (uint32_t x = 0; x < w; ++x) {
                out[x] = rgb565FromArgb(row[x]);
            }
        }
    }
    gReadbackSurface->UnlockRect();
    gLfbShadowRows[s] = fromBottom;
    return 1;
}

// Refreshes colour shadow s from its render target for a read lock of buffer, in the lock's row
// order. The dirty flags are cleared only once the pixels are in the shadow.
static int readBackColorBuffer(uint32_t s, uint32_t buffer, int fromBottom) {
    if (!readBackToSurface(s, "grLfbLock()") || !copyReadbackToShadow(s, fromBottom)) {
        return 0;
    }
    gBufferDirty[buffer] = 0;
    gLfbReadAgain = 0;
    if (gLfbLocked == 1) {
        if (gLfbLastLockBuffer == buffer) {
            gResetWriteWatch(gLfbShadow[s], shadowBytes());   // the copy is not the host's writing
        }
        gLfbAutoUnlocking = 1;
    }
    return 1;
}

void lfbFillKey(void* shadow, size_t bytes) {
    uint16_t* p = (uint16_t*)shadow;
    for (size_t i = 0, n = bytes / 2; i < n; ++i) {
        p[i] = LFB_UNTOUCHED_KEY;
    }
}

int rekeyShadow(uint32_t s) {
    WrittenPages written;
    if (!lfbWrittenPages(gLfbShadow[s], &written)) {
        return 0;
    }
    const uint8_t* end = (const uint8_t*)gLfbShadow[s] + shadowBytes();
    for (uint32_t i = 0; i < written.count; ++i) {
        const uint8_t* page = (const uint8_t*)written.page[i];
        const uint8_t* pageEnd = page + written.pageBytes;
        lfbFillKey(written.page[i], (size_t)((pageEnd < end ? pageEnd : end) - page));
    }
    gResetWriteWatch(gLfbShadow[s], shadowBytes());
    return 1;
}

// Writes the key over the whole of colour shadow s and re-arms tracking: no pixel of a picture
// is left to be drawn back by a write lock, nor to be taken by a read lock for the buffer's.
static void keyWholeShadow(uint32_t s) {
    lfbFillKey(gLfbShadow[s], shadowBytes());
    gResetWriteWatch(gLfbShadow[s], shadowBytes());
    gLfbShadowRows[s] = -1;
}

static int isReadType(int32_t type) {
    return type == GR_LFB_READ_ONLY || type == (GR_LFB_READ_ONLY | GR_LFB_NOIDLE);
}

static int isWriteType(int32_t type) {
    return type == GR_LFB_WRITE_ONLY || type == (GR_LFB_WRITE_ONLY | GR_LFB_NOIDLE);
}

// The write mode a lock reports, matching the pixels its shadow holds: a colour read delivers
// the read-back's own format (565, or 32-bit pixels in 32-bit mode); ANY picks the buffer's
// native mode.
static uint32_t resolveWriteMode(int32_t type, uint32_t buffer, int32_t writeMode) {
    const uint32_t native32 = gLfb32Bit == 1 ? GR_LFBWRITEMODE_8888 : GR_LFBWRITEMODE_565;
    if (buffer == GR_BUFFER_AUXBUFFER) {
        return writeMode == GR_LFBWRITEMODE_ANY ? GR_LFBWRITEMODE_ZA16 : (uint32_t)writeMode;
    }
    if (isReadType(type)) {
        if (gLfb32Bit == 1) {
            return writeMode == GR_LFBWRITEMODE_888 ? GR_LFBWRITEMODE_888 : GR_LFBWRITEMODE_8888;
        }
        return GR_LFBWRITEMODE_565;
    }
    return writeMode == GR_LFBWRITEMODE_ANY ? native32 : (uint32_t)writeMode;
}

static FxBool lockFails() {
    apiLeave();
    return FXFALSE;
}

extern "C" FxBool GLIDE_API grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode,
                                      GrOriginLocation_t origin, FxBool pixelPipeline, GrLfbInfo_t* info) {
    apiEnter("grLfbLock()");
    const uint32_t b = (uint32_t)buffer;
    if (b > GR_BUFFER_AUXBUFFER || info == NULL || IsBadWritePtr(info, sizeof(*info)) || !lfbDeviceUsable()) {
        return lockFails();
    }
    flushTriangleBatch();
    const uint32_t s = b == GR_BUFFER_AUXBUFFER ? 2 : lfbSurfaceIndex(b);

    const uint32_t mode = resolveWriteMode(type, b, writeMode);
    uint32_t resolvedOrigin = (uint32_t)origin;
    if (origin == GR_ORIGIN_ANY) {
        resolvedOrigin = pixelPipeline != 0 ? GR_ORIGIN_ANY : GR_ORIGIN_UPPER_LEFT;
    }
    info->writeMode = (FxI32)mode;
    info->origin = (FxI32)resolvedOrigin;
    const int fromBottom = lfbRowsFromBottom(resolvedOrigin);

    if (gLfbLocked == 0) {
        gLfbLastLockType = (uint32_t)type;
        gLfbLastLockBuffer = b;
    }
    if (b != GR_BUFFER_AUXBUFFER && isReadType(type)) {
        // Writes still waiting are drawn first, so the read sees them and none is dropped.
        drawPendingLfbWrites();
        // A shadow holding the picture in the other row order (or none) is refilled too.
        if (gBufferDirty[b] == 1 || gLfbReadAgain == 1 || gLfbShadowRows[s] != fromBottom) {
            if (!readBackColorBuffer(s, b, fromBottom)) {
                return lockFails();
            }
        } else {
            gResetWriteWatch(gLfbShadow[s], shadowBytes());
        }
    } else if (b != GR_BUFFER_AUXBUFFER && isWriteType(type)) {
        if (gLfbWritesPending == 1 &&
            (gState.lfbLockBuffer != b || gState.lfbWriteMode != mode || gState.lfbOrigin != resolvedOrigin ||
             gState.lfbPixelPipeline != (uint8_t)pixelPipeline)) {
            drawPendingLfbWrites();   // they were written for another mode
        }
        if (gAppFlags[1] == 1) {
            drawPendingLfbWrites();
            if (!readBackToSurface(s, "grLfbLock()") || !copyReadbackToShadow(s, fromBottom)) {
                return lockFails();
            }
            gResetWriteWatch(gLfbShadow[s], shadowBytes());
        } else if (gLfbLocked == 0 && gLfbWritesPending == 0) {
            // A picture a read left in the shadow goes whole, not just the pages written since
            // tracking was last re-armed: every page the host writes into is drawn back with the
            // rest of its pixels, and a read lock after this one, finding the key, reads the
            // buffer again even when nothing was written. Only the picture a write-back just
            // drew under a nested read is kept, and that only in its own row order.
            if (gLfbShadowRows[s] != -1 && (gLfbSkipRekey == 0 || gLfbShadowRows[s] != fromBottom)) {
                keyWholeShadow(s);
            } else if (gLfbSkipRekey == 0 && !rekeyShadow(s)) {
                return lockFails();
            }
        }
        gState.lfbWriteMode = mode;
        gState.lfbOrigin = resolvedOrigin;
    } else if (b == GR_BUFFER_AUXBUFFER) {
        drawPendingLfbWrites();
        if (isReadType(type) || isWriteType(type)) {
            orderAuxShadowRows(fromBottom);   // a read-back fills it in this order as well
        }
        if (isReadType(type) && gBufferDirty[2] == 1 && !readBackDepthBuffer()) {
            return lockFails();
        }
        if (isWriteType(type)) {
            gState.lfbWriteMode = mode;
            gState.lfbOrigin = resolvedOrigin;
        }
    }
    info->lfbPtr = gLfbShadow[s];

    const uint32_t bytes = lfbPixelBytes(mode, b);
    gState.lfbBytesPerPixel = (uint8_t)bytes;
    gState.lfbStride = bytes * gGlideWidth;
    info->strideInBytes = gState.lfbStride;

    const int recorded = !(type == (GR_LFB_READ_ONLY | GR_LFB_NOIDLE) ||
                           (b == GR_BUFFER_AUXBUFFER && type == GR_LFB_READ_ONLY));
    if (recorded) {
        gState.lfbLockType = (uint32_t)type;
        gState.lfbLockBuffer = (uint8_t)b;
        gState.lfbPixelPipeline = (uint8_t)pixelPipeline;
        gLfbLocked = 1;
    }
    apiLeave();
    return FXTRUE;
}
