// The presentation timer's callback, run on the multimedia-timer thread every 33 ms while a
// device is open. It takes the API lock like any caller; presenting pending front-buffer
// frames is added here with the presentation code.
#include "device/timer.h"
#include "device/api.h"

void CALLBACK TIMER(UINT id, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2) {
    apiEnter("TIMER()");
    apiLeave();
}
