// Chroma keying baked into converted texels (global key with its ALPHA_8 rule, chroma range,
// texture chroma range), the counts a conversion reports, and the choice of alpha repair that
// follows a keyed conversion.
#include "texture/keying.h"
#include "texture/convert.h"
#include "texture/texture_state.h"
#include "render/raster.h"
#include "render/state.h"
#include "glide3x.h"

// Builds a snapshot of the key, range and repair settings, applies it to runs of converted texels,
// and turns the resulting counts into a repair mode. texKeyingBegin must run first, because it
// zeroes the counts that each texKeyTexels call adds to. Those counts are then arguments to
// texAlphaRepairMode, which reads the key mode and alpha fix from the globals again rather than
// from the snapshot.
static void orderBounds(uint8_t lo, uint8_t hi, uint8_t* outLo, uint8_t* outHi) {
    *outLo = lo < hi ? lo : hi;
    *outHi = lo < hi ? hi : lo;
}

void texKeyingBegin(TexKeying* k, uint32_t format, int tmu) {
    k->keyOn = gState.chromakeyMode == 1;
    k->alpha8 = format == GR_TEXFMT_ALPHA_8;
    k->alpha8Keys = k->alpha8 && gState.alphaCombine[3] != GR_COMBINE_OTHER_TEXTURE && gTexRedownload == 1;
    k->wide = format >= 8;
    k->alphaFix = gTexAlphaFix;
    k->keyRgb = ((uint32_t)gState.chromakeyBytes[0] << 16) | ((uint32_t)gState.chromakeyBytes[1] << 8) |
                gState.chromakeyBytes[2];
    k->constantAlpha = (uint32_t)gState.constantColorBytes[3] << 24;
    k->rangeOn = gChromaRangeMode == 1;
    orderBounds(gChromaRangeMinR, gChromaRangeMaxR, &k->rangeLo[0], &k->rangeHi[0]);
    orderBounds(gChromaRangeMinG, gChromaRangeMaxG, &k->rangeLo[1], &k->rangeHi[1]);
    orderBounds(gChromaRangeMinB, gChromaRangeMaxB, &k->rangeLo[2], &k->rangeHi[2]);
    k->texRangeOn = 0;
    // The per-TMU arrays are indexed only for TMU 0 or 1. For any other value the texture bounds
    // stay unset, which texRangeOn at 0 keeps from being read.
    if (tmu == 0 || tmu == 1) {
        k->texRangeOn = gTexChromaMode[tmu] == 1;
        orderBounds(gTexChromaRangeMinR[tmu], gTexChromaRangeMaxR[tmu], &k->texRangeLo[0], &k->texRangeHi[0]);
        orderBounds(gTexChromaRangeMinG[tmu], gTexChromaRangeMaxG[tmu], &k->texRangeLo[1], &k->texRangeHi[1]);
        orderBounds(gTexChromaRangeMinB[tmu], gTexChromaRangeMaxB[tmu], &k->texRangeLo[2], &k->texRangeHi[2]);
    }
    k->active = k->keyOn || k->rangeOn || k->texRangeOn;
    k->keyedTexels = 0;
    k->transparentTexels = 0;
}

// Bounds are inclusive and all three channels must lie inside; alpha is ignored, so earlier alpha
// changes cannot affect the result.
static inline int insideRange(uint32_t c, const uint8_t* lo, const uint8_t* hi) {
    const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r >= lo[0] && r <= hi[0] && g >= lo[1] && g <= hi[1] && b >= lo[2] && b <= hi[2];
}

void texKeyTexels(TexKeying* k, uint32_t* texels, uint32_t count) {
    if (!k->active) {
        return;
    }
    int32_t keyed = 0;
    uint32_t transparent = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t c = texels[i];
        if (k->keyOn) {
            const int matches = (c & 0x00FFFFFF) == k->keyRgb;
            if (k->alpha8) {
                // For ALPHA_8 the count is of texels made opaque, not of those matching the key.
                if (k->alpha8Keys && !matches) {
                    c |= 0xFF000000;
                    ++keyed;
                }
            } else {
                // This runs before the key clears alpha, so the count covers only texels that
                // arrived transparent, matching ones included.
                if ((c >> 24) == 0) {
                    if (k->alphaFix == 1) {
                        c |= 0xFF000000;
                    } else if (k->alphaFix == 0) {
                        ++transparent;
                    }
                }
                if (matches) {
                    c &= 0x00FFFFFF;
                    ++keyed;
                } else if (k->alphaFix == 2 && k->wide && (c >> 24) == 0) {
                    // Alpha is known to be zero here, so OR is enough to set it.
                    c |= k->constantAlpha;
                }
            }
        }
        // The tests are independent: a texel hit by the key and both ranges adds three to keyed,
        // which can therefore exceed count.
        if (k->rangeOn && insideRange(c, k->rangeLo, k->rangeHi)) {
            c &= 0x00FFFFFF;
            ++keyed;
        }
        if (k->texRangeOn && insideRange(c, k->texRangeLo, k->texRangeHi)) {
            c &= 0x00FFFFFF;
            ++keyed;
        }
        texels[i] = c;
    }
    k->keyedTexels += keyed;
    k->transparentTexels += transparent;
}

// The ratio thresholds are the single-precision values, compared with the ratio in double.
static const float kRepairAll = 0.97f;
static const float kRepair1555All = 0.99f;
static const float kRepair1555Some = 0.11f;
static const float kRepair1555Few = 0.06f;

int texAlphaRepairMode(uint32_t format, int32_t keyedTexels, uint32_t transparentTexels,
                       uint32_t width, uint32_t height) {
    // Transparent texels are counted only while the alpha fix is 0, so a conversion already under
    // repair selects no further one.
    if (gState.chromakeyMode != 1 || keyedTexels <= 0 || gTexAlphaFix != 0) {
        return 0;
    }
    const double texels = (double)width * (double)height;
    if (texels <= 0.0) {
        return 0;
    }
    const double ratio = (double)transparentTexels / texels;
    if (format == GR_TEXFMT_ARGB_1555) {
        // Thresholds must be tested from high to low. In a 64x64 level (4096 texels), 4096
        // transparent gives 1, 2048 (0.5) gives 2, 400 (about 0.098) gives 1 and 200 (about 0.049)
        // gives 0.
        if (ratio > (double)kRepair1555All) {
            return 1;
        }
        if (ratio > (double)kRepair1555Some) {
            return 2;
        }
        if (ratio > (double)kRepair1555Few) {
            return 1;
        }
        return 0;
    }
    return ratio > (double)kRepairAll ? 1 : 0;
}
