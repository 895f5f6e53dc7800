// grSstWinOpen and grSstWinClose through the DLL: a windowed open in the host's window, the
// same-mode reopen, refused sizes followed by a good open, and close and reopen in a new mode.
#include "glide_dll.h"
#include "library_windows.h"
#include "test_window.h"
#include <string.h>

namespace {

typedef void(GLIDE_API* GrGlideInit)(void);
typedef FxBool(GLIDE_API* GrSstWinOpen)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                        GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* GrSstWinClose)(GrContext_t);

HWND hostWindow() {
    return sharedTestWindow();
}

const GrScreenResolution_t kWindowed640x480 = 0x80000007u;   // GR_RESOLUTION_640x480, windowed
const GrScreenResolution_t kWindowed800x600 = 0x80000008u;

class Open : public ::testing::Test {
protected:
    void SetUp() override {
        init = glideProc<GrGlideInit>("_grGlideInit@0");
        open = glideProc<GrSstWinOpen>("_grSstWinOpen@28");
        close = glideProc<GrSstWinClose>("_grSstWinClose@4");
        ASSERT_TRUE(init && open && close);
        ASSERT_NE(hostWindow(), (HWND)NULL);
        init();
    }
    void TearDown() override { close(0); }
    FxBool openIn(HWND window, GrScreenResolution_t resolution, int colBuffers = 2, int auxBuffers = 1) {
        return open((FxU32)(uintptr_t)window, resolution, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT,
                    colBuffers, auxBuffers);
    }
    GrGlideInit init = nullptr;
    GrSstWinOpen open = nullptr;
    GrSstWinClose close = nullptr;
};


SIZE windowSize(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    SIZE s = {r.right - r.left, r.bottom - r.top};
    return s;
}

TEST_F(Open, WindowedInTheHostWindow) {
    ASSERT_EQ(openIn(hostWindow(), kWindowed640x480), FXTRUE);
    // A windowed open sizes the host's window to the output, 40 pixels taller.
    SIZE s = windowSize(hostWindow());
    EXPECT_EQ(s.cx, 640);
    EXPECT_EQ(s.cy, 520);
    EXPECT_TRUE(libraryWindowsOfThisProcess().empty());   // no window of the library's own
}

TEST_F(Open, SameModeReopenReturnsAtOnce) {
    ASSERT_EQ(openIn(hostWindow(), kWindowed640x480), FXTRUE);
    SetWindowPos(hostWindow(), HWND_TOP, 0, 0, 200, 100, SWP_NOMOVE);
    // Other window and buffer counts, same resolution, refresh, colour format and origin.
    EXPECT_EQ(openIn(NULL, kWindowed640x480, 3, 0), FXTRUE);
    SIZE s = windowSize(hostWindow());
    EXPECT_EQ(s.cx, 200);   // nothing was redone
    EXPECT_EQ(s.cy, 100);
}

TEST_F(Open, ImpossibleSizesFailAndAGoodOpenFollows) {
    const GrScreenResolution_t sizes[] = {0x00000100u, 0x01000000u, 0x7FFFFFFFu, 0xFFFFFFFFu};
    for (GrScreenResolution_t size : sizes) {
        EXPECT_EQ(openIn(hostWindow(), size), FXFALSE) << std::hex << size;
    }
    ASSERT_EQ(openIn(hostWindow(), kWindowed640x480), FXTRUE);
    // After a failed open, a good one in the mode of the failed one is not mistaken for a reopen.
    EXPECT_EQ(openIn(hostWindow(), 0xFFFFFFFFu), FXFALSE);
    EXPECT_EQ(openIn(hostWindow(), kWindowed640x480), FXTRUE);
}

TEST_F(Open, CloseThenOpenInAnotherMode) {
    ASSERT_EQ(openIn(hostWindow(), kWindowed640x480), FXTRUE);
    EXPECT_EQ(close(0), FXTRUE);
    EXPECT_EQ(close(0), FXTRUE);   // nothing left to close
    ASSERT_EQ(openIn(hostWindow(), kWindowed800x600), FXTRUE);
    SIZE s = windowSize(hostWindow());
    EXPECT_EQ(s.cx, 800);
    EXPECT_EQ(s.cy, 640);
    // A new mode without a close first: the open closes the old device itself.
    ASSERT_EQ(openIn(hostWindow(), kWindowed640x480), FXTRUE);
    s = windowSize(hostWindow());
    EXPECT_EQ(s.cx, 640);
}

}  // namespace
