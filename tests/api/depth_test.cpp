// Depth through the aux buffer and the extended clear, driven through the DLL's exports as a
// game does: aux read locks see drawn depth (after the first, which sees an empty buffer), aux
// write locks put depth where later triangles test against it, grBufferClearExt clears depth;
// lower-left aux locks count rows from the bottom as colour locks do.
#include "glide_dll_device.h"
#include "test_window.h"
#include <string.h>
#include <vector>

namespace {

const uint32_t kW = 640, kH = 480;

struct Vertex {
    float x, y, z, r, g, b, a;
};

HWND window() {
    static HWND w = createTestWindow("ApiDepthWnd", "depth", DefWindowProcA, WS_POPUP | WS_VISIBLE, kW, kH);
    return w;
}

class ApiDepth : public GlideDllDevice {
protected:
    void SetUp() override {
        ASSERT_TRUE(lookUpGlideExports(*this));
        ASSERT_NO_FATAL_FAILURE(openDevice(window()));
        layout(GR_PARAM_XY, offsetof(Vertex, x), GR_PARAM_ENABLE);
        layout(GR_PARAM_Z, offsetof(Vertex, z), GR_PARAM_ENABLE);
        layout(GR_PARAM_RGB, offsetof(Vertex, r), GR_PARAM_ENABLE);
        useIteratedColour();
        depthMode(GR_DEPTHBUFFER_ZBUFFER);
        depthMask(FXTRUE);
        depthFunction(GR_CMP_ALWAYS);
    }
    // The columns [x0, x1) of the screen rows [y0, y1), counted from the top.
    void drawRect(float x0, float x1, float z, float r, float g, float b, float y0 = 0, float y1 = (float)kH) {
        Vertex a = {x0, y0, z, r, g, b, 255}, c = {x1, y0, z, r, g, b, 255};
        Vertex d = {x1, y1, z, r, g, b, 255}, e = {x0, y1, z, r, g, b, 255};
        draw(&a, &c, &d);
        draw(&a, &d, &e);
    }
    // Reads the aux buffer through a read lock; false when the lock fails.
    bool readAux(GrLfbInfo_t* info, GrOriginLocation_t origin = GR_ORIGIN_UPPER_LEFT) {
        if (!lockFresh(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, origin, FXFALSE, info)) {
            return false;
        }
        return unlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER) == FXTRUE && info->lfbPtr != NULL;
    }
    // A triangle that draws nothing still marks the depth buffer changed, so that the next aux
    // read fetches it (a clear does not).
    void markDepthChanged() {
        depthFunction(GR_CMP_NEVER);
        drawRect(0, 8, 0.0f, 0, 0, 0);
        depthFunction(GR_CMP_ALWAYS);
    }
    // The first read of changed depth turns the depth buffer into a readable one, which starts
    // empty: what was drawn before is gone.
    bool switchDepthBuffer() {
        GrLfbInfo_t info;
        markDepthChanged();
        return readAux(&info) && at(info, 0, 0) == 0xFFFF;
    }
    static uint16_t at(const GrLfbInfo_t& info, uint32_t x, uint32_t y) {
        return ((const uint16_t*)((const uint8_t*)info.lfbPtr + y * info.strideInBytes))[x];
    }
    // The number of pixels of the columns (of the rows [y0, y1)) whose value lies outside [lo, hi].
    static int countOutside(const GrLfbInfo_t& info, uint32_t x0, uint32_t x1, uint16_t lo, uint16_t hi,
                            uint32_t y0 = 0, uint32_t y1 = kH) {
        int wrong = 0;
        for (uint32_t y = y0; y < y1; ++y) {
            for (uint32_t x = x0; x < x1; ++x) {
                const uint16_t v = at(info, x, y);
                wrong += v < lo || v > hi;
            }
        }
        return wrong;
    }
    // The depth of a rectangle drawn at 32768 over the left half of a buffer cleared far: about
    // 0x8000 on the left, far on the right.
    static void expectLeftHalfDrawn(const GrLfbInfo_t& info, const char* read) {
        EXPECT_EQ(countOutside(info, 0, kW / 2, 0x7FFF, 0x8001), 0) << read;
        EXPECT_EQ(countOutside(info, kW / 2, kW, 0xFFFF, 0xFFFF), 0) << read;
    }
};

TEST_F(ApiDepth, AuxReadLocksSeeTheDrawnDepth) {
    clear(0, 0, 0x2000);
    drawRect(0, kW, 12345.0f, 255, 0, 0);
    GrLfbInfo_t info;
    // The first read turns the depth buffer into a readable one, which starts empty (far).
    ASSERT_TRUE(readAux(&info));
    EXPECT_EQ(info.writeMode, GR_LFBWRITEMODE_ZA16);
    EXPECT_EQ(info.strideInBytes, 2 * kW);
    EXPECT_EQ(countOutside(info, 0, kW, 0xFFFF, 0xFFFF), 0);

    clear(0, 0, 0xFFFF);
    drawRect(0, kW / 2, 32768.0f, 0, 255, 0);
    ASSERT_TRUE(readAux(&info));
    expectLeftHalfDrawn(info, "the second read");
}

TEST_F(ApiDepth, NearDepthWrittenOnTheLeftHidesAFarTriangleThere) {
    ASSERT_TRUE(switchDepthBuffer());
    clear(0x000040, 0, 0);
    GrLfbInfo_t info;
    ASSERT_TRUE(
        lockFresh(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ZA16, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
    ASSERT_NE(info.lfbPtr, nullptr);
    ASSERT_EQ(info.strideInBytes, 2 * kW);
    for (uint32_t y = 0; y < kH; ++y) {
        uint16_t* row = (uint16_t*)((uint8_t*)info.lfbPtr + y * info.strideInBytes);
        for (uint32_t x = 0; x < kW; ++x) {
            row[x] = x < kW / 2 ? 0x1000 : 0xFFFF;
        }
    }
    ASSERT_TRUE(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER));
    depthFunction(GR_CMP_LESS);
    drawRect(0, kW, 32768.0f, 255, 0, 0);

    GrLfbInfo_t colour;
    ASSERT_TRUE(
        lockFresh(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE, &colour));
    int wrong = 0;
    for (uint32_t y = 0; y < kH; y += 7) {
        for (uint32_t x = 0; x < kW; ++x) {
            wrong += at(colour, x, y) != (x < kW / 2 ? 0x0008 : 0xF800);
        }
    }
    EXPECT_EQ(wrong, 0);
    unlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);

    // The depth written reads back as it was written, and the far triangle's where it passed.
    ASSERT_TRUE(readAux(&info));
    EXPECT_EQ(countOutside(info, 0, kW / 2, 0x1000, 0x1000), 0);
    EXPECT_EQ(countOutside(info, kW / 2, kW, 0x7FFF, 0x8001), 0);
}

TEST_F(ApiDepth, LowerLeftAuxReadsCountRowsFromTheBottom) {
    const uint32_t n = 100;
    ASSERT_TRUE(switchDepthBuffer());
    clear(0, 0, 0xFFFF);
    drawRect(0, kW, 32768.0f, 255, 0, 0, 0, (float)n);   // the top n rows of the screen
    GrLfbInfo_t info;
    ASSERT_TRUE(readAux(&info, GR_ORIGIN_LOWER_LEFT));
    EXPECT_EQ(info.origin, GR_ORIGIN_LOWER_LEFT);
    EXPECT_EQ(countOutside(info, 0, kW, 0x7FFF, 0x8001, kH - n, kH), 0);
    EXPECT_EQ(countOutside(info, 0, kW, 0xFFFF, 0xFFFF, 0, kH - n), 0);
    // The same depth from the shadow of the clean buffer, upper-left.
    ASSERT_TRUE(readAux(&info, GR_ORIGIN_UPPER_LEFT));
    EXPECT_EQ(countOutside(info, 0, kW, 0x7FFF, 0x8001, 0, n), 0);
    EXPECT_EQ(countOutside(info, 0, kW, 0xFFFF, 0xFFFF, n, kH), 0);
    // A lower-left write lock over that shadow writes the depth back where it was.
    ASSERT_TRUE(
        lockFresh(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ZA16, GR_ORIGIN_LOWER_LEFT, FXFALSE, &info));
    ASSERT_TRUE(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER));
    markDepthChanged();
    ASSERT_TRUE(readAux(&info, GR_ORIGIN_UPPER_LEFT));
    EXPECT_EQ(countOutside(info, 0, kW, 0x7FFF, 0x8001, 0, n), 0);
    EXPECT_EQ(countOutside(info, 0, kW, 0xFFFF, 0xFFFF, n, kH), 0);
}

// An aux write lock that writes nothing between two aux reads: the second read still sees the
// depth drawn, whatever the lock's mode and origin.
TEST_F(ApiDepth, AnAuxReadAfterAWriteLockThatWroteNothingSeesTheDepth) {
    ASSERT_TRUE(switchDepthBuffer());
    const struct {
        GrLfbWriteMode_t mode;
        GrOriginLocation_t origin;
    } cases[] = {{GR_LFBWRITEMODE_ZA16, GR_ORIGIN_UPPER_LEFT},
                 {GR_LFBWRITEMODE_ZA16, GR_ORIGIN_LOWER_LEFT},
                 {GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", origin " << c.origin);
        clear(0, 0, 0xFFFF);
        drawRect(0, kW / 2, 32768.0f, 0, 255, 0);
        GrLfbInfo_t info;
        ASSERT_TRUE(readAux(&info, c.origin));
        expectLeftHalfDrawn(info, "before the write lock");
        ASSERT_TRUE(lockFresh(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER, c.mode, c.origin, FXFALSE, &info));
        ASSERT_TRUE(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER));
        ASSERT_TRUE(readAux(&info, c.origin));
        expectLeftHalfDrawn(info, "after the write lock");
    }
}

TEST_F(ApiDepth, LowerLeftAuxDepthLinesUpWithColourDrawnAtTheSamePlace) {
    const uint32_t n = 100;
    ASSERT_TRUE(switchDepthBuffer());
    clear(0x000040, 0, 0);
    // Near depth in the lower-left lock's last n rows: the top n rows of the screen.
    GrLfbInfo_t info;
    ASSERT_TRUE(
        lockFresh(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ZA16, GR_ORIGIN_LOWER_LEFT, FXFALSE, &info));
    for (uint32_t y = 0; y < kH; ++y) {
        uint16_t* row = (uint16_t*)((uint8_t*)info.lfbPtr + y * info.strideInBytes);
        for (uint32_t x = 0; x < kW; ++x) {
            row[x] = y >= kH - n ? 0x1000 : 0xFFFF;
        }
    }
    ASSERT_TRUE(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER));
    depthFunction(GR_CMP_LESS);
    drawRect(0, kW, 32768.0f, 255, 0, 0);   // passes only where the depth is far
    // Then green through a lower-left colour lock over its last 2n rows, through the pixel
    // pipeline at a depth between the two: drawn only where the triangle was.
    constantDepth(0x4000);
    ASSERT_TRUE(
        lockFresh(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_LOWER_LEFT, FXTRUE, &info));
    for (uint32_t y = kH - 2 * n; y < kH; ++y) {
        uint16_t* row = (uint16_t*)((uint8_t*)info.lfbPtr + y * info.strideInBytes);
        for (uint32_t x = 0; x < kW; ++x) {
            row[x] = 0x07E0;
        }
    }
    ASSERT_TRUE(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER));

    // The region read counts rows from the top.
    std::vector<uint16_t> p((size_t)kW * kH, 0x1234);
    ASSERT_EQ(readRegion(GR_BUFFER_BACKBUFFER, 0, 0, kW, kH, kW * 2, p.data()), FXTRUE);
    int wrong = 0;
    for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
            wrong += p[(size_t)y * kW + x] != (y < n ? 0x0008 : 0xF800);
        }
    }
    EXPECT_EQ(wrong, 0) << "the triangle against the depth";
    ASSERT_EQ(readRegion(GR_BUFFER_FRONTBUFFER, 0, 0, kW, kH, kW * 2, p.data()), FXTRUE);
    wrong = 0;
    for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
            wrong += p[(size_t)y * kW + x] != (y >= n && y < 2 * n ? 0x07E0 : 0);
        }
    }
    EXPECT_EQ(wrong, 0) << "the colour lock against the depth";
}

// Depth written through an aux write lock lands whatever depth test, depth mask or depth mode
// the game has set for its triangles: a depth farther than the buffer's is written under LESS.
TEST_F(ApiDepth, AuxDepthWritesLandWhateverTheHostsDepthState) {
    const struct {
        const char* name;
        FxU32 mode, function, mask;
    } cases[] = {
        {"GR_CMP_LESS", GR_DEPTHBUFFER_ZBUFFER, GR_CMP_LESS, FXTRUE},
        {"GR_CMP_NEVER", GR_DEPTHBUFFER_ZBUFFER, GR_CMP_NEVER, FXTRUE},
        {"depth mask off", GR_DEPTHBUFFER_ZBUFFER, GR_CMP_LESS, FXFALSE},
        {"depth buffer disabled", GR_DEPTHBUFFER_DISABLE, GR_CMP_LESS, FXTRUE},
    };
    ASSERT_TRUE(switchDepthBuffer());
    for (const auto& c : cases) {
        clear(0, 0, 0x2000);   // near
        depthMode(c.mode);
        depthFunction(c.function);
        depthMask(c.mask);
        GrLfbInfo_t info;
        ASSERT_TRUE(lockFresh(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ZA16, GR_ORIGIN_UPPER_LEFT,
                              FXFALSE, &info));
        for (uint32_t y = 0; y < kH; ++y) {
            uint16_t* row = (uint16_t*)((uint8_t*)info.lfbPtr + y * info.strideInBytes);
            for (uint32_t x = 0; x < kW; ++x) {
                row[x] = 0xC000;   // farther than the cleared depth
            }
        }
        ASSERT_TRUE(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER));
        depthMode(GR_DEPTHBUFFER_ZBUFFER);
        depthFunction(GR_CMP_ALWAYS);
        depthMask(FXTRUE);
        ASSERT_TRUE(readAux(&info));
        EXPECT_EQ(countOutside(info, 0, kW, 0xC000, 0xC000), 0) << c.name;
    }
}

TEST_F(ApiDepth, ExtendedClearFromGetProcAddressClearsDepth) {
    ClearExtProc clearExt = (ClearExtProc)getProc((char*)"grBufferClearExt");
    ASSERT_NE(clearExt, nullptr);
    ASSERT_TRUE(switchDepthBuffer());
    GrLfbInfo_t info;
    clearExt(0x112233, 0xFF, 0x4000, 0x7F);
    markDepthChanged();
    ASSERT_TRUE(readAux(&info));
    EXPECT_EQ(countOutside(info, 0, kW, 0x4000, 0x4000), 0);
    // After the close the call does nothing.
    close(context);
    context = 0;
    clearExt(0, 0, 0, 0);
    EXPECT_FALSE(lock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
}

}  // namespace
