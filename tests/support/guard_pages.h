// Buffers that end exactly where an inaccessible page (or a guard page) begins, so that a write
// or read one byte past the end faults at once instead of passing unseen.
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>

// size bytes ending at a PAGE_NOACCESS page (NULL when the memory cannot be had). Free with
// guardedFree. The bytes in front of the buffer, up to its page's start, are filled with 0xA5.
inline uint8_t* guardedAlloc(size_t size) {
    const size_t page = 4096;
    const size_t body = (size + page - 1) / page * page;
    uint8_t* base = (uint8_t*)VirtualAlloc(NULL, body + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (base == NULL) {
        return NULL;
    }
    DWORD old;
    VirtualProtect(base + body, page, PAGE_NOACCESS, &old);
    memset(base, 0xA5, body - size);
    return base + body - size;
}

// 1 when the bytes in front of a guarded buffer still hold their 0xA5 fill.
inline int guardedFrontIntact(const uint8_t* p) {
    const uint8_t* start = (const uint8_t*)((uintptr_t)p & ~(uintptr_t)4095);
    for (const uint8_t* q = start; q < p; ++q) {
        if (*q != 0xA5) {
            return 0;
        }
    }
    return 1;
}

inline void guardedFree(uint8_t* p) {
    if (p != NULL) {
        VirtualFree((void*)((uintptr_t)p & ~(uintptr_t)4095), 0, MEM_RELEASE);
    }
}

// size bytes (at most a page) ending where a PAGE_GUARD page begins, the bytes in front of them
// filled with 0xA5 as guardedAlloc does; NULL when the memory cannot be had. The first touch
// of the guard page faults once and takes the guard off, which guardPageIntact then tells.
// Free with guardPageFree.
inline uint8_t* beforeGuardPage(size_t size) {
    const size_t page = 4096;
    if (size > page) {
        return NULL;
    }
    uint8_t* base = (uint8_t*)VirtualAlloc(NULL, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (base == NULL) {
        return NULL;
    }
    DWORD old;
    VirtualProtect(base + page, page, PAGE_READWRITE | PAGE_GUARD, &old);
    memset(base, 0xA5, page - size);
    return base + page - size;
}

// 1 while the guard page behind a beforeGuardPage buffer is untouched (still PAGE_GUARD).
inline int guardPageIntact(const uint8_t* p) {
    MEMORY_BASIC_INFORMATION m;
    const uint8_t* guard = (const uint8_t*)(((uintptr_t)p | 4095) + 1);
    return VirtualQuery(guard, &m, sizeof(m)) == sizeof(m) && (m.Protect & PAGE_GUARD) != 0;
}

inline void guardPageFree(uint8_t* p) {
    if (p != NULL) {
        VirtualFree((void*)((uintptr_t)(p - 1) & ~(uintptr_t)4095), 0, MEM_RELEASE);
    }
}
