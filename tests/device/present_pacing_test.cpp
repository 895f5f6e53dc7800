// Frame pacing with vertical sync off (TARVIX_VSYNC=0, put into the C runtime's environment
// before the open reads it): swaps at interval 1 wait for the host's 60 Hz period, swaps at
// interval 0 do not. Loose bounds only.
#include "device/api.h"
#include "device/config.h"
#include "glide_exports.h"
#include <gtest/gtest.h>
#include "test_window.h"
#include <stdlib.h>

TEST(SwapPacing, IntervalOneWaitsAndZeroDoesNot) {
    ASSERT_EQ(_putenv("TARVIX_VSYNC=0"), 0);
    HWND window = sharedTestWindow();
    ASSERT_NE(window, (HWND)NULL);
    grGlideInit();
    // GR_RESOLUTION_640x480 windowed at GR_REFRESH_60Hz: 16 ms per interval step.
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, 0, 0, 2, 1), FXTRUE);
    ASSERT_EQ(gVsync, 0) << "the setting reached the open";

    const int swaps = 8;
    DWORD start = GetTickCount();
    for (int i = 0; i < swaps; ++i) grBufferSwap(1);
    DWORD paced = GetTickCount() - start;
    EXPECT_GE(paced, (DWORD)(swaps * 16 - 10)) << "interval 1 at 60 Hz waits 16 ms a swap";

    start = GetTickCount();
    for (int i = 0; i < swaps; ++i) grBufferSwap(0);
    DWORD unpaced = GetTickCount() - start;
    EXPECT_LT(unpaced, paced) << "interval 0 never waits";
    grSstWinClose(0);
}
