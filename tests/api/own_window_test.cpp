// With no window of the host's, the open makes the library's own "TarvixWnd" window at the
// configured output size. The output setting is put in this process's environment before the
// DLL is loaded (TARVIX_RESOLUTION 3: 800 x 600).
#include "glide_dll.h"
#include <stdlib.h>

namespace {

const int gSetting = _putenv("TARVIX_RESOLUTION=3");

// The "TarvixWnd" windows of this process after a given one (other test programs may have theirs).
HWND ownLibraryWindowAfter(HWND after) {
    for (HWND w = FindWindowExA(NULL, after, "TarvixWnd", NULL); w != NULL; w = FindWindowExA(NULL, w, "TarvixWnd", NULL)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) {
            return w;
        }
    }
    return NULL;
}

typedef void(GLIDE_API* GrGlideInit)(void);
typedef FxBool(GLIDE_API* GrSstWinOpen)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                        GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* GrSstWinClose)(GrContext_t);

TEST(OwnWindow, MadeAtTheConfiguredOutputSize) {
    ASSERT_EQ(gSetting, 0);
    ASSERT_EQ(ownLibraryWindowAfter(NULL), (HWND)NULL);
    GLIDE_PROC(init, GrGlideInit, "_grGlideInit@0");
    GLIDE_PROC(open, GrSstWinOpen, "_grSstWinOpen@28");
    GLIDE_PROC(close, GrSstWinClose, "_grSstWinClose@4");
    init();
    ASSERT_EQ(open(0, 0x80000007u, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1), FXTRUE);

    HWND window = ownLibraryWindowAfter(NULL);
    ASSERT_NE(window, (HWND)NULL);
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
    EXPECT_EQ(ownLibraryWindowAfter(NULL), window);
    EXPECT_EQ(ownLibraryWindowAfter(window), (HWND)NULL);   // no second one
    EXPECT_EQ(close(0), FXTRUE);
}

}  // namespace
