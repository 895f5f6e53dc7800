// Every message box the library shows goes through here, so tests can record the texts
// instead of blocking on a dialog.
#pragma once
#include <windows.h>

typedef int (*MessageBoxHook)(HWND owner, const char* text, const char* caption, UINT type);

int showMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// Replaces MessageBoxA for every later message (NULL restores it); returns the previous hook.
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);
