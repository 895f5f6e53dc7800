// The in-memory DDS image (a 128-byte header and a zeroed texel area) from which every texture
// that the library fills itself is created, and the argument sets its callers pass to D3DX.
#pragma once
#include <d3d9.h>
#include <stdint.h>

enum { DDS_HEADER_SIZE = 128 };

#pragma pack(push, 1)
struct DdsPixelFormat {
    uint32_t size, flags, fourCC, rgbBitCount, rBitMask, gBitMask, bBitMask, aBitMask;
};
struct DdsHeader {
    char magic[4];
    uint32_t size, flags, height, width, pitchOrLinearSize, depth, mipMapCount;
    uint32_t reserved1[11];
    DdsPixelFormat pixelFormat;
    uint32_t caps, caps2, caps3, caps4, reserved2;
};
#pragma pack(pop)
static_assert(sizeof(DdsHeader) == DDS_HEADER_SIZE, "DDS header layout");

// Who creates the texture: each use has its own pool, usage and filters.
enum DdsUse {
    DDS_USE_LFB_SYSTEM,      // the frame-buffer texture in system memory
    DDS_USE_LFB_DYNAMIC,     // the dynamic default-pool frame-buffer texture
    DDS_USE_TEXTURE,         // a texture record's texture, made by a download
    DDS_USE_TEXTURE_BUFFER,  // a texture record's texture, made by a texture buffer
};

struct DdsCreateArgs {
    UINT width, height;      // D3DX_DEFAULT: take the header's
    UINT mipLevels;
    DWORD usage;
    D3DPOOL pool;
    DWORD filter, mipFilter;
};

// Writes the header for a w x h image: DXT1 to DXT5 for the Glide formats 0x16 to 0x1A,
// uncompressed A8R8G8B8 for every other format.
void ddsWriteHeader(DdsHeader* header, uint32_t width, uint32_t height, int32_t glideFormat);

// The image size, 128 + w x h x 4, or 0 when it does not fit in 32 bits or a side is 0.
uint32_t ddsImageSize(uint32_t width, uint32_t height);

// A zeroed read-write image with its header written, or NULL (size overflow, no memory).
// *size receives the byte count handed to D3DX. Free it with ddsImageFree.
uint8_t* ddsImageCreate(uint32_t width, uint32_t height, int32_t glideFormat, uint32_t* size);
void ddsImageFree(uint8_t* image);

DdsCreateArgs ddsCreateArgs(DdsUse use, uint32_t width, uint32_t height);

// D3DXCreateTextureFromFileInMemoryEx on gDevice with the use's arguments. *texture is NULL on
// failure.
HRESULT ddsCreateTexture(const uint8_t* image, uint32_t size, DdsUse use, IDirect3DTexture9** texture);
// A w x h texture of the Glide format's header (every texel 0) made from its own image with the
// use's arguments, or NULL when the image or the texture cannot be made.
IDirect3DTexture9* ddsCreateZeroedTexture(uint32_t width, uint32_t height, int32_t glideFormat, DdsUse use);
