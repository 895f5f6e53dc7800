// Unloads that cannot release the device: a full-screen device in a window of a thread that
// waits while a worker frees the library. Each load must find what the last one kept, so that
// cycle after cycle leaves at most one device; in a process of its own, since the library may
// stay loaded here.
#include "glide3x.h"
#include <gtest/gtest.h>
#include "library_windows.h"
#include "process_memory.h"
#include "test_window.h"
#include <windows.h>
#include <stdint.h>
#include <stdio.h>

namespace {

typedef void(GLIDE_API* VoidProc)(void);
typedef FxBool(GLIDE_API* WinCloseProc)(GrContext_t);
typedef FxBool(GLIDE_API* WinOpenProc)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                       GrOriginLocation_t, int, int);
typedef void(GLIDE_API* ClearProc)(GrColor_t, GrAlpha_t, FxU32);
typedef void(GLIDE_API* SwapProc)(FxU32);

LONG WINAPI failOnFault(EXCEPTION_POINTERS* e) {
    fprintf(stderr, "fault %08lx at %p\n", e->ExceptionRecord->ExceptionCode, e->ExceptionRecord->ExceptionAddress);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

void pump() {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Frees the library on a worker while this thread waits without reading messages.
void freeOnAWorker(HMODULE glide) {
    struct Unload {
        static DWORD WINAPI run(LPVOID module) {
            FreeLibrary((HMODULE)module);
            return 0;
        }
    };
    HANDLE worker = CreateThread(NULL, 0, Unload::run, glide, 0, NULL);
    ASSERT_NE(worker, (HANDLE)NULL);
    ASSERT_EQ(WaitForSingleObject(worker, 20000), (DWORD)WAIT_OBJECT_0) << "the unload waits for the window's thread";
    CloseHandle(worker);
}

// A load that closes the device an earlier load left open, then frees: the library is gone.
void closeWhatTheLastLoadLeft() {
    HMODULE glide = LoadLibraryA("glide3x.dll");
    ASSERT_NE(glide, (HMODULE)NULL);
    WinCloseProc close = (WinCloseProc)GetProcAddress(glide, "_grSstWinClose@4");
    ASSERT_NE(close, (WinCloseProc)NULL);
    EXPECT_EQ(close(0), FXTRUE);
    FreeLibrary(glide);
    EXPECT_EQ(GetModuleHandleA("glide3x.dll"), (HMODULE)NULL) << "the close dropped the library's hold";
    pump();
}

// Loads the library and opens full screen in window (the library's own when NULL) on this thread.
HMODULE loadAndOpenFullScreen(HWND window) {
    HMODULE glide = LoadLibraryA("glide3x.dll");
    VoidProc init = glide ? (VoidProc)GetProcAddress(glide, "_grGlideInit@0") : NULL;
    WinOpenProc open = glide ? (WinOpenProc)GetProcAddress(glide, "_grSstWinOpen@28") : NULL;
    EXPECT_TRUE(init && open);
    if (!init || !open) return NULL;
    init();
    EXPECT_EQ(open((FxU32)(uintptr_t)window, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                   GR_ORIGIN_UPPER_LEFT, 2, 1), FXTRUE);
    return glide;
}

// One game session on a worker: load, open full screen in the main thread's window (the open
// is handed to it, so it reads messages until then), two frames, free while it waits.
struct Session {
    HWND window;
    HANDLE opened;
    FxBool openResult;

    static DWORD WINAPI run(LPVOID p) {
        Session& s = *(Session*)p;
        HMODULE glide = LoadLibraryA("glide3x.dll");
        VoidProc init = glide ? (VoidProc)GetProcAddress(glide, "_grGlideInit@0") : NULL;
        WinOpenProc open = glide ? (WinOpenProc)GetProcAddress(glide, "_grSstWinOpen@28") : NULL;
        ClearProc clear = glide ? (ClearProc)GetProcAddress(glide, "_grBufferClear@12") : NULL;
        SwapProc swap = glide ? (SwapProc)GetProcAddress(glide, "_grBufferSwap@4") : NULL;
        if (init && open && clear && swap) {
            init();
            s.openResult = open((FxU32)(uintptr_t)s.window, GR_RESOLUTION_640x480, GR_REFRESH_60Hz,
                                GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
        }
        SetEvent(s.opened);
        if (s.openResult) {
            for (int frame = 0; frame < 2; ++frame) {
                clear(0x00FF0000u >> (8 * frame), 0xFF, 0);
                swap(1);
            }
        }
        if (glide) FreeLibrary(glide);
        return 0;
    }
};

// Returns 1 when the session ran to its end; the main thread reads messages only until the
// open is done, then waits for the worker.
int runSession(HWND window) {
    Session s = {window, CreateEventA(NULL, TRUE, FALSE, NULL), FXFALSE};
    HANDLE worker = CreateThread(NULL, 0, Session::run, &s, 0, NULL);
    if (worker == NULL) return 0;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
        if (MsgWaitForMultipleObjects(1, &s.opened, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0) break;
        pump();
    }
    const DWORD ended = WaitForSingleObject(worker, 30000);
    if (ended != WAIT_OBJECT_0) {
        fprintf(stderr, "the session hangs\n");
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 4);
    }
    pump();
    CloseHandle(worker);
    CloseHandle(s.opened);
    EXPECT_EQ(s.openResult, FXTRUE);
    return s.openResult ? 1 : 0;
}

TEST(UnloadKept, FullScreenSessionsFromAWorkerLeaveAtMostOneDevice) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(failOnFault);
    HWND window = createTestWindow("UnloadKeptHostWnd", "kept host", DefWindowProcA, WS_POPUP | WS_VISIBLE, 640, 480);
    ASSERT_NE(window, (HWND)NULL);
    ASSERT_EQ(runSession(window), 1);   // the first may leave its device behind
    Sleep(100);
    const double memoryBefore = committedPrivateBytes();
    const int threadsBefore = processThreadCount();
    const int kCycles = 30;
    for (int i = 1; i < kCycles; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(runSession(window), 1);
    }
    Sleep(100);
    // A device kept per cycle: 13 MB and a thread each (and a fault in the system's Direct3D
    // code at the sixth open).
    EXPECT_LT(committedPrivateBytes() - memoryBefore, 8.0 * 1048576) << "bytes kept over " << kCycles - 1
                                                                       << " cycles";
    EXPECT_LE(processThreadCount() - threadsBefore, 1) << "threads kept";
    closeWhatTheLastLoadLeft();
    Sleep(100);
    EXPECT_LT(processThreadCount(), threadsBefore) << "the device's threads outlive its close";
    DestroyWindow(window);
}

// Opened on the window's thread, freed on a worker: the device stays reachable, the window
// keeps answering (deactivated and activated, which reaches the device's handlers), and so
// does the library, until a later load closes the device.
TEST(UnloadKept, AFullScreenDeviceFreedOnAWorkerLeavesItsWindowWorking) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(failOnFault);
    HWND window = createTestWindow("UnloadKeptWnd", "unload kept", DefWindowProcA, WS_POPUP | WS_VISIBLE, 640, 480);
    ASSERT_NE(window, (HWND)NULL);
    HMODULE glide = loadAndOpenFullScreen(window);
    ASSERT_NE(glide, (HMODULE)NULL);
    freeOnAWorker(glide);
    EXPECT_EQ(GetModuleHandleA("glide3x.dll"), glide) << "the library went, its device unreachable";
    SendMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
    SendMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
    ShowWindow(window, SW_MINIMIZE);
    ShowWindow(window, SW_RESTORE);
    pump();
    closeWhatTheLastLoadLeft();
    DestroyWindow(window);
}

// The same in the library's own window: the window stays shown with the device, a reload's
// open finds both, and the close and unload take the window away.
TEST(UnloadKept, AFullScreenDeviceInTheLibrarysWindowKeepsItShown) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(failOnFault);
    HMODULE glide = loadAndOpenFullScreen(NULL);
    ASSERT_NE(glide, (HMODULE)NULL);
    const std::vector<HWND> before = libraryWindowsOfThisProcess();
    ASSERT_EQ(before.size(), 1u);
    freeOnAWorker(glide);
    pump();
    const std::vector<HWND> after = libraryWindowsOfThisProcess();
    ASSERT_EQ(after, before) << "the library's window went while its device stayed";
    EXPECT_TRUE(IsWindowVisible(after[0]));
    glide = loadAndOpenFullScreen(NULL);
    EXPECT_EQ(libraryWindowsOfThisProcess(), before) << "the reload's open made another window";
    FreeLibrary(glide);
    closeWhatTheLastLoadLeft();
    EXPECT_TRUE(libraryWindowsOfThisProcess().empty()) << "the unload after the close leaves the window";
}

}  // namespace
