// The colour byte order of each colour format.
#include "render/color.h"
#include <gtest/gtest.h>

TEST(GlideColor, ByteOrderByFormat) {
    const uint32_t c = 0x44332211;   // b3 0x44, b2 0x33, b1 0x22, b0 0x11
    struct Case { uint32_t format; uint8_t r, g, b, a; } cases[] = {
        {0, 0x33, 0x22, 0x11, 0x44},   // ARGB
        {1, 0x11, 0x22, 0x33, 0x44},   // ABGR
        {2, 0x44, 0x33, 0x22, 0x11},   // RGBA
        {3, 0x22, 0x33, 0x44, 0x11},   // BGRA
        {7, 0x44, 0x33, 0x22, 0x11},   // unknown formats read as RGBA
    };
    for (const Case& k : cases) {
        ColorBytes got = splitGlideColor(c, k.format);
        EXPECT_EQ(got.r, k.r) << k.format;
        EXPECT_EQ(got.g, k.g) << k.format;
        EXPECT_EQ(got.b, k.b) << k.format;
        EXPECT_EQ(got.a, k.a) << k.format;
    }
    EXPECT_EQ(d3dColorFromBytes(0x80, 0x01, 0x02, 0x03), 0x80010203u);
}
