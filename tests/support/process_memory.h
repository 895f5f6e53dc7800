// What a process holds, for the checks and benchmarks of memory kept across cycles: its
// committed private bytes from a walk of its address space (the counters of
// GetProcessMemoryInfo are not kept by every system this runs on) and its thread count.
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

#include <tlhelp32.h>

// Threads of this process now (the system's worker threads of every live Direct3D device among
// them), or -1 when they cannot be listed.
inline int processThreadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry;
    entry.dwSize = sizeof(entry);
    int n = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++n;
    }
    CloseHandle(snapshot);
    return n;
}
