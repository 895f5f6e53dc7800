// The texture address space: memory sizes of single levels, chains and masks, the closed form
// of uncompressed chains, the address queries and the flat index with its clamps.
#include "device/api.h"
#include "glide_exports.h"
#include "texture/address_space.h"
#include "texture/texture_memory.h"
#include <gtest/gtest.h>

namespace {

FxU32 memRequired(FxU32 evenOdd, int32_t small, int32_t large, int32_t aspect, int32_t format) {
    GrTexInfo info = {small, large, aspect, format, NULL};
    return grTexTextureMemRequired(evenOdd, &info);
}

TEST(TexMemRequired, CasesByFormatChainMaskAndAspect) {
    const FxU32 both = GR_MIPMAPLEVELMASK_BOTH, even = GR_MIPMAPLEVELMASK_EVEN, odd = GR_MIPMAPLEVELMASK_ODD;
    const struct { FxU32 mask; int32_t small, large, aspect, format; FxU32 bytes; } cases[] = {
        {both, 8, 8, 0, GR_TEXFMT_RGB_565, 131072},
        {both, 8, 8, 0, GR_TEXFMT_ARGB_8888, 262144},
        {both, 8, 8, 0, GR_TEXFMT_ARGB_CMP_DXT1, 32768},
        {both, 8, 8, 0, GR_TEXFMT_ARGB_CMP_DXT5, 65536},
        {both, 8, 8, 0, GR_TEXFMT_P_8, 65536},
        {both, 0, 8, 0, GR_TEXFMT_P_8, 87384},          // 87,381 rounded up to a multiple of 8
        {even, 0, 8, 0, GR_TEXFMT_P_8, 69912},          // levels 0, 2, 4, 6, 8: 69,905
        {odd, 0, 8, 0, GR_TEXFMT_P_8, 17480},           // levels 1, 3, 5, 7: 17,476
        {0, 0, 8, 0, GR_TEXFMT_P_8, 87384},             // any other mask keeps every level
        {7, 0, 8, 0, GR_TEXFMT_P_8, 87384},
        {both, 8, 8, 3, GR_TEXFMT_P_8, 256 * 32},
        {both, 8, 8, -3, GR_TEXFMT_P_8, 32 * 256},
        {both, 2, 2, 3, GR_TEXFMT_P_8, 8},              // 4 x 1: the height stays at least 1
        {both, 2, 2, 4, GR_TEXFMT_P_8, 16},             // aspect out of range: square
        {both, 9, 8, 0, GR_TEXFMT_P_8, 0},              // small above large
        {both, 12, 12, 0, GR_TEXFMT_ARGB_8888, 8},      // LOD out of range counts as one texel
        {both, -1, -1, 0, GR_TEXFMT_ARGB_8888, 8},
        {both, 0, 0, 0, GR_TEXFMT_ARGB_CMP_DXT1, 0},    // 1 x 1 DXT1: 4 / 8 = 0
        {both, 2, 2, 0, GR_TEXFMT_ARGB_CMP_DXT1, 8},
        {both, 2, 2, 0, GR_TEXFMT_ARGB_CMP_DXT5, 16},
        {both, 3, 3, 1, GR_TEXFMT_ARGB_CMP_FXT1, 16},   // 8 x 4
        {both, 11, 11, 0, GR_TEXFMT_ARGB_8888, 16777216},
        {both, 0, 11, 0, GR_TEXFMT_ARGB_8888, 22369624},
        {both, 8, 8, 0, 7, 65536},                       // codes without a rule: by their range
        {both, 8, 8, 0, 0x10, 262144},
        {both, 8, 8, 0, -5, 65536},                      // compared as a signed number
    };
    for (const auto& c : cases) {
        EXPECT_EQ(memRequired(c.mask, c.small, c.large, c.aspect, c.format), c.bytes)
            << "mask " << c.mask << " lods " << c.small << ".." << c.large << " aspect " << c.aspect << " format " << c.format;
    }
}

// Levels whose shorter side is at least one texel: bpp x (4^(L+1) - 4^S) / 3 / 2^|aspect|.
TEST(TexMemRequired, UncompressedChainsFollowTheClosedForm) {
    const int32_t formats[] = {GR_TEXFMT_RGB_332, GR_TEXFMT_RGB_565, GR_TEXFMT_ARGB_8888};
    const uint64_t bpp[] = {1, 2, 4};
    for (int f = 0; f < 3; ++f) {
        for (int32_t aspect = -3; aspect <= 3; ++aspect) {
            const int32_t a = aspect < 0 ? -aspect : aspect;
            for (int32_t small = a; small <= 11; ++small) {
                for (int32_t large = small; large <= 11; ++large) {
                    const uint64_t texels = (((uint64_t)1 << (2 * (large + 1))) - ((uint64_t)1 << (2 * small))) / 3 >> a;
                    const uint64_t expected = (texels * bpp[f] + 7) & ~(uint64_t)7;
                    ASSERT_EQ(memRequired(GR_MIPMAPLEVELMASK_BOTH, small, large, aspect, formats[f]), expected)
                        << formats[f] << " aspect " << aspect << " lods " << small << ".." << large;
                }
            }
        }
    }
}

TEST(TexMemRequired, CalcBuildsTheInfoAndNullInfoIsZero) {
    EXPECT_EQ(grTexCalcMemRequired(0, 8, 0, GR_TEXFMT_P_8), 87384u);
    EXPECT_EQ(grTexCalcMemRequired(8, 8, -3, GR_TEXFMT_RGB_565), 16384u);
    EXPECT_EQ(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, NULL), 0u);
    EXPECT_EQ(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, (GrTexInfo*)16), 0u);   // unreadable
}

TEST(TexAddresses, MinAndMaxByTmuSpaceAndHostMode) {
    const struct { int32_t uma, hostMode; GrChipID_t tmu; FxU32 max; } cases[] = {
        {0, 0, 0, 16777200}, {0, 0, 1, 16777200}, {0, 1, 0, 24999984}, {0, 2, 1, 24999984},
        {1, 0, 0, 49999984}, {1, 1, 1, 49999984}, {0, 0, 2, 0}, {1, 1, 2, 0},
        // Only a TMU above 1 (signed) answers 0: a negative one gets the space's answer.
        {0, 0, -1, 16777200}, {1, 0, -1, 49999984}, {0, 1, INT32_MIN, 24999984}, {0, 0, INT32_MAX, 0},
    };
    for (const auto& c : cases) {
        gTextureUMA = c.uma;
        gHostMode = c.hostMode;
        EXPECT_EQ(grTexMaxAddress(c.tmu), c.max) << c.uma << " " << c.hostMode << " " << c.tmu;
        EXPECT_EQ(grTexMinAddress(c.tmu), 0u);
    }
    gTextureUMA = 0;
    gHostMode = 0;
}

TEST(TexAddresses, FlatIndexAndDownloadClamp) {
    struct Case { int32_t uma; int tmu; int32_t address; int accepted; int64_t flat; };
    const Case cases[] = {
        {0, 0, 0, 1, 0},
        {0, 0, 50000000, 1, 49999999},
        {0, 0, -1, 1, 49999999},
        {0, 0, INT32_MIN, 1, 49999999},
        {0, 1, 25000000, 1, 49999999},
        {0, 1, -25000000, 1, 0},
        {0, 1, -25000001, 1, 49999999},
        {0, 1, 0, 1, 25000000},
        {1, 1, 25000000, 1, 25000000},   // shared space: no clamp
        {1, 1, 49999999, 1, 49999999},
        {1, 1, 50000000, 0, -1},         // outside the shared space: ignored, never wrapped
        {1, 1, -1, 0, -1},
        {0, 2, 0, 0, -1},
        {0, -1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        gTextureUMA = c.uma;
        int32_t address = c.address;
        EXPECT_EQ(texClampDownloadAddress(c.tmu, &address), c.accepted) << c.tmu << " " << c.address;
        if (c.accepted) {
            EXPECT_EQ(texFlatIndex(c.tmu, address), c.flat) << c.tmu << " " << c.address;
        }
    }
    gTextureUMA = 0;
    EXPECT_EQ(texFlatIndex(1, TEX_TMU1_TOP), -1);   // never past the table
    EXPECT_EQ(texFlatIndex(0, -1), -1);
    EXPECT_EQ(texSourceAddressValid(0, 50000000), 0);
    EXPECT_EQ(texSourceAddressValid(0, -1), 0);
    EXPECT_EQ(texSourceAddressValid(1, -25000000), 1);
    EXPECT_EQ(texSourceAddressValid(1, 30000000), 0);
    gTextureUMA = 1;
    EXPECT_EQ(texSourceAddressValid(1, 30000000), 1);
    EXPECT_EQ(texSourceAddressValid(1, 50000000), 0);
    gTextureUMA = 0;
}

}  // namespace
