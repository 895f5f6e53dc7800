// With no window of the host's, the open makes the library's own "TarvixWnd" window at the
// configured output size. The output setting is put in this process's environment before the
// DLL is loaded (TARVIX_RESOLUTION 3: 800 x 600).
#include "glide_dll.h"
#include "library_windows.h"
#include <stdlib.h>

namespace {

const int gSetting = _putenv("TARVIX_RESOLUTION=3");

typedef void(GLIDE_API* GrGlideInit)(void);
typedef FxBool(GLIDE_API* GrSstWinOpen)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                        GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* GrSstWinClose)(GrContext_t);

TEST(OwnWindow, MadeAtTheConfiguredOutputSize) {
    ASSERT_EQ(gSetting, 0);
    ASSERT_TRUE(libraryWindowsOfThisProcess().empty());
    GLIDE_PROC(init, GrGlideInit, "_grGlideInit@0");
    GLIDE_PROC(open, GrSstWinOpen, "_grSstWinOpen@28");
    GLIDE_PROC(close, GrSstWinClose, "_grSstWinClose@4");
    init();
    ASSERT_EQ(open(0, 0x80000007u, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1), FXTRUE);

    ASSERT_EQ(libraryWindowsOfThisProcess().size(), 1u);
    HWND window = libraryWindowsOfThisProcess()[0];
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ((DWORD)GetWindowLongA(window, GWL_STYLE) & WS_POPUP, (DWORD)WS_POPUP);
    RECT r;
    ASSERT_TRUE(GetClientRect(window, &r));
    // 800 x 600 wide, and 40 pixels taller because the open is windowed.
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 640);

    // The window stays after a close and is used again by the next open.
    EXPECT_EQ(close(0), FXTRUE);
    EXPECT_TRUE(IsWindow(window));
    ASSERT_EQ(open(0, 0x80000008u, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1), FXTRUE);
    std::vector<HWND> windows = libraryWindowsOfThisProcess();
    ASSERT_EQ(windows.size(), 1u) << "no second one";
    EXPECT_EQ(windows[0], window);
    EXPECT_EQ(close(0), FXTRUE);
}

}  // namespace
