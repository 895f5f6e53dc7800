// The stack-balance probe of the export tests: calls a stdcall function with a given number of
// argument bytes, each word holding the same value, and measures how far the stack moved.
#pragma once
#include <windows.h>

// Pushes argBytes of fill words, calls fn and returns how far the stack pointer moved from
// where it was before the pushes: 0 when the callee popped exactly its arguments.
inline int stackDelta(FARPROC fn, int argBytes, unsigned fill = 0) {
    int delta;
    __asm__ volatile(
        "mov %%esp, %%esi\n\t"
        "mov %3, %%ecx\n\t"
        "shr $2, %%ecx\n\t"
        "1:\n\t"
        "test %%ecx, %%ecx\n\t"
        "jz 2f\n\t"
        "push %1\n\t"
        "dec %%ecx\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "call *%2\n\t"
        "mov %%esi, %%eax\n\t"
        "sub %%esp, %%eax\n\t"
        "mov %%esi, %%esp\n\t"
        : "=&a"(delta), "+d"(fill)   // edx: the fill going in, whatever the callee left coming out
        : "b"(fn), "D"(argBytes)
        : "ecx", "esi", "memory", "cc");
    return delta;
}
