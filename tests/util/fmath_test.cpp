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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncToInt(c.in), c.out) << c.in;
    }
}

TEST(FloatIsFinite, ExponentAllSetIsNotFinite) {
    EXPECT_TRUE(floatIsFinite(0.0f));
    EXPECT_TRUE(floatIsFinite(-3.4e38f));
    EXPECT_FALSE(floatIsFinite(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(floatIsFinite(std::numeric_limits<float>::quiet_NaN()));
}
