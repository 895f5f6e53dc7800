// The window-thread hand-off through the DLL, as a host that calls Glide from a worker thread
// sees it: open and close run on the window's thread, the host's window procedure is back
// afterwards, and a close after the host destroyed its window returns at once.
#include "glide_dll.h"
#include "test_window.h"
#include <string.h>

namespace {

typedef void(GLIDE_API* GrGlideInit)(void);
typedef void(GLIDE_API* GrGlideShutdown)(void);
typedef FxBool(GLIDE_API* GrSstWinOpen)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                        GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* GrSstWinClose)(GrContext_t);
typedef void(GLIDE_API* GrBufferClear)(GrColor_t, GrAlpha_t, FxU32);
typedef void(GLIDE_API* GrBufferSwap)(FxU32);

const GrScreenResolution_t kWindowed640x480 = 0x80000007u;
const GrScreenResolution_t kWindowed800x600 = 0x80000008u;

struct Glide {
    GrGlideInit init = glideProc<GrGlideInit>("_grGlideInit@0");
    GrGlideShutdown shutdown = glideProc<GrGlideShutdown>("_grGlideShutdown@0");
    GrSstWinOpen open = glideProc<GrSstWinOpen>("_grSstWinOpen@28");
    GrSstWinClose close = glideProc<GrSstWinClose>("_grSstWinClose@4");
    GrBufferClear clear = glideProc<GrBufferClear>("_grBufferClear@12");
    GrBufferSwap swap = glideProc<GrBufferSwap>("_grBufferSwap@4");
    bool ok() const { return init && shutdown && open && close && clear && swap; }
};

// The library passes its WM_USER requests on to the host's procedure after handling them, so
// the host sees each hand-off arrive on its own thread.
LONG gOpenRequests, gCloseRequests;
DWORD gHostThread;

LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER && GetCurrentThreadId() == gHostThread) {
        if (wParam == 1) InterlockedIncrement(&gOpenRequests);
        if (wParam == 2) InterlockedIncrement(&gCloseRequests);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND makeHostWindow(const char* title) {
    return createTestWindow("ThreadedHostWnd", title, hostProc);
}

// Runs work on a new thread while this thread pumps its messages, as a host's main loop does.
template <class F>
DWORD runPumping(F work, DWORD timeoutMs) {
    struct Box { F* f; static DWORD WINAPI run(LPVOID p) { (*((Box*)p)->f)(); return 0; } } box{&work};
    HANDLE thread = CreateThread(NULL, 0, Box::run, &box, 0, NULL);
    DWORD start = GetTickCount();
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (r == WAIT_OBJECT_0) break;
        if (GetTickCount() - start > timeoutMs) break;
    }
    DWORD done = WaitForSingleObject(thread, 0);
    CloseHandle(thread);
    return done;
}

TEST(WindowThread, WorkerOpensAndClosesOnTheWindowsThread) {
    Glide g;
    ASSERT_TRUE(g.ok());
    HWND window = makeHostWindow("threaded host");
    ASSERT_NE(window, (HWND)NULL);
    LONG hostProcedure = GetWindowLongA(window, GWL_WNDPROC);
    gHostThread = GetCurrentThreadId();
    gOpenRequests = gCloseRequests = 0;
    g.init();

    FxBool opened = 0, closed = 0, reopened = 0, closedAgain = 0, closedTwice = 0;
    LONG procAfterOpen = 0, procAfterClose = 0;
    DWORD done = runPumping([&] {
        opened = g.open((FxU32)(uintptr_t)window, kWindowed640x480, 0, 0, 0, 2, 1);
        procAfterOpen = GetWindowLongA(window, GWL_WNDPROC);
        g.clear(0x00FF0000, 0xFF, 0);
        g.swap(1);
        closed = g.close(0);
        procAfterClose = GetWindowLongA(window, GWL_WNDPROC);
        reopened = g.open((FxU32)(uintptr_t)window, kWindowed800x600, 0, 0, 0, 2, 1);
        closedAgain = g.close(0);
        closedTwice = g.close(0);
    }, 60000);
    ASSERT_EQ(done, WAIT_OBJECT_0) << "the worker did not finish";
    EXPECT_EQ(opened, FXTRUE);
    EXPECT_EQ(closed, FXTRUE);
    EXPECT_EQ(reopened, FXTRUE);
    EXPECT_EQ(closedAgain, FXTRUE);
    EXPECT_EQ(closedTwice, FXTRUE);
    EXPECT_EQ(gOpenRequests, 2) << "both opens run on the window's thread";
    EXPECT_EQ(gCloseRequests, 3) << "every close runs on the window's thread";
    EXPECT_EQ(procAfterOpen, hostProcedure);
    EXPECT_EQ(procAfterClose, hostProcedure);
    EXPECT_EQ(GetWindowLongA(window, GWL_WNDPROC), hostProcedure);

    // Open, close, shut down, open again and clear, all on this thread.
    EXPECT_EQ(g.open((FxU32)(uintptr_t)window, kWindowed640x480, 0, 0, 0, 2, 1), FXTRUE);
    EXPECT_EQ(g.close(0), FXTRUE);
    g.shutdown();
    g.init();
    EXPECT_EQ(g.open((FxU32)(uintptr_t)window, kWindowed640x480, 0, 0, 0, 2, 1), FXTRUE);
    g.clear(0x000000FF, 0xFF, 0);
    g.swap(0);
    EXPECT_EQ(g.close(0), FXTRUE);
    DestroyWindow(window);
}

// A window thread that owns a window and pumps until told to destroy it.
struct OwnerThread {
    HWND window;
    HANDLE ready, destroy;
};

DWORD WINAPI ownWindowUntilTold(LPVOID p) {
    OwnerThread* s = (OwnerThread*)p;
    s->window = makeHostWindow("short-lived host");
    SetEvent(s->ready);
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &s->destroy, FALSE, INFINITE, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (r == WAIT_OBJECT_0) break;
    }
    DestroyWindow(s->window);
    return 0;
}

TEST(WindowThread, CloseAfterTheHostDestroyedItsWindowIsPrompt) {
    Glide g;
    ASSERT_TRUE(g.ok());
    g.init();
    OwnerThread s{NULL, CreateEventA(NULL, TRUE, FALSE, NULL), CreateEventA(NULL, TRUE, FALSE, NULL)};
    HANDLE owner = CreateThread(NULL, 0, ownWindowUntilTold, &s, 0, NULL);
    ASSERT_EQ(WaitForSingleObject(s.ready, 10000), WAIT_OBJECT_0);
    ASSERT_NE(s.window, (HWND)NULL);
    EXPECT_EQ(g.open((FxU32)(uintptr_t)s.window, kWindowed640x480, 0, 0, 0, 2, 1), FXTRUE);   // handed to the owner
    SetEvent(s.destroy);
    ASSERT_EQ(WaitForSingleObject(owner, 10000), WAIT_OBJECT_0);
    EXPECT_FALSE(IsWindow(s.window));

    DWORD start = GetTickCount();
    EXPECT_EQ(g.close(0), FXTRUE);
    EXPECT_LT(GetTickCount() - start, 5000u) << "the close waited for a window that no longer exists";
    // A later open in a window of this thread works.
    HWND window = makeHostWindow("second host");
    EXPECT_EQ(g.open((FxU32)(uintptr_t)window, kWindowed640x480, 0, 0, 0, 2, 1), FXTRUE);
    EXPECT_EQ(g.close(0), FXTRUE);
    DestroyWindow(window);
    CloseHandle(owner);
    CloseHandle(s.ready);
    CloseHandle(s.destroy);
}

}  // namespace
