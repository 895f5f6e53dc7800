// FXT1 blocks assembled field by field from the block's bit layout (16-bit words, bit k in word
// k / 16), each mode against hand-computed texels; the FXT1 level walk and its early end; DXTn
// copies at wider pitches, short levels and locks, never keyed.
#include "convert_support.h"
#include "glide3x.h"

namespace {

struct Fxt1Block {
    uint16_t words[8] = {};
    void set(int bit, int count, uint32_t value) {
        for (int i = 0; i < count; ++i) {
            const int k = bit + i;
            words[k / 16] = (uint16_t)((words[k / 16] & ~(1u << (k % 16))) | (((value >> i) & 1u) << (k % 16)));
        }
    }
    void color(int bit, uint32_t r, uint32_t g, uint32_t b) { set(bit, 15, r << 10 | g << 5 | b); }
    // Texel n's index (n 0-15: left half, row by row; 16-31: right half).
    void index(int n, uint32_t t, int bits = 2) { set(n * bits, bits, t); }
    void append(std::vector<uint8_t>& out) const {
        for (uint16_t w : words) {
            out.push_back((uint8_t)w);
            out.push_back((uint8_t)(w >> 8));
        }
    }
};

// The level position of block texel n.
uint32_t texelX(int n) { return (n >= 16 ? 4 : 0) + n % 4; }
uint32_t texelY(int n) { return (n % 16) / 4; }

Fxt1Block chromaBlock() {
    Fxt1Block b;
    b.set(125, 3, 2);   // bits 127, 126, 125 = 0, 1, 0
    return b;
}

// Decodes one 8 x 4 block and returns its 32 texels by block texel number; the plain decoder
// must give the same texels and counts as the SSSE3 and AVX2 ones.
std::vector<uint32_t> decodeOne(const Fxt1Block& block, TexConvertResult* result = NULL) {
    std::vector<uint8_t> src;
    block.append(src);
    const int limits[3] = {0, 2, 3};   // plain, SSSE3, AVX2
    std::vector<uint32_t> texels[3];
    TexConvertResult r[3];
    for (int form = 0; form < 3; ++form) {
        gTexVectorLimit = limits[form];
        LockedLevel level(8, 4);
        r[form] = convertWhole(GR_TEXFMT_ARGB_CMP_FXT1, 8, 4, src, level);
        for (int n = 0; n < 32; ++n) {
            texels[form].push_back(level.at(texelX(n), texelY(n)));
        }
    }
    gTexVectorLimit = 3;
    for (int form = 1; form < 3; ++form) {
        EXPECT_EQ(texels[0], texels[form]) << "vector level " << limits[form] << " and plain decoders differ";
        EXPECT_EQ(r[0].keyedTexels, r[form].keyedTexels);
    }
    if (result != NULL) {
        *result = r[0];
    }
    return texels[0];
}

} // namespace

TEST_F(ConversionTest, Fxt1ChromaPicksItsFourColoursPerTexel) {
    Fxt1Block allZero = chromaBlock();
    allZero.color(64, 31, 0, 0);
    EXPECT_EQ(decodeOne(allZero), std::vector<uint32_t>(32, 0xFFFF0000u));

    Fxt1Block b = chromaBlock();
    b.color(64, 31, 0, 0);
    b.color(79, 0, 31, 0);
    b.color(94, 0, 0, 31);
    b.color(109, 16, 8, 1);
    const uint32_t colors[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, argb(255, 132, 66, 8)};
    for (int n = 0; n < 32; ++n) {
        b.index(n, (n * 7 + n / 4) % 4);
    }
    const std::vector<uint32_t> texels = decodeOne(b);
    for (int n = 0; n < 32; ++n) {
        EXPECT_EQ(texels[n], colors[(n * 7 + n / 4) % 4]) << "texel " << n;
    }
}

TEST_F(ConversionTest, Fxt1HiInterpolatesSevenColoursAndIndexSevenIsTransparent) {
    Fxt1Block transparent;
    for (int n = 0; n < 32; ++n) {
        transparent.index(n, 7, 3);
    }
    EXPECT_EQ(decodeOne(transparent), std::vector<uint32_t>(32, 0u));

    Fxt1Block b;   // bits 127, 126 = 0, 0
    b.color(96, 0, 0, 0);
    b.color(111, 30, 12, 6);
    // Texel 5's index spans bits 15-17 (two 16-bit words), texel 10's bits 30-32 and texel 21's
    // bits 63-65; texel 31's is the last index (bits 93-95).
    b.index(5, 3, 3);
    b.index(10, 7, 3);
    b.index(21, 6, 3);
    b.index(31, 1, 3);
    const std::vector<uint32_t> texels = decodeOne(b);
    for (int n = 0; n < 32; ++n) {
        uint32_t want = argb(255, 0, 0, 0);
        if (n == 5) want = argb(255, 123, 49, 24);    // (30 x 3 + 2) / 6 = 15, (12 x 3 + 2) / 6 = 6, ...
        if (n == 10) want = 0;
        if (n == 21) want = argb(255, 247, 99, 49);   // colour 1 itself
        if (n == 31) want = argb(255, 41, 16, 8);
        EXPECT_EQ(texels[n], want) << "texel " << n;
    }
}

TEST_F(ConversionTest, Fxt1MixedHalvesWithTheirGreenLowBits) {
    Fxt1Block b;
    b.set(127, 1, 1);
    b.color(64, 0, 0, 0);          // left colour A
    b.color(79, 31, 31, 31);       // left colour B
    b.set(125, 1, 1);              // left glsb; selb (bit 31) stays 0
    b.color(94, 10, 20, 5);        // right colour A
    b.color(109, 10, 20, 5);       // right colour B; right glsb (bit 126) 0
    b.index(1, 1);
    b.index(2, 2);
    b.index(3, 3);
    b.index(15, 1);
    b.index(31, 3);                // sets bit 63: the right half's selb
    const std::vector<uint32_t> texels = decodeOne(b);
    for (int n = 0; n < 32; ++n) {
        uint32_t want;
        if (n < 16) {
            // A's green is 0 << 1 | (glsb ^ selb) = 1, B's 31 << 1 | glsb = 63.
            const uint32_t t = n == 15 ? 1 : n < 4 ? n : 0;
            const uint32_t byIndex[4] = {argb(255, 0, 4, 0), argb(255, 82, 89, 82), argb(255, 173, 170, 173),
                                         argb(255, 255, 255, 255)};
            want = byIndex[t];
        } else {
            // A's green 20 << 1 | (0 ^ 1) = 41, B's 40.
            want = n == 31 ? argb(255, 82, 162, 41) : argb(255, 82, 166, 41);
        }
        EXPECT_EQ(texels[n], want) << "texel " << n;
    }

    Fxt1Block alpha;
    alpha.set(127, 1, 1);
    alpha.set(124, 1, 1);          // alpha flag: index 3 is transparent, the rest a 3-step ramp
    alpha.set(125, 1, 1);
    alpha.color(64, 31, 0, 0);
    alpha.color(79, 0, 31, 0);
    for (int n = 0; n < 4; ++n) {
        alpha.index(n, n);
    }
    const std::vector<uint32_t> ramp = decodeOne(alpha);
    EXPECT_EQ(ramp[0], argb(255, 255, 0, 0));
    EXPECT_EQ(ramp[1], argb(255, 123, 125, 0));   // 31 / 2 = 15 on 5 bits, 63 / 2 = 31 on 6
    EXPECT_EQ(ramp[2], argb(255, 0, 255, 0));
    EXPECT_EQ(ramp[3], 0u);
    EXPECT_EQ(ramp[16], argb(255, 0, 0, 0));
}

TEST_F(ConversionTest, Fxt1AlphaModeWithAndWithoutLerp) {
    Fxt1Block b;
    b.set(125, 3, 3);              // bits 127, 126, 125 = 0, 1, 1
    b.color(64, 31, 0, 0);
    b.set(109, 5, 31);
    b.color(79, 0, 31, 0);
    b.set(114, 5, 16);
    b.color(94, 0, 0, 31);
    b.set(119, 5, 0);
    for (int n = 0; n < 4; ++n) {
        b.index(n, n);
        b.index(16 + n, n);
    }
    std::vector<uint32_t> texels = decodeOne(b);
    const uint32_t flat[4] = {argb(255, 255, 0, 0), argb(132, 0, 255, 0), argb(0, 0, 0, 255), 0};
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(texels[t], flat[t]) << "left index " << t;
        EXPECT_EQ(texels[16 + t], flat[t]) << "right index " << t;
    }

    b.set(124, 1, 1);              // lerp: left from colour 0 to 1, right from colour 2 to 1
    texels = decodeOne(b);
    EXPECT_EQ(texels[0], argb(255, 255, 0, 0));
    EXPECT_EQ(texels[1], argb(214, 173, 82, 0));
    EXPECT_EQ(texels[3], argb(132, 0, 255, 0));
    EXPECT_EQ(texels[16], argb(0, 0, 0, 255));
    EXPECT_EQ(texels[17], argb(41, 0, 82, 173));
    EXPECT_EQ(texels[19], argb(132, 0, 255, 0));
}

TEST_F(ConversionTest, Fxt1LevelWalkAndItsEnd) {
    // 4 x 16 of MIXED blocks: one block per block row, left half only.
    std::vector<uint8_t> narrow;
    for (uint32_t row = 0; row < 4; ++row) {
        Fxt1Block b;
        b.set(127, 1, 1);
        b.color(64, row * 8, 0, 0);
        b.color(79, row * 8, 0, 0);
        b.color(94, 31, 31, 31);   // right half: never shown
        b.color(109, 31, 31, 31);
        b.append(narrow);
    }
    LockedLevel tall(8, 16);
    TexConvertResult r = convertWhole(GR_TEXFMT_ARGB_CMP_FXT1, 4, 16, narrow, tall);
    EXPECT_EQ(r.complete, 1);
    for (uint32_t y = 0; y < 16; ++y) {
        const uint32_t red = ((y / 4) * 8) << 3 | ((y / 4) * 8) >> 2;
        EXPECT_EQ(tall.at(0, y), argb(255, red, 0, 0)) << "row " << y;
        EXPECT_EQ(tall.at(3, y), argb(255, red, 0, 0)) << "row " << y;
    }
    EXPECT_TRUE(tall.outsideUntouched(4, 16));

    // 16 x 8: blocks left to right, then block rows top to bottom.
    std::vector<uint8_t> grid;
    for (uint32_t i = 0; i < 4; ++i) {
        Fxt1Block b = chromaBlock();
        b.color(64, 0, 0, i * 10);
        b.append(grid);
    }
    LockedLevel four(16, 8);
    EXPECT_EQ(convertWhole(GR_TEXFMT_ARGB_CMP_FXT1, 16, 8, grid, four).complete, 1);
    EXPECT_EQ(four.at(7, 3), argb(255, 0, 0, 0));
    EXPECT_EQ(four.at(8, 0), argb(255, 0, 0, 82));
    EXPECT_EQ(four.at(0, 4), argb(255, 0, 0, 165));
    EXPECT_EQ(four.at(15, 7), argb(255, 0, 0, 247));
    // A lock that ends inside a block row gets the rows it holds.
    LockedLevel six(16, 6);
    convertTexLevel(GR_TEXFMT_ARGB_CMP_FXT1, 0, 16, 8, grid.data(), grid.size(), 0, 7, six.dst(), six.pitch(), 6);
    EXPECT_EQ(six.at(15, 5), argb(255, 0, 0, 247));
    EXPECT_TRUE(six.outsideUntouched(16, 6));

    // A HI block in a 4-wide level ends the walk at that block: the MIXED block before it is
    // written, nothing after.
    std::vector<uint8_t> mixedThenHi = {narrow.begin(), narrow.begin() + 16};
    Fxt1Block hi;
    hi.append(mixedThenHi);
    mixedThenHi.insert(mixedThenHi.end(), narrow.begin() + 32, narrow.end());
    LockedLevel stopped(4, 16);
    r = convertWhole(GR_TEXFMT_ARGB_CMP_FXT1, 4, 16, mixedThenHi, stopped);
    EXPECT_EQ(r.complete, 0);
    EXPECT_EQ(stopped.at(0, 3), argb(255, 0, 0, 0));
    EXPECT_TRUE(stopped.outsideUntouched(4, 4));

    // Under 4 x 4 no block fits; a block past the available bytes reads as zero (a HI block
    // of opaque black), and no read goes past them.
    LockedLevel small(2, 2);
    EXPECT_EQ(convertWhole(GR_TEXFMT_ARGB_CMP_FXT1, 2, 2, narrow, small).complete, 0);
    EXPECT_TRUE(small.outsideUntouched(0, 0));
    GuardedSource half({grid.begin(), grid.begin() + 24});
    LockedLevel cut(16, 4);
    r = convertTexLevel(GR_TEXFMT_ARGB_CMP_FXT1, 0, 16, 4, half.bytes, 24, 0, 3, cut.dst(), cut.pitch(), 4);
    EXPECT_EQ(r.complete, 1);
    EXPECT_EQ(cut.at(0, 0), argb(255, 0, 0, 0));
    EXPECT_EQ(cut.at(15, 3), argb(255, 0, 0, 0));
}

TEST_F(ConversionTest, Fxt1IsKeyedPerDecodedTexel) {
    gState.chromakeyMode = 1;
    gState.chromakeyBytes[0] = 255;
    Fxt1Block red = chromaBlock();
    red.color(64, 31, 0, 0);
    red.color(79, 0, 31, 0);
    red.index(0, 1);
    TexConvertResult r;
    const std::vector<uint32_t> texels = decodeOne(red, &r);
    EXPECT_EQ(r.keyedTexels, 31);
    EXPECT_EQ(texels[0], 0xFF00FF00u);
    EXPECT_EQ(texels[1], 0x00FF0000u);

    Fxt1Block transparent;
    for (int n = 0; n < 32; ++n) {
        transparent.index(n, 7, 3);
    }
    decodeOne(transparent, &r);
    EXPECT_EQ(r.transparentTexels, 32u);
    EXPECT_EQ(r.keyedTexels, 0);
}

TEST_F(ConversionTest, Fxt1VectorAndPlainDecodersAgreeOnEveryMode) {
    // Random blocks, a quarter of them in each mode, at a full width and at 4 wide.
    std::vector<uint8_t> src(64 * 64 / 2);
    uint32_t seed = 12345;
    for (size_t i = 0; i < src.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        src[i] = (uint8_t)(seed >> 16);
    }
    const uint8_t modes[4] = {0x80, 0x00, 0x40, 0x60};   // bits 127-125 in the last byte
    for (size_t block = 0; block < src.size() / 16; ++block) {
        uint8_t& last = src[block * 16 + 15];
        last = (uint8_t)((last & 0x1F) | modes[block % 4]);
    }
    for (uint32_t width : {64u, 4u}) {
        const uint32_t height = width == 64 ? 64 : 16;
        if (width == 4) {
            for (size_t block = 0; block < 4; ++block) {   // a 4-wide level holds MIXED blocks only
                src[block * 16 + 15] |= 0x80;
            }
        }
        const int limits[3] = {0, 2, 3};   // plain, SSSE3, AVX2
        LockedLevel levels[3] = {LockedLevel(64, 64), LockedLevel(64, 64), LockedLevel(64, 64)};
        for (int form = 0; form < 3; ++form) {
            gTexVectorLimit = limits[form];
            EXPECT_EQ(convertTexLevel(GR_TEXFMT_ARGB_CMP_FXT1, 0, width, height, src.data(), src.size(), 0, height - 1,
                                      levels[form].dst(), levels[form].pitch(), height).complete, 1);
        }
        gTexVectorLimit = 3;
        EXPECT_EQ(levels[0].bits, levels[1].bits) << "SSSE3, width " << width;
        EXPECT_EQ(levels[0].bits, levels[2].bits) << "AVX2, width " << width;
    }
}

namespace {

std::vector<uint8_t> countingBytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = (uint8_t)(i * 7 + 1);
    }
    return v;
}

} // namespace

TEST_F(ConversionTest, DxtBlocksAreCopiedBlockRowByBlockRowAtThePitch) {
    // Keying and every range are on: DXTn bytes must stay as they are.
    gState.chromakeyMode = 1;
    gChromaRangeMode = 1;
    gChromaRangeMaxR = gChromaRangeMaxG = gChromaRangeMaxB = 255;
    struct Case {
        uint32_t format, width, height;
        uint32_t levelBytes, blockRowBytes, pitch, lockedBlockRows;
        uint32_t firstRow, lastRow;
        uint32_t copiedRowsFrom, copiedRowsTo;   // block rows that receive bytes
    } cases[] = {
        {GR_TEXFMT_ARGB_CMP_DXT1, 8, 8, 32, 16, 64, 2, 0, 7, 0, 1},
        {GR_TEXFMT_ARGB_CMP_DXT5, 8, 4, 32, 32, 48, 1, 0, 3, 0, 0},
        {GR_TEXFMT_ARGB_CMP_DXT3, 16, 16, 256, 64, 64, 4, 5, 6, 1, 1},   // whole block rows
        {GR_TEXFMT_ARGB_CMP_DXT1, 8, 16, 64, 16, 16, 2, 0, 15, 0, 1},   // lock shorter than the level
        {GR_TEXFMT_ARGB_CMP_DXT1, 2, 2, 2, 8, 8, 1, 0, 1, 0, 0},        // under a block
        {GR_TEXFMT_ARGB_CMP_DXT3, 4, 2, 8, 16, 16, 1, 0, 1, 0, 0},      // not a multiple of a block
        {GR_TEXFMT_ARGB_CMP_DXT2, 4, 4, 16, 16, 12, 1, 0, 3, 0, 0},     // pitch under a block row
        {GR_TEXFMT_ARGB_CMP_DXT1, 1, 1, 0, 8, 8, 1, 0, 0, 1, 0},        // no bytes at all
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> src = countingBytes(c.levelBytes);
        GuardedSource guarded(src);
        std::vector<uint8_t> dst(c.pitch * (c.lockedBlockRows + 1), 0xEE);
        const TexConvertResult r = convertTexLevel(c.format, 0, c.width, c.height, guarded.bytes, src.size(), c.firstRow,
                                                   c.lastRow, dst.data(), (int32_t)c.pitch, c.lockedBlockRows * 4);
        EXPECT_EQ(r.keyedTexels, 0);
        EXPECT_EQ(r.transparentTexels, 0u);
        for (uint32_t b = 0; b <= c.lockedBlockRows; ++b) {
            for (uint32_t k = 0; k < c.pitch; ++k) {
                const uint64_t from = (uint64_t)b * c.blockRowBytes + k;
                const bool copied = b >= c.copiedRowsFrom && b <= c.copiedRowsTo && k < c.blockRowBytes && from < c.levelBytes;
                const uint8_t want = copied ? src[from] : 0xEE;
                if (dst[b * c.pitch + k] != want) {
                    ADD_FAILURE() << "format " << c.format << " " << c.width << "x" << c.height << " block row " << b
                                  << " byte " << k;
                    break;
                }
            }
        }
    }
}
