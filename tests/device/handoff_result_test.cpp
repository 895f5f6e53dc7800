// What the window-thread hand-off returns and leaves behind: an open that fails or is still
// running on the window's thread, and a close whose window thread does not answer in time.
#include "device/api.h"
#include "device/device.h"
#include "device/timer.h"
#include "device/window.h"
#include "glide_exports.h"
#include <gtest/gtest.h>
#include "test_window.h"
#include "window_thread.h"

namespace {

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
