// glideWindowProc, the hand-off to the window's thread, grSstWinClose, grGlideShutdown and
// grSstWinOpenExt. The subclass is tied to the window it was installed on and removed by the
// open or close that runs on the window's thread.
#include "device/window.h"
#include "device/api.h"
#include "device/device.h"
#include "device/open.h"
#include "glide_exports.h"
#include "device/timer.h"
#include "device/present.h"
#include "texture/tex_record.h"
#include "texture/texture_memory.h"
#include <mmsystem.h>
#include <string.h>

static HWND gSubclassedHwnd;   // the window glideWindowProc is installed on

DWORD gHandOffWaitMs = 10000;

static int isWindowThread(HWND hwnd) {
    return GetWindowThreadProcessId(hwnd, NULL) == GetCurrentThreadId();
}

int onWindowThread() {
    return gHwnd == NULL || !IsWindow(gHwnd) || isWindowThread(gHwnd);
}

// The request being handed off: its wParam and a token carried in lParam that only this
// request bears. The window's thread claims it by clearing the token; a request no longer
// pending (the requester stopped waiting), or any other WM_USER, is only passed on.
static volatile LONG gHandOffToken;
static volatile LONG gHandOffSerial;
static WPARAM gHandOffWhat;
// What the last request taken on the window's thread returned, and the token it bore.
static volatile LONG gHandOffDoneToken;
static volatile LONG gHandOffDoneResult;

static int claimHandOff(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return msg == WM_USER && (wParam == HANDOFF_OPEN || wParam == HANDOFF_CLOSE) && lParam != 0 &&
           wParam == gHandOffWhat && isWindowThread(hwnd) &&
           InterlockedCompareExchange(&gHandOffToken, 0, (LONG)lParam) == (LONG)lParam;
}

static LRESULT CALLBACK glideWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int handled = claimHandOff(hwnd, msg, wParam, lParam);
    FxBool done = FXTRUE;
    if (handled && wParam == HANDOFF_OPEN) {
        done = grSstWinOpen((FxU32)(uintptr_t)gHwnd, gOpenResolution, gOpenRefresh, gColorFormat, gOpenOrigin,
                            gOpenNumColorBuffers, gOpenNumAuxBuffers);
    } else if (handled) {
        grSstWinClose(1);
    }
    // The open or close above has put the previous procedure back; gOldWndProc still holds it.
    LRESULT result = gOldWndProc != NULL ? CallWindowProcA(gOldWndProc, hwnd, msg, wParam, lParam)
                                         : DefWindowProcA(hwnd, msg, wParam, lParam);
    if (handled) {
        InterlockedExchange(&gHandOffDoneResult, done ? 1 : 0);
        InterlockedExchange(&gHandOffDoneToken, (LONG)lParam);
        SetEvent(gWindowEvent);
    }
    return result;
}

int handOffToWindowThread(WPARAM what) {
    HWND hwnd = gHwnd;
    if (hwnd == NULL || !IsWindow(hwnd)) {
        return HANDOFF_NOT_SENT;
    }
    if (gWndSubclassed == 0) {
        WNDPROC previous = (WNDPROC)SetWindowLongA(hwnd, GWL_WNDPROC, (LONG)(LONG_PTR)glideWindowProc);
        if (previous == NULL) {
            return HANDOFF_NOT_SENT;   // not subclassed: nobody on the window's thread would answer
        }
        gOldWndProc = previous;
        gSubclassedHwnd = hwnd;
        gWndSubclassed = 1;
    }
    LONG token = InterlockedIncrement(&gHandOffSerial);
    if (token == 0) {
        token = InterlockedIncrement(&gHandOffSerial);
    }
    gHandOffWhat = what;
    ResetEvent(gWindowEvent);
    InterlockedExchange(&gHandOffToken, token);
    apiLeave();
    // Bounded like the wait below: a window whose thread never pumps messages must not hold
    // the caller for ever.
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(hwnd, WM_USER, what, (LPARAM)token, SMTO_NORMAL, gHandOffWaitMs, &answer);
    if (InterlockedCompareExchange(&gHandOffToken, 0, token) == token) {
        // Not taken, and now it never will be: a late delivery finds no pending request.
        apiEnter("handOffToWindowThread()");
        removeWindowSubclass();
        return HANDOFF_UNANSWERED;
    }
    if (WaitForSingleObject(gWindowEvent, gHandOffWaitMs) != WAIT_OBJECT_0 ||
        InterlockedCompareExchange(&gHandOffDoneToken, 0, 0) != token) {
        return HANDOFF_RUNNING;   // taken, and still running there (under the lock)
    }
    return InterlockedCompareExchange(&gHandOffDoneResult, 0, 0) ? HANDOFF_DONE : HANDOFF_FAILED;
}

void removeWindowSubclass() {
    if (gWndSubclassed == 1) {
        gWndSubclassed = 0;
        if (gSubclassedHwnd != NULL && IsWindow(gSubclassedHwnd)) {
            SetWindowLongA(gSubclassedHwnd, GWL_WNDPROC, (LONG)(LONG_PTR)gOldWndProc);
        }
        gSubclassedHwnd = NULL;
    }
}

// ---- Paints of the output window -------------------------------------------------------------

static HHOOK gPaintRetrievedHook;   // WH_GETMESSAGE: a WM_PAINT taken from the queue
static HHOOK gPaintSentHook;        // WH_CALLWNDPROCRET: an erase or paint sent to the window
static volatile LONG gPaintHookCalls;   // threads inside the two hooks now

// The timer presents on every tick for a while, not once: a tick may come while the paint is
// still being dispatched, and the system may show what the paint drew some time after it ended.
static void notePaint(HWND hwnd, UINT msg) {
    if ((msg == WM_PAINT || msg == WM_ERASEBKGND) && hwnd == gHwnd && hwnd != NULL) {
        InterlockedExchange(&gRepaintPending, REPAINT_TICKS);
    }
}

static LRESULT paintHook(int code, WPARAM wParam, LPARAM lParam, HWND hwnd, UINT msg) {
    InterlockedIncrement(&gPaintHookCalls);
    if (code == HC_ACTION) {
        notePaint(hwnd, msg);
    }
    LRESULT result = CallNextHookEx(NULL, code, wParam, lParam);
    InterlockedDecrement(&gPaintHookCalls);
    return result;
}

static LRESULT CALLBACK paintRetrievedHook(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* m = (const MSG*)lParam;
    return paintHook(code, wParam, lParam, m != NULL ? m->hwnd : NULL, m != NULL ? m->message : 0);
}

static LRESULT CALLBACK paintSentHook(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT* m = (const CWPRETSTRUCT*)lParam;
    return paintHook(code, wParam, lParam, m != NULL ? m->hwnd : NULL, m != NULL ? m->message : 0);
}

void watchWindowPaints() {
    stopWatchingWindowPaints();
    if (gHwnd == NULL || !IsWindow(gHwnd)) {
        return;
    }
    const DWORD thread = GetWindowThreadProcessId(gHwnd, NULL);
    gPaintRetrievedHook = SetWindowsHookExA(WH_GETMESSAGE, paintRetrievedHook, NULL, thread);
    gPaintSentHook = SetWindowsHookExA(WH_CALLWNDPROCRET, paintSentHook, NULL, thread);
    // The open painted the window itself before its first present.
    InterlockedExchange(&gRepaintPending, REPAINT_TICKS);
}

void stopWatchingWindowPaints() {
    if (gPaintRetrievedHook != NULL) {
        UnhookWindowsHookEx(gPaintRetrievedHook);
        gPaintRetrievedHook = NULL;
    }
    if (gPaintSentHook != NULL) {
        UnhookWindowsHookEx(gPaintSentHook);
        gPaintSentHook = NULL;
    }
    InterlockedExchange(&gRepaintPending, 0);
}

// ---- The library's own window ---------------------------------------------------------------

static const char kOwnWindowClass[] = "TarvixWnd";
static HWND gOwnWindow;

int windowOfThisProcess(HWND window) {
    DWORD pid = 0;
    return window != NULL && GetWindowThreadProcessId(window, &pid) != 0 && pid == GetCurrentProcessId();
}

// A window of the library's class in this process: one an earlier load left behind.
static HWND findOwnWindowOfProcess() {
    for (HWND w = FindWindowExA(NULL, NULL, kOwnWindowClass, NULL); w != NULL;
         w = FindWindowExA(NULL, w, kOwnWindowClass, NULL)) {
        if (windowOfThisProcess(w)) {
            return w;
        }
    }
    return NULL;
}

HWND showOwnWindow(uint32_t width, uint32_t height) {
    if (gOwnWindow == NULL || !IsWindow(gOwnWindow)) {
        gOwnWindow = findOwnWindowOfProcess();
    }
    if (gOwnWindow == NULL) {
        WNDCLASSA wc;
        memset(&wc, 0, sizeof(wc));
        wc.style = CS_VREDRAW | CS_HREDRAW;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kOwnWindowClass;
        RegisterClassA(&wc);   // still registered by an earlier load: the class is reused
        gOwnWindow = CreateWindowExA(0, kOwnWindowClass, "", WS_POPUP, 0, 0, (int)width, (int)height, NULL, NULL,
                                     NULL, NULL);
        if (gOwnWindow == NULL) {
            return NULL;
        }
    } else if (isWindowThread(gOwnWindow)) {
        SetWindowPos(gOwnWindow, HWND_TOP, 0, 0, (int)width, (int)height, 0);
    } else {
        // Made by an open on another thread: changed without waiting for that thread, which may
        // not be reading its messages (the open's hand-off goes there next).
        SetWindowPos(gOwnWindow, HWND_TOP, 0, 0, (int)width, (int)height, SWP_ASYNCWINDOWPOS);
        ShowWindowAsync(gOwnWindow, SW_SHOWNORMAL);
        return gOwnWindow;
    }
    ShowWindow(gOwnWindow, SW_SHOWNORMAL);
    UpdateWindow(gOwnWindow);
    SetForegroundWindow(gOwnWindow);
    SetActiveWindow(gOwnWindow);
    return gOwnWindow;
}

void hideOwnWindowBeside(HWND used) {
    if (gOwnWindow == NULL || gOwnWindow == used || !IsWindow(gOwnWindow) || !IsWindowVisible(gOwnWindow)) {
        return;
    }
    if (isWindowThread(gOwnWindow)) {
        ShowWindow(gOwnWindow, SW_HIDE);
    } else {
        ShowWindowAsync(gOwnWindow, SW_HIDE);   // another thread's window: changed without waiting
    }
}

void destroyOwnWindow() {
    HWND window = gOwnWindow;
    gOwnWindow = NULL;
    if (window == NULL || !IsWindow(window)) {
        return;
    }
    if (isWindowThread(window)) {
        DestroyWindow(window);
    } else {
        ShowWindowAsync(window, SW_HIDE);   // the next open finds it and shows it again
    }
}

// ---- Unload -------------------------------------------------------------------------------

static HMODULE gHeldModule;   // this library, while a full-screen device holds it loaded

void holdLibraryForDevice() {
    if (gHeldModule == NULL &&
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, (LPCSTR)(void*)holdLibraryForDevice,
                            &gHeldModule)) {
        gHeldModule = NULL;
    }
}

void dropLibraryHold() {
    HMODULE module = gHeldModule;
    gHeldModule = NULL;
    if (module != NULL) {
        FreeLibrary(module);   // called from an export or its hand-off: the host holds a reference too
    }
}

enum { UNLOAD_IDLE_WAIT_MS = 500, UNLOAD_HOOK_WAIT_MS = 200 };

// 1 when the device can be released on the unloading thread, which holds the loader lock: no
// message may be sent to another thread and no thread waited for, since either may be waiting
// for that lock. Releasing a full-screen device restores the display through its window, so one
// on another thread's window stays. Releasing any device waits for the system's worker threads
// to finish what is queued: that has to be done already (the bounded wait here only asks).
static int deviceReleasableAtUnload() {
    if (gHwnd != NULL && IsWindow(gHwnd) && !isWindowThread(gHwnd) && !gPresentParams.Windowed) {
        return 0;
    }
    return waitForDeviceIdle(UNLOAD_IDLE_WAIT_MS);
}

// A device that stays still has the system's code behind it hooked into its window (a
// full-screen device handles the window's activation): the libraries that code lives in must
// not go with this one, which is the last to hold them in a host that never loaded them itself.
static void keepDeviceCodeLoaded() {
    HMODULE module = NULL;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "d3d9.dll", &module);
    if (gDirectDraw != NULL) {
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "ddraw.dll", &module);
    }
}

void libraryUnloadCleanup() {
    gHeldModule = NULL;   // only a host freeing more than it loaded gets here with it held
    stopPresentationTimer();
    removeWindowSubclass();
    stopWatchingWindowPaints();
    // A window's thread still inside a paint hook (it was reading its messages when the unload
    // began) gets a moment to leave the code that is about to go.
    for (int i = 0; i < UNLOAD_HOOK_WAIT_MS && InterlockedCompareExchange(&gPaintHookCalls, 0, 0) != 0; ++i) {
        Sleep(1);
    }
    if (gDevice == NULL) {
        // Nothing open (a close has run; another would only change the cursor count).
        texRecordsDeleteAll();
    } else if (deviceReleasableAtUnload()) {
        releaseDeviceResources(0);
        texRecordsDeleteAll();
    } else {
        // The device, the objects made on it and the texture records holding its textures stay;
        // the memory that is the library's alone goes.
        freeFrameBufferShadows();
        texRecordTableReset();
        texVariantRingReset();
        if (gTimePeriodSet) {
            timeEndPeriod(1);
            gTimePeriodSet = 0;
        }
        if (gHwnd == gOwnWindow) {
            gOwnWindow = NULL;   // the kept device still presents into it
        }
        keepDeviceCodeLoaded();
    }
    texMemoryRelease();
    releaseBaseShaderCode();
    destroyOwnWindow();
    UnregisterClassA(kOwnWindowClass, NULL);   // refused while a window of it is left: then kept
    gHwnd = NULL;
}

extern "C" FxBool GLIDE_API grSstWinClose(GrContext_t context) {
    apiEnter("grSstWinClose()");
    if (onWindowThread()) {
        removeWindowSubclass();
        releaseDeviceResources(gHostMode == 1);
    } else {
        const int handOff = handOffToWindowThread(HANDOFF_CLOSE);
        if (handOff != HANDOFF_NOT_SENT && handOff != HANDOFF_UNANSWERED) {
            return FXTRUE;   // closed on the window's thread (or closing there, under the lock)
        }
        // Nobody on the window's thread takes the close: it is done here, without waiting for
        // that thread. A late delivery of the request finds nothing pending.
        releaseDeviceOffWindowThread(gHostMode == 1);
    }
    apiLeave();
    return FXTRUE;
}

extern "C" void GLIDE_API grGlideShutdown(void) {
    apiEnter("grGlideShutdown()");
    apiLeave();
    if (gDevice != NULL) {
        gHostMode = 0;   // so that the device is really released
        grSstWinClose(1);
    }
    texRecordsDeleteAll();
}

extern "C" FxBool GLIDE_API grSstWinOpenExt(FxU32 hWnd, GrScreenResolution_t resolution, GrScreenRefresh_t refresh,
                                            GrColorFormat_t colorFormat, GrOriginLocation_t origin,
                                            GrPixelFormat_t pixelFormat, int nColBuffers, int nAuxBuffers) {
    apiEnter("grSstWinOpenExt()");
    SetProcessAffinityMask(GetCurrentProcess(), 1);
    apiLeave();
    gLfb32Bit = (pixelFormat == GR_PIXFMT_ARGB_8888 && gHostMode == 1) ? 1 : 0;
    return grSstWinOpen(hWnd, resolution, refresh, colorFormat, origin, nColBuffers, nAuxBuffers);
}
