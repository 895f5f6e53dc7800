// The library's own "TarvixWnd" windows of the test process (other test programs running at
// the same time may have theirs), in the order the system lists them.
#pragma once
#include <windows.h>
#include <vector>

inline std::vector<HWND> libraryWindowsOfThisProcess() {
    std::vector<HWND> found;
    for (HWND w = FindWindowExA(NULL, NULL, "TarvixWnd", NULL); w != NULL; w = FindWindowExA(NULL, w, "TarvixWnd", NULL)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) {
            found.push_back(w);
        }
    }
    return found;
}
