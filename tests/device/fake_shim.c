/* A stand-in for the compatibility layer's AcLayers.dll and AcGenral.dll (one source, built
   under both names): GetHookAPIs records what it was given and returns two hooks (GetTickCount
   and HeapAlloc), then one whose name no import carries and one without a name. It returns NULL
   instead when its own file name appears in the environment variable FAKE_SHIM_REFUSE. */
#include <windows.h>
#include <string.h>

typedef struct {
    const char* module;
    const char* name;
    void* replacement;
    void* previous;
    DWORD reserved[2];
} HookRecord;

typedef struct {
    LONG getHookCalls;
    char commandLine[64];
    WCHAR shimName[32];
    LONG heapAllocCalls;
    HookRecord hooks[4];
} FakeShimState;

static FakeShimState gState;
static HINSTANCE gSelf;

static DWORD WINAPI hookTickCount(void) {
    return 0x7E57;
}

static LPVOID WINAPI hookHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    typedef LPVOID(WINAPI * HeapAllocProc)(HANDLE, DWORD, SIZE_T);
    InterlockedIncrement(&gState.heapAllocCalls);
    return ((HeapAllocProc)gState.hooks[1].previous)(heap, flags, bytes);
}

__declspec(dllexport) FakeShimState* fakeShimState(void) {
    return &gState;
}

__declspec(dllexport) HookRecord* WINAPI GetHookAPIs(char* commandLine, WCHAR* shimName, DWORD* count) {
    char refuse[256], path[MAX_PATH];
    const char* file;
    InterlockedIncrement(&gState.getHookCalls);
    lstrcpynA(gState.commandLine, commandLine, sizeof(gState.commandLine));
    lstrcpynW(gState.shimName, shimName, sizeof(gState.shimName) / sizeof(WCHAR));
    GetModuleFileNameA(gSelf, path, sizeof(path));
    file = strrchr(path, '\\') != NULL ? strrchr(path, '\\') + 1 : path;
    if (GetEnvironmentVariableA("FAKE_SHIM_REFUSE", refuse, sizeof(refuse)) > 0 && strstr(refuse, file) != NULL) {
        return NULL;
    }
    gState.hooks[0].module = "KERNEL32.DLL";
    gState.hooks[0].name = "GetTickCount";
    gState.hooks[0].replacement = (void*)hookTickCount;
    gState.hooks[1].module = "KERNEL32.DLL";
    gState.hooks[1].name = "HeapAlloc";
    gState.hooks[1].replacement = (void*)hookHeapAlloc;
    gState.hooks[2].name = "HeapWalk";
    gState.hooks[2].replacement = (void*)hookTickCount;
    gState.hooks[3].name = NULL;
    gState.hooks[3].replacement = (void*)hookTickCount;
    *count = 4;
    return gState.hooks;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reason;
    (void)reserved;
    gSelf = instance;
    return TRUE;
}
