// SSSE3 FXT1 block decoding. Each mode builds its colour table in 16-bit lanes (blue, green,
// red, alpha of two entries a register: weighted sums, division by multiplication, bit
// replication by multiplication), packs it to four 32-bit entries, and writes a row of four
// texels with one byte shuffle whose control comes from the row's indices through a table.
// The AVX2 form builds the same tables and writes a whole block row of 8 texels with one
// 8-entry permute, its indices shifted out of the block lane by lane. Texel for texel the same
// result as the plain decoder; each form called only where the processor has its instructions.
#include "texture/convert_wide.h"
#include <immintrin.h>
#include <string.h>

#pragma GCC target("ssse3")

namespace {

struct ShuffleTables {
    // By a byte of four 2-bit indices: the shuffle that picks entry index k for texel k.
    uint8_t pick[256][16];
    // By the 12 bits of four 3-bit indices t: byte k is texel k's entry offset (t & 3) x 4, with
    // 0x80 (a shuffle control that gives zero) when t is 4 or more.
    uint32_t hiPick[4096];
    // MIXED green low bits by (A left, A right, B left, B right) in bits 0-3: 16-bit lanes of
    // colour A's two entries (green lanes 1 and 5), then colour B's.
    uint16_t greenLow[16][2][8];
};

constexpr ShuffleTables makeShuffleTables() {
    ShuffleTables t = {};
    for (int b = 0; b < 256; ++b) {
        for (int k = 0; k < 4; ++k) {
            for (int c = 0; c < 4; ++c) {
                t.pick[b][4 * k + c] = (uint8_t)(((b >> (2 * k)) & 3) * 4 + c);
            }
        }
    }
    for (int x = 0; x < 4096; ++x) {
        uint32_t pick = 0;
        for (int k = 0; k < 4; ++k) {
            const uint32_t index = (x >> (3 * k)) & 7;
            pick |= ((index & 3) * 4 | (index & 4 ? 0x80 : 0)) << (8 * k);
        }
        t.hiPick[x] = pick;
    }
    for (int m = 0; m < 16; ++m) {
        for (int colour = 0; colour < 2; ++colour) {
            t.greenLow[m][colour][1] = (uint16_t)((m >> (2 * colour)) & 1);
            t.greenLow[m][colour][5] = (uint16_t)((m >> (2 * colour + 1)) & 1);
        }
    }
    return t;
}

alignas(16) constexpr ShuffleTables kShuffle = makeShuffleTables();

inline __m128i pickShuffle(uint32_t indexByte) {
    return _mm_load_si128((const __m128i*)kShuffle.pick[indexByte & 0xFF]);
}

// Two entries per register in lanes (blue, green, red, alpha): weights p for the first, q for
// the second.
inline __m128i weights(int p, int q) {
    return _mm_set_epi16((short)q, (short)q, (short)q, (short)q, (short)p, (short)p, (short)p, (short)p);
}

// The 5-bit blue, green and red of two RGB555 values (alpha lanes 0): both values in one
// register, each spread over its four lanes, each lane shifted so its field ends at bit 15.
inline __m128i colorLanes(uint32_t v0, uint32_t v1) {
    const __m128i both = _mm_cvtsi32_si128((int)((v0 & 0xFFFF) | v1 << 16));
    const __m128i spread = _mm_shuffle_epi8(both, _mm_set_epi8(3, 2, 3, 2, 3, 2, 3, 2, 1, 0, 1, 0, 1, 0, 1, 0));
    return _mm_srli_epi16(_mm_mullo_epi16(spread, _mm_set_epi16(0, 2, 64, 2048, 0, 2, 64, 2048)), 11);
}

// Replicates each lane's field to 8 bits: 528 for 5-bit fields, 260 for 6-bit ones, 0 to clear.
inline __m128i expandLanes(__m128i v, __m128i multipliers) {
    return _mm_srli_epi16(_mm_mullo_epi16(v, multipliers), 6);
}

inline __m128i divide3(__m128i v) {
    return _mm_mulhi_epu16(v, _mm_set1_epi16(21846));
}

inline __m128i divide6(__m128i v) {
    return _mm_mulhi_epu16(v, _mm_set1_epi16(10923));
}

// Alpha 255 in the entries whose flag is set (entry k: bit k).
inline __m128i opaqueEntries(int flags) {
    return _mm_set_epi32(flags & 8 ? (int)0xFF000000 : 0, flags & 4 ? (int)0xFF000000 : 0,
                         flags & 2 ? (int)0xFF000000 : 0, flags & 1 ? (int)0xFF000000 : 0);
}

inline __m128i packEntries(__m128i e01, __m128i e23) {
    return _mm_packus_epi16(e01, e23);
}

// Writes a 4 x 4 half from 2-bit indices through a 4-entry table.
inline void writeHalf2(uint32_t indexBits, __m128i table, uint32_t* out, uint32_t stride) {
    for (int r = 0; r < 4; ++r, out += stride, indexBits >>= 8) {
        _mm_storeu_si128((__m128i*)out, _mm_shuffle_epi8(table, pickShuffle(indexBits)));
    }
}

// Writes a 4 x 4 half from 3-bit indices (rows of 12 bits) through entries 0-3 and 4-7.
inline void writeRow3(uint32_t rowBits, __m128i low, __m128i high, uint32_t* out) {
    // Each texel's offset spread over its four bytes plus 0-3. Texels of entries 4-7 take zero
    // from the low entries, the others zero from the high ones.
    const __m128i offsets = _mm_cvtsi32_si128((int)kShuffle.hiPick[rowBits & 0xFFF]);
    const __m128i pick = _mm_add_epi8(_mm_shuffle_epi8(offsets, _mm_set_epi8(3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0)),
                                      _mm_set_epi8(3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0));
    const __m128i a = _mm_shuffle_epi8(low, pick);
    const __m128i b = _mm_shuffle_epi8(high, _mm_xor_si128(pick, _mm_set1_epi8((char)0x80)));
    _mm_storeu_si128((__m128i*)out, _mm_or_si128(a, b));
}

// From four entries of both halves at once (each register: the left half's entry, then the
// right half's) the two halves' tables.
inline void splitHalves(__m128i e0, __m128i e1, __m128i e2, __m128i e3, __m128i* left, __m128i* right) {
    const __m128i p01 = _mm_shuffle_epi32(_mm_packus_epi16(e0, e1), _MM_SHUFFLE(3, 1, 2, 0));   // 0L 1L 0R 1R
    const __m128i p23 = _mm_shuffle_epi32(_mm_packus_epi16(e2, e3), _MM_SHUFFLE(3, 1, 2, 0));
    *left = _mm_unpacklo_epi64(p01, p23);
    *right = _mm_unpackhi_epi64(p01, p23);
}

// Entries 1 and 2 of a three-step ramp from e0 to e3: (2 e0 + e3 + 1) / 3 and (e0 + 2 e3 + 1) / 3.
inline void rampInside(__m128i e0, __m128i e3, __m128i* e1, __m128i* e2) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(e0, e3), _mm_set1_epi16(1));
    *e1 = divide3(_mm_add_epi16(sum, e0));
    *e2 = divide3(_mm_add_epi16(sum, e3));
}

inline __attribute__((always_inline)) __m128i hiPair(__m128i c0, __m128i c1, __m128i w0, __m128i w1, __m128i expand) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c0, w0), _mm_mullo_epi16(c1, w1)), _mm_set1_epi16(2));
    return expandLanes(divide6(sum), expand);
}

// Bits [bit, bit + count) of the block, for bits 64-127 (hi holds them).
inline uint32_t field(uint64_t hi, int bit, int count) {
    return (uint32_t)(hi >> (bit - 64)) & ((1u << count) - 1);
}

// Where mask is set, a; elsewhere b.
inline __m128i select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The alpha lanes of two entries set to a0 and a1.
inline __m128i withAlpha(__m128i lanes, uint32_t a0, uint32_t a1) {
    return _mm_or_si128(lanes, _mm_set_epi16((short)a1, 0, 0, 0, (short)a0, 0, 0, 0));
}

} // namespace

namespace {

enum BlockKind { kNoFit, kTwoBit, kThreeBit };

// The block's colour tables: with 2-bit indices the left half's 4 entries in *t0 and the right
// half's in *t1; with 3-bit indices (HI) entries 0-3 in *t0 and 4-7 in *t1. kNoFit where the
// level cannot hold the block's mode.
inline __attribute__((always_inline)) BlockKind blockTables(const uint32_t w[4], uint32_t width, uint32_t height,
                                                            __m128i* t0, __m128i* t1) {
    const uint32_t mode = w[3] >> 29;   // bits 127, 126, 125
    // Colour fields of the upper 64 bits (block bits 64-127), by their block bit.
    const uint64_t hi = (uint64_t)w[3] << 32 | w[2];
    const __m128i rgb5 = _mm_set_epi16(0, 528, 528, 528, 0, 528, 528, 528);

    if (mode & 4) {
        if (width < 4 || height < 4) {
            return kNoFit;
        }
        // Both halves at once: colour A and B of the left half, then of the right.
        const int alphaFlag = (int)field(hi, 124, 1);
        const uint32_t glsbLeft = field(hi, 125, 1), glsbRight = field(hi, 126, 1);
        const uint32_t selbLeft = (w[0] >> 31) & 1, selbRight = (w[1] >> 31) & 1;
        const __m128i green = _mm_set_epi16(0, 0, -1, 0, 0, 0, -1, 0);
        __m128i a = colorLanes(field(hi, 64, 15), field(hi, 94, 15));
        __m128i b = colorLanes(field(hi, 79, 15), field(hi, 109, 15));
        // Six-bit greens: B's low bit is glsb; A's is glsb ^ selb, or 0 with the alpha flag.
        const uint32_t lowA = ((glsbLeft ^ selbLeft) | (glsbRight ^ selbRight) << 1) & (alphaFlag - 1);
        const uint16_t(*low)[8] = kShuffle.greenLow[lowA | glsbLeft << 2 | glsbRight << 3];
        a = _mm_add_epi16(_mm_add_epi16(a, _mm_and_si128(green, a)), _mm_load_si128((const __m128i*)low[0]));
        b = _mm_add_epi16(_mm_add_epi16(b, _mm_and_si128(green, b)), _mm_load_si128((const __m128i*)low[1]));
        const __m128i multipliers = _mm_set_epi16(0, 528, 260, 528, 0, 528, 260, 528);
        // Both forms, chosen by the alpha flag without a branch: the three-step ramp, or colour
        // A, their truncated average, colour B and transparent black.
        const __m128i alphaMask = _mm_set1_epi32(-alphaFlag);
        __m128i e1, e2, left, right;
        rampInside(a, b, &e1, &e2);
        e1 = select(alphaMask, _mm_srli_epi16(_mm_add_epi16(a, b), 1), e1);
        e2 = select(alphaMask, b, e2);
        const __m128i e3 = _mm_andnot_si128(alphaMask, b);
        splitHalves(expandLanes(a, multipliers), expandLanes(e1, multipliers), expandLanes(e2, multipliers),
                    expandLanes(e3, multipliers), &left, &right);
        const __m128i opaque = _mm_andnot_si128(_mm_and_si128(alphaMask, _mm_set_epi32(-1, 0, 0, 0)), opaqueEntries(15));
        *t0 = _mm_or_si128(left, opaque);
        *t1 = _mm_or_si128(right, opaque);
        return kTwoBit;
    }
    if (width < 8 || height < 4) {
        return kNoFit;
    }
    if ((mode & 2) == 0) {
        // HI: seven steps from C0 to C1 and a transparent eighth; 3-bit indices in bits 0-95.
        const __m128i both01 = colorLanes(field(hi, 96, 15), field(hi, 111, 15));
        const __m128i c0 = _mm_unpacklo_epi64(both01, both01), c1 = _mm_unpackhi_epi64(both01, both01);
        // Entries t and t + 1 a register: (C0 x (6 - t) + C1 x t + 2) / 6; the eighth is 0.
        const __m128i e[4] = {hiPair(c0, c1, weights(6, 5), weights(0, 1), rgb5),
                              hiPair(c0, c1, weights(4, 3), weights(2, 3), rgb5),
                              hiPair(c0, c1, weights(2, 1), weights(4, 5), rgb5),
                              hiPair(c0, c1, weights(0, 0), weights(6, 0), rgb5)};
        *t0 = _mm_or_si128(packEntries(e[0], e[1]), opaqueEntries(15));
        *t1 = _mm_or_si128(packEntries(e[2], e[3]), opaqueEntries(7));
        return kThreeBit;
    }
    if ((mode & 1) == 0) {
        // CHROMA: four colours for both halves.
        const __m128i table = _mm_or_si128(packEntries(expandLanes(colorLanes(field(hi, 64, 15), field(hi, 79, 15)), rgb5),
                                                       expandLanes(colorLanes(field(hi, 94, 15), field(hi, 109, 15)), rgb5)),
                                           opaqueEntries(15));
        *t0 = *t1 = table;
        return kTwoBit;
    }
    // ALPHA: three colours with 5-bit alphas.
    const uint32_t alpha0 = field(hi, 109, 5), alpha1 = field(hi, 114, 5), alpha2 = field(hi, 119, 5);
    const __m128i argb5 = _mm_set1_epi16(528);
    // Both forms, chosen by the lerp flag without a branch. Lerp: the left half from C0 to C1,
    // the right half from C2 to C1. Otherwise C0, C1, C2 and transparent black for both halves.
    const __m128i first = withAlpha(colorLanes(field(hi, 64, 15), field(hi, 94, 15)), alpha0, alpha2);
    const __m128i c1 = withAlpha(colorLanes(field(hi, 79, 15), field(hi, 79, 15)), alpha1, alpha1);
    __m128i e1, e2, leftTable, rightTable;
    rampInside(first, c1, &e1, &e2);
    splitHalves(expandLanes(first, argb5), expandLanes(e1, argb5), expandLanes(e2, argb5), expandLanes(c1, argb5),
                &leftTable, &rightTable);
    const __m128i plain =
        packEntries(expandLanes(withAlpha(colorLanes(field(hi, 64, 15), field(hi, 79, 15)), alpha0, alpha1), argb5),
                    expandLanes(withAlpha(colorLanes(field(hi, 94, 15), 0), alpha2, 0), argb5));
    const __m128i lerpMask = _mm_set1_epi32(-(int)field(hi, 124, 1));
    *t0 = select(lerpMask, leftTable, plain);
    *t1 = select(lerpMask, rightTable, plain);
    return kTwoBit;
}

inline __attribute__((always_inline)) int decodeBlock(const uint8_t* block, uint32_t width, uint32_t height, uint32_t* out,
                                                      uint32_t stride) {
    uint32_t w[4];
    memcpy(w, block, 16);
    __m128i t0, t1;
    const BlockKind kind = blockTables(w, width, height, &t0, &t1);
    if (kind == kNoFit) {
        return 0;
    }
    const int both = width >= 8;
    if (kind == kTwoBit) {
        writeHalf2(w[0], t0, out, stride);
        if (both) {
            writeHalf2(w[1], t1, out + 4, stride);
        }
        return 1;
    }
    const uint64_t left = (uint64_t)w[1] << 32 | w[0];
    const uint64_t right = (uint64_t)w[2] << 32 | w[1];   // block bits 32-95
    for (int r = 0; r < 4; ++r) {
        writeRow3((uint32_t)(left >> (12 * r)), t0, t1, out + r * stride);
        writeRow3((uint32_t)(right >> (16 + 12 * r)), t0, t1, out + r * stride + 4);
    }
    return 1;
}

} // namespace

uint32_t fxt1DecodeBlocksWide(const uint8_t* blocks, uint32_t count, uint32_t width, uint32_t height, uint32_t* out,
                              uint32_t stride) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!decodeBlock(blocks + 16 * i, width, height, out + 8 * i, stride)) {
            return i;
        }
    }
    return count;
}

namespace {

struct PermuteTables {
    // By row: the bytes of the block holding each texel's 3-bit index (the index at block bit p:
    // bytes p / 8 and p / 8 + 1, from the block copied into both 128-bit halves), and the shift
    // that brings it to bit 0.
    uint8_t threeBitBytes[4][32];
    uint32_t threeBitShift[4][8];
};

constexpr PermuteTables makePermuteTables() {
    PermuteTables t = {};
    for (int r = 0; r < 4; ++r) {
        for (int lane = 0; lane < 8; ++lane) {
            const int k = lane & 3;
            const int p = 48 * (lane >> 2) + 12 * r + 3 * k;
            t.threeBitBytes[r][4 * lane] = (uint8_t)(p / 8);
            t.threeBitBytes[r][4 * lane + 1] = (uint8_t)(p / 8 + 1);
            t.threeBitBytes[r][4 * lane + 2] = t.threeBitBytes[r][4 * lane + 3] = 0x80;
            t.threeBitShift[r][lane] = (uint32_t)(p % 8);
        }
    }
    return t;
}

alignas(32) constexpr PermuteTables kPermute = makePermuteTables();

} // namespace

__attribute__((target("avx2"))) uint32_t fxt1DecodeBlocksAvx2(const uint8_t* blocks, uint32_t count, uint32_t width,
                                                               uint32_t height, uint32_t* out, uint32_t stride) {
    if (width < 8) {
        return fxt1DecodeBlocksWide(blocks, count, width, height, out, stride);   // half blocks
    }
    const __m256i words01 = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i rightHalf = _mm256_setr_epi32(0, 0, 0, 0, 0x04040404, 0x04040404, 0x04040404, 0x04040404);
    const __m256i texelShift = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    for (uint32_t i = 0; i < count; ++i, out += 8) {
        const uint8_t* block = blocks + 16 * i;
        uint32_t w[4];
        memcpy(w, block, 16);
        __m128i t0, t1;
        const BlockKind kind = blockTables(w, width, height, &t0, &t1);
        if (kind == kNoFit) {
            return i;
        }
        // Entries 0-3 and 4-7: the left and right halves' tables, or the HI table.
        const __m256i table = _mm256_inserti128_si256(_mm256_castsi128_si256(t0), t1, 1);
        const __m128i bits = _mm_loadu_si128((const __m128i*)block);
        if (kind == kTwoBit) {
            // Index words 0 and 1 (left and right half) in lanes 0-3 and 4-7, each lane's byte r
            // then turned into the entry number of its texel in row r: the 2-bit index, plus 4
            // in the right half.
            const __m256i halves = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(bits), words01);
            const __m256i entries =
                _mm256_or_si256(_mm256_and_si256(_mm256_srlv_epi32(halves, texelShift), _mm256_set1_epi8(3)), rightHalf);
            // The permute reads the low 3 bits of each lane only.
            _mm256_storeu_si256((__m256i*)out, _mm256_permutevar8x32_epi32(table, entries));
            _mm256_storeu_si256((__m256i*)(out + stride), _mm256_permutevar8x32_epi32(table, _mm256_srli_epi32(entries, 8)));
            _mm256_storeu_si256((__m256i*)(out + 2 * stride),
                                _mm256_permutevar8x32_epi32(table, _mm256_srli_epi32(entries, 16)));
            _mm256_storeu_si256((__m256i*)(out + 3 * stride),
                                _mm256_permutevar8x32_epi32(table, _mm256_srli_epi32(entries, 24)));
        } else {
            const __m256i both = _mm256_broadcastsi128_si256(bits);
            for (int r = 0; r < 4; ++r) {
                const __m256i bytes =
                    _mm256_shuffle_epi8(both, _mm256_load_si256((const __m256i*)kPermute.threeBitBytes[r]));
                const __m256i index =
                    _mm256_srlv_epi32(bytes, _mm256_load_si256((const __m256i*)kPermute.threeBitShift[r]));
                _mm256_storeu_si256((__m256i*)(out + r * stride), _mm256_permutevar8x32_epi32(table, index));
            }
        }
    }
    return count;
}
