// Chroma keying of converted texels: the state one conversion keys with, taken once before the
// walk, and the pass over a run of A8R8G8B8 texels just written into the locked level.
#pragma once
#include <stdint.h>

struct TexKeying {
    int32_t active;          // 0: no test is on, the pass may be skipped
    int32_t keyOn;           // global chroma key
    int32_t alpha8;          // GR_TEXFMT_ALPHA_8: the key only makes unmatched texels opaque
    int32_t alpha8Keys;      // ... and only on a re-conversion without the texture as alpha other
    int32_t wide;            // format of 16 bits or more (or FXT1): repair mode 2 applies
    int32_t alphaFix;        // gTexAlphaFix
    uint32_t keyRgb;         // the key as 0x00RRGGBB
    uint32_t constantAlpha;  // the constant colour's alpha, in bits 24-31
    int32_t rangeOn;
    uint8_t rangeLo[3], rangeHi[3];       // R, G, B, each pair ordered lo <= hi
    int32_t texRangeOn;
    uint8_t texRangeLo[3], texRangeHi[3];
    int32_t keyedTexels;
    uint32_t transparentTexels;
};

// Reads the key, range and repair state for a conversion of `format` on TMU tmu (a TMU outside
// 0..1 has no texture range) and zeroes the counts.
void texKeyingBegin(TexKeying* k, uint32_t format, int tmu);

// Keys count texels (0xAARRGGBB) in place and adds to the counts.
void texKeyTexels(TexKeying* k, uint32_t* texels, uint32_t count);
