// The API frame: the recursive lock that brackets every exported call, the library's entry
// routine, and grGlideInit's per-application switches and host mode.
#pragma once
#include <windows.h>
#include <stdint.h>

extern CRITICAL_SECTION gApiLock;
extern HANDLE gWindowEvent;
extern uint32_t gDesktopWidth;
extern uint32_t gDesktopHeight;
extern char gModuleName[1024];
extern const uint32_t gAppNameMap[256];
extern int32_t gAppFlags[6];
extern int32_t gAppStringFlags[2];
extern int32_t gHostMode;
extern int32_t gTextureUMA;

// Every export opens with apiEnter("itsName()") and closes with apiLeave() on every return path.
void apiEnter(const char* name);
void apiLeave();
// apiEnter without waiting: 1 with the lock taken, 0 when another thread holds it.
int apiTryEnter(const char* name);
// How many times the calling thread holds the lock (meaningful only while it holds it).
int apiLockDepth();

// Library load and unload (called by DllMain); processEnding when the whole process exits.
void libraryAttach();
void libraryDetach(int processEnding);

// The steps of grGlideInit's name matching, kept apart so that they can be tested alone.
void stripModuleDirectory(char* path);
void mapModuleName(char* name, const uint32_t map[256]);
void matchAppSwitches(const char* mappedName);
