// glideWindowProc, the hand-off to the window's thread, grSstWinClose, grGlideShutdown and
// grSstWinOpenExt. The subclass is tied to the window it was installed on and removed by the
// open or close that runs on the window's thread.
#include "device/window.h"
#include "device/api.h"
#include "device/device.h"
#include "device/open.h"
#include "glide_exports.h"
#include "device/timer.h"
#include "texture/tex_record.h"
#include <mmsystem.h>

static HWND gSubclassedHwnd;   // the window glideWindowProc is installed on

enum { HANDOFF_WAIT_MS = 10000 };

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

static int claimHandOff(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return msg == WM_USER && (wParam == HANDOFF_OPEN || wParam == HANDOFF_CLOSE) && lParam != 0 &&
           wParam == gHandOffWhat && isWindowThread(hwnd) &&
           InterlockedCompareExchange(&gHandOffToken, 0, (LONG)lParam) == (LONG)lParam;
}

static LRESULT CALLBACK glideWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int handled = claimHandOff(hwnd, msg, wParam, lParam);
    if (handled && wParam == HANDOFF_OPEN) {
        grSstWinOpen((FxU32)(uintptr_t)gHwnd, gOpenResolution, gOpenRefresh, gColorFormat, gOpenOrigin,
                     gOpenNumColorBuffers, gOpenNumAuxBuffers);
    } else if (handled) {
        grSstWinClose(1);
    }
    // The open or close above has put the previous procedure back; gOldWndProc still holds it.
    LRESULT result = gOldWndProc != NULL ? CallWindowProcA(gOldWndProc, hwnd, msg, wParam, lParam)
                                         : DefWindowProcA(hwnd, msg, wParam, lParam);
    if (handled) {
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
    SendMessageTimeoutA(hwnd, WM_USER, what, (LPARAM)token, SMTO_NORMAL, HANDOFF_WAIT_MS, &answer);
    if (InterlockedCompareExchange(&gHandOffToken, 0, token) == token) {
        // Not taken, and now it never will be: a late delivery finds no pending request.
        apiEnter("handOffToWindowThread()");
        removeWindowSubclass();
        apiLeave();
        return HANDOFF_UNANSWERED;
    }
    WaitForSingleObject(gWindowEvent, HANDOFF_WAIT_MS);
    return HANDOFF_DONE;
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

void libraryUnloadCleanup() {
    stopPresentationTimer();
    removeWindowSubclass();
    releaseBaseShaderCode();
}

extern "C" FxBool GLIDE_API grSstWinClose(GrContext_t context) {
    apiEnter("grSstWinClose()");
    if (!onWindowThread() && handOffToWindowThread(HANDOFF_CLOSE)) {
        return FXTRUE;
    }
    removeWindowSubclass();
    releaseDeviceResources(gHostMode == 1);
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
