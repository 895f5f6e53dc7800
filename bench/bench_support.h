// Helpers the benchmarks share: seconds from the performance counter, a visible 640 x 480
// window of the process to open the Glide device in, and a wait for the device's queued work.
#pragma once
#include "device/device.h"
#include <windows.h>
#include <string.h>

inline double seconds() {
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0) {
        QueryPerformanceFrequency(&frequency);
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// A new popup window of its own class (registered on first use); NULL when it cannot be made.
inline HWND benchWindow(const char* className) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    return CreateWindowExA(0, className, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, NULL, NULL, wc.hInstance, NULL);
}

// Waits until the device has finished everything queued so far.
inline void finishDevice() {
    IDirect3DQuery9* query = NULL;
    if (gDevice->CreateQuery(D3DQUERYTYPE_EVENT, &query) == D3D_OK) {
        query->Issue(D3DISSUE_END);
        while (query->GetData(NULL, 0, D3DGETDATA_FLUSH) == S_FALSE) {
        }
        query->Release();
    }
}
