// The guarded copy of host memory (a copy loop in assembly and the vectored exception handler
// that recognises its faults) and the VirtualQuery checks of host ranges and strings.
#include "util/host_memory.h"
#include <stdint.h>
#include <string.h>
#include <windows.h>

// hostCopyLoop(dst, src, blocks, bytes): copies blocks 16-byte blocks, then bytes single bytes
// (fewer than 16, four at a time while they last), and returns 1. A fault on any instruction
// between hostCopyBegin and hostCopyEnd resumes at hostCopyFault, which returns 0 with the
// registers the loop saved restored. No byte past the range is ever read.
extern "C" int hostCopyLoop(void* dst, const void* src, size_t blocks, size_t bytes);
extern "C" const char hostCopyBegin[], hostCopyEnd[], hostCopyFault[];

asm(".text\n"
    ".p2align 4\n"
    ".globl _hostCopyLoop\n"
    "_hostCopyLoop:\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl 12(%esp), %edi\n"
    "    movl 16(%esp), %esi\n"
    "    movl 20(%esp), %ecx\n"
    "    movl 24(%esp), %edx\n"
    ".globl _hostCopyBegin\n"
    "_hostCopyBegin:\n"
    "    testl %ecx, %ecx\n"
    "    jz 2f\n"
    "1:  movdqu (%esi), %xmm0\n"
    "    movdqu %xmm0, (%edi)\n"
    "    addl $16, %esi\n"
    "    addl $16, %edi\n"
    "    decl %ecx\n"
    "    jnz 1b\n"
    "2:  cmpl $4, %edx\n"
    "    jb 3f\n"
    "    movl (%esi), %eax\n"
    "    movl %eax, (%edi)\n"
    "    addl $4, %esi\n"
    "    addl $4, %edi\n"
    "    subl $4, %edx\n"
    "    jmp 2b\n"
    "3:  testl %edx, %edx\n"
    "    jz 4f\n"
    "    movb (%esi), %al\n"
    "    movb %al, (%edi)\n"
    "    incl %esi\n"
    "    incl %edi\n"
    "    decl %edx\n"
    "    jmp 3b\n"
    "4:\n"
    ".globl _hostCopyEnd\n"
    "_hostCopyEnd:\n"
    "    movl $1, %eax\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    ret\n"
    ".globl _hostCopyFault\n"
    "_hostCopyFault:\n"
    "    xorl %eax, %eax\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    ret\n");

static void* gHostCopyHandler;

// Only faults of the copy loop are taken; every other exception of the process goes on to the
// handlers after this one. A guard page counts as unreadable, as it does for the check below.
static LONG CALLBACK hostCopyFaultHandler(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (code != EXCEPTION_ACCESS_VIOLATION && code != STATUS_GUARD_PAGE_VIOLATION && code != EXCEPTION_IN_PAGE_ERROR) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const uintptr_t at = (uintptr_t)info->ContextRecord->Eip;
    if (at < (uintptr_t)hostCopyBegin || at >= (uintptr_t)hostCopyEnd) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    info->ContextRecord->Eip = (DWORD)(uintptr_t)hostCopyFault;
    return EXCEPTION_CONTINUE_EXECUTION;
}

void hostMemoryAttach() {
    if (gHostCopyHandler == NULL) {
        gHostCopyHandler = AddVectoredExceptionHandler(1, hostCopyFaultHandler);
    }
}

void hostMemoryDetach() {
    if (gHostCopyHandler != NULL) {
        RemoveVectoredExceptionHandler(gHostCopyHandler);
        gHostCopyHandler = NULL;
    }
}

int hostMemoryCopy(void* dst, const void* src, size_t size) {
    const uintptr_t start = (uintptr_t)src;
    if (src == NULL || dst == NULL || start + size < start || gHostCopyHandler == NULL) {
        return 0;
    }
    return hostCopyLoop(dst, src, size / 16, size % 16);
}

// 1 when every page of [p, p + size) is committed with one of the protections and is neither a
// guard page nor inaccessible. Asked afresh every time: the host may change or free its pages
// between two calls.
static int regionsAllow(const void* p, size_t size, DWORD protections) {
    const uintptr_t start = (uintptr_t)p;
    if (p == NULL || size == 0 || start + size < start) {
        return 0;
    }
    const uintptr_t end = start + size;
    uintptr_t at = start;
    MEMORY_BASIC_INFORMATION m;
    while (at < end) {
        if (VirtualQuery((const void*)at, &m, sizeof(m)) != sizeof(m) || m.State != MEM_COMMIT ||
            (m.Protect & protections) == 0 || (m.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
            return 0;
        }
        const uintptr_t next = (uintptr_t)m.BaseAddress + m.RegionSize;
        if (next <= at) {
            break;   // the region reaches the top of the address space
        }
        at = next;
    }
    return 1;
}

int hostMemoryReadable(const void* p, size_t size) {
    return regionsAllow(p, size, PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                     PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
}

int hostMemoryWritable(void* p, size_t size) {
    return regionsAllow(p, size, PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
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
