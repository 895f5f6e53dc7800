// Frame pacing on the wrapping millisecond clock, and the clear's colour and depth.
#include "device/present.h"
#include <gtest/gtest.h>

TEST(SwapPacing, WhenTheSwapWaits) {
    struct Case { uint32_t app, out; int32_t vsync, interval; int waits; } cases[] = {
        {60, 60, 1, 1, 0},   // matching refresh with vertical sync: the device paces
        {60, 60, 1, 0, 0},
        {60, 60, 1, 2, 1},   // interval above 1
        {60, 60, 0, 1, 1},   // vertical sync off
        {60, 75, 1, 1, 1},   // output refresh differs from the host's
    };
    for (const Case& c : cases) {
        EXPECT_EQ(swapNeedsPacing(c.app, c.out, c.vsync, c.interval), c.waits)
            << c.app << " " << c.out << " " << c.vsync << " " << c.interval;
    }
}

TEST(SwapPacing, Periods) {
    EXPECT_EQ(swapPeriodMs(60, 1), 16u);
    EXPECT_EQ(swapPeriodMs(60, 2), 33u);
    EXPECT_EQ(swapPeriodMs(75, 1), 13u);
    EXPECT_EQ(swapPeriodMs(60, 0), 0u);    // interval 0 never waits
    EXPECT_EQ(swapPeriodMs(60, -1), 0u);
    EXPECT_EQ(swapPeriodMs(0, 1), 0u);     // a host refresh of 0 is no reason to wait forever
}

TEST(SwapPacing, DeadlineAcrossTheClockWrap) {
    EXPECT_TRUE(swapDeadlinePending(1000, 16, 1000));
    EXPECT_TRUE(swapDeadlinePending(1000, 16, 1015));
    EXPECT_FALSE(swapDeadlinePending(1000, 16, 1016));
    EXPECT_FALSE(swapDeadlinePending(1000, 0, 1000));
    // Last swap just before the wrap, now just after: 10 ms have passed.
    EXPECT_TRUE(swapDeadlinePending(0xFFFFFFFAu, 16, 4));
    EXPECT_FALSE(swapDeadlinePending(0xFFFFFFFAu, 16, 10));
    // A deadline that itself wraps still ends within one period.
    EXPECT_FALSE(swapDeadlinePending(0xFFFFFFF0u, 33, 0x11));
    // Last swap just before the wrap, the deadline past it, now not wrapped yet: still waiting.
    EXPECT_TRUE(swapDeadlinePending(0xFFFFFFF0u, 33, 0xFFFFFFF5u));
    EXPECT_TRUE(swapDeadlinePending(0xFFFFFFF0u, 16, 0xFFFFFFFFu));
}

TEST(SwapPacing, IntervalsAreClampedToEightFrames) {
    struct Case { uint32_t given; int32_t used; } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {8, 8}, {9, 8}, {0x7FFFFFFFu, 8},
        {0xFFFFFFFFu, 0}, {0x80000000u, 0},   // negative as a signed interval: no wait
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clampSwapInterval(c.given), c.used) << std::hex << c.given;
    }
}

TEST(BufferClear, ColourAndDepth) {
    // Red, green and blue from the colour by format; alpha from the separate argument.
    EXPECT_EQ(clearColor(0xAA112233u, 0x80, 0), 0x80112233u);   // ARGB
    EXPECT_EQ(clearColor(0xAA112233u, 0x80, 1), 0x80332211u);   // ABGR
    EXPECT_EQ(clearColor(0x112233AAu, 0x7F, 2), 0x7F112233u);   // RGBA
    EXPECT_EQ(clearColor(0x332211AAu, 0x01, 3), 0x01112233u);   // BGRA: r b1, g b2, b b3
    EXPECT_EQ(clearDepth(0xFFFF, 0), 0.0f);                     // depth disabled: 0
    EXPECT_EQ(clearDepth(0xFFFF, 1), 65535.0f / 65536.0f);
    EXPECT_EQ(clearDepth(0, 3), 0.0f);
    EXPECT_EQ(clearDepth(0x10000, 2), 1.0f);
    EXPECT_EQ(clearDepth(0x10001, 1), 1.0f);                     // never above the far plane
    EXPECT_EQ(clearDepth(0xFFFFFFFF, 1), 1.0f);
}

// A paint owes the timer presents of the picture on screen, but only while the game holds it:
// a swap within the quiet time shows the game's own frame, across the clock's wrap too.
TEST(Repaint, OwedPresentsWaitWhileTheGameSwaps) {
    const LONG pendingBefore = gRepaintPending;
    const uint32_t swapBefore = gLastSwapTime;
    struct Case { LONG pending; uint32_t lastSwap, now; int due; } cases[] = {
        {REPAINT_TICKS, 1000, 1000, 0},
        {REPAINT_TICKS, 1000, 1000 + REPAINT_QUIET_MS - 1, 0},
        {REPAINT_TICKS, 1000, 1000 + REPAINT_QUIET_MS, 1},
        {1, 1000, 5000, 1},
        {0, 1000, 5000, 0},                     // nothing owed
        {REPAINT_TICKS, 0xFFFFFFF0u, 0x10, 0},   // 32 ms across the wrap
        {REPAINT_TICKS, 0xFFFFFFF0u, 0x40, 1},   // 80 ms across the wrap
    };
    for (const Case& c : cases) {
        gRepaintPending = c.pending;
        gLastSwapTime = c.lastSwap;
        EXPECT_EQ(repaintDue(c.now), c.due) << c.pending << " " << c.lastSwap << " " << c.now;
    }
    gRepaintPending = pendingBefore;
    gLastSwapTime = swapBefore;
}
