// Builds DDS file images in memory and hands them to D3DXCreateTextureFromFileInMemoryEx.
// Images are plain read-write memory; sizes are computed in 64 bits so no product wraps.
#include "device/dds_image.h"
#include "device/api.h"
#include "device/device.h"
#include "device/probes.h"
#include <d3dx9.h>
#include <string.h>
#include <windows.h>

// Makes textures by way of a DDS file image in memory: a header written here, followed by texels
// left at zero. ddsCreateZeroedTexture runs the whole path, from ddsImageCreate through
// ddsCreateTexture to ddsImageFree, and the image lives only that long. ddsCreateArgs decides
// pool, usage and filters from the use alone, apart from two globals that it reads at each call.
void ddsWriteHeader(DdsHeader* h, uint32_t width, uint32_t height, int32_t glideFormat) {
    memset(h, 0, sizeof(*h));
    memcpy(h->magic, "DDS ", 4);
    // The 128-byte header less its 4-byte magic; the pixel format's 32 below is likewise its own
    // eight 4-byte fields.
    h->size = 124;
    h->flags = 0x1007;
    h->height = height;
    h->width = width;
    h->pixelFormat.size = 32;
    if (glideFormat >= 0x16 && glideFormat <= 0x1A) {
        h->pixelFormat.flags = 0x4;
        // The last character follows the format: 0x16 gives "DXT1" and 0x18 gives "DXT3".
        h->pixelFormat.fourCC = (uint32_t)'D' | ((uint32_t)'X' << 8) | ((uint32_t)'T' << 16) |
                                ((uint32_t)('1' + (glideFormat - 0x16)) << 24);
        h->caps = 0x1000;
    } else {
        h->pixelFormat.flags = 0x41;
        h->pixelFormat.rgbBitCount = 32;
        h->pixelFormat.rBitMask = 0x00FF0000;
        h->pixelFormat.gBitMask = 0x0000FF00;
        h->pixelFormat.bBitMask = 0x000000FF;
        h->pixelFormat.aBitMask = 0xFF000000;
        h->caps = 0x1002;
    }
}

// Counts 4 bytes a texel for every format: 256 x 256 gives 262272. A side above 65535 also yields
// 0, even where the product would fit.
uint32_t ddsImageSize(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > 65535 || height > 65535) {
        return 0;
    }
    uint64_t size = DDS_HEADER_SIZE + (uint64_t)width * height * 4;
    return size <= 0xFFFFFFFFull ? (uint32_t)size : 0;
}

uint8_t* ddsImageCreate(uint32_t width, uint32_t height, int32_t glideFormat, uint32_t* size) {
    *size = ddsImageSize(width, height);
    if (*size == 0) {
        return NULL;
    }
    // VirtualAlloc hands out zeroed pages.
    uint8_t* image = (uint8_t*)VirtualAlloc(NULL, *size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (image == NULL) {
        *size = 0;
        return NULL;
    }
    ddsWriteHeader((DdsHeader*)image, width, height, glideFormat);
    return image;
}

void ddsImageFree(uint8_t* image) {
    if (image != NULL) {
        VirtualFree(image, 0, MEM_RELEASE);
    }
}

DdsCreateArgs ddsCreateArgs(DdsUse use, uint32_t width, uint32_t height) {
    DdsCreateArgs a;
    a.mipLevels = 1;
    a.filter = D3DX_FILTER_NONE;
    switch (use) {
    case DDS_USE_LFB_SYSTEM:
    case DDS_USE_LFB_DYNAMIC:
        // Explicit sides keep the frame-buffer size exact; D3DX_DEFAULT would round 640 x 480 up
        // to powers of two.
        a.width = width;
        a.height = height;
        a.usage = use == DDS_USE_LFB_DYNAMIC ? D3DUSAGE_DYNAMIC : 0;
        // Direct3D 9 refuses dynamic textures in the managed pool, so this one lives in the
        // default pool and must be released before a Reset.
        a.pool = use == DDS_USE_LFB_DYNAMIC ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM;
        a.mipFilter = D3DX_FILTER_NONE;
        break;
    case DDS_USE_TEXTURE:
    case DDS_USE_TEXTURE_BUFFER:
    default:
        a.width = D3DX_DEFAULT;
        a.height = D3DX_DEFAULT;
        a.usage = (use == DDS_USE_TEXTURE && (gDriverForcesAniso == 1 || gHostMode != 0)) ? D3DUSAGE_AUTOGENMIPMAP : 0;
        a.pool = D3DPOOL_MANAGED;
        a.mipFilter = D3DX_DEFAULT;
        break;
    }
    return a;
}

HRESULT ddsCreateTexture(const uint8_t* image, uint32_t size, DdsUse use, IDirect3DTexture9** texture) {
    *texture = NULL;
    // The size test comes before the header is read for its width and height.
    if (gDevice == NULL || image == NULL || size < DDS_HEADER_SIZE) {
        return D3DERR_INVALIDCALL;
    }
    const DdsHeader* h = (const DdsHeader*)image;
    DdsCreateArgs a = ddsCreateArgs(use, h->width, h->height);
    return D3DXCreateTextureFromFileInMemoryEx(gDevice, image, size, a.width, a.height, a.mipLevels, a.usage,
                                               D3DFMT_UNKNOWN, a.pool, a.filter, a.mipFilter, 0, NULL, NULL,
                                               texture);
}

IDirect3DTexture9* ddsCreateZeroedTexture(uint32_t width, uint32_t height, int32_t glideFormat, DdsUse use) {
    uint32_t size = 0;
    uint8_t* image = ddsImageCreate(width, height, glideFormat, &size);
    if (image == NULL) {
        return NULL;
    }
    IDirect3DTexture9* texture = NULL;
    const HRESULT hr = ddsCreateTexture(image, size, use, &texture);
    // Freed whether or not the creation worked; D3DX has copied the texels by now, so the texture
    // does not depend on the image.
    ddsImageFree(image);
    if (FAILED(hr) && texture != NULL) {
        texture->Release();
        texture = NULL;
    }
    return texture;
}
