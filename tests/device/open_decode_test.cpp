// The open's decoding of the host's resolution and refresh arguments and its window-style
// fix-up, as tables.
#include "device/open.h"
#include <gtest/gtest.h>

// Codes 0 to 0x17 select a table row, while 0x18 to 0xFF still succeed and fall back to 640 x 480.
// Bit 31 only asks for a window, so 0x80000018 gives a windowed 640 x 480.
TEST(GlideResolution, EnumeratedSizes) {
    const uint32_t sizes[0x18][2] = {
        {320, 200}, {320, 240}, {400, 256}, {512, 384}, {640, 200}, {640, 350}, {640, 400}, {640, 480},
        {800, 600}, {960, 720}, {856, 480}, {512, 256}, {1024, 768}, {1280, 1024}, {1600, 1200}, {400, 300},
        {1152, 864}, {1280, 960}, {1600, 1024}, {1792, 1344}, {1856, 1392}, {1920, 1440}, {2048, 1536},
        {2048, 2048},
    };
    // Stops at 0xFF because a larger value, bit 31 aside, is read as a packed size.
    for (uint32_t r = 0; r <= 0xFF; ++r) {
        for (uint32_t windowBit = 0; windowBit < 2; ++windowBit) {
            uint32_t w = 0, h = 0;
            // Neither valid answer is -1, so a decoder that leaves the flag unwritten fails below.
            int windowed = -1;
            ASSERT_EQ(decodeGlideResolution(r | (windowBit << 31), &w, &h, &windowed), 1) << r;
            EXPECT_EQ(w, r < 0x18 ? sizes[r][0] : 640u) << r;
            EXPECT_EQ(h, r < 0x18 ? sizes[r][1] : 480u) << r;
            EXPECT_EQ(windowed, (int)windowBit) << r;
        }
    }
}

// The low 16 bits hold the width and the high 16 the height. Refused sizes must still write both:
// 0x7FFFFFFF returns 0 with 65535 x 32767, whose four bytes per pixel need about 8.6 billion
// bytes.
TEST(GlideResolution, PackedSizes) {
    struct Case { uint32_t arg; int ok; uint32_t w, h; } cases[] = {
        {(800u << 16) | 1280u, 1, 1280, 800},
        {0x01000100u, 1, 256, 256},
        {0x40004000u, 1, 16384, 16384},     // a 1 GiB frame buffer still fits in 32 bits
        {0x00000100u, 0, 256, 0},           // zero height
        {0x01000000u, 0, 0, 256},           // zero width
        {0x7FFFFFFFu, 0, 0xFFFF, 0x7FFF},   // width x height x 4 overflows
        {0xFFFFFFFFu, 0, 0xFFFF, 0xFFFF},
        {0x8000FFFFu, 0, 0xFFFF, 0x8000},   // bit 31 belongs to the packed height
    };
    for (const Case& c : cases) {
        uint32_t w = 0, h = 0;
        int windowed = -1;
        EXPECT_EQ(decodeGlideResolution(c.arg, &w, &h, &windowed), c.ok) << std::hex << c.arg;
        EXPECT_EQ(w, c.w) << std::hex << c.arg;
        EXPECT_EQ(h, c.h) << std::hex << c.arg;
        EXPECT_EQ(windowed, 0) << std::hex << c.arg;   // packed sizes are full screen
    }
}

// Above 0xFF the rate is the high half and the low half is ignored, so (144 << 16) | 5 gives 144,
// not code 5's 90. Both arguments with bit 31 set expect 60.
TEST(GlideRefresh, EnumeratedAndPackedRates) {
    struct Case { uint32_t arg; uint32_t hz; } cases[] = {
        {0, 60}, {1, 70}, {2, 72}, {3, 75}, {4, 80}, {5, 90}, {6, 100}, {7, 85}, {8, 120},
        {9, 60}, {0xFF, 60}, {0xFFFFFFFFu, 60}, {0x80000000u, 60},
        {75u << 16, 75}, {(144u << 16) | 5u, 144}, {0x10000u, 1},
        {0x100u, 60},                       // a packed rate of 0 Hz
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeGlideRefresh(c.arg), c.hz) << std::hex << c.arg;
    }
}

// The fix-up clears WS_CAPTION, WS_THICKFRAME and WS_MAXIMIZE: 0x16CF0000 loses 0x00C40000 and
// becomes 0x160B0000.
TEST(WindowStyle, FullScreenFixUp) {
    struct Case { uint32_t style; int fullscreen; int changed; uint32_t fixed; } cases[] = {
        {0x16CF0000u, 1, 1, 0x160B0000u},
        {0x16CF0000u, 0, 0, 0x16CF0000u},
        {0x95000000u, 1, 1, 0x94000000u},
        {0x14CF0000u, 1, 1, 0x140B0000u},
        {0x16CA0000u, 1, 1, 0x160A0000u},
        {0x16CF0001u, 1, 0, 0x16CF0001u},   // only the exact styles
        {0x94080000u, 1, 0, 0x94080000u},
    };
    for (const Case& c : cases) {
        // Starting from 0 shows that an unchanged style is written out too.
        LONG fixed = 0;
        EXPECT_EQ(fixedWindowStyle((LONG)c.style, c.fullscreen, &fixed), c.changed) << std::hex << c.style;
        EXPECT_EQ((uint32_t)fixed, c.fixed) << std::hex << c.style;
    }
}

// Starts from a pair that needs the nudge; each later line alters one thing, which is enough to
// turn it off.
TEST(WindowStyle, ActivateAppNudge) {
    EXPECT_EQ(needsActivateAppNudge((LONG)0x94080000u, WS_EX_APPWINDOW), 1);
    EXPECT_EQ(needsActivateAppNudge((LONG)0x94080000u, WS_EX_APPWINDOW | WS_EX_TOPMOST), 0);
    EXPECT_EQ(needsActivateAppNudge((LONG)0x94080001u, WS_EX_APPWINDOW), 0);
    EXPECT_EQ(needsActivateAppNudge((LONG)0x94080000u, 0), 0);
}
