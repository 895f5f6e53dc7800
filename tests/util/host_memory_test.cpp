// The guarded copy of host memory: whole copies, refusals at unreadable bytes whenever they
// became unreadable, the quiet answers for bad ranges, and other faults left to their handlers.
#include "util/host_memory.h"
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>
#include <windows.h>

namespace {

TEST(HostMemoryCopy, CopiesUpToTheFirstUnreadableByte) {
    uint8_t* pages = (uint8_t*)VirtualAlloc(NULL, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < 4096; ++i) {
        pages[i] = (uint8_t)i;
    }
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
    // Lengths with and without a tail of single bytes, ending at the page's end or one past it.
    for (size_t size : {1u, 3u, 4u, 7u, 16u, 19u, 32u, 33u, 47u, 264u}) {
        uint8_t out[300];
        memset(out, 0xEE, sizeof(out));
        const uint8_t* src = pages + 4096 - size;
        ASSERT_EQ(hostMemoryCopy(out, src, size), 1) << size;
        EXPECT_EQ(memcmp(out, src, size), 0) << size;
        EXPECT_EQ(out[size], 0xEE) << size << ": nothing written past the copy";
        EXPECT_EQ(hostMemoryCopy(out, src + 1, size), 0) << size << ": its last byte is unreadable";
    }
    uint8_t out[8];
    EXPECT_EQ(hostMemoryCopy(out, pages + 4096, 4), 0);
    EXPECT_EQ(hostMemoryCopy(out, pages, 0), 1) << "nothing to copy";
    // Readable once, then protected, then freed: each copy asks the memory itself.
    EXPECT_EQ(hostMemoryCopy(out, pages, 8), 1);
    ASSERT_TRUE(VirtualProtect(pages, 4096, PAGE_NOACCESS, &old));
    EXPECT_EQ(hostMemoryCopy(out, pages, 8), 0);
    ASSERT_TRUE(VirtualProtect(pages, 4096, PAGE_READONLY, &old));
    EXPECT_EQ(hostMemoryCopy(out, pages, 8), 1);
    VirtualFree(pages, 0, MEM_RELEASE);
    EXPECT_EQ(hostMemoryCopy(out, pages, 8), 0);
    // Guard pages count as unreadable.
    uint8_t* guarded = (uint8_t*)VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD);
    ASSERT_NE(guarded, nullptr);
    EXPECT_EQ(hostMemoryCopy(out, guarded, 4), 0);
    VirtualFree(guarded, 0, MEM_RELEASE);
}

TEST(HostMemoryCopy, BadRangesAreRefusedWithoutARead) {
    uint8_t out[32];
    const uint8_t in[32] = {1};
    EXPECT_EQ(hostMemoryCopy(out, NULL, 4), 0);
    EXPECT_EQ(hostMemoryCopy(NULL, in, 4), 0);
    EXPECT_EQ(hostMemoryCopy(out, (const void*)(uintptr_t)0x10, 4), 0) << "a small integer";
    EXPECT_EQ(hostMemoryCopy(out, (const void*)(uintptr_t)0xFFFFFFF0u, 32), 0) << "wraps past the top";
    EXPECT_EQ(hostMemoryCopy(out, in, sizeof(in)), 1);
    EXPECT_EQ(out[0], 1);
}

// An access violation raised anywhere else reaches the handlers after the copy's own.
LONG CALLBACK countingHandler(EXCEPTION_POINTERS* info) {
    static const DWORD kCode = EXCEPTION_ACCESS_VIOLATION;
    if (info->ExceptionRecord->ExceptionCode == kCode && info->ExceptionRecord->NumberParameters == 2 &&
        info->ExceptionRecord->ExceptionInformation[1] == 0x1234) {
        ++*(int*)info->ExceptionRecord->ExceptionInformation[0];
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST(HostMemoryCopy, OtherFaultsGoToTheirOwnHandlers) {
    int seen = 0;
    void* handler = AddVectoredExceptionHandler(0, countingHandler);
    ASSERT_NE(handler, nullptr);
    const ULONG_PTR args[2] = {(ULONG_PTR)&seen, 0x1234};
    RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 2, args);
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(seen, 1);
}

}  // namespace
