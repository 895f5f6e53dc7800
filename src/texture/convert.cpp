// Texel conversion of one level into a locked A8R8G8B8 level (or a DXTn level, copied as it is).
// Every 8-bit format is one 256-entry table; every 16-bit format is the sum of a table of its low
// byte and a table of its high byte, since each format's fields expand independently per byte
// (the common 16-bit formats and FXT1 have vector forms where the processor offers them).
// Reads stop at the bytes the caller says exist (the rest reads as zero), writes at the level.
#include "texture/convert.h"
#include "texture/convert_wide.h"
#include "texture/fxt1.h"
#include "texture/keying.h"
#include "texture/texture_state.h"
#include "render/state.h"
#include "glide3x.h"
#include <string.h>
#include <cpuid.h>

int gTexVectorLimit = 3;

// AVX2 needs the processor's flag and a system that saves the YMM registers (XCR0 bits 1 and 2).
static int haveAvx2(unsigned leaf1c) {
    if ((leaf1c & (bit_OSXSAVE | bit_AVX)) != (bit_OSXSAVE | bit_AVX)) {
        return 0;
    }
    unsigned xcr0, xcr0High;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    unsigned a = 0, b = 0, c = 0, d = 0;
    return (xcr0 & 6) == 6 && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
}

int texVectorLevel() {
    static int level = -1;
    if (level < 0) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        const int known = __get_cpuid(1, &a, &b, &c, &d);
        level = known && (d & bit_SSE2) ? ((c & bit_SSSE3) ? (haveAvx2(c) ? 3 : 2) : 1) : 0;
    }
    return level < gTexVectorLimit ? level : gTexVectorLimit;
}

WideRun wideRun(uint32_t format) {
    const int level = texVectorLevel();
    if (level < 1) {
        return NULL;
    }
    if (level >= 3) {
        switch (format) {
        case GR_TEXFMT_RGB_565: return wideRgb565Avx2;
        case GR_TEXFMT_ARGB_1555: return wideArgb1555Avx2;
        case GR_TEXFMT_ARGB_4444: return wideArgb4444Avx2;
        case GR_TEXFMT_ALPHA_INTENSITY_88: return wideAi88Avx2;
        default: return NULL;
        }
    }
    switch (format) {
    case GR_TEXFMT_RGB_565: return wideRgb565;
    case GR_TEXFMT_ARGB_1555: return wideArgb1555;
    case GR_TEXFMT_ARGB_4444: return wideArgb4444;
    case GR_TEXFMT_ALPHA_INTENSITY_88: return wideAi88;
    default: return NULL;
    }
}

namespace {

constexpr uint32_t expand3(uint32_t v) { return v * 36 + (v >> 1); }
constexpr uint32_t expand5(uint32_t v) { return (v << 3) | (v >> 2); }
constexpr uint32_t expand6(uint32_t v) { return (v << 2) | (v >> 4); }

constexpr uint32_t rgb332(uint32_t v) {
    return (expand3(v >> 5) << 16) | (expand3((v >> 2) & 7) << 8) | ((v & 3) * 85);
}

struct Table8 {
    uint32_t v[256];
};

struct Table16 {
    uint32_t lo[256];
    uint32_t hi[256];
};

enum Fixed8 { F8_RGB332, F8_ALPHA, F8_INTENSITY, F8_AI44, F8_COUNT };
enum Fixed16 { F16_ARGB8332, F16_RGB565, F16_ARGB1555, F16_ARGB4444, F16_AI88, F16_COUNT };

constexpr uint32_t fixed8(int kind, uint32_t v) {
    switch (kind) {
    case F8_RGB332: return 0xFF000000u | rgb332(v);
    case F8_ALPHA: return v * 0x01010101u;
    case F8_INTENSITY: return 0xFF000000u | v * 0x010101u;
    default: return ((v >> 4) * 17) << 24 | ((v & 15) * 17) * 0x010101u;
    }
}

// The low and high byte's share of a 16-bit texel. Fields split by the byte boundary (green of
// 565 and 1555) expand as a sum: the replicated top bits come from the high byte alone.
constexpr uint32_t fixed16(int kind, int high, uint32_t v) {
    switch (kind) {
    case F16_ARGB8332: return high ? v << 24 : rgb332(v);
    case F16_RGB565:
        return high ? 0xFF000000u | expand5(v >> 3) << 16 | (((v & 7) << 5) | ((v & 7) >> 1)) << 8
                    : ((v >> 5) << 2) << 8 | expand5(v & 31);
    case F16_ARGB1555:
        return high ? ((v & 0x80) ? 0xFF000000u : 0) | expand5((v >> 2) & 31) << 16 |
                          (((v & 3) << 6) | ((v & 3) << 1)) << 8
                    : (((v >> 5) << 3) | (v >> 7)) << 8 | expand5(v & 31);
    case F16_ARGB4444:
        return high ? ((v >> 4) * 17) << 24 | ((v & 15) * 17) << 16 : ((v >> 4) * 17) << 8 | (v & 15) * 17;
    default: return high ? v << 24 : v * 0x010101u;
    }
}

struct FixedTables {
    Table8 t8[F8_COUNT];
    Table16 t16[F16_COUNT];
};

constexpr FixedTables makeFixedTables() {
    FixedTables t = {};
    for (uint32_t v = 0; v < 256; ++v) {
        for (int k = 0; k < F8_COUNT; ++k) {
            t.t8[k].v[v] = fixed8(k, v);
        }
        for (int k = 0; k < F16_COUNT; ++k) {
            t.t16[k].lo[v] = fixed16(k, 0, v);
            t.t16[k].hi[v] = fixed16(k, 1, v);
        }
    }
    return t;
}

constexpr FixedTables kFixed = makeFixedTables();

// One signed 9-bit field of an NCC I or Q entry.
inline int32_t nccField(uint32_t entry, int shift) {
    const int32_t v = (int32_t)((entry >> shift) & 0x1FF);
    return v >= 256 ? v - 512 : v;
}

inline uint32_t clamp255(int32_t v) {
    return v < 0 ? 0 : v > 255 ? 255 : (uint32_t)v;
}

// R, G, B of every YIQ_422 byte through the NCC table gState.nccTable selects (alpha 0).
void buildNccRgb(uint32_t out[256]) {
    const GuNccTable& table = gState.nccTable == 0 ? gNccTable0 : gNccTable1;
    for (uint32_t v = 0; v < 256; ++v) {
        const int32_t y = (int32_t)((table.packed_data[(v >> 4) >> 2] >> (8 * ((v >> 4) & 3))) & 0xFF);
        const uint32_t i = table.packed_data[4 + ((v >> 2) & 3)];
        const uint32_t q = table.packed_data[8 + (v & 3)];
        const uint32_t r = clamp255(y + nccField(i, 18) + nccField(q, 18));
        const uint32_t g = clamp255(y + nccField(i, 9) + nccField(q, 9));
        const uint32_t b = clamp255(y + nccField(i, 0) + nccField(q, 0));
        out[v] = r << 16 | g << 8 | b;
    }
}

// Bytes one texel occupies in texture memory, by the format code taken as signed.
inline uint32_t storedTexelBytes(uint32_t format) {
    const int32_t f = (int32_t)format;
    return f < 8 ? 1 : f < 16 ? 2 : 4;
}

// Copies count bytes at offset of the source into out, zero past the available bytes.
void readBounded(const uint8_t* src, size_t srcAvail, uint64_t offset, uint8_t* out, uint32_t count) {
    uint32_t have = 0;
    if (src != NULL && offset < srcAvail) {
        const uint64_t left = srcAvail - offset;
        have = left < count ? (uint32_t)left : count;
        memcpy(out, src + offset, have);
    }
    memset(out + have, 0, count - have);
}

struct Walk {
    const uint8_t* src;
    size_t srcAvail;
    uint8_t* dst;
    int32_t pitch;
};

inline uint32_t* dstRow(const Walk& w, uint32_t y) {
    return (uint32_t*)(w.dst + (size_t)y * (size_t)w.pitch);
}

// How a row of texels is made: from bytes per source texel and the tables.
struct RowRule {
    uint32_t bytes;          // 1, 2 or 4 bytes read per texel
    const uint32_t* lo;      // 8-bit table, or the 16-bit format's low-byte table
    const uint32_t* hi;      // 16-bit high-byte table
    WideRun wide;            // vector form of the same conversion (whole groups of 8), or NULL
};

void convertRun(const RowRule& rule, const uint8_t* s, uint32_t* d, uint32_t n) {
    if (rule.wide != NULL && n >= 8) {
        const uint32_t done = n & ~7u;
        rule.wide(s, d, done);
        s += (size_t)done * rule.bytes;
        d += done;
        n -= done;
    }
    if (rule.bytes == 1) {
        const uint32_t* t = rule.lo;
        uint32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            d[i] = t[s[i]];
            d[i + 1] = t[s[i + 1]];
            d[i + 2] = t[s[i + 2]];
            d[i + 3] = t[s[i + 3]];
        }
        for (; i < n; ++i) {
            d[i] = t[s[i]];
        }
    } else if (rule.bytes == 2) {
        const uint32_t* lo = rule.lo;
        const uint32_t* hi = rule.hi;
        uint32_t i = 0;
        for (; i + 2 <= n; i += 2) {
            uint32_t pair;
            memcpy(&pair, s + 2 * i, 4);
            d[i] = lo[pair & 0xFF] + hi[(pair >> 8) & 0xFF];
            d[i + 1] = lo[(pair >> 16) & 0xFF] + hi[pair >> 24];
        }
        for (; i < n; ++i) {
            d[i] = lo[s[2 * i]] + hi[s[2 * i + 1]];
        }
    } else {
        memcpy(d, s, (size_t)n * 4);
    }
}

TexConvertResult convertUncompressed(uint32_t format, const RowRule& rule, TexKeying& key, uint32_t width,
                                     uint32_t firstRow, uint32_t lastRow, const Walk& w) {
    TexConvertResult result = {0, 0, 1};
    const uint64_t readRow = (uint64_t)width * rule.bytes;
    uint64_t offset = (uint64_t)firstRow * width * storedTexelBytes(format);
    for (uint32_t y = firstRow; y <= lastRow; ++y, offset += readRow) {
        uint32_t* d = dstRow(w, y);
        if (w.src != NULL && offset + readRow <= w.srcAvail) {
            convertRun(rule, w.src + offset, d, width);
        } else {
            // The row runs past the available bytes: convert it in pieces read with a zero tail.
            uint8_t piece[1024];
            const uint32_t perPiece = 1024 / rule.bytes;
            for (uint32_t x = 0; x < width; x += perPiece) {
                const uint32_t n = width - x < perPiece ? width - x : perPiece;
                readBounded(w.src, w.srcAvail, offset + (uint64_t)x * rule.bytes, piece, n * rule.bytes);
                convertRun(rule, piece, d + x, n);
            }
        }
        texKeyTexels(&key, d, width);
    }
    return result;
}

TexConvertResult convertFxt1(TexKeying& key, uint32_t width, uint32_t height, uint32_t firstRow,
                             uint32_t lastRow, const Walk& w) {
    TexConvertResult result = {0, 0, 1};
    if (width < 4 || height < 4) {
        result.complete = 0;   // no block mode fits a level under 4 x 4
        return result;
    }
    const uint32_t blocksWide = width >= 8 ? width / 8 : 1;
    const uint32_t columns = width >= 8 ? 8 : 4;
    const uint32_t stride = (uint32_t)w.pitch / 4;
    const Fxt1Decoder decode = fxt1Decoder();
    for (uint32_t by = firstRow / 4; by <= lastRow / 4; ++by) {
        const uint32_t rows = lastRow - by * 4 + 1 < 4 ? lastRow - by * 4 + 1 : 4;
        const uint64_t rowOffset = (uint64_t)by * blocksWide * 16;
        uint32_t decoded = 0;
        if (rows == 4 && w.src != NULL && rowOffset + (uint64_t)blocksWide * 16 <= w.srcAvail) {
            // The usual case: the whole block row at once, straight into the lock.
            decoded = decode(w.src + rowOffset, blocksWide, width, height, dstRow(w, by * 4), stride);
        } else {
            // Blocks past the available bytes read as zero; a lock that ends inside this block
            // row gets the rows it holds.
            for (; decoded < blocksWide; ++decoded) {
                uint8_t block[16];
                readBounded(w.src, w.srcAvail, rowOffset + (uint64_t)decoded * 16, block, 16);
                uint32_t texels[32];
                if (decode(block, 1, width, height, texels, 8) == 0) {
                    break;
                }
                for (uint32_t r = 0; r < rows; ++r) {
                    memcpy(dstRow(w, by * 4 + r) + decoded * 8, texels + r * 8, columns * 4);
                }
            }
        }
        if (key.active) {
            for (uint32_t r = 0; r < rows; ++r) {
                texKeyTexels(&key, dstRow(w, by * 4 + r), decoded * columns);
            }
        }
        if (decoded < blocksWide) {
            result.complete = 0;
            return result;
        }
    }
    return result;
}

// DXTn blocks are copied as they are: the level's bytes (width x height / 2 for DXT1, width x
// height for the others) fill block rows of the level's block width, each at the locked pitch.
void copyDxt(uint32_t format, uint32_t width, uint32_t height, uint32_t firstRow, uint32_t lastRow, const Walk& w) {
    const uint32_t blockBytes = format == GR_TEXFMT_ARGB_CMP_DXT1 ? 8 : 16;
    const uint64_t levelBytes = format == GR_TEXFMT_ARGB_CMP_DXT1 ? (uint64_t)width * height / 2 : (uint64_t)width * height;
    const uint64_t blockRowBytes = (uint64_t)((width + 3) / 4) * blockBytes;
    for (uint32_t b = firstRow / 4; b <= lastRow / 4; ++b) {
        const uint64_t start = (uint64_t)b * blockRowBytes;
        if (start >= levelBytes) {
            break;
        }
        uint64_t n = levelBytes - start < blockRowBytes ? levelBytes - start : blockRowBytes;
        if (n > (uint64_t)w.pitch) {
            n = (uint64_t)w.pitch;
        }
        uint8_t* d = w.dst + (size_t)b * (size_t)w.pitch;
        uint64_t have = 0;
        if (w.src != NULL && start < w.srcAvail) {
            have = w.srcAvail - start < n ? w.srcAvail - start : n;
            memcpy(d, w.src + start, (size_t)have);
        }
        memset(d + have, 0, (size_t)(n - have));
    }
}

} // namespace

TexConvertResult convertTexLevel(uint32_t format, int tmu, uint32_t width, uint32_t height,
                                 const uint8_t* src, size_t srcAvail, uint32_t firstRow,
                                 uint32_t lastRow, uint8_t* dst, int32_t pitch, uint32_t dstRows) {
    TexConvertResult result = {0, 0, 1};
    if (dst == NULL || pitch <= 0 || width == 0 || height == 0) {
        return result;
    }
    if (lastRow >= height) {
        lastRow = height - 1;
    }
    if (dstRows == 0 || firstRow > lastRow) {
        return result;
    }
    const Walk walk = {src, src != NULL ? srcAvail : 0, dst, pitch};

    if (format >= GR_TEXFMT_ARGB_CMP_DXT1 && format <= GR_TEXFMT_ARGB_CMP_DXT5) {
        // Whole block rows; never keyed, so the texture stays valid DXTn.
        if (lastRow / 4 >= dstRows / 4) {
            if (dstRows < 4) {
                return result;
            }
            lastRow = (dstRows / 4) * 4 - 1;
        }
        if (firstRow > lastRow) {
            return result;
        }
        copyDxt(format, width, height, firstRow, lastRow, walk);
        return result;
    }

    // A8R8G8B8 destinations: whole texels, and every written row must fit the lock.
    if ((uint64_t)width * 4 > (uint64_t)pitch || (pitch & 3) != 0) {
        return result;
    }
    TexKeying key;
    texKeyingBegin(&key, format, tmu);

    if (format == GR_TEXFMT_ARGB_CMP_FXT1) {
        // Whole block rows, as far as the level and the lock hold texel rows.
        firstRow &= ~3u;
        lastRow |= 3u;
        const uint32_t rows = height < dstRows ? height : dstRows;
        if (lastRow >= rows) {
            lastRow = rows - 1;
        }
        if (firstRow > lastRow) {
            return result;
        }
        result = convertFxt1(key, width, height, firstRow, lastRow, walk);
    } else {
        if (lastRow >= dstRows) {
            lastRow = dstRows - 1;
        }
        if (firstRow > lastRow) {
            return result;
        }
        uint32_t table8[256];
        Table16 table16;
        RowRule rule = {2, NULL, NULL, NULL};
        switch (format) {
        case GR_TEXFMT_RGB_332: rule = {1, kFixed.t8[F8_RGB332].v, NULL, NULL}; break;
        case GR_TEXFMT_ALPHA_8: rule = {1, kFixed.t8[F8_ALPHA].v, NULL, NULL}; break;
        case GR_TEXFMT_INTENSITY_8: rule = {1, kFixed.t8[F8_INTENSITY].v, NULL, NULL}; break;
        case GR_TEXFMT_ALPHA_INTENSITY_44: rule = {1, kFixed.t8[F8_AI44].v, NULL, NULL}; break;
        case GR_TEXFMT_YIQ_422:
            buildNccRgb(table8);
            for (uint32_t v = 0; v < 256; ++v) {
                table8[v] |= 0xFF000000u;
            }
            rule = {1, table8, NULL, NULL};
            break;
        case GR_TEXFMT_P_8:
        case GR_TEXFMT_P_8_6666_EXT: {
            const uint32_t alphaMask = gTexPaletteType == GR_TEXTABLE_PALETTE_6666_EXT ? 0xFFFFFFFFu : 0x00FFFFFFu;
            for (uint32_t v = 0; v < 256; ++v) {
                table8[v] = (gTexPalette[v] & alphaMask) | (~alphaMask & 0xFF000000u);
            }
            rule = {1, table8, NULL, NULL};
            break;
        }
        case GR_TEXFMT_ARGB_8332: rule = {2, kFixed.t16[F16_ARGB8332].lo, kFixed.t16[F16_ARGB8332].hi, NULL}; break;
        case GR_TEXFMT_RGB_565: rule = {2, kFixed.t16[F16_RGB565].lo, kFixed.t16[F16_RGB565].hi, wideRun(format)}; break;
        case GR_TEXFMT_ARGB_1555: rule = {2, kFixed.t16[F16_ARGB1555].lo, kFixed.t16[F16_ARGB1555].hi, wideRun(format)}; break;
        case GR_TEXFMT_ARGB_4444: rule = {2, kFixed.t16[F16_ARGB4444].lo, kFixed.t16[F16_ARGB4444].hi, wideRun(format)}; break;
        case GR_TEXFMT_ALPHA_INTENSITY_88: rule = {2, kFixed.t16[F16_AI88].lo, kFixed.t16[F16_AI88].hi, wideRun(format)}; break;
        case GR_TEXFMT_ARGB_8888: rule = {4, NULL, NULL, NULL}; break;
        case GR_TEXFMT_AYIQ_8422:
            buildNccRgb(table16.lo);
            rule = {2, table16.lo, kFixed.t16[F16_AI88].hi, NULL};   // alpha from the high byte
            break;
        default:
            // AP_88, and every code without a rule of its own: alpha from the high byte, the
            // palette's colour by the low byte; two bytes a texel whatever the stored size.
            for (uint32_t v = 0; v < 256; ++v) {
                table16.lo[v] = gTexPalette[v] & 0x00FFFFFFu;
            }
            rule = {2, table16.lo, kFixed.t16[F16_AI88].hi, NULL};
            break;
        }
        result = convertUncompressed(format, rule, key, width, firstRow, lastRow, walk);
    }
    result.keyedTexels = key.keyedTexels;
    result.transparentTexels = key.transparentTexels;
    return result;
}
