// A host that unloads the library with a device still open: nothing may call into the unloaded
// code afterwards (the presentation timer's period is 33 ms; a live timer would fault within it).
// Load ... free cycles, with and without a close, keep no memory, window or window class.
#include "glide3x.h"
#include <gtest/gtest.h>
#include "library_windows.h"
#include "process_memory.h"
#include "test_window.h"
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef void(GLIDE_API* GrGlideInit)(void);
typedef FxBool(GLIDE_API* GrSstWinOpen)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                        GrOriginLocation_t, int, int);

// A call into the unloaded code faults on whatever thread makes it: end the process at once
// with a failing exit code instead of waiting on a debugger.
static LONG WINAPI failOnFault(EXCEPTION_POINTERS*) {
    fprintf(stderr, "fault after the library was unloaded\n");
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Loads the library and opens a device in window with the given resolution; the library's
// handle, or NULL (with a failure recorded) when it cannot be loaded or the open fails.
static HMODULE loadAndOpen(HWND window, GrScreenResolution_t resolution) {
    HMODULE glide = LoadLibraryA("glide3x.dll");
    EXPECT_NE(glide, (HMODULE)NULL);
    GrGlideInit init = glide ? (GrGlideInit)GetProcAddress(glide, "_grGlideInit@0") : NULL;
    GrSstWinOpen open = glide ? (GrSstWinOpen)GetProcAddress(glide, "_grSstWinOpen@28") : NULL;
    EXPECT_TRUE(init && open);
    if (!init || !open) {
        return NULL;
    }
    init();
    const FxBool opened = open((FxU32)(uintptr_t)window, resolution, 0, 0, 0, 2, 1);
    EXPECT_EQ(opened, FXTRUE);
    return opened ? glide : NULL;
}

TEST(Unload, WithADeviceOpenLeavesNothingRunning) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(failOnFault);
    HWND window = sharedTestWindow();
    ASSERT_NE(window, (HWND)NULL);
    LONG hostProcedure = GetWindowLongA(window, GWL_WNDPROC);

    HMODULE glide = loadAndOpen(window, 0x80000007u);
    ASSERT_NE(glide, (HMODULE)NULL);
    ASSERT_TRUE(FreeLibrary(glide));
    EXPECT_EQ(GetModuleHandleA("glide3x.dll"), (HMODULE)NULL) << "the library is really gone";

    // Several timer periods pass, and the window keeps answering with the host's procedure.
    for (int i = 0; i < 10; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(20);
    }
    EXPECT_EQ(GetWindowLongA(window, GWL_WNDPROC), hostProcedure);
    SendMessageA(window, WM_USER, 1, 0);
    SUCCEED() << "still running after the library was unloaded";
    DestroyWindow(window);
}

namespace {

typedef FxBool(GLIDE_API* GrSstWinClose)(GrContext_t);
typedef void(GLIDE_API* GrTexDownloadMipMap)(GrChipID_t, FxU32, FxU32, GrTexInfo*);

void pumpAndSettle() {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(100);   // the worker thread of a released Direct3D device ends on its own
}

enum Ending { CLOSED_AND_SHUT_DOWN, LEFT_OPEN };

// One LoadLibrary ... FreeLibrary with an open (in window, or the library's own when NULL) and
// a texture download, which makes the library commit its texture memory.
void loadOpenFree(HWND window, Ending ending) {
    HMODULE glide = LoadLibraryA("glide3x.dll");
    ASSERT_NE(glide, (HMODULE)NULL);
    GrGlideInit init = (GrGlideInit)GetProcAddress(glide, "_grGlideInit@0");
    GrGlideInit shutdown = (GrGlideInit)GetProcAddress(glide, "_grGlideShutdown@0");
    GrSstWinOpen open = (GrSstWinOpen)GetProcAddress(glide, "_grSstWinOpen@28");
    GrSstWinClose close = (GrSstWinClose)GetProcAddress(glide, "_grSstWinClose@4");
    GrTexDownloadMipMap download = (GrTexDownloadMipMap)GetProcAddress(glide, "_grTexDownloadMipMap@16");
    ASSERT_TRUE(init && shutdown && open && close && download);
    init();
    EXPECT_EQ(open((FxU32)(uintptr_t)window, 0x80000007u, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT,
                   2, 1), FXTRUE);
    static uint16_t texels[64 * 64];
    GrTexInfo info = {GR_LOD_LOG2_64, GR_LOD_LOG2_64, GR_ASPECT_LOG2_1x1, GR_TEXFMT_RGB_565, texels};
    download(0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    if (ending == CLOSED_AND_SHUT_DOWN) {
        close(0);
        shutdown();
    }
    ASSERT_TRUE(FreeLibrary(glide));
    pumpAndSettle();
}

TEST(Unload, LoadFreeCyclesKeepNoMemory) {
    HWND host = createTestWindow("UnloadCyclesWnd", "unload cycles", DefWindowProcA, WS_POPUP | WS_VISIBLE, 640, 480);
    ASSERT_NE(host, (HWND)NULL);
    struct Case {
        const char* name;
        HWND window;
        Ending ending;
    } cases[] = {
        {"open, close, grGlideShutdown, FreeLibrary", host, CLOSED_AND_SHUT_DOWN},
        {"open, FreeLibrary", host, LEFT_OPEN},
        {"open in the library's window, FreeLibrary", NULL, LEFT_OPEN},
    };
    const int kCycles = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadOpenFree(c.window, c.ending);   // first-use allocations of the system's libraries
        const double before = committedPrivateBytes();
        for (int i = 0; i < kCycles; ++i) {
            loadOpenFree(c.window, c.ending);
            EXPECT_TRUE(libraryWindowsOfThisProcess().empty()) << "the library's window outlived it";
        }
        const double perCycle = (committedPrivateBytes() - before) / kCycles;
        EXPECT_LT(perCycle, 1048576.0) << "bytes committed per cycle";
        WNDCLASSA wc;
        EXPECT_FALSE(GetClassInfoA(NULL, "TarvixWnd", &wc)) << "its window class is still registered";
    }
    DestroyWindow(host);
}

// The device open in a window of the host's main thread, the library loaded, used and freed
// on a worker while the main thread reads no messages (it waits for the worker): the unload
// must neither send to that thread nor wait for it.
TEST(Unload, FromAWorkerWhileTheWindowsThreadWaitsReturns) {
    HWND window = createTestWindow("UnloadWorkerWnd", "unload worker", DefWindowProcA, WS_POPUP | WS_VISIBLE, 640, 480);
    ASSERT_NE(window, (HWND)NULL);
    const LONG hostProcedure = GetWindowLongA(window, GWL_WNDPROC);
    struct Work {
        HWND window;
        HANDLE opened, freeNow;
        FxBool openResult;
        static DWORD WINAPI run(LPVOID p) {
            Work& w = *(Work*)p;
            HMODULE glide = LoadLibraryA("glide3x.dll");
            GrGlideInit init = (GrGlideInit)GetProcAddress(glide, "_grGlideInit@0");
            GrSstWinOpen open = (GrSstWinOpen)GetProcAddress(glide, "_grSstWinOpen@28");
            init();
            w.openResult = open((FxU32)(uintptr_t)w.window, 0x80000007u, 0, 0, 0, 2, 1);   // handed to the main thread
            SetEvent(w.opened);
            WaitForSingleObject(w.freeNow, INFINITE);
            FreeLibrary(glide);
            return 0;
        }
    } work = {window, CreateEventA(NULL, TRUE, FALSE, NULL), CreateEventA(NULL, TRUE, FALSE, NULL), FXFALSE};
    HANDLE worker = CreateThread(NULL, 0, Work::run, &work, 0, NULL);
    ASSERT_NE(worker, (HANDLE)NULL);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
        if (MsgWaitForMultipleObjects(1, &work.opened, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0) break;
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    ASSERT_EQ(WaitForSingleObject(work.opened, 0), WAIT_OBJECT_0);
    EXPECT_EQ(work.openResult, FXTRUE);
    SetEvent(work.freeNow);
    const DWORD freed = WaitForSingleObject(worker, 20000);   // no message is read meanwhile
    EXPECT_EQ(freed, (DWORD)WAIT_OBJECT_0) << "the unload waits for the window's thread";
    if (freed != WAIT_OBJECT_0) {
        fprintf(stderr, "the unload hangs\n");
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 4);
    }
    pumpAndSettle();
    EXPECT_EQ(GetWindowLongA(window, GWL_WNDPROC), hostProcedure);
    CloseHandle(worker);
    CloseHandle(work.opened);
    CloseHandle(work.freeNow);
    DestroyWindow(window);
}


}  // namespace
