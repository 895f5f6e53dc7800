/* A stand-in for the 3dfx OpenGL driver: calls a few kernel32.dll functions through its own
   import slots, so that a test sees which slots the heap shim rewrote. */
#include <windows.h>

__declspec(dllexport) DWORD vglTickCount(void) {
    return GetTickCount();
}

__declspec(dllexport) void* vglHeapAlloc(SIZE_T bytes) {
    return HeapAlloc(GetProcessHeap(), 0, bytes);
}

__declspec(dllexport) BOOL vglHeapFree(void* p) {
    return HeapFree(GetProcessHeap(), 0, p);
}
