// The frame-buffer exports through the DLL as a game might misuse them: before the open, after
// the close, with bad info, source and destination pointers. Each gives the quiet answer and
// the library still locks and reads afterwards.
#include "glide_dll.h"
#include "guard_pages.h"
#include "test_window.h"
#include <string.h>

namespace {

typedef void(GLIDE_API* VoidProc)(void);
typedef GrContext_t(GLIDE_API* WinOpenProc)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                             GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* WinCloseProc)(GrContext_t);
typedef FxBool(GLIDE_API* LockProc)(GrLock_t, GrBuffer_t, GrLfbWriteMode_t, GrOriginLocation_t, FxBool, GrLfbInfo_t*);
typedef FxBool(GLIDE_API* UnlockProc)(GrLock_t, GrBuffer_t);
typedef FxBool(GLIDE_API* ReadRegionProc)(GrBuffer_t, FxU32, FxU32, FxU32, FxU32, FxU32, void*);
typedef FxBool(GLIDE_API* WriteRegionProc)(GrBuffer_t, FxU32, FxU32, GrLfbSrcFmt_t, FxU32, FxU32, FxBool, FxI32, void*);
typedef void(GLIDE_API* U32Proc)(FxU32);

TEST(ApiLfb, MisusedCallsGiveTheQuietAnswer) {
    GLIDE_PROC(init, VoidProc, "_grGlideInit@0");
    GLIDE_PROC(open, WinOpenProc, "_grSstWinOpen@28");
    GLIDE_PROC(close, WinCloseProc, "_grSstWinClose@4");
    GLIDE_PROC(lockFb, LockProc, "_grLfbLock@24");
    GLIDE_PROC(unlockFb, UnlockProc, "_grLfbUnlock@8");
    GLIDE_PROC(readRegion, ReadRegionProc, "_grLfbReadRegion@28");
    GLIDE_PROC(writeRegion, WriteRegionProc, "_grLfbWriteRegion@36");
    GLIDE_PROC(constantAlpha, U32Proc, "_grLfbConstantAlpha@4");
    GLIDE_PROC(constantDepth, U32Proc, "_grLfbConstantDepth@4");
    GLIDE_PROC(writeColorFormat, U32Proc, "_grLfbWriteColorFormat@4");
    GrLfbInfo_t info;
    uint16_t pixels[16] = {0};

    // No device: nothing to lock, read or write.
    init();
    EXPECT_EQ(lockFb(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXFALSE, &info), FXFALSE);
    EXPECT_EQ(unlockFb(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER), FXFALSE);
    EXPECT_EQ(readRegion(GR_BUFFER_BACKBUFFER, 0, 0, 4, 4, 8, pixels), FXFALSE);
    EXPECT_EQ(writeRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 4, 4, FXFALSE, 8, pixels), FXFALSE);
    constantAlpha(0x20);
    constantDepth(0x1234);
    writeColorFormat(7);

    HWND window = createTestWindow("ApiLfbWnd", "lfb", DefWindowProcA, WS_POPUP | WS_VISIBLE, 640, 480);
    ASSERT_NE(window, (HWND)NULL);
    GrContext_t context = open((FxU32)(uintptr_t)window, 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
    ASSERT_NE(context, 0u);
    void* unreadable = VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    void* readOnly = VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY);
    ASSERT_NE(unreadable, (void*)NULL);
    ASSERT_NE(readOnly, (void*)NULL);
    EXPECT_EQ(lockFb(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXFALSE,
                     (GrLfbInfo_t*)(uintptr_t)0x10), FXFALSE);
    EXPECT_EQ(lockFb(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXFALSE,
                     (GrLfbInfo_t*)unreadable), FXFALSE);
    EXPECT_EQ(readRegion(GR_BUFFER_BACKBUFFER, 0, 0, 4, 4, 8, readOnly), FXFALSE);
    EXPECT_EQ(readRegion(GR_BUFFER_BACKBUFFER, 0, 0, 4, 4, 8, unreadable), FXFALSE);
    EXPECT_EQ(writeRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 4, 4, FXFALSE, 8, unreadable), FXFALSE);
    EXPECT_EQ(writeRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 4, 4, FXFALSE, 8, (void*)(uintptr_t)0x10),
              FXFALSE);
    EXPECT_EQ(unlockFb(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER), FXTRUE) << "an unlock without a lock is harmless";
    VirtualFree(unreadable, 0, MEM_RELEASE);
    VirtualFree(readOnly, 0, MEM_RELEASE);

    // A guard page is refused as the host's buffer, and left untouched (its guard still on):
    // rows that run into one from a writable page, and a buffer that lies wholly inside one.
    uint8_t* beforeGuard = beforeGuardPage(16);
    ASSERT_NE(beforeGuard, (uint8_t*)NULL);
    memset(beforeGuard, 0x5A, 16);
    for (uint8_t* buffer : {beforeGuard, beforeGuard + 16}) {
        SCOPED_TRACE(buffer == beforeGuard ? "into a guard page" : "inside a guard page");
        EXPECT_EQ(readRegion(GR_BUFFER_BACKBUFFER, 0, 0, 4, 4, 8, buffer), FXFALSE);
        EXPECT_TRUE(guardPageIntact(beforeGuard));
        EXPECT_EQ(writeRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 4, 4, FXFALSE, 8, buffer), FXFALSE);
        EXPECT_TRUE(guardPageIntact(beforeGuard));
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(beforeGuard[i], 0x5A) << "the writable rows were written, byte " << i;
    }
    EXPECT_TRUE(guardedFrontIntact(beforeGuard));
    guardPageFree(beforeGuard);

    // The library still works.
    ASSERT_EQ(lockFb(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXFALSE, &info), FXTRUE);
    ((uint16_t*)info.lfbPtr)[0] = 0xF800;
    EXPECT_EQ(unlockFb(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER), FXTRUE);
    EXPECT_EQ(readRegion(GR_BUFFER_FRONTBUFFER, 0, 0, 1, 1, 2, pixels), FXTRUE);
    EXPECT_EQ(pixels[0], 0xF800);

    close(context);
    EXPECT_EQ(lockFb(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXFALSE, &info), FXFALSE);
    EXPECT_EQ(readRegion(GR_BUFFER_FRONTBUFFER, 0, 0, 1, 1, 2, pixels), FXFALSE);
    EXPECT_EQ(writeRegion(GR_BUFFER_FRONTBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 1, 1, FXFALSE, 2, pixels), FXFALSE);
    EXPECT_EQ(unlockFb(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER), FXFALSE);
}

}  // namespace
