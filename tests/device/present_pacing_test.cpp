// Frame pacing with vertical sync off (TARVIX_VSYNC=0, set before the open reads it): swaps at an
// interval wait for the host's refresh period, swaps at interval 0 do not. Loose bounds only.
#include "device/api.h"
#include "glide_exports.h"
#include <gtest/gtest.h>
#include "test_window.h"
#include <string.h>

TEST(SwapPacing, IntervalWaitsAndZeroDoesNot) {
    SetEnvironmentVariableA("TARVIX_VSYNC", "0");
    HWND window = sharedTestWindow();
    ASSERT_NE(window, (HWND)NULL);
    grGlideInit();
    // GR_RESOLUTION_640x480 windowed at GR_REFRESH_60Hz: a 16 ms period per interval step.
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, 0, 0, 2, 1), FXTRUE);

    const int swaps = 4;
    DWORD start = GetTickCount();
    for (int i = 0; i < swaps; ++i) grBufferSwap(3);   // 50 ms each
    DWORD paced = GetTickCount() - start;
    EXPECT_GE(paced, (DWORD)(swaps * 50 - 20)) << "interval 3 at 60 Hz waits 50 ms a swap";

    start = GetTickCount();
    for (int i = 0; i < swaps; ++i) grBufferSwap(0);
    DWORD unpaced = GetTickCount() - start;
    EXPECT_LT(unpaced, paced) << "interval 0 never waits";
    grSstWinClose(0);
}
