// The compatibility layer's heap hooks for the OpenGL driver, installed by the private grGet
// query before it switches to host mode 1.
#pragma once
#include <stdint.h>

// One hook as the compatibility layer's GetHookAPIs returns it (24 bytes): only the name, the
// replacement and the previous entry point (filled in here) are used.
struct ShimHookRecord {
    const char* module;
    const char* name;
    void* replacement;
    void* previous;
    uint32_t reserved[2];
};
static_assert(sizeof(ShimHookRecord) == 24, "ShimHookRecord must be 24 bytes");

// Patches the driver's kernel32.dll imports with the hooks once per process; quiet when the
// driver or the hooks are absent.
void installEmulateHeapShim();

// Writes every hook whose name a kernel32.dll import of the loaded module carries into that
// import's slot, recording the slot's previous value. Reads only inside the image its headers
// describe (whose NT headers must lie in its first 4096 bytes). Returns 1 when the kernel32.dll
// name table was walked to its end, 0 when the headers or the descriptors give no such table.
int shimPatchImports(const uint8_t* module, ShimHookRecord* hooks, uint32_t count);
