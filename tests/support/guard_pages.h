// Buffers that end exactly where an inaccessible page begins, so that a write or read one byte
// past the end faults at once instead of passing unseen.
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
