// Uncompressed formats against an oracle that replicates each field's bit pattern to 8 bits,
// over every texel value; NCC and palette tables; and the bounds of reads and writes.
#include "convert_support.h"
#include "glide3x.h"
#include "texture/fxt1.h"
#include <cpuid.h>
#include <stdio.h>

namespace {

// Repeats an n-bit pattern until it fills 8 bits (n = 0: a constant 255).
uint32_t replicate(uint32_t v, int bits) {
    if (bits == 0) {
        return 255;
    }
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        out = out << bits | v;
        filled += bits;
    }
    return out >> (filled - 8);
}

struct Field {
    int shift, bits;   // bits 0: the channel is 255
};

struct Layout {
    uint32_t format;
    int texelBytes;
    Field a, r, g, b;
};

uint32_t oracle(const Layout& l, uint32_t v) {
    auto channel = [v](Field f) { return replicate(f.bits ? (v >> f.shift) & ((1u << f.bits) - 1) : 0, f.bits); };
    return argb(channel(l.a), channel(l.r), channel(l.g), channel(l.b));
}

const Layout kLayouts[] = {
    {GR_TEXFMT_RGB_332, 1, {0, 0}, {5, 3}, {2, 3}, {0, 2}},
    {GR_TEXFMT_ALPHA_8, 1, {0, 8}, {0, 8}, {0, 8}, {0, 8}},
    {GR_TEXFMT_INTENSITY_8, 1, {0, 0}, {0, 8}, {0, 8}, {0, 8}},
    {GR_TEXFMT_ALPHA_INTENSITY_44, 1, {4, 4}, {0, 4}, {0, 4}, {0, 4}},
    {GR_TEXFMT_ARGB_8332, 2, {8, 8}, {5, 3}, {2, 3}, {0, 2}},
    {GR_TEXFMT_RGB_565, 2, {0, 0}, {11, 5}, {5, 6}, {0, 5}},
    {GR_TEXFMT_ARGB_1555, 2, {15, 1}, {10, 5}, {5, 5}, {0, 5}},
    {GR_TEXFMT_ARGB_4444, 2, {12, 4}, {8, 4}, {4, 4}, {0, 4}},
    {GR_TEXFMT_ALPHA_INTENSITY_88, 2, {8, 8}, {0, 8}, {0, 8}, {0, 8}},
};

} // namespace

TEST_F(ConversionTest, EveryTexelValueMatchesBitReplication) {
    // The AVX2 and SSE2 forms (where the processor has them) and the plain code.
    for (int limit : {3, 1, 0})
    for (const Layout& l : kLayouts) {
        gTexVectorLimit = limit;
        // Every value at least once: 16 x 16 for 8-bit formats; for 16-bit formats rows of 285
        // (groups of 16, a group of 8 and 5 single texels) until every value has come.
        const uint32_t values = l.texelBytes == 1 ? 256 : 65536;
        const uint32_t width = l.texelBytes == 1 ? 16 : 285;
        const uint32_t height = (values + width - 1) / width;
        std::vector<uint8_t> src(width * height * l.texelBytes);
        for (uint32_t i = 0; i < width * height; ++i) {
            for (int k = 0; k < l.texelBytes; ++k) {
                src[i * l.texelBytes + k] = (uint8_t)((i % values) >> (8 * k));
            }
        }
        LockedLevel level(width + 3, height);
        const TexConvertResult r = convertWhole(l.format, width, height, src, level);
        EXPECT_EQ(r.complete, 1);
        int mismatches = 0;
        for (uint32_t i = 0; i < width * height && mismatches < 4; ++i) {
            const uint32_t got = level.at(i % width, i / width), want = oracle(l, i % values);
            if (got != want) {
                ADD_FAILURE() << "vector level " << limit << " format " << l.format << " texel " << i << ": got "
                              << std::hex << got << " want " << want;
                ++mismatches;
            }
        }
        EXPECT_TRUE(level.outsideUntouched(width, height)) << "format " << l.format;
    }
}

namespace {

// The vector level this processor and system offer, found from cpuid and xgetbv by bit number:
// SSE2 (leaf 1 EDX bit 26), SSSE3 (leaf 1 ECX bit 9), AVX2 (leaf 7 EBX bit 5) with OSXSAVE and
// AVX (leaf 1 ECX bits 27, 28) and the XMM and YMM state enabled (XCR0 bits 1 and 2).
int offeredVectorLevel() {
    unsigned maxLeaf = 0, b = 0, c = 0, d = 0;
    __cpuid(0, maxLeaf, b, c, d);
    unsigned a1 = 0, b1 = 0, c1 = 0, d1 = 0;
    __cpuid(1, a1, b1, c1, d1);
    if (!(d1 >> 26 & 1)) {
        return 0;
    }
    if (!(c1 >> 9 & 1)) {
        return 1;
    }
    if ((c1 >> 27 & 3) != 3 || maxLeaf < 7) {
        return 2;
    }
    unsigned xcr0 = 0, xcr0High = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
    __cpuid_count(7, 0, a7, b7, c7, d7);
    return (xcr0 & 6) == 6 && (b7 >> 5 & 1) ? 3 : 2;
}

}  // namespace

// The conversion takes the widest form the processor and the system run, and each lower limit
// the tests set gives the form of that level: so the AVX2 runs of the tests above and of the
// FXT1 tests exercise the AVX2 forms wherever they exist, not the SSE2 or SSSE3 ones twice.
TEST_F(ConversionTest, TheWidestFormTheProcessorAndSystemRunIsChosen) {
    const int offered = offeredVectorLevel();
    printf("vector level offered: %d (3 = AVX2 with the YMM state enabled)\n", offered);
    EXPECT_EQ(texVectorLevel(), offered);
    const struct {
        uint32_t format;
        WideRun sse2, avx2;
    } forms[] = {
        {GR_TEXFMT_RGB_565, wideRgb565, wideRgb565Avx2},
        {GR_TEXFMT_ARGB_1555, wideArgb1555, wideArgb1555Avx2},
        {GR_TEXFMT_ARGB_4444, wideArgb4444, wideArgb4444Avx2},
        {GR_TEXFMT_ALPHA_INTENSITY_88, wideAi88, wideAi88Avx2},
        {GR_TEXFMT_ALPHA_INTENSITY_44, NULL, NULL},
    };
    for (int limit = 3; limit >= 0; --limit) {
        gTexVectorLimit = limit;
        const int level = offered < limit ? offered : limit;
        EXPECT_EQ(texVectorLevel(), level) << "limit " << limit;
        for (const auto& f : forms) {
            EXPECT_EQ(wideRun(f.format), level >= 3 ? f.avx2 : level >= 1 ? f.sse2 : NULL)
                << "limit " << limit << " format " << f.format;
        }
        const Fxt1Decoder fxt1 = level >= 3 ? fxt1DecodeBlocksAvx2 : level == 2 ? fxt1DecodeBlocksWide : fxt1DecodeBlocks;
        EXPECT_EQ(fxt1Decoder(), fxt1) << "limit " << limit;
    }
}

TEST_F(ConversionTest, NamedTexelValues) {
    struct Case {
        uint32_t format, value, want;
    } cases[] = {
        {GR_TEXFMT_RGB_565, 31u << 11, argb(255, 255, 0, 0)},
        {GR_TEXFMT_RGB_565, 16u << 11 | 32u << 5 | 16u, argb(255, 132, 130, 132)},
        {GR_TEXFMT_ARGB_1555, 0x7FFF, argb(0, 255, 255, 255)},
        {GR_TEXFMT_ARGB_1555, 0x8000, argb(255, 0, 0, 0)},
        {GR_TEXFMT_ARGB_4444, 0x8421, argb(136, 68, 34, 17)},
        {GR_TEXFMT_ALPHA_INTENSITY_44, 0x5A, argb(85, 170, 170, 170)},
        {GR_TEXFMT_RGB_332, 1u << 5 | 1u << 2, argb(255, 36, 36, 0)},
        {GR_TEXFMT_RGB_332, 4u << 5, argb(255, 146, 0, 0)},
        {GR_TEXFMT_RGB_332, 0xFF, argb(255, 255, 255, 255)},
        {GR_TEXFMT_ALPHA_8, 128, argb(128, 128, 128, 128)},
        {GR_TEXFMT_INTENSITY_8, 128, argb(255, 128, 128, 128)},
        {GR_TEXFMT_ALPHA_INTENSITY_88, 0x80C0, argb(128, 192, 192, 192)},
        {GR_TEXFMT_ARGB_8888, 0x12345678, 0x12345678},
    };
    for (const Case& c : cases) {
        const int bytes = c.format < 8 ? 1 : c.format < 16 ? 2 : 4;
        std::vector<uint8_t> src(bytes);
        memcpy(src.data(), &c.value, bytes);
        LockedLevel level(1, 1);
        convertWhole(c.format, 1, 1, src, level);
        EXPECT_EQ(level.at(0, 0), c.want) << "format " << c.format << " value " << std::hex << c.value;
        EXPECT_TRUE(level.outsideUntouched(1, 1)) << "a 1 x 1 level writes exactly one texel";
    }
}

namespace {

uint32_t nccEntry(int r, int g, int b) {
    return ((uint32_t)r & 0x1FF) << 18 | ((uint32_t)g & 0x1FF) << 9 | ((uint32_t)b & 0x1FF);
}

void setY(GuNccTable& t, int index, uint8_t y) {
    t.packed_data[index / 4] &= ~(0xFFu << (8 * (index % 4)));
    t.packed_data[index / 4] |= (uint32_t)y << (8 * (index % 4));
}

uint8_t yiq(int y, int i, int q) {
    return (uint8_t)(y << 4 | i << 2 | q);
}

} // namespace

TEST_F(ConversionTest, NccSumsAreClampedPerChannel) {
    setY(gNccTable0, 3, 200);
    setY(gNccTable0, 9, 10);
    setY(gNccTable0, 15, 100);
    gNccTable0.packed_data[4 + 1] = nccEntry(100, 0, 0);
    gNccTable0.packed_data[4 + 2] = nccEntry(-20, 0, 0);
    gNccTable0.packed_data[4 + 3] = nccEntry(10, -5, 20);
    gNccTable0.packed_data[8 + 1] = 0x1FF << 18 | 0x1FF << 9 | 0x1FF;   // every field -1
    gNccTable0.packed_data[8 + 2] = nccEntry(-3, 7, 1);
    gNccTable0.packed_data[8 + 3] = nccEntry(-256, 255, -256);
    struct Case {
        uint8_t texel;
        uint32_t want;
    } cases[] = {
        {yiq(3, 1, 0), argb(255, 255, 200, 200)},   // 200 + 100 clamps to 255
        {yiq(9, 2, 0), argb(255, 0, 10, 10)},       // 10 - 20 clamps to 0
        {yiq(15, 3, 2), argb(255, 107, 102, 121)},
        {yiq(15, 0, 1), argb(255, 99, 99, 99)},
        {yiq(9, 0, 3), argb(255, 0, 255, 0)},       // the widest fields both ways
        {yiq(0, 0, 0), argb(255, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        LockedLevel level(1, 1);
        convertWhole(GR_TEXFMT_YIQ_422, 1, 1, {c.texel}, level);
        EXPECT_EQ(level.at(0, 0), c.want) << "texel " << (int)c.texel;
        // The same low byte under an alpha byte.
        LockedLevel wide(1, 1);
        convertWhole(GR_TEXFMT_AYIQ_8422, 1, 1, {c.texel, 0x3C}, wide);
        EXPECT_EQ(wide.at(0, 0), (c.want & 0x00FFFFFF) | 0x3C000000u) << "texel " << (int)c.texel;
    }
}

TEST_F(ConversionTest, NccTableZeroOrAnyOtherValueSelectsTableOne) {
    setY(gNccTable0, 1, 40);
    setY(gNccTable1, 1, 90);
    const std::vector<uint8_t> src = {yiq(1, 0, 0)};
    for (uint32_t select : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        gState.nccTable = select;
        LockedLevel level(1, 1);
        convertWhole(GR_TEXFMT_YIQ_422, 1, 1, src, level);
        const uint32_t y = select == 0 ? 40 : 90;
        EXPECT_EQ(level.at(0, 0), argb(255, y, y, y)) << "nccTable " << select;
    }
}

TEST_F(ConversionTest, PaletteEntriesAndTheirAlpha) {
    gTexPalette[7] = 0x12345678;
    gTexPalette[0] = 0xFFAABBCC;
    struct Case {
        uint32_t format, paletteType;
        std::vector<uint8_t> src;
        uint32_t want;
    } cases[] = {
        {GR_TEXFMT_P_8, 2, {7}, 0xFF345678},
        {GR_TEXFMT_P_8, 3, {7}, 0x12345678},   // a 6666 palette: the entry's alpha byte is used
        {GR_TEXFMT_P_8_6666_EXT, 3, {7}, 0x12345678},
        {GR_TEXFMT_AP_88, 2, {7, 128}, 0x80345678},
        {GR_TEXFMT_AP_88, 3, {7, 128}, 0x80345678},
        {0x10, 2, {7, 9, 0, 0}, 0x09345678},    // codes without a rule of their own: AP_88
        {0x1B, 3, {7, 1}, 0x01345678},
    };
    for (const Case& c : cases) {
        gTexPaletteType = c.paletteType;
        LockedLevel level(1, 1);
        convertWhole(c.format, 1, 1, c.src, level);
        EXPECT_EQ(level.at(0, 0), c.want) << "format " << c.format << " palette type " << c.paletteType;
    }
}

TEST_F(ConversionTest, ReadsStopAtTheAvailableBytesAndTheTailReadsAsZero) {
    gTexPalette[0] = 0x00102030;
    gTexPalette[1] = 0x00405060;
    struct Case {
        uint32_t format, width, height;
        std::vector<uint8_t> src;     // everything that may be read
        std::vector<uint32_t> want;   // the whole level
    } cases[] = {
        // A 565 level with one and a half texels of bytes behind it.
        {GR_TEXFMT_RGB_565, 4, 1, {0x00, 0xF8, 0x1F}, {0xFFFF0000, 0xFF0000FF, 0xFF000000, 0xFF000000}},
        // Code 7 is stored at one byte a texel but converted from two.
        {7, 4, 1, {1, 0x80, 0, 0xFF}, {0x80405060, 0xFF102030, 0x00102030, 0x00102030}},
        // 0x13 is stored at four bytes a texel; the walk reads two a texel from the row's start.
        {GR_TEXFMT_YUYV_422, 2, 1, {1, 0x22, 0, 0x33}, {0x22405060, 0x33102030}},
        {GR_TEXFMT_ARGB_8888, 2, 2, {1, 2, 3, 4, 5, 6}, {0x04030201, 0x00000605, 0, 0}},
        {GR_TEXFMT_P_8, 3, 1, {1}, {0xFF405060, 0xFF102030, 0xFF102030}},
    };
    for (const Case& c : cases) {
        GuardedSource guarded(c.src);
        LockedLevel level(c.width, c.height);
        convertTexLevel(c.format, 0, c.width, c.height, guarded.bytes, c.src.size(), 0, c.height - 1,
                        level.dst(), level.pitch(), level.rows);
        for (uint32_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(level.at(i % c.width, i / c.width), c.want[i]) << "format " << c.format << " texel " << i;
        }
    }
    // No source at all converts zeros.
    LockedLevel level(2, 1);
    convertTexLevel(GR_TEXFMT_RGB_565, 0, 2, 1, NULL, 100, 0, 0, level.dst(), level.pitch(), 1);
    EXPECT_EQ(level.at(0, 0), 0xFF000000u);
    EXPECT_EQ(level.at(1, 0), 0xFF000000u);
}

TEST_F(ConversionTest, WritesStayInsideTheLockAndTheNamedRows) {
    std::vector<uint8_t> src(8 * 8 * 2, 0xFF);
    for (uint32_t i = 0; i < 8 * 8; ++i) {
        src[2 * i] = (uint8_t)i;   // ARGB_4444 texel i: blue and green from i, red 15, alpha 15
    }
    auto texel = [](uint32_t i) { return argb(255, 255, (i >> 4) * 17, (i & 15) * 17); };

    // A lock with fewer rows than the level: rows past it are left alone.
    LockedLevel shortLock(8, 5);
    convertTexLevel(GR_TEXFMT_ARGB_4444, 0, 8, 8, src.data(), src.size(), 0, 7, shortLock.dst(), shortLock.pitch(), 5);
    EXPECT_EQ(shortLock.at(7, 4), texel(39));
    EXPECT_TRUE(shortLock.outsideUntouched(8, 5));

    // Rows 2 to 3 from their own place in the source, into their own rows; a pitch wider than
    // the row leaves the gap alone.
    LockedLevel rows(12, 8);
    convertTexLevel(GR_TEXFMT_ARGB_4444, 0, 8, 8, src.data(), src.size(), 2, 3, rows.dst(), rows.pitch(), 8);
    EXPECT_EQ(rows.at(0, 2), texel(16));
    EXPECT_EQ(rows.at(7, 3), texel(31));
    for (uint32_t y = 0; y < 8; ++y) {
        EXPECT_EQ(rows.at(0, y) != kGuard, y == 2 || y == 3) << "row " << y;
        EXPECT_EQ(rows.at(8, y), kGuard) << "row " << y;
    }

    // The end row is clamped to the level; a start row past the end row, a pitch narrower than
    // a row, no rows locked and no destination write nothing.
    LockedLevel tall(8, 8);
    convertTexLevel(GR_TEXFMT_ARGB_4444, 0, 8, 8, src.data(), src.size(), 6, 0xFFFFFFFFu, tall.dst(), tall.pitch(), 8);
    EXPECT_EQ(tall.at(7, 7), texel(63));
    EXPECT_TRUE(tall.outsideUntouched(8, 8));
    struct Refused {
        uint32_t firstRow, lastRow;
        int32_t pitch;
        uint32_t dstRows;
    } refused[] = {{5, 4, 32, 8}, {9, 20, 32, 8}, {0, 7, 28, 8}, {0, 7, -32, 8}, {0, 7, 32, 0}};
    for (const Refused& r : refused) {
        LockedLevel level(8, 8);
        const TexConvertResult result =
            convertTexLevel(GR_TEXFMT_ARGB_4444, 0, 8, 8, src.data(), src.size(), r.firstRow, r.lastRow, level.dst(), r.pitch, r.dstRows);
        EXPECT_TRUE(level.outsideUntouched(0, 0)) << "rows " << r.firstRow << "-" << r.lastRow << " pitch " << r.pitch;
        EXPECT_EQ(result.keyedTexels, 0);
    }
    const TexConvertResult none = convertTexLevel(GR_TEXFMT_ARGB_4444, 0, 8, 8, src.data(), src.size(), 0, 7, NULL, 32, 8);
    EXPECT_EQ(none.complete, 1);
}
