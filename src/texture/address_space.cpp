// Texture address space and memory sizes: grTexMinAddress, grTexMaxAddress,
// grTexTextureMemRequired, grTexCalcMemRequired, and the index and clamp every texture path
// shares.
#include "texture/address_space.h"
#include "device/api.h"
#include "glide_exports.h"
#include "texture/texture_memory.h"
#include <windows.h>

// Both TMUs share one index range here. With separate spaces a TMU1 address is shifted up by
// TEX_TMU_SPAN, so its negative half lands on non-negative indices; when gTextureUMA is 1 the
// address is the index for either TMU, and a negative one gives -1.
int64_t texFlatIndex(int tmu, int32_t address) {
    if (tmu != 0 && tmu != 1) {
        return -1;
    }
    // The product is widened to 64 bits before the address is added, so no 32-bit address can wrap
    // round into the valid range.
    const int64_t flat = (gTextureUMA == 1 ? 0 : (int64_t)tmu * TEX_TMU_SPAN) + address;
    return flat >= 0 && flat < TEX_ADDRESS_SPACE ? flat : -1;
}

int texClampDownloadAddress(int tmu, int32_t* address) {
    if (tmu == 0) {
        // TMU0's range is the same in both memory modes. Address -5 and address 50,000,000 both
        // become 49,999,999.
        if (*address >= TEX_TMU0_TOP || *address < 0) {
            *address = TEX_TMU0_TOP - 1;
        }
        return 1;
    }
    if (tmu != 1) {
        return 0;
    }
    // In the shared space the address is never rewritten, only accepted or refused.
    if (gTextureUMA == 1) {
        return texFlatIndex(1, *address) >= 0;
    }
    if (*address >= TEX_TMU1_TOP || *address < TEX_TMU1_BOTTOM) {
        *address = TEX_TMU1_TOP - 1;
    }
    return 1;
}

int texSourceAddressValid(int tmu, int32_t address) {
    if (tmu == 0) {
        return address >= 0 && address < TEX_TMU0_TOP;
    }
    if (tmu != 1) {
        return 0;
    }
    if (gTextureUMA == 1) {
        return texFlatIndex(1, address) >= 0;
    }
    return address >= TEX_TMU1_BOTTOM && address < TEX_TMU1_TOP;
}

uint32_t texBytesPerTexel(int32_t format) {
    return format < 8 ? 1 : format < 16 ? 2 : 4;
}

void texLevelSize(int32_t lod, int32_t aspect, uint32_t* width, uint32_t* height) {
    const uint32_t side = (lod >= 0 && lod <= 11) ? 1u << lod : 1u;
    uint32_t w = side, h = side;
    // An aspect of 1 at LOD 8 gives 256 x 128. An aspect of -3 at LOD 2 shifts 4 down to 0, which
    // the last two lines raise to 1.
    if (aspect >= 1 && aspect <= 3) {
        h = side >> aspect;
    } else if (aspect <= -1 && aspect >= -3) {
        w = side >> -aspect;
    }
    *width = w != 0 ? w : 1;
    *height = h != 0 ? h : 1;
}

int texCompressedKind(int32_t format) {
    if (format >= GR_TEXFMT_ARGB_CMP_DXT1 && format <= GR_TEXFMT_ARGB_CMP_DXT5) {
        return 1;
    }
    return format == GR_TEXFMT_ARGB_CMP_FXT1 ? 2 : 0;
}

uint32_t texMemRequired(uint32_t evenOdd, int32_t smallLod, int32_t largeLod, int32_t aspect, int32_t format) {
    // A LOD outside 0..11 counts as 0. When small ends up above large the loop does not run and
    // the size is 0.
    const int32_t small = (smallLod >= 0 && smallLod <= 11) ? smallLod : 0;
    const int32_t large = (largeLod >= 0 && largeLod <= 11) ? largeLod : 0;
    const uint32_t bpp = texBytesPerTexel(format);
    uint32_t total = 0;
    for (int32_t n = small; n <= large; ++n) {
        // A mask that is neither EVEN nor ODD keeps both kinds of level.
        if (((n & 1) != 0 && evenOdd == GR_MIPMAPLEVELMASK_EVEN) || ((n & 1) == 0 && evenOdd == GR_MIPMAPLEVELMASK_ODD)) {
            continue;
        }
        uint32_t w = 0, h = 0;
        texLevelSize(n, aspect, &w, &h);
        total += w * h * bpp;   // at most 12 levels of 2048 x 2048 x 4: no overflow
    }
    // Compressed texels were summed at 4 bytes each, so the shift turns the total into half a byte
    // per texel here and one byte per texel in the next branch.
    if (format == GR_TEXFMT_ARGB_CMP_FXT1 || format == GR_TEXFMT_ARGB_CMP_DXT1) {
        total >>= 3;
    } else if (format >= GR_TEXFMT_ARGB_CMP_DXT2 && format <= GR_TEXFMT_ARGB_CMP_DXT5) {
        total >>= 2;
    }
    // Three square 16-bit levels, LOD 0 to 2, take (1 + 4 + 16) x 2 = 42 bytes and are reported as
    // 48.
    return (total + 7) & ~7u;
}

extern "C" FxU32 GLIDE_API grTexMinAddress(GrChipID_t tmu) {
    apiEnter("grTexMinAddress()");
    apiLeave();
    return 0;
}

extern "C" FxU32 GLIDE_API grTexMaxAddress(GrChipID_t tmu) {
    apiEnter("grTexMaxAddress()");
    apiLeave();
    if (tmu > 1) {
        return 0;   // only a TMU above 1: the answer reads no array, so a negative TMU gets its space's
    }
    if (gTextureUMA == 1) {
        return TEX_ADDRESS_SPACE - 16;
    }
    // Outside host mode 16,777,200 is reported, although the range checks above do not look at
    // gHostMode and accept addresses beyond it.
    return gHostMode != 0 ? TEX_TMU_SPAN - 16 : 0x1000000 - 16;
}

extern "C" FxU32 GLIDE_API grTexTextureMemRequired(FxU32 evenOdd, GrTexInfo* info) {
    apiEnter("grTexTextureMemRequired()");
    FxU32 bytes = 0;
    if (info != NULL && !IsBadReadPtr(info, sizeof(GrTexInfo))) {
        bytes = texMemRequired(evenOdd, info->smallLodLog2, info->largeLodLog2, info->aspectRatioLog2, info->format);
    }
    apiLeave();
    return bytes;
}

extern "C" FxU32 GLIDE_API grTexCalcMemRequired(GrLOD_t lodmin, GrLOD_t lodmax, GrAspectRatio_t aspect, GrTextureFormat_t fmt) {
    apiEnter("grTexCalcMemRequired()");
    // The entry bracket is closed before the call below, which opens and closes its own, so the
    // two never nest.
    apiLeave();
    GrTexInfo info;
    info.smallLodLog2 = lodmin;
    info.largeLodLog2 = lodmax;
    info.aspectRatioLog2 = aspect;
    info.format = fmt;
    info.data = NULL;
    return grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &info);
}
