// Helpers of the hand-off tests: their fixture, a thread owning a window that pumps its
// messages (or does not), an open made on a thread of the test's choice, and timers counted
// through the seam.
#pragma once
#include "device/timer.h"
#include "glide_exports.h"
#include "test_window.h"
#include <gtest/gtest.h>
#include <windows.h>

const uint32_t kWindowed640x480 = 0x80000007u;

// Each test starts from grGlideInit and ends with a close.
class HandOff : public ::testing::Test {
protected:
    void SetUp() override { grGlideInit(); }
    void TearDown() override { grSstWinClose(0); }
};

// A thread that makes a window of its own, then pumps its messages (or, with pump off, sits
// without pumping until released) until told to end.
struct WindowThread {
    HANDLE thread = NULL, ready = NULL, release = NULL, end = NULL, openDone = NULL;
    HWND window = NULL;
    bool pumpAtOnce = true;
    uint32_t openResolution = 0;   // when not 0, the thread opens a device on its window
    bool hangAfterOpen = false;    // then sits without pumping until released
    FxBool opened = FXFALSE;

    static DWORD WINAPI run(void* p) {
        WindowThread* t = (WindowThread*)p;
        t->window = createTestWindow("HandOffTestWnd", "hand-off test");
        SetEvent(t->ready);
        if (!t->pumpAtOnce) {
            WaitForSingleObject(t->release, 60000);   // a thread busy elsewhere: no messages pumped
        }
        if (t->openResolution != 0) {
            t->opened = grSstWinOpen((FxU32)(uintptr_t)t->window, t->openResolution, 0, 0, 0, 2, 1);
            SetEvent(t->openDone);
            if (t->hangAfterOpen) WaitForSingleObject(t->release, 60000);
        }
        for (;;) {
            DWORD r = MsgWaitForMultipleObjects(1, &t->end, FALSE, INFINITE, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            if (r == WAIT_OBJECT_0) break;
        }
        DestroyWindow(t->window);
        return 0;
    }
    void start(bool pump, uint32_t resolution = 0, bool hang = false) {
        pumpAtOnce = pump;
        openResolution = resolution;
        hangAfterOpen = hang;
        ready = CreateEventA(NULL, TRUE, FALSE, NULL);
        openDone = CreateEventA(NULL, TRUE, FALSE, NULL);
        release = CreateEventA(NULL, TRUE, FALSE, NULL);
        end = CreateEventA(NULL, TRUE, FALSE, NULL);
        thread = CreateThread(NULL, 0, run, this, 0, NULL);
        WaitForSingleObject(ready, 10000);
    }
    void stop() {
        SetEvent(release);
        SetEvent(end);
        WaitForSingleObject(thread, 20000);
        for (HANDLE h : {thread, ready, release, end, openDone}) CloseHandle(h);
    }
    // Returns once the thread has read every message sent to its window before this call.
    void sync() { SendMessageA(window, WM_NULL, 0, 0); }
};

// An open of a window in a mode, made on the thread that calls open() or run().
struct OpenRequest {
    HWND window;
    uint32_t resolution;
    FxBool opened;
    void open() { opened = grSstWinOpen((FxU32)(uintptr_t)window, resolution, 0, 0, 0, 2, 1); }
    static DWORD WINAPI run(void* p) {
        ((OpenRequest*)p)->open();
        return 0;
    }
};

// Timers started and not yet killed, through the timer calls' seam.
inline LONG gLiveTimers;
inline MMRESULT WINAPI countedStart(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    MMRESULT id = timeSetEvent(delay, resolution, callback, user, flags);
    if (id != 0) InterlockedIncrement(&gLiveTimers);
    return id;
}
inline MMRESULT WINAPI countedKill(UINT id) {
    InterlockedDecrement(&gLiveTimers);
    return timeKillEvent(id);
}
