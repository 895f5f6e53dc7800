// The window-thread hand-off and the open's guard against a second device, on real devices:
// windows owned by threads of the test that pump (or never pump) their messages.
#include "device/api.h"
#include "device/device.h"
#include "device/timer.h"
#include "device/window.h"
#include "glide_exports.h"
#include <gtest/gtest.h>
#include "test_window.h"

namespace {

const uint32_t kWindowed640x480 = 0x80000007u;
const uint32_t kWindowed800x600 = 0x80000008u;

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

class HandOff : public ::testing::Test {
protected:
    void SetUp() override { grGlideInit(); }
    void TearDown() override { grSstWinClose(0); }
};

// A window whose thread does not pump: the open gives up after the hand-off's 10 s with
// nothing made and the host's procedure back, and the request the thread reads later is void.
TEST_F(HandOff, OpenForAWindowThatNeverAnswersReturnsZero) {
    WindowThread owner;
    owner.start(false);
    ASSERT_NE(owner.window, (HWND)NULL);
    const LONG hostProcedure = GetWindowLongA(owner.window, GWL_WNDPROC);
    DWORD start = GetTickCount();
    EXPECT_EQ(grSstWinOpen((FxU32)(uintptr_t)owner.window, kWindowed640x480, 0, 0, 0, 2, 1), FXFALSE);
    DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 9000u);
    EXPECT_LT(took, 30000u);
    EXPECT_EQ(gDevice, nullptr);
    EXPECT_EQ(gWndSubclassed, 0);
    EXPECT_EQ(GetWindowLongA(owner.window, GWL_WNDPROC), hostProcedure);

    SetEvent(owner.release);   // the thread now reads its messages, the stale request among them
    Sleep(500);
    EXPECT_EQ(gDevice, nullptr) << "the late request opened a device";
    owner.stop();
}

// The host's own WM_USER reaches the subclassed window before the hand-off's request: it goes
// to the host's procedure, and the real request still opens the device.
struct HostMessage {
    HWND window;
    LONG hostProcedure;
    FxBool opened;
};

DWORD WINAPI openFromWorker(void* p) {
    HostMessage* m = (HostMessage*)p;
    m->opened = grSstWinOpen((FxU32)(uintptr_t)m->window, kWindowed640x480, 0, 0, 0, 2, 1);
    return 0;
}

TEST_F(HandOff, HostsOwnWmUserIsNotTakenForARequest) {
    const WPARAM hostParams[] = {0x77, 2, 3, 1};
    for (WPARAM wp : hostParams) {
        HWND window = createTestWindow("HandOffHostWnd", "host");
        ASSERT_NE(window, (HWND)NULL);
        HostMessage m = {window, GetWindowLongA(window, GWL_WNDPROC), FXFALSE};
        HANDLE worker = CreateThread(NULL, 0, openFromWorker, &m, 0, NULL);
        // Without reading messages, wait for the subclass; then the host talks to its window.
        DWORD start = GetTickCount();
        while (GetWindowLongA(window, GWL_WNDPROC) == m.hostProcedure && GetTickCount() - start < 10000) Sleep(1);
        SendMessageA(window, WM_USER, wp, 0);
        for (;;) {
            DWORD r = MsgWaitForMultipleObjects(1, &worker, FALSE, 20000, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            if (r != WAIT_OBJECT_0 + 1) break;
        }
        CloseHandle(worker);
        EXPECT_EQ(m.opened, FXTRUE) << "wParam " << wp;
        EXPECT_NE(gDevice, nullptr) << "wParam " << wp;
        EXPECT_EQ(GetWindowLongA(window, GWL_WNDPROC), m.hostProcedure) << "wParam " << wp;
        grSstWinClose(0);
        DestroyWindow(window);
    }
}

// Timers started and not yet killed, through the timer calls' seam.
LONG gLiveTimers;
MMRESULT WINAPI countedStart(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    MMRESULT id = timeSetEvent(delay, resolution, callback, user, flags);
    if (id != 0) InterlockedIncrement(&gLiveTimers);
    return id;
}
MMRESULT WINAPI countedKill(UINT id) {
    InterlockedDecrement(&gLiveTimers);
    return timeKillEvent(id);
}

// Two threads open at once, each on its own window, both past the unlocked test before either
// takes the lock: one device and one timer exist afterwards, in the same mode or another.
TEST_F(HandOff, RacingOpensLeaveOneDeviceAndOneTimer) {
    const uint32_t secondModes[] = {kWindowed640x480, kWindowed800x600};
    for (uint32_t second : secondModes) {
        gLiveTimers = 0;
        gTimerStart = countedStart;
        gTimerKill = countedKill;
        WindowThread a, b;
        apiEnter("test()");   // both opens wait for the lock after their unlocked test
        a.start(true, kWindowed640x480);
        b.start(true, second);
        Sleep(300);
        apiLeave();
        DWORD start = GetTickCount();
        while ((a.opened == FXFALSE || b.opened == FXFALSE) && GetTickCount() - start < 30000) Sleep(10);
        EXPECT_EQ(a.opened, FXTRUE);
        EXPECT_EQ(b.opened, FXTRUE);
        EXPECT_EQ(gLiveTimers, 1) << "second mode " << std::hex << second;
        ASSERT_NE(gDevice, nullptr);
        D3DDEVICE_CREATION_PARAMETERS created;
        ASSERT_EQ(gDevice->GetCreationParameters(&created), D3D_OK);
        EXPECT_EQ(created.hFocusWindow, gHwnd);
        grSstWinClose(0);   // handed to the window's thread, which pumps
        EXPECT_EQ(gDevice, nullptr);
        EXPECT_EQ(gLiveTimers, 0);
        a.stop();
        b.stop();
        gTimerStart = timeSetEvent;
        gTimerKill = timeKillEvent;
    }
}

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

// A mode the display refuses (full screen 16384 x 16384, no frame buffer of that size) fails
// the same way whether the open runs on the caller's own window or is handed to the thread of
// another thread's window; a good mode opens either way.
TEST_F(HandOff, HandedOffOpenReturnsWhatTheOpenDid) {
    struct Case {
        uint32_t resolution;
        FxBool opens;
    };
    const Case cases[] = {{0x40004000u, FXFALSE}, {kWindowed640x480, FXTRUE}};
    HWND own = createTestWindow("HandOffOwnWnd", "own");
    WindowThread owner;
    owner.start(true);
    ASSERT_NE(owner.window, (HWND)NULL);
    for (const Case& c : cases) {
        for (HWND window : {own, owner.window}) {
            const char* where = window == own ? "direct" : "handed off";
            // The hand-off is asked for by a thread without windows of its own, whose active
            // window therefore cannot stand in for the one named.
            OpenRequest request = {window, c.resolution, FXFALSE};
            if (window == own) {
                request.open();
            } else {
                HANDLE worker = CreateThread(NULL, 0, OpenRequest::run, &request, 0, NULL);
                ASSERT_EQ(WaitForSingleObject(worker, 60000), WAIT_OBJECT_0);
                CloseHandle(worker);
            }
            EXPECT_EQ(request.opened, c.opens) << where << ", resolution " << std::hex << c.resolution;
            EXPECT_EQ(gDevice != nullptr, c.opens == FXTRUE) << where << ", resolution " << std::hex << c.resolution;
            grSstWinClose(0);
            EXPECT_EQ(gDevice, nullptr);
        }
    }
    owner.stop();
    DestroyWindow(own);
}

// The window's thread does not answer within the hand-off's wait (shortened here; the thread
// never answers until released, so nothing depends on time).
class HandOffUnanswered : public HandOff {
protected:
    void SetUp() override {
        HandOff::SetUp();
        gHandOffWaitMs = 300;
        gLiveTimers = 0;
        gTimerStart = countedStart;
        gTimerKill = countedKill;
    }
    void TearDown() override {
        HandOff::TearDown();
        gHandOffWaitMs = 10000;
        gTimerStart = timeSetEvent;
        gTimerKill = timeKillEvent;
    }
};

// A close handed to a thread that does not answer is done on the caller: the device and its
// timer are gone when it returns 1. A device opened afterwards is not closed by the request the
// thread reads late, nor is anything opened again; the window's style the full-screen open
// changed comes back once the thread reads its messages.
TEST_F(HandOffUnanswered, CloseReleasesTheDeviceAndTheLateRequestDoesNothing) {
    const uint32_t fullScreen = (uint32_t)GetSystemMetrics(SM_CYSCREEN) << 16 | (uint32_t)GetSystemMetrics(SM_CXSCREEN);
    const uint32_t modes[] = {kWindowed640x480, fullScreen};
    HWND own = createTestWindow("HandOffOwnWnd", "own");
    for (uint32_t mode : modes) {
        WindowThread owner;
        owner.start(true, mode, true);
        ASSERT_EQ(WaitForSingleObject(owner.openDone, 30000), WAIT_OBJECT_0);
        ASSERT_EQ(owner.opened, FXTRUE) << std::hex << mode;
        ASSERT_NE(gDevice, nullptr);
        const LONG openStyle = GetWindowLongA(owner.window, GWL_STYLE);
        const LONG hostStyle = gWindowStyleChanged ? gSavedWindowStyle : openStyle;
        const LONG hostProcedure = GetWindowLongA(owner.window, GWL_WNDPROC);

        EXPECT_EQ(grSstWinClose(0), FXTRUE);
        EXPECT_EQ(gDevice, nullptr) << std::hex << mode;
        EXPECT_EQ(gD3D, nullptr);
        EXPECT_EQ(gLiveTimers, 0);
        EXPECT_EQ(gWndSubclassed, 0);
        EXPECT_EQ(GetWindowLongA(owner.window, GWL_WNDPROC), hostProcedure);

        ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)own, kWindowed640x480, 0, 0, 0, 2, 1), FXTRUE);
        IDirect3DDevice9* newer = gDevice;
        SetEvent(owner.release);
        owner.sync();
        EXPECT_EQ(gDevice, newer) << "the late request closed or replaced the newer device";
        EXPECT_EQ(gHwnd, own);
        EXPECT_EQ(gLiveTimers, 1);
        EXPECT_EQ(gDevice->TestCooperativeLevel(), D3D_OK);
        const DWORD start = GetTickCount();
        while (GetWindowLongA(owner.window, GWL_STYLE) != hostStyle && GetTickCount() - start < 20000) {
            owner.sync();
            Sleep(10);
        }
        EXPECT_EQ(GetWindowLongA(owner.window, GWL_STYLE), hostStyle) << std::hex << mode;
        grSstWinClose(0);
        owner.stop();
    }
    DestroyWindow(own);
}

// The window's thread takes the open but has not finished it when the wait ends (its timer
// start is held back): the caller gets 1, and the open still completes there.
HANDLE gTimerGate;
MMRESULT WINAPI gatedStart(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    WaitForSingleObject(gTimerGate, 60000);
    return countedStart(delay, resolution, callback, user, flags);
}

TEST_F(HandOffUnanswered, OpenStillRunningWhenTheWaitEndsReturnsOneAndCompletes) {
    WindowThread owner;
    owner.start(true);
    gTimerGate = CreateEventA(NULL, TRUE, FALSE, NULL);
    gTimerStart = gatedStart;
    OpenRequest request = {owner.window, kWindowed640x480, FXFALSE};
    HANDLE worker = CreateThread(NULL, 0, OpenRequest::run, &request, 0, NULL);
    ASSERT_EQ(WaitForSingleObject(worker, 60000), WAIT_OBJECT_0);
    CloseHandle(worker);
    EXPECT_EQ(request.opened, FXTRUE);
    EXPECT_EQ(gLiveTimers, 0) << "the open had finished before the wait ended";
    SetEvent(gTimerGate);
    owner.sync();
    EXPECT_NE(gDevice, nullptr);
    EXPECT_EQ(gHwnd, owner.window);
    EXPECT_EQ(gLiveTimers, 1);
    grSstWinClose(0);
    EXPECT_EQ(gDevice, nullptr);
    owner.stop();
    CloseHandle(gTimerGate);
}

}  // namespace
