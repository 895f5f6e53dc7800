// The API lock, apiEnter/apiLeave, DllMain and grGlideInit: the frame every export runs in.
// grGlideInit matches the host's file name against the per-application table, empties the
// texture and shader tables and decides the host mode.
#include "device/api.h"
#include "device/device.h"
#include "device/recovery.h"
#include "device/window.h"
#include "glide_exports.h"
#include "render/shader_cache.h"
#include "render/fog_table.h"
#include "texture/tex_record.h"
#include "texture/texture_memory.h"
#include "util/host_memory.h"
#include <string.h>

CRITICAL_SECTION gApiLock;
HANDLE gWindowEvent;
uint32_t gDesktopWidth;
uint32_t gDesktopHeight;
char gModuleName[1024];
int32_t gAppFlags[6];
int32_t gAppStringFlags[2];
int32_t gHostMode;
int32_t gTextureUMA;
static int gApiLockDepth;   // changed only by the lock's owner

// The per-application table: one record that switches gAppFlags[flagIndex] and two string
// records for gAppStringFlags[0] and [1]. Patterns are stored already mapped (lower case).
struct AppFlagRecord {
    int32_t flagIndex;
    char pattern[260];
};
struct AppStringRecord {
    char pattern[256];
};
struct AppTable {
    AppFlagRecord flag;
    AppStringRecord strings[2];
};
static_assert(sizeof(AppFlagRecord) == 264, "flag record layout");

static const AppTable gAppTable = {
    {1, "diablo ii"},     // draws over the scene through write locks: keep the drawn pixels
    {{"quake3"},          // no TEXFMT when driven through the OpenGL driver
     {"unreal"}},         // no COMBINE extension
};

// File-name bytes are compared case-blind: upper-case ASCII maps to lower case, every other
// byte to itself.
static constexpr uint32_t nameMapEntry(uint32_t b) {
    return (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b;
}
#define NAME_MAP_ROW(n) nameMapEntry(n), nameMapEntry(n + 1), nameMapEntry(n + 2), nameMapEntry(n + 3), \
    nameMapEntry(n + 4), nameMapEntry(n + 5), nameMapEntry(n + 6), nameMapEntry(n + 7)
#define NAME_MAP_64(n) NAME_MAP_ROW(n), NAME_MAP_ROW(n + 8), NAME_MAP_ROW(n + 16), NAME_MAP_ROW(n + 24), \
    NAME_MAP_ROW(n + 32), NAME_MAP_ROW(n + 40), NAME_MAP_ROW(n + 48), NAME_MAP_ROW(n + 56)
const uint32_t gAppNameMap[256] = {NAME_MAP_64(0), NAME_MAP_64(64), NAME_MAP_64(128), NAME_MAP_64(192)};
#undef NAME_MAP_64
#undef NAME_MAP_ROW

void apiEnter(const char* name) {
    EnterCriticalSection(&gApiLock);
    ++gApiLockDepth;
    deviceRecoveryHook(name);
}

int apiTryEnter(const char* name) {
    if (!TryEnterCriticalSection(&gApiLock)) {
        return 0;
    }
    ++gApiLockDepth;
    deviceRecoveryHook(name);
    return 1;
}

void apiLeave() {
    --gApiLockDepth;
    LeaveCriticalSection(&gApiLock);
}

int apiLockDepth() {
    return gApiLockDepth;
}

void libraryAttach() {
    gDesktopWidth = (uint32_t)GetSystemMetrics(SM_CXSCREEN);
    gDesktopHeight = (uint32_t)GetSystemMetrics(SM_CYSCREEN);
    InitializeCriticalSection(&gApiLock);
    gWindowEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
    hostMemoryAttach();
}

void libraryDetach(int processEnding) {
    // When the process ends, its other threads (the timer's among them) are already gone.
    if (!processEnding) {
        libraryUnloadCleanup();
    }
    hostMemoryDetach();
    DeleteCriticalSection(&gApiLock);
    CloseHandle(gWindowEvent);
    gWindowEvent = NULL;
}

void stripModuleDirectory(char* path) {
    size_t n = strlen(path);
    // Index 0 is never examined: a lone leading '\' stays part of the name.
    for (size_t k = n; k-- > 1;) {
        if (path[k] == '\\') {
            memmove(path, path + k + 1, n - k);   // includes the terminating NUL
            return;
        }
    }
}

void mapModuleName(char* name, const uint32_t map[256]) {
    for (unsigned char* p = (unsigned char*)name; *p; ++p) {
        *p = (unsigned char)(map[*p] & 0xFF);
        if (*p == 0) {
            return;   // a byte that maps to 0 ends the name
        }
    }
}

void matchAppSwitches(const char* mappedName) {
    memset(gAppFlags, 0, sizeof(gAppFlags));
    if (strstr(mappedName, gAppTable.flag.pattern) != NULL) {
        gAppFlags[gAppTable.flag.flagIndex] = 1;
    }
    for (int i = 0; i < 2; ++i) {
        gAppStringFlags[i] = strstr(mappedName, gAppTable.strings[i].pattern) != NULL ? 1 : 0;
    }
}

extern "C" void GLIDE_API grGlideInit(void) {
    apiEnter("grGlideInit()");
    if (gDevice != NULL) {
        apiLeave();
        return;
    }
    DWORD len = GetModuleFileNameA(NULL, gModuleName, sizeof(gModuleName));
    if (len >= sizeof(gModuleName)) {
        len = sizeof(gModuleName) - 1;
    }
    gModuleName[len] = '\0';
    stripModuleDirectory(gModuleName);
    mapModuleName(gModuleName, gAppNameMap);
    matchAppSwitches(gModuleName);

    memset(gFogTable, 0, sizeof(gFogTable));
    texRecordsDeleteAll();   // a host may start again without grGlideShutdown: nothing is dropped
    memset(gShaderCache, 0, sizeof(gShaderCache));

    gHostMode = GetModuleHandleA("3dfxvgl.dll") != NULL ? 1 : 0;
    gTextureUMA = 0;
    apiLeave();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        libraryAttach();
    } else if (reason == DLL_PROCESS_DETACH) {
        libraryDetach(reserved != NULL);
    }
    return TRUE;
}
