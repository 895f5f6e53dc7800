// The frame-buffer exports through the DLL as a game might misuse them: before the open, after
// the close, with bad info, source and destination pointers. Each gives the quiet answer and
// the library still locks and reads afterwards. Also, on an open device: the rows of lower-left
// locks, and region calls with an empty rectangle.
#include "glide_dll_device.h"
#include "guard_pages.h"
#include "test_window.h"
#include <string.h>
#include <vector>

namespace {

TEST(ApiLfb, MisusedCallsGiveTheQuietAnswer) {
    GLIDE_PROC(init, VoidProc, "_grGlideInit@0");
    GLIDE_PROC(open, WinOpenProc, "_grSstWinOpen@28");
    GLIDE_PROC(close, WinCloseProc, "_grSstWinClose@4");
    GLIDE_PROC(lockFb, LockProc, "_grLfbLock@24");
    GLIDE_PROC(unlockFb, UnlockProc, "_grLfbUnlock@8");
    GLIDE_PROC(readRegion, ReadRegionProc, "_grLfbReadRegion@28");
    GLIDE_PROC(writeRegion, WriteRegionProc, "_grLfbWriteRegion@36");
    GLIDE_PROC(constantAlpha, OneArgProc, "_grLfbConstantAlpha@4");
    GLIDE_PROC(constantDepth, OneArgProc, "_grLfbConstantDepth@4");
    GLIDE_PROC(writeColorFormat, OneArgProc, "_grLfbWriteColorFormat@4");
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

const uint32_t kW = 640, kH = 480;
const uint16_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F, kWhite565 = 0xFFFF;

HWND deviceWindow() {
    static HWND w = createTestWindow("ApiLfbDeviceWnd", "lfb device", DefWindowProcA, WS_POPUP | WS_VISIBLE, kW, kH);
    return w;
}

// A 640 x 480 device opened upper-left, cleared black, drawing iterated colour.
class ApiLfbDevice : public GlideDllDevice {
protected:
    struct Vertex {
        float x, y, r, g, b;
    };
    void SetUp() override {
        ASSERT_TRUE(lookUpGlideExports(*this));
        ASSERT_NO_FATAL_FAILURE(openDevice(deviceWindow()));
        layout(GR_PARAM_XY, offsetof(Vertex, x), GR_PARAM_ENABLE);
        layout(GR_PARAM_RGB, offsetof(Vertex, r), GR_PARAM_ENABLE);
        useIteratedColour();
        clear(0, 0, 0xFFFF);
    }
    // A 565 lock that must succeed (it hides the export's pointer, which lockFresh calls).
    GrLfbInfo_t lock(GrLock_t type, GrBuffer_t buffer, GrOriginLocation_t origin) {
        GrLfbInfo_t info;
        EXPECT_EQ(lockFresh(type, buffer, GR_LFBWRITEMODE_565, origin, FXFALSE, &info), FXTRUE);
        return info;
    }
    static uint16_t& pixel(const GrLfbInfo_t& info, uint32_t x, uint32_t y) {
        return *(uint16_t*)((uint8_t*)info.lfbPtr + (size_t)y * info.strideInBytes + x * 2);
    }
    // The screen rectangle [x0, x1) x [y0, y1), counted from the top, in one colour.
    void drawRect(float x0, float y0, float x1, float y1, float r, float g, float b) {
        Vertex a = {x0, y0, r, g, b}, c = {x1, y0, r, g, b}, d = {x1, y1, r, g, b}, e = {x0, y1, r, g, b};
        draw(&a, &c, &d);
        draw(&a, &d, &e);
    }
    // A whole colour buffer through the region read, whose rows always run from the top.
    std::vector<uint16_t> screen(GrBuffer_t buffer) {
        std::vector<uint16_t> p((size_t)kW * kH, 0x1234);
        EXPECT_EQ(readRegion(buffer, 0, 0, kW, kH, kW * 2, p.data()), FXTRUE);
        return p;
    }
};

TEST_F(ApiLfbDevice, LowerLeftLocksCountRowsFromTheBottomForReadsAndWritesAlike) {
    drawRect(100, 0, 120, 10, 255, 0, 0);   // the top ten rows of the screen
    // A lock row's pixel under each origin: red where the screen row is in the rectangle.
    auto redAt = [](uint32_t x, uint32_t screenRow) { return x >= 100 && x < 120 && screenRow < 10; };
    for (GrOriginLocation_t origin : {GR_ORIGIN_LOWER_LEFT, GR_ORIGIN_UPPER_LEFT, GR_ORIGIN_LOWER_LEFT}) {
        // Read back first, then from the shadow of the clean buffer in the other row order.
        const GrLfbInfo_t info = lock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, origin);
        EXPECT_EQ(info.origin, origin);
        int wrong = 0;
        for (uint32_t y = 0; y < kH; ++y) {
            const uint32_t screenRow = origin == GR_ORIGIN_LOWER_LEFT ? kH - 1 - y : y;
            for (uint32_t x = 90; x < 130; ++x) {
                wrong += pixel(info, x, y) != (redAt(x, screenRow) ? kRed565 : 0);
            }
        }
        EXPECT_EQ(wrong, 0) << "origin " << origin;
        unlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    }

    // Written lower-left, read lower-left at the same coordinates: the same pixels.
    GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_ORIGIN_LOWER_LEFT);
    pixel(info, 5, 0) = kGreen565;
    pixel(info, 6, kH - 1) = kBlue565;
    pixel(info, 7, 100) = kWhite565;
    ASSERT_EQ(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER), FXTRUE);
    info = lock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_ORIGIN_LOWER_LEFT);
    EXPECT_EQ(pixel(info, 5, 0), kGreen565);
    EXPECT_EQ(pixel(info, 6, kH - 1), kBlue565);
    EXPECT_EQ(pixel(info, 7, 100), kWhite565);
    EXPECT_EQ(pixel(info, 110, kH - 1), kRed565);
    EXPECT_EQ(pixel(info, 110, 0), 0);
    unlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    // The region read counts from the top, and sees nothing but the three pixels and the rectangle.
    const std::vector<uint16_t> p = screen(GR_BUFFER_BACKBUFFER);
    int wrong = 0;
    for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
            uint16_t want = redAt(x, y) ? kRed565 : 0;
            want = x == 5 && y == kH - 1 ? kGreen565 : x == 6 && y == 0 ? kBlue565 : want;
            want = x == 7 && y == kH - 101 ? kWhite565 : want;
            wrong += p[(size_t)y * kW + x] != want;
        }
    }
    EXPECT_EQ(wrong, 0);

    // A lower-left write lock after an upper-left read of the clean buffer: only the pixel
    // written lands, none of the picture the read left in the shadow.
    info = lock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_ORIGIN_UPPER_LEFT);
    EXPECT_EQ(pixel(info, 110, 0), kRed565);
    unlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    info = lock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_ORIGIN_UPPER_LEFT);   // clean: from the shadow
    unlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_ORIGIN_LOWER_LEFT);
    pixel(info, 111, 1) = kWhite565;
    ASSERT_EQ(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER), FXTRUE);
    const std::vector<uint16_t> after = screen(GR_BUFFER_BACKBUFFER);
    wrong = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        wrong += after[i] != (i == (size_t)(kH - 2) * kW + 111 ? kWhite565 : p[i]);
    }
    EXPECT_EQ(wrong, 0);
}

// A write lock that writes nothing between two read locks: the second read still sees the
// buffer's picture, not the key the write lock left in the shadow, for either colour buffer and
// either origin.
TEST_F(ApiLfbDevice, AReadAfterAWriteLockThatWroteNothingSeesThePicture) {
    const struct {
        GrBuffer_t buffer;
        GrOriginLocation_t origin;
    } cases[] = {{GR_BUFFER_BACKBUFFER, GR_ORIGIN_UPPER_LEFT},
                 {GR_BUFFER_BACKBUFFER, GR_ORIGIN_LOWER_LEFT},
                 {GR_BUFFER_FRONTBUFFER, GR_ORIGIN_UPPER_LEFT},
                 {GR_BUFFER_FRONTBUFFER, GR_ORIGIN_LOWER_LEFT}};
    const uint16_t red[4] = {kRed565, kRed565, kRed565, kRed565};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "buffer " << c.buffer << ", origin " << c.origin);
        ASSERT_EQ(writeRegion(c.buffer, 200, 50, GR_LFB_SRC_FMT_565, 2, 2, FXFALSE, 4, (void*)red), FXTRUE);
        const uint32_t row = c.origin == GR_ORIGIN_LOWER_LEFT ? kH - 1 - 50 : 50;
        GrLfbInfo_t info = lock(GR_LFB_READ_ONLY, c.buffer, c.origin);
        EXPECT_EQ(pixel(info, 200, row), kRed565);
        unlock(GR_LFB_READ_ONLY, c.buffer);
        lock(GR_LFB_WRITE_ONLY, c.buffer, c.origin);
        ASSERT_EQ(unlock(GR_LFB_WRITE_ONLY, c.buffer), FXTRUE);
        info = lock(GR_LFB_READ_ONLY, c.buffer, c.origin);
        EXPECT_EQ(pixel(info, 200, row), kRed565);
        EXPECT_EQ(pixel(info, 201, row), kRed565);
        EXPECT_EQ(pixel(info, 300, row), 0);
        unlock(GR_LFB_READ_ONLY, c.buffer);
    }
}

// The picture a read left in the shadow, read again from the shadow of the clean buffer, is out
// of date once triangles cover it: a write lock that writes one pixel into its pages draws that
// pixel alone, not the old picture around it.
TEST_F(ApiLfbDevice, AWriteLockDrawsNothingOfThePictureAnEarlierReadLeft) {
    drawRect(100, 0, 120, 10, 255, 0, 0);
    for (int i = 0; i < 2; ++i) {   // read back, then from the shadow of the clean buffer
        const GrLfbInfo_t info = lock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_ORIGIN_UPPER_LEFT);
        EXPECT_EQ(pixel(info, 110, 5), kRed565);
        unlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    }
    drawRect(0, 0, (float)kW, 20, 0, 255, 0);
    const GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_ORIGIN_UPPER_LEFT);
    pixel(info, 111, 1) = kWhite565;
    ASSERT_EQ(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER), FXTRUE);
    const std::vector<uint16_t> p = screen(GR_BUFFER_BACKBUFFER);
    int wrong = 0;
    for (uint32_t y = 0; y < 20; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
            wrong += p[(size_t)y * kW + x] != (x == 111 && y == 1 ? kWhite565 : kGreen565);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ApiLfbDevice, EmptyRegionsSucceedAndTouchNothing) {
    const uint16_t green[4] = {kGreen565, kGreen565, kGreen565, kGreen565};
    struct Case {
        GrBuffer_t buffer;
        FxU32 width, height;
    } cases[] = {
        {GR_BUFFER_BACKBUFFER, 0, 2},  {GR_BUFFER_BACKBUFFER, 2, 0},  {GR_BUFFER_FRONTBUFFER, 0, 2},
        {GR_BUFFER_FRONTBUFFER, 2, 0}, {GR_BUFFER_BACKBUFFER, 0, 0},
    };
    for (const Case& c : cases) {
        uint16_t out[4] = {0x1234, 0x1234, 0x1234, 0x1234};
        EXPECT_EQ(readRegion(c.buffer, 10, 10, c.width, c.height, 4, out), FXTRUE) << c.buffer << " " << c.width;
        EXPECT_EQ(out[0], 0x1234);
        EXPECT_EQ(out[3], 0x1234);
        EXPECT_EQ(writeRegion(c.buffer, 10, 10, GR_LFB_SRC_FMT_565, c.width, c.height, FXFALSE, 4, (void*)green),
                  FXTRUE)
            << c.buffer << " " << c.width;
        const std::vector<uint16_t> p = screen(c.buffer);
        int drawn = 0;
        for (uint16_t v : p) {
            drawn += v != 0;
        }
        EXPECT_EQ(drawn, 0) << c.buffer << " " << c.width << "x" << c.height;
    }
    // Outside, or with no memory to read or write, an empty rectangle is still refused.
    uint16_t out = 0x1234;
    EXPECT_EQ(readRegion(GR_BUFFER_BACKBUFFER, kW, 0, 0, 2, 4, &out), FXFALSE);
    EXPECT_EQ(readRegion(GR_BUFFER_BACKBUFFER, 0, kH, 2, 0, 4, &out), FXFALSE);
    EXPECT_EQ(readRegion(GR_BUFFER_BACKBUFFER, 0, 0, 0, 2, 4, NULL), FXFALSE);
    EXPECT_EQ(writeRegion(GR_BUFFER_BACKBUFFER, kW, 0, GR_LFB_SRC_FMT_565, 0, 2, FXFALSE, 4, (void*)green), FXFALSE);
    EXPECT_EQ(writeRegion(GR_BUFFER_FRONTBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 2, 0, FXFALSE, 4, NULL), FXFALSE);
    EXPECT_EQ(writeRegion(GR_BUFFER_AUXBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 0, 2, FXFALSE, 4, (void*)green), FXFALSE);
    EXPECT_EQ(out, 0x1234);
    close(context);
    context = 0;
    EXPECT_EQ(readRegion(GR_BUFFER_BACKBUFFER, 0, 0, 0, 2, 4, &out), FXFALSE);
    EXPECT_EQ(writeRegion(GR_BUFFER_FRONTBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 2, 0, FXFALSE, 4, (void*)green), FXFALSE);
}

}  // namespace
