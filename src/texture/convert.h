// Texel conversion: one level of raw Glide texels from texture memory into a locked Direct3D
// level (A8R8G8B8, or DXTn copied as it is), with the chroma keying of every step and the
// choice of alpha repair that follows a conversion.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct TexConvertResult {
    int32_t keyedTexels;        // texels the key, the range or the texture range made transparent
    uint32_t transparentTexels; // texels whose alpha was 0 straight out of the conversion
    int32_t complete;           // 0 when an FXT1 block needs a larger level: the download ends
};

// Converts rows firstRow..lastRow (inclusive, already clamped to the level) of a width x height
// level of Glide format `format` (after P8_6666 became P8) for TMU tmu.
//   src      the level's first byte in texture memory (its flat index); the rows converted start
//            at src + firstRow x (bytes of one texel row in texture memory);
//   srcAvail bytes that may be read from src (to the end of texture memory); anything past it
//            reads as zero;
//   dst      the locked level's bits, row 0; pitch its row pitch in bytes; dstRows the rows of
//            texels (block rows x 4 for DXTn) the locked level holds: nothing is written past it.
// Keying reads gState (chroma key mode and bytes, alpha combine, constant alpha), the chroma
// range and texture-chroma globals of the TMU, gTexAlphaFix and gTexRedownload; the tables are
// gTexPalette, gTexPaletteType and the NCC table gState.nccTable selects.
TexConvertResult convertTexLevel(uint32_t format, int tmu, uint32_t width, uint32_t height,
                                 const uint8_t* src, size_t srcAvail, uint32_t firstRow,
                                 uint32_t lastRow, uint8_t* dst, int32_t pitch, uint32_t dstRows);

// The alpha repair to run after a conversion of a width x height level: 0 none, 1 or 2. Only
// when the chroma key is on, keyedTexels > 0 and gTexAlphaFix is 0.
int texAlphaRepairMode(uint32_t format, int32_t keyedTexels, uint32_t transparentTexels,
                       uint32_t width, uint32_t height);
