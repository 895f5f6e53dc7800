// A host that unloads the library with a device still open: nothing may call into the unloaded
// code afterwards (the presentation timer's period is 33 ms; a live timer would fault within it).
#include "glide3x.h"
#include <gtest/gtest.h>
#include "test_window.h"
#include <windows.h>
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

TEST(Unload, WithADeviceOpenLeavesNothingRunning) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(failOnFault);
    HWND window = sharedTestWindow();
    ASSERT_NE(window, (HWND)NULL);
    LONG hostProcedure = GetWindowLongA(window, GWL_WNDPROC);

    HMODULE glide = LoadLibraryA("glide3x.dll");
    ASSERT_NE(glide, (HMODULE)NULL);
    GrGlideInit init = (GrGlideInit)GetProcAddress(glide, "_grGlideInit@0");
    GrSstWinOpen open = (GrSstWinOpen)GetProcAddress(glide, "_grSstWinOpen@28");
    ASSERT_TRUE(init && open);
    init();
    ASSERT_EQ(open((FxU32)(uintptr_t)window, 0x80000007u, 0, 0, 0, 2, 1), FXTRUE);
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
