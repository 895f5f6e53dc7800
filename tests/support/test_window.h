// Windows for the tests to open Glide devices in, as a host would: a visible top-level window
// of the test process, its class registered on first use.
#pragma once
#include <windows.h>
#include <string.h>

// A new window of the given class (registered with proc the first time), title, style and size.
inline HWND createTestWindow(const char* className, const char* title, WNDPROC proc = DefWindowProcA,
                             DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, int width = 320, int height = 240) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = className;
    RegisterClassA(&wc);   // fails harmlessly when the class exists
    return CreateWindowExA(0, className, title, style, 0, 0, width, height, NULL, NULL, wc.hInstance, NULL);
}

// One window shared by every test of a program.
inline HWND sharedTestWindow() {
    static HWND window = createTestWindow("GlideTestHostWnd", "glide test host");
    return window;
}
