// The 33 ms presentation timer: started by the open, stopped by the close and at unload. A
// stop returns only once no callback is running, and no callback starts after it.
#pragma once
#include <windows.h>
#include <mmsystem.h>

typedef MMRESULT(WINAPI* TimerStartProc)(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user,
                                         UINT flags);
typedef MMRESULT(WINAPI* TimerKillProc)(UINT id);
// The multimedia-timer calls the timer is made and killed with (tests put their own in).
extern TimerStartProc gTimerStart;
extern TimerKillProc gTimerKill;

// Starts the periodic TIMER callback into gTimerId. Returns 0 when the system gives no timer;
// the device then works without it (front-buffer frames without a swap are not presented).
int startPresentationTimer();
// Kills the timer and waits for a callback that is running. Safe without a timer, with or
// without the API lock held.
void stopPresentationTimer();

// For TIMER: brackets its whole body, so that a stop can wait for it.
void timerCallbackBegin();
void timerCallbackEnd();
// Takes the API lock for a tick; gives up (returns 0) as soon as a stop is asked for, so that
// a stop made under the lock never waits for a tick that waits for the lock.
int timerTakeLock();
