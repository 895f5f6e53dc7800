// grLfbReadRegion and grLfbWriteRegion: a rectangle copied between host memory and a colour
// buffer without a lock, through the read-back surface for reads and the overlay texture for
// writes. Rectangles reaching outside the Glide buffer are clipped to it; an empty one inside it
// copies nothing and succeeds.
#include "framebuffer/lfb.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "device/message.h"
#include "device/present.h"
#include "framebuffer/fb_state.h"
#include "framebuffer/lfb_region.h"
#include "glide_exports.h"
#include "util/host_memory.h"
#include <string.h>

int clipLfbRegion(uint32_t x, uint32_t y, uint32_t* width, uint32_t* height) {
    if (x >= gGlideWidth || y >= gGlideHeight) {
        return 0;
    }
    if (*width > gGlideWidth - x) {
        *width = gGlideWidth - x;
    }
    if (*height > gGlideHeight - y) {
        *height = gGlideHeight - y;
    }
    return 1;
}

// The bytes a host's rows span: rows lines of rowBytes each, stride bytes apart (negative
// walks upwards). Returns 0 when the span does not fit the address space; else *start is the
// lowest byte's offset from the first row. An empty rectangle spans no bytes.
static int rowSpan(int64_t stride, uint32_t rows, uint32_t rowBytes, int64_t* start, uint64_t* bytes) {
    if (rows == 0 || rowBytes == 0) {
        *start = 0;
        *bytes = 0;
        return 1;
    }
    const int64_t last = stride * (int64_t)(rows - 1);
    *start = last < 0 ? last : 0;
    const int64_t high = (last > 0 ? last : 0) + (int64_t)rowBytes;
    *bytes = (uint64_t)(high - *start);
    return *bytes <= 0x7FFFFFFFull && *start >= -0x7FFFFFFFll;
}

// 1 when the host's bytes can be read (or written). A span of no bytes still asks for the one
// at base: an empty rectangle touches nothing, but a pointer nothing could be copied through is
// refused all the same.
static int hostRangeOk(void* base, int64_t start, uint64_t bytes, int writable) {
    if (base == NULL) {
        return 0;
    }
    if (bytes == 0) {
        bytes = 1;
    }
    const uintptr_t first = (uintptr_t)base + (uintptr_t)(intptr_t)start;
    if ((start < 0 && first > (uintptr_t)base) || first + (uintptr_t)bytes < first) {
        return 0;   // wraps around the address space
    }
    return writable ? hostMemoryWritable((void*)first, (size_t)bytes)
                    : hostMemoryReadable((const void*)first, (size_t)bytes);
}

void copyReadbackRows(const uint8_t* surface, int32_t pitch, D3DFORMAT format, uint32_t x, uint32_t y,
                      uint32_t width, uint32_t height, uint8_t* dst, uint32_t dstStride) {
    for (uint32_t j = 0; j < height; ++j) {
        const uint8_t* row = surface + (size_t)(y + j) * pitch;
        uint16_t* out = (uint16_t*)(dst + (size_t)j * dstStride);
        if (format == D3DFMT_R5G6B5) {
            memcpy(out, row + (size_t)x * 2, (size_t)width * 2);
        } else {
            const uint32_t* in = (const uint32_t*)row + x;
            for (uint32_t i = 0; i < width; ++i) {
                out[i] = rgb565FromArgb(in[i]);
            }
        }
    }
}

extern "C" FxBool GLIDE_API grLfbReadRegion(GrBuffer_t src_buffer, FxU32 src_x, FxU32 src_y, FxU32 src_width,
                                            FxU32 src_height, FxU32 dst_stride, void* dst_data) {
    apiEnter("grLfbReadRegion()");
    const uint32_t b = (uint32_t)src_buffer;
    uint32_t width = src_width, height = src_height;
    const uint32_t stride = dst_stride & ~1u;   // whole pixels
    int64_t start = 0;
    uint64_t bytes = 0;
    if (b > GR_BUFFER_AUXBUFFER || !lfbDeviceUsable() || !clipLfbRegion(src_x, src_y, &width, &height) ||
        !rowSpan((int64_t)stride, height, width * 2, &start, &bytes) || !hostRangeOk(dst_data, start, bytes, 1)) {
        apiLeave();
        return FXFALSE;
    }
    drawPendingLfbWrites();   // the read shows every write the host made before it
    flushTriangleBatch();
    const uint32_t s = lfbSurfaceIndex(b);
    // The aux number reads the back colour buffer, by that buffer's own flag: the aux flag
    // belongs to the depth shadow.
    const uint32_t flag = b == GR_BUFFER_FRONTBUFFER ? 0 : 1;
    if (gBufferDirty[flag] == 1 || gReadbackHolds != (int32_t)s) {
        if (!readBackToSurface(s, NULL)) {
            apiLeave();
            return FXFALSE;
        }
        gBufferDirty[flag] = 0;
    }
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    if (FAILED(gReadbackSurface->GetDesc(&desc)) || desc.Width < gGlideWidth || desc.Height < gGlideHeight ||
        FAILED(gReadbackSurface->LockRect(&locked, NULL, D3DLOCK_READONLY))) {
        apiLeave();
        return FXFALSE;
    }
    copyReadbackRows((const uint8_t*)locked.pBits, locked.Pitch, desc.Format, src_x, src_y, width, height,
                     (uint8_t*)dst_data, stride);
    gReadbackSurface->UnlockRect();
    gLfbReadAgain = 1;   // the read cleared a dirty flag without filling the shadow
    apiLeave();
    return FXTRUE;
}

uint32_t lfbSourcePixelBytes(uint32_t format) {
    return format <= GR_LFB_SRC_FMT_1555 ? 2 : 4;
}

static inline uint32_t texel565(uint32_t p) {
    return expand5(p >> 11) << 16 | expand6((p >> 5) & 0x3F) << 8 | expand5(p & 0x1F);
}

static inline uint32_t texel555(uint32_t p) {
    return expand5((p >> 10) & 0x1F) << 16 | expand5((p >> 5) & 0x1F) << 8 | expand5(p & 0x1F);
}

void convertRegionPixels(uint32_t format, const uint8_t* src, uint32_t count, uint32_t* dst) {
    const uint16_t* s16 = (const uint16_t*)src;
    const uint32_t* s32 = (const uint32_t*)src;
    switch (format) {
    case GR_LFB_SRC_FMT_565:
        for (uint32_t i = 0; i < count; ++i) {
            dst[i] = 0xFF000000u | texel565(s16[i]);
        }
        break;
    case GR_LFB_SRC_FMT_555:
    case GR_LFB_SRC_FMT_1555:
        for (uint32_t i = 0; i < count; ++i) {
            dst[i] = 0xFF000000u | texel555(s16[i]);
        }
        break;
    case GR_LFB_SRC_FMT_888:
        for (uint32_t i = 0; i < count; ++i) {
            dst[i] = 0xFF000000u | (s32[i] & 0x00FFFFFFu);
        }
        break;
    case GR_LFB_SRC_FMT_8888:
        memcpy(dst, src, (size_t)count * 4);
        break;
    case GR_LFB_SRC_FMT_565_DEPTH:
        for (uint32_t i = 0; i < count; ++i) {
            dst[i] = (255u - (s32[i] >> 24)) << 24 | texel565(s32[i] & 0xFFFF);
        }
        break;
    case GR_LFB_SRC_FMT_555_DEPTH:
        for (uint32_t i = 0; i < count; ++i) {
            dst[i] = 0xFF000000u | texel555(s32[i] & 0xFFFF);
        }
        break;
    case GR_LFB_SRC_FMT_1555_DEPTH:
        for (uint32_t i = 0; i < count; ++i) {
            dst[i] = ((s32[i] & 0x8000u) != 0 ? 0xFF000000u : 0) | texel555(s32[i] & 0xFFFF);
        }
        break;
    default:
        break;   // nothing is converted
    }
}

extern "C" FxBool GLIDE_API grLfbWriteRegion(GrBuffer_t dst_buffer, FxU32 dst_x, FxU32 dst_y, GrLfbSrcFmt_t src_format,
                                             FxU32 src_width, FxU32 src_height, FxBool pixelPipeline,
                                             FxI32 src_stride, void* src_data) {
    apiEnter("grLfbWriteRegion()");
    const uint32_t b = (uint32_t)dst_buffer;
    uint32_t width = src_width, height = src_height;
    const uint32_t pixelBytes = lfbSourcePixelBytes(src_format);
    const int64_t stride = (int64_t)(src_stride / (int32_t)pixelBytes) * pixelBytes;
    int64_t start = 0;
    uint64_t bytes = 0;
    if (b > GR_BUFFER_BACKBUFFER || !lfbDeviceUsable() || !clipLfbRegion(dst_x, dst_y, &width, &height) ||
        !rowSpan(stride, height, width * pixelBytes, &start, &bytes) || !hostRangeOk(src_data, start, bytes, 0)) {
        apiLeave();
        return FXFALSE;
    }
    flushPendingLfbWrites();
    flushTriangleBatch();
    const uint32_t s = lfbSurfaceIndex(b);

    int32_t pitch = 0;
    uint8_t* rows = lockOverlayRows(dst_y, dst_y + height, &pitch, "grLfbWriteRegion() lockbuffer invalidcall");
    if (rows == NULL) {
        apiLeave();
        return FXFALSE;
    }
    // The host's rows are read through the guarded copy, a piece at a time: pages it frees or
    // protects after the check above end the call instead of faulting.
    const uint8_t* src = (const uint8_t*)src_data;
    uint32_t piece[1024];
    const uint32_t piecePixels = (uint32_t)sizeof(piece) / pixelBytes;
    int readable = 1;
    for (uint32_t j = 0; j < height && readable; ++j) {
        const uint8_t* row = src + (intptr_t)(stride * (int64_t)j);
        uint32_t* dst = (uint32_t*)(rows + (size_t)j * pitch) + dst_x;
        for (uint32_t i = 0; i < width && readable; i += piecePixels) {
            const uint32_t n = width - i < piecePixels ? width - i : piecePixels;
            readable = hostMemoryCopy(piece, row + (size_t)i * pixelBytes, (size_t)n * pixelBytes);
            convertRegionPixels(src_format, (const uint8_t*)piece, n, dst + i);
        }
    }
    unlockOverlay();
    if (!readable) {
        apiLeave();
        return FXFALSE;
    }
    const int depthFormat = src_format == GR_LFB_SRC_FMT_565_DEPTH || src_format == GR_LFB_SRC_FMT_555_DEPTH ||
                            src_format == GR_LFB_SRC_FMT_1555_DEPTH;
    const RECT drawn = {(LONG)dst_x, (LONG)dst_y, (LONG)(dst_x + width), (LONG)(dst_y + height)};
    drawLfbOverlay(s, 0, depthFormat, &drawn);
    if (b == GR_BUFFER_FRONTBUFFER) {
        gFramePending = 1;
    }
    gBufferDirty[b] = 1;
    if (depthFormat) {
        gBufferDirty[2] = 1;   // the overlay wrote depth 0 under its pixels
    }
    apiLeave();
    return FXTRUE;
}
