// hostMemoryReadable: VirtualQuery over the range, with the last readable regions remembered;
// hostMemoryWritable and hostStringReadable walk the regions each time.
#include "util/host_memory.h"
#include <stdint.h>
#include <string.h>
#include <windows.h>

// Readable regions seen last, most recent first.
enum { READABLE_CACHE_SLOTS = 4 };
static uintptr_t gReadableBase[READABLE_CACHE_SLOTS], gReadableEnd[READABLE_CACHE_SLOTS];

static bool regionReadable(const MEMORY_BASIC_INFORMATION& m) {
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return m.State == MEM_COMMIT && (m.Protect & readable) != 0 && (m.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0;
}

int hostMemoryReadable(const void* p, size_t size) {
    const uintptr_t start = (uintptr_t)p;
    if (p == NULL || size == 0 || start + size < start) {
        return 0;
    }
    const uintptr_t end = start + size;
    for (int i = 0; i < READABLE_CACHE_SLOTS; ++i) {
        if (start >= gReadableBase[i] && end <= gReadableEnd[i]) {
            return 1;
        }
    }
    // Walk the regions the range spans; remember the last one, which usually holds the rest
    // of the host's vertex buffer.
    uintptr_t at = start;
    MEMORY_BASIC_INFORMATION m;
    while (at < end) {
        if (VirtualQuery((const void*)at, &m, sizeof(m)) != sizeof(m) || !regionReadable(m)) {
            return 0;
        }
        at = (uintptr_t)m.BaseAddress + m.RegionSize;
        if (at <= (uintptr_t)m.BaseAddress) {
            break;   // the region reaches the top of the address space
        }
    }
    memmove(&gReadableBase[1], &gReadableBase[0], sizeof(gReadableBase[0]) * (READABLE_CACHE_SLOTS - 1));
    memmove(&gReadableEnd[1], &gReadableEnd[0], sizeof(gReadableEnd[0]) * (READABLE_CACHE_SLOTS - 1));
    gReadableBase[0] = (uintptr_t)m.BaseAddress;
    gReadableEnd[0] = (uintptr_t)m.BaseAddress + m.RegionSize;
    if (gReadableEnd[0] < gReadableBase[0]) {
        gReadableEnd[0] = UINTPTR_MAX;
    }
    if (start < gReadableBase[0]) {
        gReadableBase[0] = gReadableEnd[0] = 0;   // spanned several regions: not remembered
    }
    return 1;
}

int hostMemoryWritable(void* p, size_t size) {
    const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const uintptr_t start = (uintptr_t)p;
    if (p == NULL || size == 0 || start + size < start) {
        return 0;
    }
    const uintptr_t end = start + size;
    uintptr_t at = start;
    MEMORY_BASIC_INFORMATION m;
    while (at < end) {
        if (VirtualQuery((const void*)at, &m, sizeof(m)) != sizeof(m) || m.State != MEM_COMMIT ||
            (m.Protect & writable) == 0 || (m.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
            return 0;
        }
        uintptr_t next = (uintptr_t)m.BaseAddress + m.RegionSize;
        if (next <= at) {
            break;   // the region reaches the top of the address space
        }
        at = next;
    }
    return 1;
}

int hostStringReadable(const char* s, size_t maxBytes) {
    // Page by page, so that a string ending just before an unreadable page is accepted.
    const size_t page = 4096;
    size_t done = 0;
    while (done < maxBytes) {
        const char* at = s + done;
        size_t chunk = page - ((uintptr_t)at & (page - 1));
        if (chunk > maxBytes - done) {
            chunk = maxBytes - done;
        }
        if (!hostMemoryReadable(at, chunk)) {
            return 0;
        }
        if (memchr(at, 0, chunk) != NULL) {
            return 1;
        }
        done += chunk;
    }
    return 0;
}
