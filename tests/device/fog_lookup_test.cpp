// The W-to-fog lookup tables' edge entries.
#include "device/fog_lookup.h"
#include <gtest/gtest.h>

TEST(FogLookup, EdgeEntries) {
    buildFogLookupTables();
    for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(gFogIndexByW[j], 0) << j;
        EXPECT_EQ(gFogFracByW[j], 0.0f) << j;
    }
    EXPECT_EQ(gFogIndexByW[10], 0);
    // W = 1.0: the start of entry 0, off by the 32-bit 0.1 the tables are built with.
    EXPECT_FLOAT_EQ(gFogFracByW[10], (float)((10 * (double)0.1f - 1.0) / ((double)(float)(8.0 / 7.0) - 1.0)));
    EXPECT_EQ(gFogIndexByW[11], 1);
    EXPECT_EQ(gFogIndexByW[12], 1);
    EXPECT_EQ(gFogIndexByW[13], 2);
    EXPECT_EQ(gFogIndexByW[655350], 63);
    EXPECT_NEAR(gFogFracByW[655350], 1.0f, 1e-4f);
    for (int j = 655351; j < FOG_LOOKUP_ENTRIES; ++j) {
        EXPECT_EQ(gFogIndexByW[j], 0) << j;
        EXPECT_EQ(gFogFracByW[j], 0.0f) << j;
    }
    // Indexes and fractions climb monotonically through the covered range.
    for (int j = 11; j <= 655350; ++j) {
        ASSERT_GE(gFogIndexByW[j], gFogIndexByW[j - 1]) << j;
        ASSERT_GE(gFogFracByW[j], 0.0f) << j;
        ASSERT_LE(gFogFracByW[j], 1.0001f) << j;
    }
}
