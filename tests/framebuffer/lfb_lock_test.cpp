// grLfbLock on a real device: a read lock of a freshly drawn buffer, the write mode, origin and
// stride it reports against the shadow's real pixels, bad arguments, which locks are recorded,
// a failing write-watch query and a read nested in a held write lock.
#include "lfb_fixture.h"

namespace {

TEST_F(LfbTest, ReadLockOfAFreshlyDrawnBufferHoldsItAs565) {
    grBufferClear(0x000000FF, 0, 0);
    redTriangle(10, 10, 100);
    ASSERT_EQ(gBufferDirty[1], 1);
    const GrLfbInfo_t info = lock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_ANY);
    EXPECT_EQ(info.writeMode, GR_LFBWRITEMODE_565);
    EXPECT_EQ(info.origin, GR_ORIGIN_UPPER_LEFT);
    EXPECT_EQ(info.strideInBytes, 2u * 640);
    EXPECT_EQ(info.lfbPtr, gLfbShadow[lfbSurfaceIndex(GR_BUFFER_BACKBUFFER)]);
    EXPECT_EQ(pixel16(info, 20, 20), kRed565);
    EXPECT_EQ(pixel16(info, 300, 300), kBlue565);
    EXPECT_EQ(pixel16(info, 639, 479), kBlue565);
    EXPECT_EQ(gBufferDirty[1], 0);
    EXPECT_EQ(gLfbLocked, 1);
    // The memory handed to the host is read-write and never executable.
    MEMORY_BASIC_INFORMATION m;
    ASSERT_EQ(VirtualQuery(info.lfbPtr, &m, sizeof(m)), sizeof(m));
    EXPECT_EQ(m.Protect, (DWORD)PAGE_READWRITE);
    EXPECT_EQ(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER), FXTRUE);
    EXPECT_EQ(gLfbLocked, 0);
}

struct ReportCase {
    GrLock_t type;
    GrBuffer_t buffer;
    GrLfbWriteMode_t mode;
    GrOriginLocation_t origin;
    FxBool pipeline;
    int32_t depth24;
    FxI32 mode_out, origin_out;
    FxU32 bytesPerPixel;
};

// Both clears, into either colour buffer, read back at once through a lock and a region read:
// the read must show the cleared picture, not the shadow of the triangle drawn before.
TEST_F(LfbTest, AReadRightAfterAClearSeesTheClear) {
    struct Case {
        const char* name;
        bool ext;
        GrBuffer_t buffer;
        bool region;
    } cases[] = {
        {"clear, back, lock", false, GR_BUFFER_BACKBUFFER, false},
        {"clear, front, lock", false, GR_BUFFER_FRONTBUFFER, false},
        {"clear, back, region", false, GR_BUFFER_BACKBUFFER, true},
        {"clear ext, back, lock", true, GR_BUFFER_BACKBUFFER, false},
        {"clear ext, front, region", true, GR_BUFFER_FRONTBUFFER, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grRenderBuffer(c.buffer);
        grBufferClear(0x000000FF, 0, 0);
        redTriangle(10, 10, 100);
        for (uint32_t colour : {0x0000FF00u, 0x00FFFFFFu}) {   // a second clear in a row as well
            uint16_t region[4] = {0, 0, 0, 0};
            ASSERT_EQ(grLfbReadRegion(c.buffer, 20, 20, 2, 2, 4, region), FXTRUE);   // the shadow is clean now
            if (c.ext) {
                grBufferClearExt(colour, 0, 0, 0);
            } else {
                grBufferClear(colour, 0, 0);
            }
            const uint16_t want = colour == 0x0000FF00u ? kGreen565 : kWhite565;
            if (c.region) {
                ASSERT_EQ(grLfbReadRegion(c.buffer, 20, 20, 2, 2, 4, region), FXTRUE);
                EXPECT_EQ(region[0], want);
                EXPECT_EQ(region[3], want);
            } else {
                const GrLfbInfo_t info = lock(GR_LFB_READ_ONLY, c.buffer);
                EXPECT_EQ(pixel16(info, 20, 20), want);
                EXPECT_EQ(pixel16(info, 639, 479), want);
                grLfbUnlock(GR_LFB_READ_ONLY, c.buffer);
            }
        }
    }
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
}

TEST_F(LfbTest, ReportedModeAndStrideMatchTheShadowsPixels) {
    const ReportCase cases[] = {
        {GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXTRUE, 0, 0, 0xFF, 2},
        // A colour read in 16-bit mode delivers 565 whatever mode was asked for.
        {GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_8888, GR_ORIGIN_LOWER_LEFT, FXFALSE, 0, 0, 1, 2},
        {GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_ANY, FXFALSE, 0, 0, 0, 2},
        {GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_1555, GR_ORIGIN_UPPER_LEFT, FXFALSE, 0, 2, 0, 2},
        {GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_888, GR_ORIGIN_UPPER_LEFT, FXFALSE, 0, 4, 0, 4},
        {GR_LFB_WRITE_ONLY | GR_LFB_NOIDLE, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_8888, GR_ORIGIN_ANY, FXTRUE, 0, 5,
         0xFF, 4},
        {GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565_DEPTH, GR_ORIGIN_UPPER_LEFT, FXFALSE, 0, 0xC, 0, 4},
        {GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_1555_DEPTH, GR_ORIGIN_UPPER_LEFT, FXFALSE, 0, 0xE, 0, 4},
        // ANY on the aux buffer is ZA16, three bytes a pixel in 24-bit depth mode however it was asked.
        {GR_LFB_READ_ONLY | GR_LFB_NOIDLE, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_ANY, FXFALSE, 0, 0xF, 0, 2},
        {GR_LFB_READ_ONLY | GR_LFB_NOIDLE, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_ANY, FXFALSE, 1, 0xF, 0, 3},
        {GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ZA16, GR_ORIGIN_ANY, FXFALSE, 1, 0xF, 0, 3},
    };
    for (const ReportCase& c : cases) {
        gDepth24 = c.depth24;
        const GrLfbInfo_t info = lock(c.type, c.buffer, c.mode, c.origin, c.pipeline);
        EXPECT_EQ(info.writeMode, c.mode_out) << "type " << c.type << " buffer " << c.buffer << " mode " << c.mode;
        EXPECT_EQ(info.origin, c.origin_out) << "mode " << c.mode;
        EXPECT_EQ(info.strideInBytes, c.bytesPerPixel * 640) << "mode " << c.mode;
        EXPECT_EQ(gState.lfbStride, info.strideInBytes);
        EXPECT_EQ(info.lfbPtr, gLfbShadow[c.buffer == GR_BUFFER_AUXBUFFER ? 2 : lfbSurfaceIndex(c.buffer)]);
        grLfbUnlock(c.type, c.buffer);
        gDepth24 = 0;
    }
}

TEST_F(LfbTest, BadBuffersAndInfoPointersAreRefusedWithNothingTouched) {
    GrLfbInfo_t info;
    memset(&info, 0xCD, sizeof(info));
    const GrBuffer_t buffers[] = {3, -1, 6, 0x7FFFFFFF};
    for (GrBuffer_t b : buffers) {
        EXPECT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, b, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXFALSE, &info), FXFALSE) << b;
        EXPECT_EQ(grLfbUnlock(GR_LFB_WRITE_ONLY, b), FXFALSE) << b;
    }
    EXPECT_EQ(info.writeMode, (FxI32)0xCDCDCDCD);
    EXPECT_EQ(info.lfbPtr, (void*)0xCDCDCDCD);
    EXPECT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXFALSE, NULL),
              FXFALSE);
    void* readOnly = VirtualAlloc(NULL, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
    EXPECT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXFALSE,
                        (GrLfbInfo_t*)readOnly), FXFALSE);
    VirtualFree(readOnly, 0, MEM_RELEASE);
    EXPECT_EQ(gLfbLocked, 0);
}

TEST_F(LfbTest, OnlyRecordedLocksSetTheLockFlag) {
    lock(GR_LFB_READ_ONLY | GR_LFB_NOIDLE, GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(gLfbLocked, 0) << "a 0x10 read is not recorded";
    EXPECT_EQ(gState.lfbLockType, 1u);
    EXPECT_EQ(gLfbLastLockType, (uint32_t)(GR_LFB_READ_ONLY | GR_LFB_NOIDLE)) << "but it was the outermost lock";
    lock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY);
    EXPECT_EQ(gLfbLocked, 0) << "nor an aux read of type 0";
    lock(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(gLfbLocked, 1);
    EXPECT_EQ(gState.lfbLockType, 0u);
    EXPECT_EQ(gState.lfbLockBuffer, 0u);
    lock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXTRUE);
    EXPECT_EQ(gLfbLastLockType, 0u) << "a nested lock leaves the outermost one";
    EXPECT_EQ(gState.lfbPixelPipeline, 1u);
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(gLfbLocked, 0);
}

UINT WINAPI failingWriteWatch(DWORD, PVOID, SIZE_T, PVOID*, ULONG_PTR*, ULONG*) {
    return 1;
}

TEST_F(LfbTest, AFailingWriteWatchQueryFailsTheLockAndTheUnlock) {
    GetWriteWatchProc real = gGetWriteWatch;
    gGetWriteWatch = failingWriteWatch;
    GrLfbInfo_t info;
    EXPECT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXFALSE, &info),
              FXFALSE);
    EXPECT_EQ(gLfbLocked, 0);
    gGetWriteWatch = real;
    info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    pixel16(info, 5, 5) = kWhite565;
    gGetWriteWatch = failingWriteWatch;
    EXPECT_EQ(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER), FXFALSE) << "no written pages, no draw";
    gGetWriteWatch = real;
    EXPECT_EQ(gLfbLocked, 0);
    EXPECT_EQ(buffer(GR_BUFFER_FRONTBUFFER).at(5, 5), 0u);
}

TEST_F(LfbTest, AReadNestedInAWriteLockReadsBackAndTurnsDeferralOff) {
    GrLfbInfo_t write = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    redTriangle(10, 10, 50);   // stays in the batch: the read lock draws it first
    GrLfbInfo_t read = lock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(pixel16(read, 15, 15), kRed565);
    EXPECT_EQ(gLfbAutoUnlocking, 1);
    // The copy is the picture, not the host's writing: only what is written now is drawn.
    pixel16(write, 200, 200) = kGreen565;
    EXPECT_EQ(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER), FXTRUE);
    EXPECT_EQ(gLfbWritesPending, 0) << "drawn at once";
    EXPECT_EQ(buffer(GR_BUFFER_BACKBUFFER).at(200, 200), kGreen);
    EXPECT_EQ(buffer(GR_BUFFER_BACKBUFFER).at(15, 15), kRed);
    EXPECT_EQ(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER), FXTRUE);
}

}  // namespace

namespace {

// The frame buffer kept with 32-bit pixels (as grSstWinOpenExt asks for ARGB 8888 in host
// mode 1): the shadows and read-back surface hold 32-bit pixels.
class Lfb32Test : public LfbTest {
protected:
    void SetUp() override {
        gLfb32Bit = 1;
        LfbTest::SetUp();
    }
    void TearDown() override {
        LfbTest::TearDown();
        gLfb32Bit = 0;
    }
};

TEST_F(Lfb32Test, LocksReport32BitPixelsAndRegionReadsStay565) {
    grBufferClear(0x00204080, 0, 0);
    redTriangle(0, 0, 50);
    GrLfbInfo_t info = lock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565);
    EXPECT_EQ(info.writeMode, GR_LFBWRITEMODE_8888) << "the shadow holds the read-back's 32-bit pixels";
    EXPECT_EQ(info.strideInBytes, 4u * 640);
    EXPECT_EQ(pixel32(info, 5, 5) & 0xFFFFFFu, kRed);
    EXPECT_EQ(pixel32(info, 300, 300) & 0xFFFFFFu, 0x204080u);
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);

    info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_ANY);
    EXPECT_EQ(info.writeMode, GR_LFBWRITEMODE_8888) << "ANY is the buffer's own 32-bit mode";
    EXPECT_EQ(info.strideInBytes, 4u * 640);
    pixel32(info, 9, 9) = 0xFF123456u;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(buffer(GR_BUFFER_FRONTBUFFER).at(9, 9), 0x123456u);
    info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565);
    EXPECT_EQ(info.strideInBytes, 2u * 640) << "an explicit 16-bit mode keeps 16-bit pixels";
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);

    uint16_t pixels[2] = {0, 0};
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 5, 5, 1, 1, 2, pixels), FXTRUE);
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 300, 300, 1, 1, 2, pixels + 1), FXTRUE);
    EXPECT_EQ(pixels[0], kRed565);
    EXPECT_EQ(pixels[1], (uint16_t)(0x20 >> 3 << 11 | 0x40 >> 2 << 5 | 0x80 >> 3));
}

}  // namespace

namespace {

TEST_F(LfbTest, FrameBufferCallsRefuseWhileTheDeviceIsLost) {
    GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    pixel16(info, 1, 1) = kWhite565;
    gDeviceLost = 1;   // a device that reports itself usable is not reset, so it stays lost
    GrLfbInfo_t refused;
    uint16_t pixel = kBlue565;
    EXPECT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXFALSE, &refused),
              FXFALSE);
    EXPECT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 1, 1, 2, &pixel), FXFALSE);
    EXPECT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 1, 1, FXFALSE, 2, &pixel), FXFALSE);
    // The lock held before the loss still ends, and its bookkeeping with it.
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(gLfbLocked, 0);
    gDeviceLost = 0;
    EXPECT_EQ(grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 1, 1, 1, 1, 2, &pixel), FXTRUE);
}

}  // namespace

namespace {

// GR_ORIGIN_ANY with the pixel pipeline is reported as ANY and counts rows from the top, as
// upper-left does, for colour and aux reads and for writes into every buffer: a triangle drawn
// near the top (colour and depth) is read in the top rows, and pixels written into row 3 land
// in the buffer's row 3.
TEST_F(LfbTest, APixelPipelineLockWithTheOriginAnyCountsRowsFromTheTop) {
    const uint32_t top = 3, bottom = 479 - top;
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    grDepthMask(FXTRUE);
    grDepthBufferFunction(GR_CMP_ALWAYS);
    lock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY);   // the first makes depth readable
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER);
    grBufferClear(0, 0, 0xFFFF);
    const float z = 4096.0f;
    drawHostTriangle(hostVertex(0, 0, kRed, 255, z), hostVertex(40, 0, kRed, 255, z), hostVertex(0, 40, kRed, 255, z));
    for (GrBuffer_t b : {GR_BUFFER_BACKBUFFER, GR_BUFFER_AUXBUFFER}) {
        SCOPED_TRACE(testing::Message() << "read of buffer " << b);
        const GrLfbInfo_t info = lock(GR_LFB_READ_ONLY, b, GR_LFBWRITEMODE_ANY, GR_ORIGIN_ANY, FXTRUE);
        EXPECT_EQ(info.origin, GR_ORIGIN_ANY);
        if (b == GR_BUFFER_AUXBUFFER) {
            EXPECT_NEAR(pixel16(info, 5, top), 0x1000, 1);
        } else {
            EXPECT_EQ(pixel16(info, 5, top), kRed565);
        }
        EXPECT_EQ(pixel16(info, 5, bottom), b == GR_BUFFER_AUXBUFFER ? 0xFFFF : 0);
        grLfbUnlock(GR_LFB_READ_ONLY, b);
    }
    for (GrBuffer_t b : {GR_BUFFER_FRONTBUFFER, GR_BUFFER_BACKBUFFER}) {
        SCOPED_TRACE(testing::Message() << "write of buffer " << b);
        const GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, b, GR_LFBWRITEMODE_565, GR_ORIGIN_ANY, FXTRUE);
        EXPECT_EQ(info.origin, GR_ORIGIN_ANY);
        pixel16(info, 300, top) = kWhite565;
        grLfbUnlock(GR_LFB_WRITE_ONLY, b);
        flushPendingLfbWrites();
        const Picture p = buffer(b);
        EXPECT_EQ(p.at(300, top), kWhite);
        EXPECT_EQ(p.at(300, bottom), 0u);
    }
    GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ZA16, GR_ORIGIN_ANY, FXTRUE);
    EXPECT_EQ(info.origin, GR_ORIGIN_ANY);
    pixel16(info, 300, top) = 0x1234;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER);
    info = lock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT);   // from the device
    EXPECT_NEAR(pixel16(info, 300, top), 0x1234, 1) << "the aux write";
    EXPECT_EQ(pixel16(info, 300, bottom), 0xFFFF);
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER);
}

}  // namespace
