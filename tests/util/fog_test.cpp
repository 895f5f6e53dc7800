// The fog-table generators, the index-to-W conversion and the byte-order swaps.
#include "glide_exports.h"
#include "util/endian.h"
#include <gtest/gtest.h>
#include <string.h>

// Pins the fog helpers to numbers worked out by hand. The index-to-W conversion comes first
// because the generator tests build on it: they choose near, far and density from known W values
// and then predict single table entries. The remaining tests cover the swaps of bytes and words
// and an encoder that returns 0.
TEST(FogIndexToW, KnownEntries) {
    EXPECT_FLOAT_EQ(guFogTableIndexToW(0), 1.0f);
    EXPECT_FLOAT_EQ(guFogTableIndexToW(1), 8.0f / 7.0f);
    EXPECT_FLOAT_EQ(guFogTableIndexToW(3), 8.0f / 5.0f);
    EXPECT_FLOAT_EQ(guFogTableIndexToW(4), 2.0f);
    // 63 is 4 * 15 + 3, which fits 2^15 * 8 / (8 - 3) = 52428.8.
    EXPECT_FLOAT_EQ(guFogTableIndexToW(63), 52428.8f);
    // The shift is arithmetic: a negative index still gives a positive W below 1.
    EXPECT_FLOAT_EQ(guFogTableIndexToW(-4), 0.5f);
}

TEST(FogGenerateLinear, ZeroToMaximum) {
    GrFog_t t[66];
    memset(t, 0xAB, sizeof(t));
    guFogGenerateLinear(t + 1, 0.0f, 65535.0f);
    EXPECT_EQ(t[0], 0xAB);                 // exactly 64 bytes written
    EXPECT_EQ(t[65], 0xAB);
    EXPECT_EQ(t[1 + 0], 0);                // trunc(1 / 65535 * 255)
    // W(63) is 52428.8, and 52428.8 / 65535 * 255 is just above 204.
    EXPECT_EQ(t[1 + 63], 204);
    for (int i = 1; i < 64; ++i) {
        EXPECT_LE(t[1 + i - 1], t[1 + i]) << i;
    }
}

TEST(FogGenerateLinear, ClampsAtNearAndFar) {
    GrFog_t t[64];
    guFogGenerateLinear(t, 2.0f, 16.0f);   // W(4) = 2, W(16) = 16
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(t[i], 0) << i;
    for (int i = 16; i < 64; ++i) EXPECT_EQ(t[i], 255) << i;
    // W(8) is 4, so the entry is 2 / 14 * 255 = 36.4, cut to 36.
    EXPECT_EQ(t[8], (GrFog_t)((4.0 - 2.0) / 14.0 * 255.0));
}

TEST(FogGenerateLinear, EqualNearAndFar) {
    GrFog_t t[64];
    guFogGenerateLinear(t, 4.0f, 4.0f);    // divides by zero
    // Entry 8 has W exactly 4, which makes 0 / 0 and must still give 0; entry 9 has W 32 / 7 and
    // must saturate.
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(t[i], 0) << i;       // W <= 4
    for (int i = 9; i < 64; ++i) EXPECT_EQ(t[i], 255) << i;     // W above 4
}

TEST(FogGenerateExp, ReachesFullFogAtLastEntry) {
    GrFog_t t[64];
    guFogGenerateExp(t, 0.0005f);
    EXPECT_GE(t[63], 254);
    EXPECT_EQ(t[0], 0);
    for (int i = 1; i < 64; ++i) EXPECT_LE(t[i - 1], t[i]) << i;

    guFogGenerateExp2(t, 0.0001f);
    EXPECT_GE(t[63], 254);
    EXPECT_EQ(t[0], 0);
    for (int i = 1; i < 64; ++i) EXPECT_LE(t[i - 1], t[i]) << i;
}

TEST(FogGenerateExp, ZeroDensityGivesNoFog) {
    GrFog_t t[64];
    // The fill makes a generator that writes nothing fail.
    memset(t, 0x55, sizeof(t));
    guFogGenerateExp(t, 0.0f);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(t[i], 0) << i;
    memset(t, 0x55, sizeof(t));
    guFogGenerateExp2(t, 0.0f);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(t[i], 0) << i;
}

TEST(EndianSwap, BytesAndWords) {
    EXPECT_EQ(guEndianSwapWords(0x04380780u), 0x07800438u);
    // Only the low half is compared; the upper 16 bits of the result are left open.
    EXPECT_EQ(guEndianSwapBytes(0xABCD1234u) & 0xFFFFu, 0x3412u);
    EXPECT_EQ(guEndianSwapBytes(0x000000FFu) & 0xFFFFu, 0xFF00u);
}

TEST(EncodeRLE16, EncodesNothing) {
    uint16_t src[4] = {1, 2, 3, 4}, dst[4] = {9, 9, 9, 9};
    EXPECT_EQ(guEncodeRLE16(dst, src, 2, 2), 0);
    EXPECT_EQ(dst[0], 9);
    // Null pointers with huge dimensions show that the arguments are not used to reach memory.
    EXPECT_EQ(guEncodeRLE16(NULL, NULL, 0xFFFFFFFFu, 0xFFFFFFFFu), 0);
}
