// Bounded registry reads shared by the configuration and the driver probes: values are read
// into a fixed buffer and turned into terminated text whatever their type.
#include "device/registry.h"
#include <string.h>

void registryDataToText(const BYTE* data, DWORD size, char* out, size_t outSize) {
    if (outSize == 0) {
        return;
    }
    size_t n = 0;
    while (n < size && n + 1 < outSize && data[n] != 0) {
        out[n] = (char)data[n];
        ++n;
    }
    out[n] = '\0';
}

int readRegistryText(HKEY key, const char* name, char* out, size_t outSize) {
    if (outSize == 0) {
        return 0;
    }
    out[0] = '\0';
    BYTE data[REGISTRY_TEXT_BYTES + 1];
    DWORD size = REGISTRY_TEXT_BYTES;
    if (RegQueryValueExA(key, name, NULL, NULL, data, &size) != ERROR_SUCCESS) {
        return 0;
    }
    if (size > REGISTRY_TEXT_BYTES) {
        size = REGISTRY_TEXT_BYTES;
    }
    registryDataToText(data, size, out, outSize);
    return 1;
}
