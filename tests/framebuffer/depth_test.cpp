// The depth read-back into the aux shadow and the depth runs written from it: the value
// conversions on small fixtures, then both read paths, the depth switch and its failures, the
// runs' pixels and the states both passes restore, on a Glide device opened in a window.
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "device/message.h"
#include "device/present.h"
#include "device/probes.h"
#include "framebuffer/depth.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/shader_cache.h"
#include "depth_device.h"
#include "device_seam.h"
#include <gtest/gtest.h>
#include <math.h>
#include <string>
#include <vector>

namespace {

// ---- Conversions -------------------------------------------------------------------------------

TEST(AuxDepthValues, TruncatedAndSaturatedAtBothEnds) {
    struct Case {
        float depth;
        double scale;
        uint32_t max, expected;
    } cases[] = {
        {0.5f, 65536.0, 0xFFFF, 0x8000},
        {65535.0f / 65536.0f, 65536.0, 0xFFFF, 0xFFFF},
        {1.0f, 65536.0, 0xFFFF, 0xFFFF},            // never wrapped to 0
        {1.0f, 16777216.0, 0xFFFFFF, 0xFFFFFF},
        {0.5f, 16777216.0, 0xFFFFFF, 0x800000},
        {0.5f / 64.0f, 4194304.0, 0xFFFF, 0x8000},  // host mode on INTZ
        {0.5f, 4194304.0, 0xFFFF, 0xFFFF},          // beyond the host range
        {0.0f, 65536.0, 0xFFFF, 0},
        {-0.25f, 65536.0, 0xFFFF, 0},
        {NAN, 65536.0, 0xFFFF, 0},
        {1.5f / 65536.0f, 65536.0, 0xFFFF, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(auxValueOfDepth(c.depth, c.scale, c.max), c.expected) << c.depth << " x " << c.scale;
    }
}

TEST(AuxDepthValues, ScaleFollowsDepthModeAndHostMode) {
    const int32_t depth24 = gDepth24, host = gHostMode, kind = gDepthTextureKind;
    struct Case {
        int32_t depth24, host, kind;
        double scale;
        int bytes;
    } cases[] = {
        {0, 0, 3, 65536.0, 2},     {1, 0, 3, 16777216.0, 3}, {0, 1, 3, 4194304.0, 2},
        {1, 1, 3, 1073741824.0, 3}, {0, 1, 0, 65536.0, 2},    {1, 1, 1, 16777216.0, 3},
    };
    for (const Case& c : cases) {
        gDepth24 = c.depth24;
        gHostMode = c.host;
        gDepthTextureKind = c.kind;
        EXPECT_EQ(auxDepthScale(), c.scale) << c.depth24 << c.host << c.kind;
        EXPECT_EQ(auxPixelBytes(), c.bytes);
    }
    gDepth24 = depth24;
    gHostMode = host;
    gDepthTextureKind = kind;
}

// A shadow with guard bytes behind it, so that a write past its end shows.
struct GuardedShadow {
    std::vector<uint8_t> bytes;
    DepthRowLayout layout;
    GuardedShadow(uint32_t width, uint32_t height, int pixelBytes, double scale)
        : bytes((size_t)width * height * pixelBytes + 16, 0xAB) {
        layout = DepthRowLayout{bytes.data(), width, height, pixelBytes, scale};
    }
    uint32_t at(uint32_t x, uint32_t y) const { return auxAt(bytes.data(), layout.width, layout.bytes, x, y); }
    bool guardIntact() const {
        for (size_t i = bytes.size() - 16; i < bytes.size(); ++i) {
            if (bytes[i] != 0xAB) {
                return false;
            }
        }
        return true;
    }
};

TEST(AuxDepthConversion, GroupsOfFourStayInsideRowsOfAnyWidth) {
    // Width 6: each row is one group of 4 and one of 2; the source rows are 8 floats apart and
    // the floats beyond column 5 must never be read into the shadow.
    for (int bytes : {2, 3}) {
        const double scale = bytes == 3 ? 16777216.0 : 65536.0;
        GuardedShadow shadow(6, 2, bytes, scale);
        float src[2][8];
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 8; ++x) {
                src[y][x] = x < 6 ? (float)(y * 8 + x + 1) / 64.0f : 1.0f;
            }
        }
        convertDepthRows(shadow.layout, (const uint8_t*)src, 8 * sizeof(float));
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 6; ++x) {
                const uint32_t first = x < 4 ? 0 : 4;   // the group's first pixel gives the value
                EXPECT_EQ(shadow.at(x, y), (uint32_t)(src[y][first] * scale)) << bytes << ": " << x << "," << y;
            }
        }
        EXPECT_TRUE(shadow.guardIntact()) << bytes;
    }
}

TEST(AuxDepthConversion, ResamplingAtScaleTwoKeepsTheLastGroupPerColumn) {
    // 8 x 2 Glide pixels on a 16 x 4 output: output columns 0, 4, 8, 12 land on Glide columns 0,
    // 2, 4, 6, each group of 4 overlapping the next; the last one is cut at the row's end.
    GuardedShadow shadow(8, 2, 2, 65536.0);
    float src[4][16];
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x) {
            src[y][x] = (float)(y * 16 + x) / 128.0f;
        }
    }
    resampleDepthRows(shadow.layout, (const uint8_t*)src, 16 * sizeof(float), 16, 4, 0, 0, 16, 4);
    const uint32_t fromColumn[8] = {0, 0, 4, 4, 8, 8, 12, 12};
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            // Output rows 0 and 1 both map onto Glide row 0: the later one stays.
            const uint32_t outRow = y == 0 ? 1 : 3;
            EXPECT_EQ(shadow.at(x, y), (uint32_t)(src[outRow][fromColumn[x]] * 65536.0)) << x << "," << y;
        }
    }
    EXPECT_TRUE(shadow.guardIntact());
}

TEST(AuxDepthConversion, ResamplingSkipsWhatLiesOutsideTheSurface) {
    // The output area starts 4 columns in and reaches 4 columns past the surface's 12 (its
    // pitch holds only 12 floats): Glide pixels under the missing columns keep their values.
    GuardedShadow shadow(8, 1, 2, 65536.0);
    float src[12];
    for (int x = 0; x < 12; ++x) {
        src[x] = 0.25f;
    }
    resampleDepthRows(shadow.layout, (const uint8_t*)src, sizeof(src), 12, 1, 4, 0, 12, 1);
    EXPECT_EQ(shadow.at(0, 0), 0x4000u);   // output column 4 (x 0)
    EXPECT_EQ(shadow.at(5, 0), 0x4000u);   // output column 8 (x 4) fills Glide 2..5
    EXPECT_EQ(shadow.at(6, 0), 0xABABu);   // output column 12 (x 8) lies outside the surface
    EXPECT_TRUE(shadow.guardIntact());
    resampleDepthRows(shadow.layout, (const uint8_t*)src, sizeof(src), 12, 1, 0, 0, 0, 0);   // nothing to sample
    EXPECT_TRUE(shadow.guardIntact());
}

TEST(AuxDepthConversion, ABottomFirstShadowTakesTheTopRowLast) {
    // Both conversions, 4 x 3 Glide pixels from a 4 x 3 source whose rows hold 1/8, 2/8, 3/8.
    float src[3][4];
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            src[y][x] = (float)(y + 1) / 8.0f;
        }
    }
    for (int resample : {0, 1}) {
        GuardedShadow shadow(4, 3, 2, 65536.0);
        shadow.layout.fromBottom = 1;
        if (resample) {
            resampleDepthRows(shadow.layout, (const uint8_t*)src, sizeof(src[0]), 4, 3, 0, 0, 4, 3);
        } else {
            convertDepthRows(shadow.layout, (const uint8_t*)src, sizeof(src[0]));
        }
        for (uint32_t y = 0; y < 3; ++y) {
            EXPECT_EQ(shadow.at(0, y), (3 - y) * 0x2000u) << resample << ": shadow row " << y;
            EXPECT_EQ(shadow.at(3, y), (3 - y) * 0x2000u) << resample << ": shadow row " << y;
        }
        EXPECT_TRUE(shadow.guardIntact());
    }
}

// ---- Runs ----------------------------------------------------------------------------------------

// Runs appended from a small shadow at a given output scale, without a device.
struct RunFixture {
    uint32_t savedWidth = gGlideWidth, savedHeight = gGlideHeight;
    float savedScaleX = gScaleX, savedScaleY = gScaleY;
    int32_t savedOffsetX = gOffsetX, savedOffsetY = gOffsetY;
    void* savedShadow = gLfbShadow[2];
    IDirect3DDevice9* savedDevice = gDevice;
    std::vector<uint16_t> shadow;
    RunFixture(uint32_t width, uint32_t height, float scale, int32_t offsetX) : shadow((size_t)width * height, 0xFFFF) {
        gDevice = NULL;
        gGlideWidth = width;
        gGlideHeight = height;
        gScaleX = gScaleY = scale;
        gOffsetX = offsetX;
        gOffsetY = 0;
        gLfbShadow[2] = shadow.data();
        gBatchTriangleCount = 0;
    }
    ~RunFixture() {
        gBatchTriangleCount = 0;
        gGlideWidth = savedWidth;
        gGlideHeight = savedHeight;
        gScaleX = savedScaleX;
        gScaleY = savedScaleY;
        gOffsetX = savedOffsetX;
        gOffsetY = savedOffsetY;
        gLfbShadow[2] = savedShadow;
        gDevice = savedDevice;
    }
    // The runs of output row y as (start, length, depth value) from the batch.
    struct Run {
        float x, length, z;
    };
    std::vector<Run> runsOfRow(float y) const {
        std::vector<Run> runs;
        for (uint32_t t = 0; t < gBatchTriangleCount; ++t) {
            const DeviceVertex* v = &gBatchVertices[t * 3];
            if (v[0].y == y) {
                runs.push_back(Run{v[0].x, v[1].x - v[0].x, v[0].z});
                EXPECT_EQ(v[2].x, v[1].x);
                EXPECT_EQ(v[2].y, y + 1.0f);
            }
        }
        return runs;
    }
};

TEST(DepthRuns, EqualAndOneLessDepthsMergeAgainstTheRunsFirstValue) {
    RunFixture f(5, 3, 1.0f, 0);
    const uint16_t rows[3][5] = {{100, 100, 99, 100, 98}, {5, 4, 3, 3, 3}, {0, 0, 0xFFFF, 1, 0}};
    memcpy(f.shadow.data(), rows, sizeof(rows));
    appendDepthRuns();
    struct Expected {
        int row;
        std::vector<float> starts, lengths;
    } expected[] = {
        {0, {0, 4}, {4, 1}},           // 99 is 100 - 1; 98 ends the run
        {1, {0, 2}, {2, 3}},           // 3 is not 5 - 1: the comparison stays with 5
        {2, {0, 2, 3}, {2, 1, 2}},     // after 0 only 0 continues; 0 is 1 - 1
    };
    for (const Expected& e : expected) {
        std::vector<RunFixture::Run> runs = f.runsOfRow((float)e.row);
        ASSERT_EQ(runs.size(), e.starts.size()) << "row " << e.row;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].x, e.starts[i]) << "row " << e.row;
            EXPECT_EQ(runs[i].length, e.lengths[i]) << "row " << e.row;
            EXPECT_EQ(runs[i].z, (float)rows[e.row][(int)e.starts[i]] / 65536.0f) << "row " << e.row;
        }
    }
}

TEST(DepthRuns, ConstantShadowAtScaleTwoIsOneRunPerOutputRow) {
    RunFixture f(640, 480, 2.0f, 80);
    appendDepthRuns();
    ASSERT_EQ(gBatchTriangleCount, 960u);
    for (uint32_t t = 0; t < gBatchTriangleCount; ++t) {
        const DeviceVertex* v = &gBatchVertices[t * 3];
        ASSERT_EQ(v[0].x, 80.0f);
        ASSERT_EQ(v[1].x, 80.0f + 1280.0f);
        ASSERT_EQ(v[0].y, (float)t);
        ASSERT_EQ(v[0].z, 65535.0f / 65536.0f);
        ASSERT_EQ(v[0].rhw, 1.0f);
        ASSERT_EQ(v[0].diffuse, 0xFFFFFFFFu);
    }
}

TEST(DepthAccess, WithoutADeviceNothingIsReadOrDrawn) {
    grGlideInit();
    ASSERT_EQ(gDevice, nullptr);
    gBatchTriangleCount = 0;
    EXPECT_EQ(readBackDepthBuffer(), 0);
    writeDepthRuns();
    EXPECT_EQ(gBatchTriangleCount, 0u);
}

// ---- On a Glide device ---------------------------------------------------------------------------

TEST_F(DepthDevice, FirstReadSwitchesToAnEmptyDepthTexture) {
    ASSERT_EQ(savedKind, 3) << "the device offers INTZ";
    grBufferClear(0, 0, 0x1000);
    drawRect(0, 0, kWidth, kHeight, 32768.0f, 0xFF0000);
    IDirect3DSurface9* before = gBufferSurfaces[2];
    gBufferDirty[2] = 1;
    ASSERT_EQ(readBackDepthBuffer(), 1);
    EXPECT_EQ(gBufferDirty[2], 0);
    EXPECT_EQ(gDepthFormat, kIntz);
    ASSERT_NE(gDepthTexture, nullptr);
    EXPECT_NE(gBufferSurfaces[2], before);
    IDirect3DSurface9* level = NULL;
    ASSERT_EQ(gDepthTexture->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(level, gBufferSurfaces[2]);
    level->Release();
    IDirect3DSurface9* bound = NULL;
    ASSERT_EQ(gDevice->GetDepthStencilSurface(&bound), D3D_OK);
    EXPECT_EQ(bound, gBufferSurfaces[2]);
    bound->Release();
    // The depth drawn before is gone with the old surface: the new one reads far everywhere.
    uint32_t first = 0;
    EXPECT_EQ(countOutside(0, kWidth, 0xFFFF, 0xFFFF, &first), 0) << std::hex << first;

    // A close releases the texture; the next open starts from a plain depth surface again.
    grSstWinClose(0);
    EXPECT_EQ(gDepthTexture, nullptr);
    ASSERT_EQ(open(GR_COLORFORMAT_ARGB), FXTRUE);
    EXPECT_NE(gDepthFormat, kIntz);
    EXPECT_EQ(readBackDepthBuffer(), 1);
    EXPECT_EQ(gDepthFormat, kIntz);
}

// 1 when the surface can be locked for reading (Wine cannot lock float depth surfaces).
bool surfaceLocks(IDirect3DSurface9* surface) {
    D3DLOCKED_RECT locked;
    if (surface == NULL || FAILED(surface->LockRect(&locked, NULL, D3DLOCK_READONLY))) {
        return false;
    }
    surface->UnlockRect();
    return true;
}

TEST_F(DepthDevice, DrawnDepthReadsBackOnEachPath) {
    struct Case {
        const char* name;
        int32_t kind;
        D3DFORMAT format;
    } cases[] = {{"depth texture", 3, kIntz}, {"lockable surface", 0, D3DFMT_D32F_LOCKABLE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!usePath(c.kind)) {
            ADD_FAILURE() << "path not offered by this device";
            continue;
        }
        readBackDepthBuffer();   // the switch
        ASSERT_EQ(gDepthFormat, c.format);
        const bool readable = c.kind != 0 || surfaceLocks(gBufferSurfaces[2]);
        grBufferClear(0, 0, 0xFFFF);
        // Left half at Glide Z 0x8000, still in the batch when the read starts.
        drawRect(0, 0, kWidth / 2, kHeight, 32768.0f, 0x00FF00);
        ASSERT_GT(gBatchTriangleCount, 0u);
        memset(gLfbShadow[2], 0x5A, kWidth * kHeight * 2);
        gBufferDirty[2] = 1;
        uint32_t first = 0;
        if (readable) {
            ASSERT_EQ(readBackDepthBuffer(), 1);
            EXPECT_EQ(gBufferDirty[2], 0);
            EXPECT_EQ(countOutside(0, kWidth / 2, 0x7FFF, 0x8001, &first), 0) << std::hex << first;
            EXPECT_EQ(countOutside(kWidth / 2, kWidth, 0xFFFF, 0xFFFF, &first), 0) << std::hex << first;
        } else {
            // A surface that cannot be locked fails the read and leaves the shadow alone.
            EXPECT_EQ(readBackDepthBuffer(), 0);
            EXPECT_EQ(gBufferDirty[2], 1);
            EXPECT_EQ(countOutside(0, kWidth, 0x5A5A, 0x5A5A, &first), 0) << std::hex << first;
        }
        // Either way the batch was drawn first, into the depth buffer now bound: a triangle
        // behind the left half's depth stays hidden there.
        EXPECT_EQ(gBatchTriangleCount, 0u);
        grDepthBufferFunction(GR_CMP_LESS);
        drawRect(0, 0, kWidth, kHeight, 40000.0f, 0xFF0000);
        flushTriangleBatch();
        grDepthBufferFunction(GR_CMP_ALWAYS);
        Picture p = readRenderTarget();
        EXPECT_EQ(p.at(10, 10), 0x00FF00u);
        EXPECT_EQ(p.at(kWidth - 10, 10), 0xFF0000u);
        ASSERT_TRUE(reopen());
    }
}

TEST_F(DepthDevice, AnAuxReadRightAfterAClearSeesTheClearedDepth) {
    ASSERT_EQ(savedKind, 3) << "the device offers INTZ";
    GrLfbInfo_t info;
    info.size = sizeof(info);
    const auto auxRead = [&]() {
        ASSERT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_ANY, FXFALSE, &info),
                  FXTRUE);
        grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER);
    };
    drawRect(0, 0, kWidth, kHeight, 100.0f, 0xFF0000);
    auxRead();   // the switch to the depth texture, which starts out empty
    ASSERT_EQ(gDepthFormat, kIntz);
    drawRect(0, 0, kWidth, kHeight, 32768.0f, 0xFF0000);
    auxRead();
    ASSERT_EQ(auxValue(10, 10), 0x8000u);
    struct Step {
        bool ext;
        uint32_t depth, want;
    } steps[] = {{false, 0x4000, 0x4000}, {true, 0x2000, 0x2000}, {false, 0xFFFF, 0xFFFF}, {true, 0x1000, 0x1000}};
    uint32_t first = 0;
    for (const Step& s : steps) {
        if (s.ext) {
            grBufferClearExt(0, 0, s.depth, 0);
        } else {
            grBufferClear(0, 0, s.depth);
        }
        auxRead();
        EXPECT_EQ(countOutside(0, kWidth, s.want - 1, s.want + 1, &first), 0) << std::hex << s.depth << " " << first;
    }
    // A clear with the depth mask off clears colour only: the aux shadow keeps its depth.
    grDepthMask(FXFALSE);
    grBufferClear(0, 0, 0x6000);
    grDepthMask(FXTRUE);
    EXPECT_EQ(gBufferDirty[2], 0);
    auxRead();
    EXPECT_EQ(countOutside(0, kWidth, 0x0FFF, 0x1001, &first), 0) << std::hex << first;
}

// Frame-buffer writes that reach the depth buffer (a region write of a depth format, a write
// lock through the pixel pipeline) are seen by the next aux read.
TEST_F(DepthDevice, OverlayDepthWritesAreSeenByTheNextAuxRead) {
    ASSERT_EQ(savedKind, 3) << "the device offers INTZ";
    GrLfbInfo_t info;
    info.size = sizeof(info);
    const auto auxRead = [&]() {
        ASSERT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_ANY, FXFALSE, &info),
                  FXTRUE);
        grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER);
    };
    drawRect(0, 0, kWidth, kHeight, 100.0f, 0xFF0000);
    auxRead();   // the switch to the depth texture
    ASSERT_EQ(gDepthFormat, kIntz);
    drawRect(0, 0, kWidth, kHeight, 32768.0f, 0xFF0000);
    auxRead();
    ASSERT_EQ(auxValue(10, 10), 0x8000u);

    // 16 x 16 opaque 565 pixels with a depth half of 0 over the top-left corner: depth 0 there.
    uint32_t region[16 * 16];
    for (uint32_t& p : region) {
        p = 0x0000FFFFu;
    }
    ASSERT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565_DEPTH, 16, 16, FXFALSE, 16 * 4, region),
              FXTRUE);
    auxRead();
    EXPECT_LE(auxValue(4, 4), 1u);
    EXPECT_EQ(auxValue(100, 100), 0x8000u);

    // Four pixels through a pixel-pipeline write lock of the front buffer, at the constant depth.
    grLfbConstantDepth(0x4000);
    ASSERT_EQ(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXTRUE,
                        &info),
              FXTRUE);
    uint16_t* row = (uint16_t*)((uint8_t*)info.lfbPtr + 100 * info.strideInBytes);
    for (uint32_t x = 200; x < 204; ++x) {
        row[x] = 0xFFFF;
    }
    ASSERT_EQ(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER), FXTRUE);
    auxRead();
    EXPECT_NEAR((double)auxValue(200, 100), (double)0x4000, 1.0);
    EXPECT_EQ(auxValue(100, 100), 0x8000u);
}

TEST_F(DepthDevice, TwentyFourBitAndHostModeValues) {
    struct Case {
        const char* name;
        int32_t depth24, host;
        float z;   // Glide Z drawn
        uint32_t lo, hi;
    } cases[] = {
        {"24-bit", 1, 0, 32768.0f, 0x7FFFFF, 0x800001},
        {"host mode on INTZ", 0, 1, 32768.0f, 0x7FFF, 0x8001},
        {"host mode, 24-bit", 1, 1, 8388608.0f, 0x7FFFFF, 0x800001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gDepth24 = c.depth24;
        gHostMode = c.host;
        ASSERT_EQ(readBackDepthBuffer(), 1);
        grBufferClear(0, 0, 0);
        drawRect(0, 0, kWidth, kHeight, c.z, 0x0000FF);
        ASSERT_EQ(readBackDepthBuffer(), 1);
        uint32_t first = 0;
        EXPECT_EQ(countOutside(0, kWidth, c.lo, c.hi, &first), 0) << std::hex << first;
        ASSERT_TRUE(reopen());
    }
}

TEST_F(DepthDevice, RefusedSwitchKeepsTheDepthBufferAndFailsTheRead) {
    // This device accepts neither DF16 nor DF24; without the lockable format the lockable path
    // has nothing to switch to either.
    struct Case {
        const char* name;
        int32_t kind, d32f;
    } cases[] = {{"DF16", 1, 1}, {"DF24", 2, 1}, {"no lockable format", 0, 0}, {"unknown kind", 7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gDepthTextureKind = c.kind;
        gHasD32FLockable = c.d32f;
        const D3DFORMAT format = gDepthFormat;
        IDirect3DSurface9* surface = gBufferSurfaces[2];
        memset(gLfbShadow[2], 0x5A, kWidth * kHeight * 2);
        gBufferDirty[2] = 1;
        EXPECT_EQ(readBackDepthBuffer(), 0);
        EXPECT_EQ(gDepthFormat, format);
        EXPECT_EQ(gBufferSurfaces[2], surface);
        EXPECT_EQ(gDepthTexture, nullptr);
        EXPECT_EQ(gBufferDirty[2], 1);   // the next read tries again
        uint32_t first = 0;
        EXPECT_EQ(countOutside(0, kWidth, 0x5A5A, 0x5A5A, &first), 0);
        // The depth buffer still works: a nearer triangle covers a farther one.
        grDepthBufferFunction(GR_CMP_LESS);
        grBufferClear(0, 0, 0xFFFF);
        drawRect(0, 0, 100, 100, 1000.0f, 0xFF0000);
        drawRect(0, 0, 100, 100, 2000.0f, 0x00FF00);
        flushTriangleBatch();
        EXPECT_EQ(readRenderTarget().at(50, 50), 0xFF0000u);
        grDepthBufferFunction(GR_CMP_ALWAYS);
    }
}

std::vector<std::string> gMessages;

int recordMessage(HWND, const char* text, const char* caption, UINT type) {
    gMessages.push_back(std::string(caption) + ": " + text + (type == MB_ICONERROR ? " (error icon)" : ""));
    return IDOK;
}

TEST_F(DepthDevice, AFailedLockOfTheReadBackSurfaceIsReportedAndLeavesTheShadow) {
    ASSERT_EQ(readBackDepthBuffer(), 1);   // the switch
    drawRect(0, 0, kWidth, kHeight, 32768.0f, 0x00FF00);
    memset(gLfbShadow[2], 0x5A, kWidth * kHeight * 2);
    // A surface that is locked already cannot be locked again.
    D3DLOCKED_RECT held;
    ASSERT_EQ(gDepthReadbackSurface->LockRect(&held, NULL, 0), D3D_OK);
    gMessages.clear();
    MessageBoxHook previous = setMessageBoxHook(recordMessage);
    gBufferDirty[2] = 1;
    EXPECT_EQ(readBackDepthBuffer(), 0);
    setMessageBoxHook(previous);
    gDepthReadbackSurface->UnlockRect();
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0], "Error: grLfbLock() lockbuffer aux failed (error icon)");
    EXPECT_EQ(gBufferDirty[2], 1);
    uint32_t first = 0;
    EXPECT_EQ(countOutside(0, kWidth, 0x5A5A, 0x5A5A, &first), 0) << std::hex << first;
    // Unlocked again, the next read goes through.
    EXPECT_EQ(readBackDepthBuffer(), 1);
    EXPECT_EQ(countOutside(0, kWidth, 0x7FFF, 0x8001, &first), 0) << std::hex << first;
}

// The states the two passes change, read from the device.
struct PassStates {
    DWORD render[14];
    DWORD sampler[4];
    DWORD texCoordIndex;
    RECT scissor;
    IDirect3DSurface9* target;
    IDirect3DPixelShader9* shader;
    IDirect3DBaseTexture9* stage0;
};

PassStates passStates() {
    static const D3DRENDERSTATETYPE render[14] = {
        D3DRS_ALPHATESTENABLE, D3DRS_CULLMODE, D3DRS_ALPHABLENDENABLE, D3DRS_ZENABLE, D3DRS_ZWRITEENABLE,
        D3DRS_ZFUNC, D3DRS_FOGENABLE, D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2,
        D3DRS_COLORWRITEENABLE3, D3DRS_STENCILENABLE, D3DRS_SCISSORTESTENABLE, D3DRS_ALPHAREF};
    static const D3DSAMPLERSTATETYPE sampler[4] = {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MINFILTER,
                                                   D3DSAMP_MAGFILTER};
    PassStates s;
    for (int i = 0; i < 14; ++i) {
        gDevice->GetRenderState(render[i], &s.render[i]);
    }
    for (int i = 0; i < 4; ++i) {
        gDevice->GetSamplerState(0, sampler[i], &s.sampler[i]);
    }
    gDevice->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &s.texCoordIndex);
    gDevice->GetScissorRect(&s.scissor);
    gDevice->GetRenderTarget(0, &s.target);
    s.target->Release();
    gDevice->GetPixelShader(&s.shader);
    if (s.shader != NULL) {
        s.shader->Release();
    }
    gDevice->GetTexture(0, &s.stage0);
    if (s.stage0 != NULL) {
        s.stage0->Release();
    }
    return s;
}

void expectSameStates(const PassStates& a, const PassStates& b) {
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(a.render[i], b.render[i]) << "render state " << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.sampler[i], b.sampler[i]) << "sampler state " << i;
    }
    EXPECT_EQ(a.texCoordIndex, b.texCoordIndex);
    EXPECT_TRUE(a.scissor.left == b.scissor.left && a.scissor.top == b.scissor.top &&
                a.scissor.right == b.scissor.right && a.scissor.bottom == b.scissor.bottom);
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.shader, b.shader);
    EXPECT_EQ(a.stage0, b.stage0);
}

TEST_F(DepthDevice, BothPassesRestoreWhatTheyChange) {
    grClipWindow(10, 20, 200, 150);
    grAlphaTestFunction(GR_CMP_GREATER);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
    grDepthBufferFunction(GR_CMP_LEQUAL);
    grColorMaskExt(FXTRUE, FXFALSE, FXTRUE, FXFALSE);
    gDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    gDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    gDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    gDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    drawRect(0, 0, 20, 20, 100.0f, 0xFFFFFF);
    flushTriangleBatch();
    const PassStates before = passStates();
    ASSERT_EQ(readBackDepthBuffer(), 1);
    {
        SCOPED_TRACE("read");
        expectSameStates(before, passStates());
    }
    writeDepthRuns();
    {
        SCOPED_TRACE("runs");
        expectSameStates(before, passStates());
    }
}

TEST_F(DepthDevice, NearRunsOnTheLeftHideAFarTriangleThere) {
    struct Case {
        const char* name;
        int32_t kind;   // -1: no read first, the open's depth surface
    } cases[] = {{"open's depth surface", -1}, {"depth texture", 3}, {"lockable surface", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind >= 0) {
            ASSERT_TRUE(usePath(c.kind));
            readBackDepthBuffer();   // the switch (the lockable surface may not lock)
            ASSERT_EQ(gDepthFormat, c.kind == 0 ? D3DFMT_D32F_LOCKABLE : kIntz);
        }
        uint16_t* shadow = (uint16_t*)gLfbShadow[2];
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                shadow[y * kWidth + x] = x < kWidth / 2 ? 0x1000 : 0xFFFF;
            }
        }
        grBufferClear(0x404040, 0, 0);   // depth 0: nothing could pass without the runs
        // A triangle still batched is drawn with its own states (colour on) before the runs.
        drawRect(0, 0, 8, 8, 0.0f, 0x00FF00);
        gBufferDirty[2] = 0;
        writeDepthRuns();
        EXPECT_EQ(gBufferDirty[2], 1);
        EXPECT_EQ(gBatchTriangleCount, 0u);
        grDepthBufferFunction(GR_CMP_LESS);
        drawRect(0, 0, kWidth, kHeight, 32768.0f, 0xFF0000);
        flushTriangleBatch();
        grDepthBufferFunction(GR_CMP_ALWAYS);
        Picture p = readRenderTarget();
        ASSERT_EQ(p.width, kWidth);
        EXPECT_EQ(p.at(2, 2), 0x00FF00u);
        int wrong = 0;
        for (uint32_t y = 0; y < kHeight; y += 3) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                if (x < 8 && y < 8) {
                    continue;
                }
                const uint32_t expected = x < kWidth / 2 ? 0x404040u : 0xFF0000u;
                if (p.at(x, y) != expected && wrong++ < 3) {
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << p.at(x, y);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        ASSERT_TRUE(reopen());
    }
}

TEST_F(DepthDevice, ValuesReadBackAndWrittenAgainLandAtTheSameDepth) {
    struct Case {
        const char* name;
        int32_t depth24, host;
        float z;
    } cases[] = {{"16-bit", 0, 0, 12345.0f}, {"24-bit", 1, 0, 12345.0f}, {"host mode on INTZ", 0, 1, 12345.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gDepth24 = c.depth24;
        gHostMode = c.host;
        ASSERT_EQ(readBackDepthBuffer(), 1);
        grBufferClear(0, 0, 0xFFFF);
        drawRect(0, 0, kWidth / 2, kHeight / 2, c.z, 0x0000FF);
        ASSERT_EQ(readBackDepthBuffer(), 1);
        const size_t bytes = (size_t)kWidth * kHeight * auxPixelBytes();
        std::vector<uint8_t> first(aux(), aux() + bytes);
        grBufferClear(0, 0, 0);
        writeDepthRuns();
        ASSERT_EQ(readBackDepthBuffer(), 1);
        int wrong = 0;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const uint32_t a = auxAt(first.data(), kWidth, auxPixelBytes(), x, y), b = auxValue(x, y);
                if ((a > b ? a - b : b - a) > 1 && wrong++ < 3) {
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << a << " then " << b;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_NE(auxValue(0, 0), auxValue(kWidth - 1, kHeight - 1));   // both depths were there
        ASSERT_TRUE(reopen());
    }
}

TEST_F(DepthDevice, ADeviceResetReleasesTheDepthTextureAndTheNextReadMakesItAgain) {
    ASSERT_EQ(readBackDepthBuffer(), 1);
    ASSERT_NE(gDepthTexture, nullptr);
    installDeviceSeam(gDevice);
    DeviceSeam& seam = deviceSeam();
    seam.presentsLost = 1;
    grBufferSwap(0);
    ASSERT_EQ(gDeviceLost, 1);
    // The Reset goes through only when every default-pool object is gone, the depth texture too.
    drawRect(0, 0, 4, 4, 0.0f, 0);
    EXPECT_EQ(seam.resets, 1);
    EXPECT_EQ(gDeviceLost, 0);
    EXPECT_EQ(gDepthTexture, nullptr);
    EXPECT_NE(gDepthFormat, kIntz);
    ASSERT_NE(gBufferSurfaces[2], nullptr);
    removeDeviceSeam();

    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    grDepthMask(FXTRUE);
    grDepthBufferFunction(GR_CMP_ALWAYS);
    ASSERT_EQ(readBackDepthBuffer(), 1);
    EXPECT_EQ(gDepthFormat, kIntz);
    ASSERT_NE(gDepthTexture, nullptr);
    grBufferClear(0, 0, 0xFFFF);
    drawRect(0, 0, kWidth, kHeight, 16384.0f, 0x00FF00);
    ASSERT_EQ(readBackDepthBuffer(), 1);
    uint32_t first = 0;
    EXPECT_EQ(countOutside(0, kWidth, 0x3FFF, 0x4001, &first), 0) << std::hex << first;
}

}  // namespace
