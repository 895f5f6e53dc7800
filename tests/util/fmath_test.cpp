// The one float-to-integer conversion: toward zero, low 32 bits of a 64-bit intermediate.
#include "util/fmath.h"
#include <gtest/gtest.h>
#include <limits>

TEST(TruncToInt, Cases) {
    struct Case { double in; int32_t out; } cases[] = {
        {0.0, 0}, {1.9, 1}, {-1.9, -1}, {255.999, 255},
        {2147483648.0, (int32_t)0x80000000}, {4294967296.0 + 5.0, 5},   // low 32 bits kept
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {1e30, 0},
        // Both sides of the 32-bit range, where the short form hands over to the 64-bit one.
        {2147483647.9, 2147483647}, {-2147483648.0, (int32_t)0x80000000}, {-2147483648.9, (int32_t)0x80000000},
        {-2147483649.0, 2147483647}, {-4294967296.0 - 7.0, -7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncToInt(c.in), c.out) << c.in;
    }
}

// A float argument gives what its double gives, on both sides of the 32-bit range.
TEST(TruncToInt, FloatsAsTheirDoubles) {
    const float cases[] = {0.0f, -0.0f, 1.9f, -1.9f, 255.99f, 2147483520.0f, 2147483648.0f, -2147483648.0f,
                           -2147483904.0f, 6e9f, -6e9f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float f : cases) {
        EXPECT_EQ(truncToInt(f), truncToInt((double)f)) << f;
    }
    EXPECT_EQ(truncToInt(2147483648.0f), (int32_t)0x80000000);
    EXPECT_EQ(truncToInt(6e9f), (int32_t)(uint32_t)(uint64_t)6000000000.0);
}

TEST(FloatIsFinite, ExponentAllSetIsNotFinite) {
    EXPECT_TRUE(floatIsFinite(0.0f));
    EXPECT_TRUE(floatIsFinite(-3.4e38f));
    EXPECT_FALSE(floatIsFinite(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(floatIsFinite(std::numeric_limits<float>::quiet_NaN()));
}
