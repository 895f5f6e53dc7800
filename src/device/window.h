// The window-thread hand-off: Direct3D wants its device made and released on the thread that
// owns the focus window, so an open or close called from another thread is sent to the window
// (WM_USER with wParam 1 or 2) and runs there inside its message dispatch.
#pragma once
#include <windows.h>
#include <stdint.h>

enum { HANDOFF_OPEN = 1, HANDOFF_CLOSE = 2 };

// 1 when gHwnd belongs to the calling thread (or there is no window to hand anything to).
int onWindowThread();

// Results of handOffToWindowThread.
enum { HANDOFF_NOT_SENT = 0, HANDOFF_DONE = 1, HANDOFF_UNANSWERED = 2, HANDOFF_FAILED = 3, HANDOFF_RUNNING = 4 };

// How long the hand-off waits for the window's thread to take a request, and again for it to
// finish (10 s; tests shorten it).
extern DWORD gHandOffWaitMs;

// Called with the API lock held once, off the window's thread. When the window still exists
// and the subclass is (or gets) installed on it: releases the lock and sends WM_USER with what
// (at most gHandOffWaitMs for the window's thread to take it), then waits as long again for it
// to finish. Returns HANDOFF_DONE or HANDOFF_FAILED by what the work there returned, or
// HANDOFF_RUNNING when it had not finished (it goes on there, under the lock), all with the
// lock no longer held. When the thread did not take the request in time, removes the subclass
// and returns HANDOFF_UNANSWERED with the lock held again (the request is then void: a late
// delivery does nothing). Otherwise returns HANDOFF_NOT_SENT with the lock still held. After
// NOT_SENT and UNANSWERED the caller does the work itself.
int handOffToWindowThread(WPARAM what);

// Puts the window procedure that the subclass replaced back, on the window it was installed on.
void removeWindowSubclass();

// While a device is open, paints of its window (the system's erase, or the host's own painting)
// cover what Present showed: hooks on the window's thread (the message retrieval and the return
// of sent messages, so the window procedure stays the host's and no frame of the library is on
// the stack while it runs) have the timer present the last frame again. Watching starts at the
// end of an open, on the window's thread, and stops when the device is released.
void watchWindowPaints();
void stopWatchingWindowPaints();

// 1 when the window exists and belongs to a thread of this process.
int windowOfThisProcess(HWND window);

// The library's own "TarvixWnd" window, at most one in the process: made by the first open that
// finds no window to draw in (or taken over from an earlier load of the library that could not
// destroy it), and reused by every later one. Returns it shown, at (0, 0) with the given client
// size, in front and activated; NULL when no window can be made.
HWND showOwnWindow(uint32_t width, uint32_t height);
// Hides the library's own window when an open draws in another one (used), so that it does not
// stay on screen empty; the next open without a window shows it again.
void hideOwnWindowBeside(HWND used);
// Destroys the library's own window (an open that failed on it). Another thread's window is
// only hidden: destroying it would wait for that thread.
void destroyOwnWindow();

// While a full-screen device lives the library holds a reference on itself, so that a host's
// FreeLibrary leaves it loaded: releasing that device may need its window's thread, which the
// unload must not wait for, and a device kept by an unload could be reached by nobody. The next
// load finds the device (an open in its mode reuses it, any other closes it); releasing the
// device drops the reference. Both are no-ops when there is nothing to take or drop.
void holdLibraryForDevice();
void dropLibraryHold();

// At unload (not at process exit): nothing may point into the library's code afterwards, and
// what the library allocated for the process goes: the device and everything made on it, the
// texture records, the texture memory, the record table and the library's own window with its
// class. What cannot be undone under the loader lock stays (see the definition).
void libraryUnloadCleanup();
