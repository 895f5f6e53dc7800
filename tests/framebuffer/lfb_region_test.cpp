// grLfbReadRegion and grLfbWriteRegion on a real device: an exact 565 round trip, the source
// formats' alpha on the screen, rectangles partly outside, wholly outside and huge against host
// buffers that end at an inaccessible page, the read-back surface's memory of which buffer it
// holds, and the flags a region call leaves.
#include "lfb_fixture.h"
#include <vector>

namespace {

// Host memory whose last usable byte lies just before an inaccessible page.
struct GuardedBuffer {
    uint8_t* base = NULL;
    uint8_t* end = NULL;   // the first inaccessible byte
    explicit GuardedBuffer(size_t pages) {
        base = (uint8_t*)VirtualAlloc(NULL, (pages + 1) * 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        DWORD old = 0;
        VirtualProtect(base + pages * 4096, 4096, PAGE_NOACCESS, &old);
        end = base + pages * 4096;
        memset(base, 0xAB, pages * 4096);
    }
    ~GuardedBuffer() { VirtualFree(base, 0, MEM_RELEASE); }
    bool untouchedBelow(const uint8_t* from) const {
        for (const uint8_t* p = base; p < from; ++p) {
            if (*p != 0xAB) return false;
        }
        return true;
    }
};

std::vector<uint16_t> pattern565(uint32_t w, uint32_t h) {
    std::vector<uint16_t> p((size_t)w * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            p[(size_t)y * w + x] = (uint16_t)((x * 2654435761u + y * 40503u) >> 7);
        }
    }
    return p;
}

TEST_F(LfbTest, A565RegionWrittenThenReadIsExactPerPixel) {
    const uint32_t w = 64, h = 48;
    const std::vector<uint16_t> in = pattern565(w, h);
    ASSERT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 100, 50, GR_LFB_SRC_FMT_565, w, h, FXFALSE, w * 2,
                               (void*)in.data()), FXTRUE);
    EXPECT_EQ(gLfbWritesPending, 0);
    EXPECT_EQ(gBufferDirty[1], 1);
    // One pixel of margin around the rectangle, rows padded by 3 pixels.
    const uint32_t rw = w + 2, rh = h + 2, stride = (rw + 3) * 2;
    std::vector<uint16_t> out((size_t)(stride / 2) * rh, 0x1234);
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 99, 49, rw, rh, stride, out.data()), FXTRUE);
    int wrong = 0;
    for (uint32_t y = 0; y < rh; ++y) {
        for (uint32_t x = 0; x < rw; ++x) {
            const bool inside = x >= 1 && x <= w && y >= 1 && y <= h;
            const uint16_t expected = inside ? in[(size_t)(y - 1) * w + (x - 1)] : 0;
            if (out[(size_t)y * (stride / 2) + x] != expected && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << out[(size_t)y * (stride / 2) + x]
                              << " not " << expected;
            }
        }
        EXPECT_EQ(out[(size_t)y * (stride / 2) + rw], 0x1234) << "the stride's padding is left alone";
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(gBufferDirty[1], 0);
    EXPECT_EQ(gLfbReadAgain, 1);
}

TEST_F(LfbTest, RegionSourceAlphaDecidesWhatReachesTheScreen) {
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);
    grBufferClear(0x000000FF, 0, 0);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    apiEnter("test()");   // keeps the timer from presenting before the flag is seen
    const uint32_t pixels[4] = {
        0x0000801Fu,   // 1555_DEPTH, bit 15 set: drawn
        0x0000001Fu,   // bit 15 clear: not drawn
    };
    ASSERT_EQ(grLfbWriteRegion(GR_BUFFER_FRONTBUFFER, 0, 0, GR_LFB_SRC_FMT_1555_DEPTH, 2, 1, FXTRUE, 8,
                               (void*)pixels), FXTRUE);
    const uint32_t depth565[3] = {0x0000F800u, 0xFF00F800u, 0x8000F800u};   // opaque, invisible, half
    ASSERT_EQ(grLfbWriteRegion(GR_BUFFER_FRONTBUFFER, 0, 1, GR_LFB_SRC_FMT_565_DEPTH, 3, 1, FXFALSE, 12,
                               (void*)depth565), FXTRUE);
    const uint16_t opaque1555 = 0x7C00;   // red, bit 15 clear, still opaque
    ASSERT_EQ(grLfbWriteRegion(GR_BUFFER_FRONTBUFFER, 0, 2, GR_LFB_SRC_FMT_1555, 1, 1, FXFALSE, 2,
                               (void*)&opaque1555), FXTRUE);
    EXPECT_EQ(gFramePending, 1);
    apiLeave();
    Picture p = buffer(GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(p.at(0, 0), kBlue);
    EXPECT_EQ(p.at(1, 0), kBlue);
    EXPECT_EQ(p.at(0, 1), kRed);
    EXPECT_EQ(p.at(1, 1), kBlue);
    const uint32_t half = p.at(2, 1);
    EXPECT_NEAR((int)(half >> 16), 0x7F, 2);
    EXPECT_NEAR((int)(half & 0xFF), 0x80, 2);
    EXPECT_EQ(p.at(0, 2), kRed);
}

TEST_F(LfbTest, RegionReadsAreClippedAndStayInsideTheHostsBuffer) {
    grBufferClear(0x00FFFFFF, 0, 0);
    gBufferDirty[1] = 1;
    const uint32_t stride = 200;
    const size_t clipped = 39 * stride + 40 * 2;   // a 40 x 40 corner
    GuardedBuffer dst(3);
    uint8_t* at = dst.end - clipped;
    // Partly outside, and huge: only the 40 x 40 corner inside the buffer is read.
    for (uint32_t size : {100u, 0xFFFFFFFFu}) {
        memset(dst.base, 0xAB, dst.end - dst.base);
        ASSERT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 600, 440, size, size, stride, at), FXTRUE) << size;
        EXPECT_TRUE(dst.untouchedBelow(at));
        for (uint32_t y = 0; y < 40; ++y) {
            EXPECT_EQ(*(uint16_t*)(at + y * stride), 0xFFFF);
            EXPECT_EQ(*(uint16_t*)(at + y * stride + 78), 0xFFFF);
            if (y < 39) {
                EXPECT_EQ(at[y * stride + 80], 0xAB) << "row " << y << ": nothing past the clipped width";
            }
        }
    }
    // Wholly outside, crossing into the inaccessible page, or NULL: refused, nothing written.
    memset(dst.base, 0xAB, dst.end - dst.base);
    EXPECT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 640, 0, 10, 10, stride, dst.base), FXFALSE);
    EXPECT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 480, 10, 10, stride, dst.base), FXFALSE);
    EXPECT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 640, 0, 0, 10, stride, dst.base), FXFALSE);
    EXPECT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 600, 440, 100, 100, stride, at + 2), FXFALSE);
    EXPECT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 10, 10, 0xFFFFFFFEu, dst.base), FXFALSE);
    EXPECT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 10, 10, stride, NULL), FXFALSE);
    EXPECT_EQ(grLfbReadRegion(3, 0, 0, 10, 10, stride, dst.base), FXFALSE);
    EXPECT_TRUE(dst.untouchedBelow(dst.end));
}

TEST_F(LfbTest, RegionWritesAreClippedAndReadOnlyTheHostsBuffer) {
    const uint32_t stride = 200;
    const size_t clipped = 9 * stride + 10 * 2;   // a 10 x 10 corner
    GuardedBuffer src(2);
    uint8_t* at = src.end - clipped;
    for (uint32_t y = 0; y < 10; ++y) {
        for (uint32_t x = 0; x < 10; ++x) {
            *(uint16_t*)(at + y * stride + x * 2) = kGreen565;
        }
    }
    EXPECT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 630, 470, GR_LFB_SRC_FMT_565, 0xFFFFFFFFu, 50, FXFALSE, stride,
                               at), FXTRUE);
    Picture p = buffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(p.at(630, 470), kGreen);
    EXPECT_EQ(p.at(639, 479), kGreen);
    EXPECT_EQ(p.at(629, 470), 0u);
    // The rows a negative stride walks upwards, from the last row of the same corner.
    EXPECT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 10, 10, FXFALSE, -(int32_t)stride,
                               at + 9 * stride), FXTRUE);
    EXPECT_EQ(buffer(GR_BUFFER_BACKBUFFER).at(9, 9), kGreen);
    // Reading past the end of the host's buffer, a NULL source, an outside or aux rectangle:
    // refused, nothing drawn.
    grBufferClear(0, 0, 0);
    EXPECT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 11, 10, FXFALSE, stride, at), FXFALSE);
    EXPECT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_8888, 10, 10, FXFALSE, stride, at), FXFALSE);
    EXPECT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 10, 10, FXFALSE, stride, NULL), FXFALSE);
    EXPECT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 640, 0, GR_LFB_SRC_FMT_565, 10, 10, FXFALSE, stride, at), FXFALSE);
    EXPECT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 480, GR_LFB_SRC_FMT_565, 10, 0, FXFALSE, stride, at), FXFALSE);
    EXPECT_EQ(grLfbWriteRegion(GR_BUFFER_AUXBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 10, 10, FXFALSE, stride, at), FXFALSE);
    EXPECT_EQ(buffer(GR_BUFFER_BACKBUFFER).at(0, 0), 0u);
}

TEST_F(LfbTest, EmptyRegionsCopyNothingButAWriteStillMarksItsBuffer) {
    const uint16_t green[4] = {kGreen565, kGreen565, kGreen565, kGreen565};
    struct Case {
        GrBuffer_t buffer;
        uint32_t width, height;
    } cases[] = {
        {GR_BUFFER_BACKBUFFER, 0, 2},
        {GR_BUFFER_BACKBUFFER, 2, 0},
        {GR_BUFFER_FRONTBUFFER, 0, 2},
        {GR_BUFFER_FRONTBUFFER, 2, 0},
    };
    for (const Case& c : cases) {
        uint16_t out[4] = {0x1234, 0x1234, 0x1234, 0x1234};
        gLfbReadAgain = 0;
        EXPECT_EQ(grLfbReadRegion(c.buffer, 10, 10, c.width, c.height, 4, out), FXTRUE) << c.buffer << c.width;
        EXPECT_EQ(out[0], 0x1234);
        EXPECT_EQ(out[3], 0x1234);
        EXPECT_EQ(gLfbReadAgain, 1);
        apiEnter("test()");   // keeps the timer from presenting before the flag is seen
        gFramePending = 0;
        gBufferDirty[c.buffer] = 0;
        EXPECT_EQ(grLfbWriteRegion(c.buffer, 10, 10, GR_LFB_SRC_FMT_565, c.width, c.height, FXFALSE, 4, (void*)green),
                  FXTRUE) << c.buffer << c.width;
        EXPECT_EQ(gBufferDirty[c.buffer], 1);
        EXPECT_EQ(gFramePending, c.buffer == GR_BUFFER_FRONTBUFFER ? 1 : 0);
        apiLeave();
        Picture p = buffer(c.buffer);
        EXPECT_EQ(p.at(10, 10), 0u);
        EXPECT_EQ(p.at(11, 11), 0u);
    }
}

TEST_F(LfbTest, TheReadbackSurfaceRemembersWhichBufferItHolds) {
    grBufferClear(0x00FF0000, 0, 0);   // the back buffer red
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);
    grBufferClear(0x000000FF, 0, 0);   // the front buffer blue
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    uint16_t pixel = 0;
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 5, 5, 1, 1, 2, &pixel), FXTRUE);
    EXPECT_EQ(pixel, kBlue565);
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 5, 5, 1, 1, 2, &pixel), FXTRUE);
    EXPECT_EQ(pixel, kRed565);
    ASSERT_EQ(gBufferDirty[0], 0);
    // The front buffer is clean, but the surface holds the back buffer now.
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 5, 5, 1, 1, 2, &pixel), FXTRUE);
    EXPECT_EQ(pixel, kBlue565);
    // The aux number reads the back colour buffer and leaves the depth shadow's flag alone.
    gBufferDirty[2] = 1;
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_AUXBUFFER, 5, 5, 1, 1, 2, &pixel), FXTRUE);
    EXPECT_EQ(pixel, kRed565);
    EXPECT_EQ(gBufferDirty[2], 1);
    gBufferDirty[2] = 0;
}

TEST_F(LfbTest, AReadLockAfterARegionReadReadsTheTargetBack) {
    uint16_t pixel = 0;
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 1, 1, 2, &pixel), FXTRUE);
    ASSERT_EQ(gBufferDirty[1], 0);
    // Changes the target behind the dirty flag: only the region read's re-read request makes
    // the lock read it back.
    gDevice->Clear(0, NULL, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    GrLfbInfo_t info = lock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(pixel16(info, 0, 0), kGreen565);
    EXPECT_EQ(gLfbReadAgain, 0);
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
}

}  // namespace
