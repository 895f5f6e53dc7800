// A host that unloads the library with a device still open: nothing may call into the unloaded
// code afterwards (the presentation timer's period is 33 ms; a live timer would fault within it).
// Load ... free cycles, with and without a close, keep no memory, window or window class; a
// windowed device on another thread's window goes at unload; a reload takes back the window an
// earlier load left, never another process's.
#include "glide3x.h"
#include <gtest/gtest.h>
#include "library_windows.h"
#include "process_memory.h"
#include "test_window.h"
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <string>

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
// must neither send to that thread nor wait for it. One such session in window.
void workerSessionWhileTheWindowsThreadWaits(HWND window) {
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
}

TEST(Unload, FromAWorkerWhileTheWindowsThreadWaitsReturns) {
    HWND window = createTestWindow("UnloadWorkerWnd", "unload worker", DefWindowProcA, WS_POPUP | WS_VISIBLE, 640, 480);
    ASSERT_NE(window, (HWND)NULL);
    workerSessionWhileTheWindowsThreadWaits(window);
    DestroyWindow(window);
}

// The same sessions, again and again: the windowed device on the other thread's window is
// released by each unload, with its memory and the system's threads behind it (a kept device
// costs 13 MB and a thread).
TEST(Unload, AWindowedDeviceOnAnotherThreadsWindowIsReleasedAtUnload) {
    HWND window = createTestWindow("UnloadWorkerWnd", "unload worker", DefWindowProcA, WS_POPUP | WS_VISIBLE, 640, 480);
    ASSERT_NE(window, (HWND)NULL);
    workerSessionWhileTheWindowsThreadWaits(window);   // first-use allocations of the system's libraries
    const double memoryBefore = committedPrivateBytes();
    const int threadsBefore = processThreadCount();
    const int kCycles = 4;
    for (int i = 0; i < kCycles; ++i) {
        workerSessionWhileTheWindowsThreadWaits(window);
    }
    EXPECT_EQ(GetModuleHandleA("glide3x.dll"), (HMODULE)NULL);
    EXPECT_LT((committedPrivateBytes() - memoryBefore) / kCycles, 1048576.0) << "bytes committed per cycle";
    EXPECT_LE(processThreadCount() - threadsBefore, 0) << "threads kept by " << kCycles << " cycles";
    DestroyWindow(window);
}

// A thread that owns windows and reads its messages, running what it is given between them.
class WindowThread {
public:
    WindowThread() : task_(CreateEventA(NULL, FALSE, FALSE, NULL)), done_(CreateEventA(NULL, FALSE, FALSE, NULL)) {
        thread_ = CreateThread(NULL, 0, loop, this, 0, NULL);
    }
    ~WindowThread() {
        run([] {}, true);
        WaitForSingleObject(thread_, 20000);
        CloseHandle(thread_);
        CloseHandle(task_);
        CloseHandle(done_);
    }
    // Runs work on the thread and waits for it (20 s at most), reading this thread's messages.
    void run(void (*work)(), bool quit = false) {
        work_ = work;
        quit_ = quit;
        SetEvent(task_);
        DWORD r = WAIT_TIMEOUT;
        for (DWORD start = GetTickCount(); r != WAIT_OBJECT_0 && GetTickCount() - start < 20000;) {
            r = MsgWaitForMultipleObjects(1, &done_, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        }
        EXPECT_EQ(r, (DWORD)WAIT_OBJECT_0) << "the window thread hangs";
    }

private:
    static DWORD WINAPI loop(LPVOID p) {
        WindowThread& t = *(WindowThread*)p;
        for (;;) {
            const DWORD r = MsgWaitForMultipleObjects(1, &t.task_, FALSE, INFINITE, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            if (r == WAIT_OBJECT_0) {
                t.work_();
                const bool quit = t.quit_;
                SetEvent(t.done_);
                if (quit) return 0;
            }
        }
    }
    HANDLE task_, done_, thread_;
    void (*volatile work_)() = nullptr;
    volatile bool quit_ = false;
};

const char kChildEvents[] = "GLIDE_TEST_CHILD_EVENTS";

// Run in a child process by the test below: a window of the library's class name, of another
// process, shown until the parent says to go.
TEST(Unload, DISABLED_ChildHoldsAWindowOfTheLibrarysClass) {
    char events[64];
    ASSERT_NE(GetEnvironmentVariableA(kChildEvents, events, sizeof(events)), 0u);
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(events) + "ready").c_str());
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, (std::string(events) + "go").c_str());
    ASSERT_TRUE(ready && go);
    HWND window = createTestWindow("TarvixWnd", "another process", DefWindowProcA, WS_POPUP | WS_VISIBLE, 200, 100);
    ASSERT_NE(window, (HWND)NULL);
    SetWindowPos(window, NULL, 300, 300, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    SetEvent(ready);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
        if (MsgWaitForMultipleObjects(1, &go, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0) break;
        pumpAndSettle();
    }
    DestroyWindow(window);
}

// Another process with a window of the library's class name; the window, or NULL.
struct OtherProcessWindow {
    PROCESS_INFORMATION process = {};
    HANDLE ready = NULL, go = NULL;
    HWND window = NULL;

    OtherProcessWindow() {
        char events[64];
        snprintf(events, sizeof(events), "glide-unload-test-%lu-", GetCurrentProcessId());
        ready = CreateEventA(NULL, TRUE, FALSE, (std::string(events) + "ready").c_str());
        go = CreateEventA(NULL, TRUE, FALSE, (std::string(events) + "go").c_str());
        SetEnvironmentVariableA(kChildEvents, events);
        char exe[MAX_PATH];
        GetModuleFileNameA(NULL, exe, sizeof(exe));
        std::string command = std::string("\"") + exe +
                              "\" --gtest_filter=Unload.DISABLED_ChildHoldsAWindowOfTheLibrarysClass"
                              " --gtest_also_run_disabled_tests";
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        if (!CreateProcessA(NULL, &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &process)) return;
        if (WaitForSingleObject(ready, 30000) != WAIT_OBJECT_0) return;
        for (HWND w = FindWindowExA(NULL, NULL, "TarvixWnd", NULL); w != NULL; w = FindWindowExA(NULL, w, "TarvixWnd", NULL)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == process.dwProcessId) window = w;
        }
    }
    ~OtherProcessWindow() {
        SetEvent(go);
        if (process.hProcess != NULL) {
            WaitForSingleObject(process.hProcess, 20000);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        CloseHandle(ready);
        CloseHandle(go);
    }
};

void openInTheLibrarysWindow() {
    GrGlideInit init = (GrGlideInit)GetProcAddress(GetModuleHandleA("glide3x.dll"), "_grGlideInit@0");
    GrSstWinOpen open = (GrSstWinOpen)GetProcAddress(GetModuleHandleA("glide3x.dll"), "_grSstWinOpen@28");
    ASSERT_TRUE(init && open);
    init();
    EXPECT_EQ(open(0, 0x80000007u, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1), FXTRUE);
}

void closeTheDevice() {
    GrSstWinClose close = (GrSstWinClose)GetProcAddress(GetModuleHandleA("glide3x.dll"), "_grSstWinClose@4");
    ASSERT_TRUE(close);
    EXPECT_EQ(close(0), FXTRUE);
}

// The library's window made by an open on a window thread outlives an unload on another
// thread (that unload cannot destroy it): the next load's open there shows that same window
// again, and neither load takes the window of the library's class that another process shows.
TEST(Unload, AReloadReusesTheWindowAnEarlierLoadLeft) {
    OtherProcessWindow other;
    ASSERT_NE(other.window, (HWND)NULL) << "the other process shows no window";
    RECT otherRect;
    ASSERT_TRUE(GetWindowRect(other.window, &otherRect));
    {
        WindowThread windowThread;
        HMODULE glide = LoadLibraryA("glide3x.dll");
        ASSERT_NE(glide, (HMODULE)NULL);
        windowThread.run(openInTheLibrarysWindow);
        windowThread.run(closeTheDevice);
        const std::vector<HWND> first = libraryWindowsOfThisProcess();
        ASSERT_EQ(first.size(), 1u) << "the open took another process's window";
        ASSERT_TRUE(FreeLibrary(glide));
        windowThread.run([] {});   // it reads the messages the unload sent
        ASSERT_EQ(libraryWindowsOfThisProcess(), first) << "the case needs the window left behind";

        glide = LoadLibraryA("glide3x.dll");
        ASSERT_NE(glide, (HMODULE)NULL);
        windowThread.run(openInTheLibrarysWindow);
        EXPECT_EQ(libraryWindowsOfThisProcess(), first) << "the reload made another window";
        EXPECT_TRUE(IsWindowVisible(first[0]));
        windowThread.run(closeTheDevice);
        ASSERT_TRUE(FreeLibrary(glide));
    }
    // The window went with its thread; one more load and free unregisters the class.
    HMODULE glide = LoadLibraryA("glide3x.dll");
    ASSERT_TRUE(glide != NULL && FreeLibrary(glide));
    EXPECT_TRUE(libraryWindowsOfThisProcess().empty());
    RECT nowRect;
    ASSERT_TRUE(GetWindowRect(other.window, &nowRect));
    EXPECT_TRUE(EqualRect(&nowRect, &otherRect)) << "the library moved another process's window";
    EXPECT_TRUE(IsWindowVisible(other.window));
}

}  // namespace
