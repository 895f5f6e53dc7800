// Opens without a host window, again and again, with and without an active window between
// them: the library keeps one window of its own, shown again and sized to the last open's mode,
// instead of making another whenever no window happens to be active (or a new one when that
// window went with its thread).
#include "glide_dll.h"
#include "library_windows.h"
#include "test_window.h"

namespace {

const GrScreenResolution_t kWindowed = 0x80000000u;

void pump() {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Leaves the thread without an active window: the library's window is hidden (which also
// deactivates it), or another window is activated and destroyed.
void deactivateEverything(HWND own, bool viaOtherWindow) {
    if (viaOtherWindow) {
        HWND other = createTestWindow("ReuseOtherWnd", "other", DefWindowProcA, WS_POPUP | WS_VISIBLE, 100, 100);
        SetActiveWindow(other);
        ShowWindow(own, SW_HIDE);
        DestroyWindow(other);
    } else {
        ShowWindow(own, SW_HIDE);
    }
    SetActiveWindow(NULL);
    pump();
}

TEST(OwnWindowReuse, OneWindowShownAtTheLastOpensSize) {
    GLIDE_PROC(init, VoidProc, "_grGlideInit@0");
    GLIDE_PROC(open, WinOpenProc, "_grSstWinOpen@28");
    GLIDE_PROC(close, WinCloseProc, "_grSstWinClose@4");
    init();
    ASSERT_TRUE(libraryWindowsOfThisProcess().empty());

    struct Step {
        const char* what;
        GrScreenResolution_t resolution;
        int width, height;   // the window's client size after the open (windowed: 40 taller)
        int deactivate;      // before the open: 0 nothing, 1 hide the window, 2 through another window
        FxU32 host;          // the host window argument: 0, or one that is no window
    } steps[] = {
        {"first open", kWindowed | GR_RESOLUTION_640x480, 640, 520, 0, 0},
        {"again, its window still active", kWindowed | GR_RESOLUTION_800x600, 800, 640, 0, 0},
        {"no active window, the library's hidden", kWindowed | GR_RESOLUTION_1024x768, 1024, 808, 1, 0},
        {"no active window after another one went", kWindowed | GR_RESOLUTION_640x480, 640, 520, 2, 0},
        {"an invalid host window, none active", kWindowed | GR_RESOLUTION_800x600, 800, 640, 1, 0x1234},
    };
    HWND first = NULL;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.deactivate != 0) {
            deactivateEverything(first, s.deactivate == 2);
            ASSERT_EQ(GetActiveWindow(), (HWND)NULL) << "the case needs a thread without an active window";
        }
        ASSERT_EQ(open(s.host, s.resolution, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1), FXTRUE);
        pump();
        const std::vector<HWND> windows = libraryWindowsOfThisProcess();
        ASSERT_EQ(windows.size(), 1u) << "the library made another window";
        if (first == NULL) first = windows[0];
        EXPECT_EQ(windows[0], first);
        EXPECT_TRUE(IsWindowVisible(windows[0]));
        RECT r;
        ASSERT_TRUE(GetClientRect(windows[0], &r));
        EXPECT_EQ(r.right - r.left, s.width);
        EXPECT_EQ(r.bottom - r.top, s.height);
        EXPECT_EQ(close(0), FXTRUE);
    }
    EXPECT_EQ(libraryWindowsOfThisProcess().size(), 1u) << "a close keeps the window for the next open";
}

// Runs work on a thread of its own while this one reads its messages (the library changes this
// thread's windows without waiting for it); waits at most 30 s.
void runOnAnotherThread(void (*work)(void*), void* context) {
    struct Job {
        void (*work)(void*);
        void* context;
        static DWORD WINAPI run(LPVOID p) {
            Job& j = *(Job*)p;
            j.work(j.context);
            return 0;
        }
    } job = {work, context};
    HANDLE thread = CreateThread(NULL, 0, Job::run, &job, 0, NULL);
    ASSERT_NE(thread, (HANDLE)NULL);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
        if (MsgWaitForMultipleObjects(1, &thread, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0) break;
        pump();
    }
    EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_OBJECT_0) << "the other thread hangs";
    CloseHandle(thread);
    pump();
}

// An open without a window on this thread, which has no active window: the one library window
// of the process afterwards, or NULL (with a failure recorded).
HWND openWithoutAWindow(WinOpenProc open) {
    SetActiveWindow(NULL);
    pump();
    EXPECT_EQ(open(0, kWindowed | GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1),
              FXTRUE);
    pump();
    const std::vector<HWND> windows = libraryWindowsOfThisProcess();
    EXPECT_EQ(windows.size(), 1u);
    return windows.size() == 1 ? windows[0] : NULL;
}

// After an open in the library's window, an open in the host's own window draws there and
// hides the library's window instead of leaving it on screen; an open without a window shows
// the same one again. The host's window belongs to a thread of its own, which makes the open:
// that thread's active window can only be the host's (or none), whichever window the display
// activates meanwhile.
TEST(OwnWindowReuse, AnOpenInTheHostsWindowHidesTheLibrarysWindow) {
    GLIDE_PROC(init, VoidProc, "_grGlideInit@0");
    GLIDE_PROC(open, WinOpenProc, "_grSstWinOpen@28");
    GLIDE_PROC(close, WinCloseProc, "_grSstWinClose@4");
    init();
    ASSERT_EQ(open(0, kWindowed | GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1),
              FXTRUE);
    pump();
    EXPECT_EQ(close(0), FXTRUE);
    const std::vector<HWND> before = libraryWindowsOfThisProcess();
    ASSERT_EQ(before.size(), 1u);
    const HWND own = before[0];
    ASSERT_TRUE(IsWindowVisible(own));

    struct Host {
        WinOpenProc open;
        WinCloseProc close;
        FxBool opened, closed;
        int height;
    } host = {open, close, FXFALSE, FXFALSE, 0};
    runOnAnotherThread([](void* p) {
        Host& h = *(Host*)p;
        HWND window = createTestWindow("ReuseHostWnd", "host", DefWindowProcA, WS_POPUP | WS_VISIBLE, 320, 240);
        if (window == NULL) return;
        h.opened = h.open((FxU32)(uintptr_t)window, kWindowed | GR_RESOLUTION_800x600, GR_REFRESH_60Hz,
                          GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
        pump();
        RECT r;
        h.height = GetWindowRect(window, &r) ? r.bottom - r.top : 0;
        h.closed = h.close(0);
        DestroyWindow(window);
    }, &host);
    EXPECT_EQ(host.opened, FXTRUE);
    EXPECT_EQ(host.height, 640) << "the open draws in the host's window";
    EXPECT_FALSE(IsWindowVisible(own)) << "the library's window stays on screen beside the host's";
    EXPECT_EQ(host.closed, FXTRUE);

    const HWND after = openWithoutAWindow(open);
    EXPECT_EQ(after, own);
    EXPECT_TRUE(IsWindowVisible(own));
    EXPECT_EQ(close(0), FXTRUE);
}

// The library's window made by an open on a thread that has ended went with that thread: the
// next open without a window shows a new one, on the thread that asks.
TEST(OwnWindowReuse, AnOpenAfterTheWindowDiedWithItsThreadShowsANewOne) {
    GLIDE_PROC(init, VoidProc, "_grGlideInit@0");
    GLIDE_PROC(open, WinOpenProc, "_grSstWinOpen@28");
    GLIDE_PROC(close, WinCloseProc, "_grSstWinClose@4");
    init();
    for (HWND w : libraryWindowsOfThisProcess()) {
        DestroyWindow(w);   // left by the tests before, on this thread: the worker must make its own
    }
    pump();
    struct Worker {
        WinOpenProc open;
        WinCloseProc close;
        FxBool opened;
        HWND window;
    } worker = {open, close, FXFALSE, NULL};
    runOnAnotherThread([](void* p) {
        Worker& w = *(Worker*)p;
        w.opened = w.open(0, kWindowed | GR_RESOLUTION_800x600, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                          GR_ORIGIN_UPPER_LEFT, 2, 1);
        const std::vector<HWND> windows = libraryWindowsOfThisProcess();
        w.window = windows.size() == 1 ? windows[0] : NULL;
        w.close(0);
    }, &worker);
    ASSERT_EQ(worker.opened, FXTRUE);
    ASSERT_NE(worker.window, (HWND)NULL) << "the worker's open made no window of the library's own";
    ASSERT_FALSE(IsWindow(worker.window)) << "the case needs the window gone with its thread";

    const HWND window = openWithoutAWindow(open);
    ASSERT_NE(window, (HWND)NULL);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetWindowThreadProcessId(window, NULL), GetCurrentThreadId());
    RECT r;
    ASSERT_TRUE(GetClientRect(window, &r));
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(close(0), FXTRUE);
}

}  // namespace
