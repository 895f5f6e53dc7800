// The emulated texture address space: the flat index of a (TMU, address) pair, the clamp a
// download applies to its start address, level sizes and the memory a texture needs.
#pragma once
#include <stdint.h>

enum {
    TEX_TMU0_TOP = 50000000,      // TMU0 addresses 0 to 49,999,999
    TEX_TMU1_BOTTOM = -25000000,  // TMU1 addresses -25,000,000 to 24,999,999 in separate spaces
    TEX_TMU1_TOP = 25000000,
};

// The flat index of an address of a TMU, or -1 when the TMU is not 0 or 1 or the index falls
// outside the address space.
int64_t texFlatIndex(int tmu, int32_t address);

// The start address a download uses: out-of-range addresses land on the last address of the
// TMU's space. Returns 0 (the download is ignored) for a TMU other than 0 or 1 and for a TMU1
// address outside the shared space, which is never clamped into a neighbour.
int texClampDownloadAddress(int tmu, int32_t* address);

// 1 when grTexSource accepts the address for the TMU (the same ranges, refused not clamped).
int texSourceAddressValid(int tmu, int32_t address);

// Bytes per texel by Glide format as texture memory counts them (compressed formats count 4).
uint32_t texBytesPerTexel(int32_t format);

// Width and height of a level: side 2^lod (1 for a LOD outside 0..11), divided along one axis
// by the aspect ratio (-3..3, anything else square), each at least 1.
void texLevelSize(int32_t lod, int32_t aspect, uint32_t* width, uint32_t* height);

// 1 for the DXT1 to DXT5 formats, 2 for FXT1, 0 otherwise.
int texCompressedKind(int32_t format);

// Bytes the levels small..large of a texture occupy for the levels the even/odd mask keeps,
// rounded up to a multiple of 8.
uint32_t texMemRequired(uint32_t evenOdd, int32_t smallLod, int32_t largeLod, int32_t aspect, int32_t format);
