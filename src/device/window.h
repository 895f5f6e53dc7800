// The window-thread hand-off: Direct3D wants its device made and released on the thread that
// owns the focus window, so an open or close called from another thread is sent to the window
// (WM_USER with wParam 1 or 2) and runs there inside its message dispatch.
#pragma once
#include <windows.h>
#include <stdint.h>

enum { HANDOFF_OPEN = 1, HANDOFF_CLOSE = 2 };

// 1 when gHwnd belongs to the calling thread (or there is no window to hand anything to).
int onWindowThread();

// Called with the API lock held once, off the window's thread. When the window still exists
// and the subclass is (or gets) installed on it: releases the lock, sends WM_USER with what,
// waits up to 10 s for the window's thread and returns 1; the lock is then no longer held.
// Otherwise returns 0 with the lock still held, and the caller does the work itself.
int handOffToWindowThread(WPARAM what);

// Puts the window procedure that the subclass replaced back, on the window it was installed on.
void removeWindowSubclass();

// At unload with a device still open: nothing may point into the library's code afterwards.
void libraryUnloadCleanup();
