// The antialiased primitives on a real device: the four triangles of an AA point and of AA
// lines (corners, order, alpha 0 where the layout keeps alpha, Q0 of 1.0), the fringe's alpha
// falling off over one pixel, and grAADrawTriangle drawing exactly a plain triangle.
#include "device/batch.h"
#include "device/query.h"
#include "draw_pixels.h"
#include "render/draw.h"
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

const uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

class Antialias : public ::testing::Test {
protected:
    void SetUp() override {
        openDrawTestDevice();
        grEnable(GR_AA_ORDERED);
    }
    void TearDown() override {
        useHostVertexLayout();
        grSstWinClose(0);
    }
};

struct Corner {
    float x, y;       // Glide position
    uint32_t alpha;
};

// The batch's triangles against the expected corners (device positions are half a pixel up
// and left of the Glide ones).
void expectBatch(const Corner (*expected)[3], uint32_t triangles, const char* name) {
    ASSERT_EQ(gBatchTriangleCount, triangles) << name;
    for (uint32_t t = 0; t < triangles; ++t) {
        for (int i = 0; i < 3; ++i) {
            const DeviceVertex& d = gBatchVertices[t * 3 + i];
            const Corner& e = expected[t][i];
            EXPECT_EQ(d.x, e.x - 0.5f) << name << ": triangle " << t << " vertex " << i;
            EXPECT_EQ(d.y, e.y - 0.5f) << name << ": triangle " << t << " vertex " << i;
            EXPECT_EQ(d.diffuse >> 24, e.alpha) << name << ": triangle " << t << " vertex " << i;
        }
    }
}

TEST_F(Antialias, PointFansFourTrianglesToTransparentCorners) {
    HostVertex p = hostVertex(10, 20, kRed);
    gLastDrawMode = GR_POINTS;
    grDrawPoint(&p);
    const Corner expected[4][3] = {
        {{9, 19, 0}, {11, 19, 0}, {10, 20, 255}},
        {{9, 19, 0}, {10, 20, 255}, {9, 21, 0}},
        {{9, 21, 0}, {10, 20, 255}, {11, 21, 0}},
        {{11, 21, 0}, {10, 20, 255}, {11, 19, 0}},
    };
    expectBatch(expected, 4, "point");
    EXPECT_EQ(gLastDrawMode, 0xFFu) << "reset by the triangles";
    EXPECT_EQ(gBatchVertices[0].diffuse & 0xFFFFFFu, kRed) << "only alpha changes";
}

TEST_F(Antialias, LinesDrawTwoBandsAcrossTheirMinorAxis) {
    struct Case {
        const char* name;
        float ax, ay, bx, by;
        Corner expected[4][3];
    } cases[] = {
        // Wide: T (10,20), E (30,20); T1, E1 one above, T2, E2 one below.
        {"horizontal", 10, 20, 30, 20,
         {{{10, 19, 0}, {30, 20, 255}, {30, 19, 0}},
          {{10, 19, 0}, {30, 20, 255}, {10, 20, 255}},
          {{10, 20, 255}, {30, 21, 0}, {10, 21, 0}},
          {{10, 20, 255}, {30, 20, 255}, {30, 21, 0}}}},
        // Tall, drawn upwards: the top end is b. T1, E1 one right, T2, E2 one left.
        {"vertical, bottom to top", 10, 40, 10, 20,
         {{{11, 20, 0}, {11, 40, 0}, {10, 40, 255}},
          {{10, 20, 255}, {11, 20, 0}, {10, 40, 255}},
          {{10, 20, 255}, {9, 40, 0}, {9, 20, 0}},
          {{10, 20, 255}, {10, 40, 255}, {9, 40, 0}}}},
        // |dx| = |dy|: wide.
        {"diagonal", 10, 10, 20, 20,
         {{{10, 9, 0}, {20, 20, 255}, {20, 19, 0}},
          {{10, 9, 0}, {20, 20, 255}, {10, 10, 255}},
          {{10, 10, 255}, {20, 21, 0}, {10, 11, 0}},
          {{10, 10, 255}, {20, 20, 255}, {20, 21, 0}}}},
    };
    grCullMode(GR_CULL_NEGATIVE);
    DWORD hostCull = 0;
    gDevice->GetRenderState(D3DRS_CULLMODE, &hostCull);
    for (const Case& c : cases) {
        HostVertex a = hostVertex(c.ax, c.ay, kRed), b = hostVertex(c.bx, c.by, kRed);
        grDrawLine(&a, &b);
        // The cull setter drew the four triangles; they are still in the batch's storage.
        EXPECT_EQ(gBatchTriangleCount, 0u) << c.name;
        gBatchTriangleCount = 4;
        expectBatch(c.expected, 4, c.name);
        gBatchTriangleCount = 0;
        DWORD cull = 0;
        gDevice->GetRenderState(D3DRS_CULLMODE, &cull);
        EXPECT_EQ(cull, hostCull) << c.name << ": culling is back after the line";
    }
}

// A layout with a packed colour and Q0: the fringe clears the packed colour's alpha byte
// alone, and carries Q0 = 1.0 whatever the host's value.
TEST_F(Antialias, CopiesClearTheLayoutsAlphaAndSetQ0) {
    struct Packed {
        float x, y;
        uint32_t argb;
        float q0;
        float s, t;
    };
    grVertexLayout(GR_PARAM_XY, 0, GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_PARGB, 8, GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_Q0, 12, GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_ST0, 16, GR_PARAM_ENABLE);
    // Textured, so that rhw comes from Q0.
    gState.texSourceSet = 1;
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    Packed p = {10, 20, 0xFF336699u, 0.5f, 0, 0};
    grDrawPoint(&p);
    ASSERT_EQ(gBatchTriangleCount, 4u);
    for (int i = 0; i < 12; ++i) {
        const DeviceVertex& d = gBatchVertices[i];
        const bool isPoint = d.x == 9.5f && d.y == 19.5f;
        EXPECT_EQ(d.diffuse, isPoint ? 0xFF336699u : 0x00336699u) << "vertex " << i;
        EXPECT_EQ(d.rhw, isPoint ? 0.5f : 1.0f) << "vertex " << i;
    }
    gState.texSourceSet = 0;
    useIteratedColour();
}

// Over a blue background with alpha blending, a line at Glide y = 20.8 lies (after the half
// pixel) 0.3 below row 20's centre and 0.7 above row 21's: the fringe's alpha falls from 1 at
// the line to 0 one unit away, so row 20 is 70 % red, row 21 30 %, rows 19 and 22 untouched.
TEST_F(Antialias, FringeAlphaFallsOffOverOnePixel) {
    grBufferClear(kBlue, 0, 0);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
    HostVertex a = hostVertex(10.5f, 20.8f, kRed), b = hostVertex(40.5f, 20.8f, kRed);
    grDrawLine(&a, &b);
    flushTriangleBatch();
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    struct Row {
        int y;
        int red;
    } rows[] = {{20, 178}, {21, 77}, {19, 0}, {22, 0}};
    for (const Row& r : rows) {
        const uint32_t c = p.at(25, r.y);
        EXPECT_NEAR((int)((c >> 16) & 255), r.red, 3) << "row " << r.y << std::hex << " " << c;
        EXPECT_NEAR((int)(c & 255), 255 - r.red, 3) << "row " << r.y << std::hex << " " << c;
    }
}

// The edge flags change nothing: the same pixels as a plain triangle, opaque to the edge.
TEST_F(Antialias, AATriangleDrawsExactlyThePlainTriangle) {
    grBufferClear(kBlue, 0, 0);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
    HostVertex a = hostVertex(10, 10, kRed), b = hostVertex(40, 10, kRed), c = hostVertex(10, 40, kRed);
    grDrawTriangle(&a, &b, &c);
    flushTriangleBatch();
    Picture plain = readRenderTarget();
    grBufferClear(kBlue, 0, 0);
    grAADrawTriangle(&a, &b, &c, FXTRUE, FXTRUE, FXTRUE);
    flushTriangleBatch();
    Picture aa = readRenderTarget();
    ASSERT_EQ(aa.width, 640u);
    int differ = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            differ += aa.at(x, y) != plain.at(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(aa.at(12, 12), kRed);
    EXPECT_EQ(aa.at(9, 12), kBlue);
}

}  // namespace
