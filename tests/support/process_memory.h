// What a process holds, for the checks and benchmarks of memory kept across cycles: its
// committed private bytes from a walk of its address space (the counters of
// GetProcessMemoryInfo are not kept by every system this runs on).
#pragma once
#include <windows.h>
#include <stdint.h>

inline double committedPrivateBytes() {
    double total = 0;
    MEMORY_BASIC_INFORMATION m;
    for (uintptr_t at = 0; VirtualQuery((const void*)at, &m, sizeof(m)) == sizeof(m);) {
        if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) total += (double)m.RegionSize;
        const uintptr_t next = (uintptr_t)m.BaseAddress + m.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}
