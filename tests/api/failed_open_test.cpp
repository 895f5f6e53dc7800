// Opens that fail on an impossible size in a process with no window of its own: the library's
// window made for the failed open is gone afterwards, and the next good open shows its picture
// in a visible window of the output's size.
#include "glide_dll.h"
#include "library_windows.h"

namespace {

typedef void(GLIDE_API* GrGlideInit)(void);
typedef FxBool(GLIDE_API* GrSstWinOpen)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                        GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* GrSstWinClose)(GrContext_t);
typedef void(GLIDE_API* GrBufferClear)(GrColor_t, GrAlpha_t, FxU32);
typedef void(GLIDE_API* GrBufferSwap)(FxU32);

TEST(FailedOpen, LeavesNoWindowForTheNextOpenToPick) {
    GLIDE_PROC(init, GrGlideInit, "_grGlideInit@0");
    GLIDE_PROC(open, GrSstWinOpen, "_grSstWinOpen@28");
    GLIDE_PROC(close, GrSstWinClose, "_grSstWinClose@4");
    GLIDE_PROC(clear, GrBufferClear, "_grBufferClear@12");
    GLIDE_PROC(swap, GrBufferSwap, "_grBufferSwap@4");
    init();
    ASSERT_TRUE(libraryWindowsOfThisProcess().empty());

    // Full screen 16384 x 16384: no frame-buffer memory of that size can be had.
    EXPECT_EQ(open(0, 0x40004000u, 0, 0, 0, 2, 1), FXFALSE);
    EXPECT_TRUE(libraryWindowsOfThisProcess().empty()) << "the failed open left its window behind";
    EXPECT_EQ(open(0, 0x40004000u, 0, 0, 0, 2, 1), FXFALSE);
    EXPECT_TRUE(libraryWindowsOfThisProcess().empty());

    // Full screen 1 x 1 (shown at the desktop's size where the display refuses the mode), then
    // a windowed 640 x 480 open: its clear reaches a visible window, and no hidden one is left.
    open(0, 0x00010001u, 0, 0, 0, 2, 1);
    ASSERT_EQ(open(0, 0x80000007u, 0, 0, 0, 2, 1), FXTRUE);
    clear(0x0000FF00, 0xFF, 0);
    swap(0);
    std::vector<HWND> windows = libraryWindowsOfThisProcess();
    ASSERT_FALSE(windows.empty());
    for (HWND w : windows) {
        EXPECT_TRUE(IsWindowVisible(w)) << "a hidden library window is left";
    }
    HWND shown = GetActiveWindow();
    ASSERT_NE(shown, (HWND)NULL);
    EXPECT_TRUE(IsWindowVisible(shown));
    RECT r;
    ASSERT_TRUE(GetWindowRect(shown, &r));
    EXPECT_EQ(r.right - r.left, 640);
    close(0);
}

}  // namespace
