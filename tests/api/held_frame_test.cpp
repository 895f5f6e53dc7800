// A frame swapped once and then held while the game only reads its messages (a check frame, a
// pause): it stays on screen whenever the window paints, first shown, invalidated, or hidden
// and shown again, as on the board, until the next swap. Read from the window's pixels.
#include "glide_dll_device.h"
#include <gtest/gtest.h>
#include <windows.h>

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

void pump() {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// A point of the window's client area that no other window covers now (other test programs
// share the display), in client coordinates; false when the window is covered wholly.
bool uncoveredPoint(HWND w, POINT* at) {
    for (int y = 60; y < 480; y += 120) {
        for (int x = 80; x < 640; x += 160) {
            POINT p = {x, y};
            ClientToScreen(w, &p);
            if (WindowFromPoint(p) == w) {
                *at = {x, y};
                return true;
            }
        }
    }
    return false;
}

// Reads messages until an uncovered point of the window shows colour: for at most three seconds
// of the window being uncovered (the picture comes back within a presentation period or not
// at all), and 30 s in all. The colour last seen, CLR_INVALID when the window stayed covered.
COLORREF pumpUntilShown(HWND w, COLORREF colour) {
    COLORREF seen = CLR_INVALID;
    DWORD uncoveredMs = 0;
    for (DWORD start = GetTickCount(); uncoveredMs < 3000 && GetTickCount() - start < 30000; Sleep(10)) {
        pump();
        POINT at;
        if (!uncoveredPoint(w, &at)) continue;
        uncoveredMs += 10;
        HDC dc = GetDC(w);
        seen = GetPixel(dc, at.x, at.y);
        ReleaseDC(w, dc);
        if (seen == colour) break;
    }
    return seen;
}

// A game's window whose class erases in black, as most do. It is read from the screen: placed
// away from the corner where the other test programs' windows open, and kept above theirs.
HWND createGameWindow(DWORD style) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = "HeldFrameGameWnd";
    RegisterClassA(&wc);
    return CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "held frame", WS_POPUP | style, 1260, 640, 640, 480,
                           NULL, NULL, wc.hInstance, NULL);
}

TEST(HeldFrame, StaysOnScreenWheneverTheWindowPaints) {
    GlideExports e;
    ASSERT_TRUE(lookUpGlideExports(e));
    e.init();
    struct Case {
        const char* what;
        bool shownAfterTheSwap;   // else visible from the start
        void (*repaint)(HWND);    // what the window goes through while the frame is held
    } cases[] = {
        {"first shown after the swap", true, [](HWND) {}},
        {"invalidated and updated", false, [](HWND w) {
             InvalidateRect(w, NULL, TRUE);
             UpdateWindow(w);
         }},
        {"hidden and shown again", false, [](HWND w) {
             ShowWindow(w, SW_HIDE);
             pump();
             ShowWindow(w, SW_SHOWNA);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND w = createGameWindow(c.shownAfterTheSwap ? 0 : WS_VISIBLE);
        ASSERT_NE(w, (HWND)NULL);
        ASSERT_EQ(e.open((FxU32)(uintptr_t)w, 0x80000007u, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT,
                         2, 1), FXTRUE);
        e.clear(0x00FF0000, 0xFF, 0);
        e.swap(1);
        if (c.shownAfterTheSwap) ShowWindow(w, SW_SHOWNA);
        EXPECT_EQ(pumpUntilShown(w, kRed), kRed) << "the held frame after the window's first paint";
        c.repaint(w);
        EXPECT_EQ(pumpUntilShown(w, kRed), kRed) << "the held frame after the window painted again";
        e.clear(0x000000FF, 0xFF, 0);
        e.swap(1);
        EXPECT_EQ(pumpUntilShown(w, kBlue), kBlue) << "the next swap's frame";
        EXPECT_EQ(e.close(0), FXTRUE);
        DestroyWindow(w);
    }
}

}  // namespace
