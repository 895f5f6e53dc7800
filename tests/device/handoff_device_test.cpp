// The window-thread hand-off and the open's guard against a second device, on real devices:
// windows owned by threads of the test that pump (or never pump) their messages.
#include "device/api.h"
#include "device/device.h"
#include "device/timer.h"
#include "glide_exports.h"
#include <gtest/gtest.h>
#include "test_window.h"
#include "window_thread.h"

namespace {

const uint32_t kWindowed800x600 = 0x80000008u;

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

}  // namespace
