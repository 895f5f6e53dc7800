// Reading registry values as text: every value, whatever its type, is taken as bytes up to the
// first NUL within a bounded buffer, and the result is always terminated.
#pragma once
#include <windows.h>
#include <stddef.h>

enum { REGISTRY_TEXT_BYTES = 255 };

// Turns size bytes of raw value data into text of at most outSize - 1 bytes, cut at the first
// NUL, always terminated.
void registryDataToText(const BYTE* data, DWORD size, char* out, size_t outSize);

// Reads value name of an open key as text into out (REGISTRY_TEXT_BYTES of data at most).
// Returns 1 when the read succeeded; out is then terminated. Returns 0 and leaves out as an
// empty string otherwise.
int readRegistryText(HKEY key, const char* name, char* out, size_t outSize);
