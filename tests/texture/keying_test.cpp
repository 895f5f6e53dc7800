// Chroma keying baked into converted texels (the key, its ALPHA_8 rule, the two ranges, the
// repair modes inside the keying) and the choice of repair by the already-transparent ratio.
#include "convert_support.h"
#include "glide3x.h"

namespace {

uint16_t rgb565(uint32_t r, uint32_t g, uint32_t b) {
    return (uint16_t)(r << 11 | g << 5 | b);
}

std::vector<uint8_t> bytes16(const std::vector<uint16_t>& texels) {
    std::vector<uint8_t> out;
    for (uint16_t t : texels) {
        out.push_back((uint8_t)t);
        out.push_back((uint8_t)(t >> 8));
    }
    return out;
}

void setKey(uint8_t r, uint8_t g, uint8_t b) {
    gState.chromakeyMode = 1;
    gState.chromakeyBytes[0] = r;
    gState.chromakeyBytes[1] = g;
    gState.chromakeyBytes[2] = b;
}

void setRange(uint8_t lr, uint8_t hr, uint8_t lg, uint8_t hg, uint8_t lb, uint8_t hb) {
    gChromaRangeMode = 1;
    gChromaRangeMinR = lr, gChromaRangeMaxR = hr;
    gChromaRangeMinG = lg, gChromaRangeMaxG = hg;
    gChromaRangeMinB = lb, gChromaRangeMaxB = hb;
}

struct Keyed {
    std::vector<uint32_t> texels;
    TexConvertResult result;
};

Keyed convertRow(uint32_t format, const std::vector<uint8_t>& src, uint32_t width, int tmu = 0) {
    LockedLevel level(width, 1);
    Keyed k;
    k.result = convertWhole(format, width, 1, src, level, tmu);
    for (uint32_t x = 0; x < width; ++x) {
        k.texels.push_back(level.at(x, 0));
    }
    return k;
}

} // namespace

TEST_F(ConversionTest, TheKeyClearsAlphaOfExactlyMatchingTexels) {
    const std::vector<uint8_t> src = bytes16({rgb565(31, 0, 31), rgb565(30, 0, 31), rgb565(31, 0, 31)});
    Keyed k = convertRow(GR_TEXFMT_RGB_565, src, 3);
    EXPECT_EQ(k.result.keyedTexels, 0) << "key off";
    EXPECT_EQ(k.texels[0], 0xFFFF00FFu);

    setKey(255, 0, 255);
    k = convertRow(GR_TEXFMT_RGB_565, src, 3);
    EXPECT_EQ(k.texels, (std::vector<uint32_t>{0x00FF00FFu, 0xFFF700FFu, 0x00FF00FFu}));
    EXPECT_EQ(k.result.keyedTexels, 2);
    EXPECT_EQ(k.result.transparentTexels, 0u);

    // The comparison is on the converted colour: a P8 texel whose entry is the key.
    gTexPalette[3] = 0x00FF00FF;
    k = convertRow(GR_TEXFMT_P_8, {3, 4}, 2);
    EXPECT_EQ(k.texels[0], 0x00FF00FFu);
    EXPECT_EQ(k.texels[1], 0xFF000000u);
    EXPECT_EQ(k.result.keyedTexels, 1);
}

TEST_F(ConversionTest, RangesIncludeBothBoundsInEitherOrderWithOrWithoutTheKey) {
    // Grey levels 99, 100, 200 and 201 as ARGB_8888.
    std::vector<uint8_t> src;
    for (uint32_t v : {99u, 100u, 200u, 201u}) {
        const uint32_t texel = 0xFF000000u | v * 0x010101u;
        src.insert(src.end(), (const uint8_t*)&texel, (const uint8_t*)&texel + 4);
    }
    const uint32_t opaque99 = 0xFF636363u, opaque201 = 0xFFC9C9C9u;
    const std::vector<uint32_t> want = {opaque99, 0x00646464u, 0x00C8C8C8u, opaque201};
    for (bool swapped : {false, true}) {
        resetConversionGlobals();
        if (swapped) {
            setRange(200, 100, 200, 100, 200, 100);
        } else {
            setRange(100, 200, 100, 200, 100, 200);
        }
        Keyed k = convertRow(GR_TEXFMT_ARGB_8888, src, 4);
        EXPECT_EQ(k.texels, want) << "swapped " << swapped;
        EXPECT_EQ(k.result.keyedTexels, 2);
    }

    // One channel outside leaves the texel alone.
    resetConversionGlobals();
    setRange(100, 200, 100, 200, 0, 50);
    EXPECT_EQ(convertRow(GR_TEXFMT_ARGB_8888, src, 4).result.keyedTexels, 0);

    // The texture range is the TMU's own; a texel caught by the key and both ranges counts thrice.
    resetConversionGlobals();
    gTexChromaMode[1] = 1;
    gTexChromaRangeMinR[1] = gTexChromaRangeMinG[1] = gTexChromaRangeMinB[1] = 100;
    gTexChromaRangeMaxR[1] = gTexChromaRangeMaxG[1] = gTexChromaRangeMaxB[1] = 100;
    EXPECT_EQ(convertRow(GR_TEXFMT_ARGB_8888, src, 4, 0).result.keyedTexels, 0);
    EXPECT_EQ(convertRow(GR_TEXFMT_ARGB_8888, src, 4, 7).result.keyedTexels, 0) << "no TMU 7";
    Keyed k = convertRow(GR_TEXFMT_ARGB_8888, src, 4, 1);
    EXPECT_EQ(k.texels[1], 0x00646464u);
    EXPECT_EQ(k.result.keyedTexels, 1);
    setKey(100, 100, 100);
    setRange(100, 200, 100, 200, 100, 200);
    EXPECT_EQ(convertRow(GR_TEXFMT_ARGB_8888, src, 4, 1).result.keyedTexels, 1 * 3 + 1);
}

TEST_F(ConversionTest, Alpha8IsKeyedOnlyOnReconversionAndThenOpaqueUnlessMatching) {
    setKey(128, 128, 128);
    const std::vector<uint8_t> src = {128, 64, 0};
    struct Case {
        int32_t redownload;
        uint32_t alphaOther;
        std::vector<uint32_t> want;
        int32_t keyed;
    } cases[] = {
        {0, GR_COMBINE_OTHER_ITERATED, {0x80808080u, 0x40404040u, 0x00000000u}, 0},
        {1, GR_COMBINE_OTHER_TEXTURE, {0x80808080u, 0x40404040u, 0x00000000u}, 0},
        {1, GR_COMBINE_OTHER_ITERATED, {0x80808080u, 0xFF404040u, 0xFF000000u}, 2},
        {1, GR_COMBINE_OTHER_CONSTANT, {0x80808080u, 0xFF404040u, 0xFF000000u}, 2},
    };
    for (const Case& c : cases) {
        gTexRedownload = c.redownload;
        gState.alphaCombine[3] = c.alphaOther;
        const Keyed k = convertRow(GR_TEXFMT_ALPHA_8, src, 3);
        EXPECT_EQ(k.texels, c.want) << "redownload " << c.redownload << " other " << c.alphaOther;
        EXPECT_EQ(k.result.keyedTexels, c.keyed);
        EXPECT_EQ(k.result.transparentTexels, 0u);
    }
}

TEST_F(ConversionTest, RepairModesInsideTheKeying) {
    setKey(255, 255, 255);
    gState.constantColorBytes[3] = 0x40;
    // ARGB_1555: white with the alpha bit clear (keyed), red clear, red set.
    const std::vector<uint8_t> wide = bytes16({0x7FFF, 0x7C00, 0xFC00});
    // AI_44: alpha 0 intensity 15 (keyed), alpha 0 intensity 5.
    const std::vector<uint8_t> narrow = {0x0F, 0x05};
    struct Case {
        int32_t fix;
        std::vector<uint32_t> wide, narrow;
        uint32_t transparent;
    } cases[] = {
        {0, {0x00FFFFFFu, 0x00FF0000u, 0xFFFF0000u}, {0x00FFFFFFu, 0x00555555u}, 2},
        {1, {0x00FFFFFFu, 0xFFFF0000u, 0xFFFF0000u}, {0x00FFFFFFu, 0xFF555555u}, 0},
        {2, {0x00FFFFFFu, 0x40FF0000u, 0xFFFF0000u}, {0x00FFFFFFu, 0x00555555u}, 0},
    };
    for (const Case& c : cases) {
        gTexAlphaFix = c.fix;
        Keyed k = convertRow(GR_TEXFMT_ARGB_1555, wide, 3);
        EXPECT_EQ(k.texels, c.wide) << "mode " << c.fix;
        EXPECT_EQ(k.result.keyedTexels, 1);
        EXPECT_EQ(k.result.transparentTexels, c.transparent);
        k = convertRow(GR_TEXFMT_ALPHA_INTENSITY_44, narrow, 2);
        EXPECT_EQ(k.texels, c.narrow) << "mode " << c.fix << ", 8-bit format";
        EXPECT_EQ(k.result.keyedTexels, 1);
    }
    // With the key off nothing is counted, whatever the alpha.
    gTexAlphaFix = 0;
    gState.chromakeyMode = 0;
    EXPECT_EQ(convertRow(GR_TEXFMT_ARGB_1555, wide, 3).result.transparentTexels, 0u);
}

TEST_F(ConversionTest, RepairChoiceByTheTransparentRatioOf256TexelLevels) {
    setKey(0, 0, 255);
    struct Case {
        uint32_t format, transparent, keyed;
        int want;
    } cases[] = {
        {GR_TEXFMT_ARGB_1555, 255, 1, 1}, {GR_TEXFMT_ARGB_1555, 254, 1, 1},   // above 0.99
        {GR_TEXFMT_ARGB_1555, 253, 1, 2}, {GR_TEXFMT_ARGB_1555, 128, 1, 2},
        {GR_TEXFMT_ARGB_1555, 29, 1, 2},                                      // above 0.11
        {GR_TEXFMT_ARGB_1555, 28, 1, 1}, {GR_TEXFMT_ARGB_1555, 16, 1, 1},     // above 0.06
        {GR_TEXFMT_ARGB_1555, 15, 1, 0}, {GR_TEXFMT_ARGB_1555, 0, 1, 0},
        {GR_TEXFMT_ARGB_1555, 128, 0, 0},                                     // nothing keyed
        {GR_TEXFMT_ARGB_4444, 249, 1, 1}, {GR_TEXFMT_ARGB_4444, 248, 1, 0},   // 0.97 for the rest
        {GR_TEXFMT_ARGB_4444, 128, 1, 0}, {GR_TEXFMT_ARGB_4444, 255, 0, 0},
    };
    for (const Case& c : cases) {
        // A 16 x 16 level: `transparent` texels of alpha 0, `keyed` pure blue texels, the rest
        // opaque white.
        std::vector<uint16_t> texels(256, 0xFFFF);
        const uint16_t clear = 0x0FFF;   // ARGB_4444 and ARGB_1555 alike: alpha 0, not the key
        const uint16_t blue = c.format == GR_TEXFMT_ARGB_1555 ? 0x801F : 0xF00F;
        for (uint32_t i = 0; i < c.transparent; ++i) {
            texels[i] = c.format == GR_TEXFMT_ARGB_1555 ? 0x7FFF : clear;
        }
        for (uint32_t i = 0; i < c.keyed; ++i) {
            texels[255 - i] = blue;
        }
        LockedLevel level(16, 16);
        const TexConvertResult r = convertWhole(c.format, 16, 16, bytes16(texels), level);
        ASSERT_EQ(r.transparentTexels, c.transparent);
        ASSERT_EQ(r.keyedTexels, (int32_t)c.keyed);
        EXPECT_EQ(texAlphaRepairMode(c.format, r.keyedTexels, r.transparentTexels, 16, 16), c.want)
            << "format " << c.format << " transparent " << c.transparent << " keyed " << c.keyed;
    }

    // The thresholds are single-precision: at 2048 x 2048 a ratio exactly equal to 0.97f or 0.99f
    // is not above it (though above 0.97 and 0.99), one texel more is.
    EXPECT_EQ(texAlphaRepairMode(GR_TEXFMT_ARGB_4444, 1, 4068475, 2048, 2048), 0);
    EXPECT_EQ(texAlphaRepairMode(GR_TEXFMT_ARGB_4444, 1, 4068476, 2048, 2048), 1);
    EXPECT_EQ(texAlphaRepairMode(GR_TEXFMT_ARGB_1555, 1, 4152361, 2048, 2048), 2);
    EXPECT_EQ(texAlphaRepairMode(GR_TEXFMT_ARGB_1555, 1, 4152362, 2048, 2048), 1);

    // No repair with the key off, during a repair, or for an empty level.
    EXPECT_EQ(texAlphaRepairMode(GR_TEXFMT_ARGB_4444, 1, 256, 16, 16), 1);
    gTexAlphaFix = 1;
    EXPECT_EQ(texAlphaRepairMode(GR_TEXFMT_ARGB_4444, 1, 256, 16, 16), 0);
    gTexAlphaFix = 0;
    EXPECT_EQ(texAlphaRepairMode(GR_TEXFMT_ARGB_4444, 1, 0, 0, 16), 0);
    gState.chromakeyMode = 0;
    EXPECT_EQ(texAlphaRepairMode(GR_TEXFMT_ARGB_4444, 1, 256, 16, 16), 0);
}
