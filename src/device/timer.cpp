// The presentation timer's start and stop, and the bookkeeping that lets a stop wait until no
// callback runs: the close and the unload must not leave a tick behind in released or unmapped
// code.
#include "device/timer.h"
#include "device/api.h"
#include "device/device.h"
#include "device/present.h"

TimerStartProc gTimerStart = timeSetEvent;
TimerKillProc gTimerKill = timeKillEvent;

static volatile LONG gTimerStopping = 1;   // 1 from a stop until the next start
static volatile LONG gTimerCallbacks;      // ticks inside TIMER now

int startPresentationTimer() {
    InterlockedExchange(&gTimerStopping, 0);
    // TIME_KILL_SYNCHRONOUS: once timeKillEvent returns, the system starts no further tick.
    gTimerId = gTimerStart(33, 1, TIMER, 0, TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    if (gTimerId == 0) {
        InterlockedExchange(&gTimerStopping, 1);
        return 0;
    }
    return 1;
}

void stopPresentationTimer() {
    InterlockedExchange(&gTimerStopping, 1);
    if (gTimerId != 0) {
        gTimerKill(gTimerId);
        gTimerId = 0;
    }
    while (InterlockedCompareExchange(&gTimerCallbacks, 0, 0) != 0) {
        Sleep(1);
    }
}

void timerCallbackBegin() {
    InterlockedIncrement(&gTimerCallbacks);
}

void timerCallbackEnd() {
    InterlockedDecrement(&gTimerCallbacks);
}

int timerTakeLock() {
    while (InterlockedCompareExchange(&gTimerStopping, 0, 0) == 0) {
        if (apiTryEnter("TIMER()")) {
            return 1;
        }
        Sleep(1);
    }
    return 0;
}
