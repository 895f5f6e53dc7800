// FXT1 block decoding. A block is a 128-bit little-endian value: texel indices in the low bits
// (2 bits a texel, 3 in HI mode), colours (RGB555, blue in the low bits) above them and the mode
// in bits 125-127. Each half (columns 0-3, then 4-7) numbers its 16 texels row by row; every
// mode first builds the half's small colour table, then each texel is one table look-up.
#include "texture/fxt1.h"
#include "texture/convert_wide.h"
#include <string.h>

static inline uint32_t expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}

static inline uint32_t expand6(uint32_t v) {
    return (v << 2) | (v >> 4);
}

static inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Bits [pos, pos + count) of the block's upper 64 bits (block bits 64-127), pos relative to 64.
static inline uint32_t upperBits(uint64_t hi, uint32_t pos, uint32_t count) {
    return (uint32_t)(hi >> pos) & ((1u << count) - 1);
}

struct Rgb5 {
    uint32_t r, g, b;
};

static inline Rgb5 rgb555(uint32_t v) {
    Rgb5 c = {(v >> 10) & 31, (v >> 5) & 31, v & 31};
    return c;
}

// Writes a half's 16 texels from 2-bit indices (bits 0-31 of indexBits) through a 4-entry table,
// row r of the half at out + r x stride.
static inline void writeHalf2(uint32_t indexBits, const uint32_t* table, uint32_t* out, uint32_t stride) {
    for (int r = 0; r < 4; ++r, out += stride, indexBits >>= 8) {
        out[0] = table[indexBits & 3];
        out[1] = table[(indexBits >> 2) & 3];
        out[2] = table[(indexBits >> 4) & 3];
        out[3] = table[(indexBits >> 6) & 3];
    }
}

// The same for 3-bit indices (bits 0-47 of indexBits) and an 8-entry table.
static inline void writeHalf3(uint64_t indexBits, const uint32_t* table, uint32_t* out, uint32_t stride) {
    for (int r = 0; r < 4; ++r, out += stride) {
        const uint32_t row = (uint32_t)(indexBits >> (12 * r));
        out[0] = table[row & 7];
        out[1] = table[(row >> 3) & 7];
        out[2] = table[(row >> 6) & 7];
        out[3] = table[(row >> 9) & 7];
    }
}

static void mixedTable(uint64_t lo, uint64_t hi, int right, uint32_t table[4]) {
    const uint32_t base = right ? 30 : 0;   // colour A at block bit 64 or 94
    const Rgb5 a = rgb555(upperBits(hi, base, 15));
    const Rgb5 b = rgb555(upperBits(hi, base + 15, 15));
    const uint32_t glsb = upperBits(hi, right ? 62 : 61, 1);
    const uint32_t selb = (uint32_t)(lo >> (right ? 63 : 31)) & 1;
    const uint32_t bg = (b.g << 1) | glsb;
    if (upperBits(hi, 60, 1) == 0) {
        const uint32_t ag = (a.g << 1) | (glsb ^ selb);
        for (uint32_t t = 0; t < 4; ++t) {
            const uint32_t r = (a.r * (3 - t) + b.r * t + 1) / 3;
            const uint32_t g = (ag * (3 - t) + bg * t + 1) / 3;
            const uint32_t bl = (a.b * (3 - t) + b.b * t + 1) / 3;
            table[t] = argb(255, expand5(r), expand6(g), expand5(bl));
        }
    } else {
        const uint32_t ag = a.g << 1;
        for (uint32_t t = 0; t < 3; ++t) {
            const uint32_t r = (a.r * (2 - t) + b.r * t) / 2;
            const uint32_t g = (ag * (2 - t) + bg * t) / 2;
            const uint32_t bl = (a.b * (2 - t) + b.b * t) / 2;
            table[t] = argb(255, expand5(r), expand6(g), expand5(bl));
        }
        table[3] = 0;
    }
}

static void decodeHi(uint64_t lo, uint64_t hi, uint32_t* out, uint32_t stride, int both) {
    const Rgb5 c0 = rgb555(upperBits(hi, 32, 15));
    const Rgb5 c1 = rgb555(upperBits(hi, 47, 15));
    uint32_t table[8];
    for (uint32_t t = 0; t < 7; ++t) {
        const uint32_t r = (c0.r * (6 - t) + c1.r * t + 2) / 6;
        const uint32_t g = (c0.g * (6 - t) + c1.g * t + 2) / 6;
        const uint32_t b = (c0.b * (6 - t) + c1.b * t + 2) / 6;
        table[t] = argb(255, expand5(r), expand5(g), expand5(b));
    }
    table[7] = 0;
    // 3-bit indices over block bits 0-95: the left half's 16 in bits 0-47, the right's in 48-95.
    const uint64_t left = lo & 0xFFFFFFFFFFFFull;
    const uint64_t right = (lo >> 48) | ((hi & 0xFFFFFFFFull) << 16);
    writeHalf3(left, table, out, stride);
    if (both) {
        writeHalf3(right, table, out + 4, stride);
    }
}

static void decodeChroma(uint64_t lo, uint64_t hi, uint32_t* out, uint32_t stride, int both) {
    uint32_t table[4];
    for (uint32_t t = 0; t < 4; ++t) {
        const Rgb5 c = rgb555(upperBits(hi, 15 * t, 15));
        table[t] = argb(255, expand5(c.r), expand5(c.g), expand5(c.b));
    }
    writeHalf2((uint32_t)lo, table, out, stride);
    if (both) {
        writeHalf2((uint32_t)(lo >> 32), table, out + 4, stride);
    }
}

static void decodeAlpha(uint64_t lo, uint64_t hi, uint32_t* out, uint32_t stride, int both) {
    Rgb5 c[3];
    uint32_t alpha[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = rgb555(upperBits(hi, 15 * i, 15));
        alpha[i] = upperBits(hi, 45 + 5 * i, 5);
    }
    uint32_t left[4], right[4];
    if (upperBits(hi, 60, 1) == 1) {
        for (uint32_t t = 0; t < 4; ++t) {
            for (int half = 0; half < 2; ++half) {
                const int first = half == 0 ? 0 : 2;
                const uint32_t a = (alpha[first] * (3 - t) + alpha[1] * t + 1) / 3;
                const uint32_t r = (c[first].r * (3 - t) + c[1].r * t + 1) / 3;
                const uint32_t g = (c[first].g * (3 - t) + c[1].g * t + 1) / 3;
                const uint32_t b = (c[first].b * (3 - t) + c[1].b * t + 1) / 3;
                (half == 0 ? left : right)[t] = argb(expand5(a), expand5(r), expand5(g), expand5(b));
            }
        }
    } else {
        for (int t = 0; t < 3; ++t) {
            left[t] = right[t] = argb(expand5(alpha[t]), expand5(c[t].r), expand5(c[t].g), expand5(c[t].b));
        }
        left[3] = right[3] = 0;
    }
    writeHalf2((uint32_t)lo, left, out, stride);
    if (both) {
        writeHalf2((uint32_t)(lo >> 32), right, out + 4, stride);
    }
}

static int decodeBlock(const uint8_t* block, uint32_t width, uint32_t height, uint32_t* out, uint32_t stride) {
    uint32_t w[4];
    memcpy(w, block, 16);
    const uint64_t lo = (uint64_t)w[1] << 32 | w[0];
    const uint64_t hi = (uint64_t)w[3] << 32 | w[2];
    const uint32_t mode = w[3] >> 29;   // bits 127, 126, 125
    const int both = width >= 8;
    if (mode & 4) {
        if (width < 4 || height < 4) {
            return 0;
        }
        uint32_t table[4];
        mixedTable(lo, hi, 0, table);
        writeHalf2(w[0], table, out, stride);
        if (both) {
            mixedTable(lo, hi, 1, table);
            writeHalf2(w[1], table, out + 4, stride);
        }
        return 1;
    }
    if (width < 8 || height < 4) {
        return 0;
    }
    if ((mode & 2) == 0) {
        decodeHi(lo, hi, out, stride, both);
    } else if ((mode & 1) == 0) {
        decodeChroma(lo, hi, out, stride, both);
    } else {
        decodeAlpha(lo, hi, out, stride, both);
    }
    return 1;
}

uint32_t fxt1DecodeBlocks(const uint8_t* blocks, uint32_t count, uint32_t width, uint32_t height, uint32_t* out,
                          uint32_t stride) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!decodeBlock(blocks + 16 * i, width, height, out + 8 * i, stride)) {
            return i;
        }
    }
    return count;
}

Fxt1Decoder fxt1Decoder() {
    const int level = texVectorLevel();
    return level >= 3 ? fxt1DecodeBlocksAvx2 : level == 2 ? fxt1DecodeBlocksWide : fxt1DecodeBlocks;
}
