// grDrawPoint and grDrawLine on a real device: the exact pixels of points and of horizontal,
// vertical and diagonal lines, the colour of each end, and the state around the quad (the
// flushes, culling, two-pass fog, gLastDrawMode, the frame flags a triangle raises too, the
// quiet answer without a device).
#include "device/api.h"
#include "device/batch.h"
#include "device/present.h"
#include "device/query.h"
#include "draw_pixels.h"
#include "framebuffer/fb_state.h"
#include "render/draw.h"
#include "device/probes.h"
#include "render/shader_cache.h"
#include "render/depth_blend.h"
#include "render/points_lines.h"
#include "device/config.h"
#include "render/vertex.h"
#include <gtest/gtest.h>
#include <math.h>
#include <vector>

namespace {

const uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class PointsLines : public ::testing::Test {
protected:
    void SetUp() override {
        openDrawTestDevice();
    }
    void TearDown() override { grSstWinClose(0); }
};

// The lit pixels of the picture's top-left 64 x 64 as (x, y) pairs.
std::vector<std::pair<int, int>> litPixels(const Picture& p) {
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (p.at(x, y) != 0) {
                lit.push_back({x, y});
            }
        }
    }
    return lit;
}

// Exactly the pixels of [x0, x1] x [y0, y1] lit, in the given colour.
void expectRectangle(const Picture& p, int x0, int y0, int x1, int y1, uint32_t rgb, const char* name) {
    int wrong = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            if (p.at(x, y) != (inside ? rgb : 0u) && wrong++ < 4) {
                ADD_FAILURE() << name << ": pixel " << x << "," << y << " is " << std::hex << p.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << name;
}

TEST_F(PointsLines, PointLightsExactlyItsPixel) {
    HostVertex v = hostVertex(10, 20, kRed);
    grDrawPoint(&v);
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    expectRectangle(p, 10, 20, 10, 20, kRed, "point at 10,20");
}

// A horizontal line keeps its first vertex on top and is widened across y; a vertical one
// across x; the quad's corners sit half a pixel up and left of the widened ends.
TEST_F(PointsLines, LinesLightThePixelsOfTheirQuads) {
    struct Case {
        const char* name;
        float ax, ay, bx, by;
        int x0, y0, x1, y1;
    } cases[] = {
        {"horizontal", 10, 20, 30, 20, 10, 19, 29, 19},
        {"horizontal, right to left", 30, 20, 10, 20, 10, 19, 29, 19},
        {"vertical", 10, 20, 10, 40, 9, 20, 9, 39},
        {"vertical, bottom to top", 10, 40, 10, 20, 9, 20, 9, 39},
    };
    for (const Case& c : cases) {
        grBufferClear(0, 0, 0);
        HostVertex a = hostVertex(c.ax, c.ay, kWhite), b = hostVertex(c.bx, c.by, kWhite);
        grDrawLine(&a, &b);
        Picture p = readRenderTarget();
        ASSERT_EQ(p.width, 640u);
        expectRectangle(p, c.x0, c.y0, c.x1, c.y1, kWhite, c.name);
    }
    // A diagonal one is widened across y (|dx| = |dy|): its end pixels, not one beyond.
    grBufferClear(0, 0, 0);
    HostVertex a = hostVertex(10, 10, kWhite), b = hostVertex(20, 20, kWhite);
    grDrawLine(&a, &b);
    Picture p = readRenderTarget();
    EXPECT_EQ(p.at(10, 10), kWhite);
    EXPECT_EQ(p.at(19, 19), kWhite);
    EXPECT_EQ(p.at(9, 9), 0u);
    EXPECT_EQ(p.at(20, 20), 0u);
    EXPECT_EQ(p.at(15, 15), kWhite);
    EXPECT_EQ(p.at(15, 17), 0u) << "one pixel thick";
    // A zero-length line covers nothing.
    grBufferClear(0, 0, 0);
    grDrawLine(&a, &a);
    EXPECT_TRUE(litPixels(readRenderTarget()).empty());
}

TEST_F(PointsLines, EachEndOfALineKeepsItsColour) {
    // Drawn bottom to top: the second vertex is the upper end, with its own colour.
    HostVertex bottom = hostVertex(30, 50, kRed), top = hostVertex(30, 10, kBlue);
    grDrawLine(&bottom, &top);
    Picture p = readRenderTarget();
    const uint32_t nearTop = p.at(29, 10), nearBottom = p.at(29, 49);
    EXPECT_GT(nearTop & 0xFF, (nearTop >> 16) & 0xFF) << std::hex << nearTop;
    EXPECT_GT((nearBottom >> 16) & 0xFF, nearBottom & 0xFF) << std::hex << nearBottom;
}

TEST_F(PointsLines, TheQuadIsDrawnAtOnceUnculledAndMarksTheFrontBuffer) {
    grCullMode(GR_CULL_NEGATIVE);
    DWORD hostCull = 0;
    gDevice->GetRenderState(D3DRS_CULLMODE, &hostCull);
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);
    grBufferClear(0, 0, 0);
    HostVertex a = hostVertex(10, 10, kRed), b = hostVertex(20, 10, kRed), c = hostVertex(10, 20, kRed);
    grDrawTriangle(&a, &b, &c);
    ASSERT_EQ(gBatchTriangleCount, 1u);
    apiEnter("");   // the timer must not present (and lower the flag) before the check
    gFramePending = 0;
    memset(gBufferDirty, 0, sizeof(gBufferDirty));
    gLastDrawMode = GR_LINE_STRIP;
    // Both windings of a line: culling is off while the quad is drawn.
    HostVertex l0 = hostVertex(40, 30, kRed), l1 = hostVertex(60, 30, kRed);
    grDrawLine(&l0, &l1);
    grDrawLine(&l1, &l0);
    EXPECT_EQ(gBatchTriangleCount, 0u) << "the batch is drawn first";
    EXPECT_EQ(gLastDrawMode, 0xFFu);
    // As a triangle into the front buffer: presented by the timer, read back by the next read.
    EXPECT_EQ(gFramePending, 1);
    EXPECT_EQ(gBufferDirty[0], 1);
    EXPECT_EQ(gBufferDirty[1], 0);
    EXPECT_EQ(gBufferDirty[2], 1);
    gFramePending = 0;
    memset(gBufferDirty, 0, sizeof(gBufferDirty));
    HostVertex pt = hostVertex(50, 50, kRed);
    grDrawPoint(&pt);
    EXPECT_EQ(gFramePending, 1);
    EXPECT_EQ(gBufferDirty[0], 1);
    apiLeave();
    DWORD cull = 0;
    gDevice->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, hostCull) << "the host's culling is back";
    Picture p = readRenderTarget();
    EXPECT_EQ(p.at(12, 12), kRed) << "the batched triangle";
    for (int order = 0; order < 2; ++order) {
        grBufferClear(0, 0, 0);
        if (order == 0) {
            grDrawLine(&l0, &l1);
        } else {
            grDrawLine(&l1, &l0);
        }
        EXPECT_EQ(readRenderTarget().at(45, 29), kRed) << "winding " << order << " is drawn too";
    }
    // A point that cannot be drawn leaves gLastDrawMode alone.
    gLastDrawMode = GR_POINTS;
    HostVertex bad = hostVertex(NAN, 10, kRed);
    grDrawPoint(&bad);
    grDrawPoint(NULL);
    grDrawLine(&a, (const void*)16);
    EXPECT_EQ(gLastDrawMode, (uint32_t)GR_POINTS);
}

// A read straight after a point or a line into the back buffer sees it, not the shadow of the
// picture before.
TEST_F(PointsLines, ReadsAfterPointsAndLinesSeeThem) {
    grBufferClear(0x0000FF, 0, 0);
    HostVertex p0 = hostVertex(10, 20, kRed);
    HostVertex l0 = hostVertex(40, 30, kWhite), l1 = hostVertex(60, 30, kWhite);
    uint16_t pixel = 0;
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 10, 20, 1, 1, 2, &pixel), FXTRUE);
    ASSERT_EQ(pixel, 0x001F);
    grDrawPoint(&p0);
    ASSERT_EQ(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 10, 20, 1, 1, 2, &pixel), FXTRUE);
    EXPECT_EQ(pixel, 0xF800) << "the point";
    GrLfbInfo_t info;
    info.size = sizeof(info);
    for (int pass = 0; pass < 2; ++pass) {   // the first lock fills the shadow, the second follows the line
        if (pass == 1) {
            grDrawLine(&l0, &l1);
        }
        ASSERT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                            &info),
                  FXTRUE);
        EXPECT_EQ(*(const uint16_t*)((const uint8_t*)info.lfbPtr + 29 * info.strideInBytes + 45 * 2),
                  pass == 1 ? 0xFFFF : 0x001F)
            << "the line, pass " << pass;
        grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    }
}

// After a chroma-keyed triangle forced its own alpha test, a point brings back the host's test
// (here none, so a point of alpha 0 still lights its pixel) and a shader without the key's
// fix-up.
TEST_F(PointsLines, APointAfterAChromaKeyedTriangleUsesTheHostsAlphaTest) {
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    grChromakeyValue(0x00FF00);
    grConstantColorValue(0x00FF00);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_CONSTANT,
                   FXFALSE);
    HostVertex a = hostVertex(10, 10, kRed), b = hostVertex(40, 10, kRed), c = hostVertex(10, 40, kRed);
    grDrawTriangle(&a, &b, &c);
    flushTriangleBatch();
    ASSERT_EQ(gAlphaFuncShadow, (uint32_t)GR_CMP_NOTEQUAL) << "the keyed triangle forced its test";
    ASSERT_EQ(gState.alphaTestFunction, (uint32_t)GR_CMP_ALWAYS);
    gDrawKeyBits = 2;   // as a keyed texture leaves them
    strcpy(gFragTexAlphaFixup, "mov r8, r1\n");
    grBufferClear(0, 0, 0);
    HostVertex p = hostVertex(50, 50, kRed, 0.0f);
    grDrawPoint(&p);
    EXPECT_EQ(gAlphaFuncShadow, (uint32_t)GR_CMP_ALWAYS);
    DWORD func = 0;
    gDevice->GetRenderState(D3DRS_ALPHAFUNC, &func);
    EXPECT_EQ(func, (DWORD)D3DCMP_ALWAYS);
    EXPECT_EQ(gDrawKeyBits, 0u);
    EXPECT_STREQ(gFragTexAlphaFixup, "");
    if (gPixelShaderAvailable == 1) {
        EXPECT_EQ(gShaderDirty, 0) << "the shader was rebuilt before the point";
    }
    EXPECT_EQ(readRenderTarget().at(50, 50), 0x00FF00u) << "drawn in the constant colour, not keyed away";
    grChromakeyMode(GR_CHROMAKEY_DISABLE);
    useIteratedColour();
}

TEST_F(PointsLines, TwoPassFogDrawsThePointTwice) {
    grBufferClear(0x808080, 0, 0);
    grFogMode(GR_FOG_WITH_TABLE_ON_Q | GR_FOG_MULT2);
    const uint32_t mult2 = gState.fogMode;
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_PREFOG_COLOR, GR_BLEND_ONE, GR_BLEND_ZERO);
    HostVertex v = hostVertex(10, 20, kRed);
    grDrawPoint(&v);
    EXPECT_EQ(gTwoPassFog, 0);
    EXPECT_EQ(gState.fogMode, mult2);
    EXPECT_EQ(gState.blendFactors[0], (uint32_t)GR_BLEND_ONE);
    EXPECT_EQ(gState.blendFactors[1], (uint32_t)GR_BLEND_PREFOG_COLOR);
    Picture p = readRenderTarget();
    EXPECT_EQ(p.at(10, 20), 0x800000u) << "the first pass multiplied the target by the point's colour";
    EXPECT_EQ(p.at(11, 20), 0x808080u);
}

// Where the conversion of a point or a line differs from a triangle's: band 2 without rounding,
// the W-buffer depth without the running maximum, the line's equal-q rule, a negative or zero
// rhw used as it is, and no final half pixel (the quad adds its own). The origin flip (by the
// Glide height) and band 4 are a triangle's.
TEST_F(PointsLines, ConversionFollowsThePointAndLineRules) {
    struct Case {
        const char* name;
        int primitive;
        float x[2], y[2], q[2];
        uint32_t origin, depthMode;
        int textured;   // 1: the combine reads a texture, so rhw comes from q
        float outX[2], outY[2], outZ[2], outRhw[2];
    } cases[] = {
        {"point, lower-left origin: flipped by the Glide height, as a line", CONVERT_POINT, {10, 0}, {20, 0}, {1, 1},
         GR_ORIGIN_LOWER_LEFT, 0, 0, {10, 0}, {460, 0}, {0, 0}, {1, 1}},
        {"line, lower-left origin: flipped by the Glide height", CONVERT_LINE, {10, 30}, {20, 20}, {1, 1},
         GR_ORIGIN_LOWER_LEFT, 0, 0, {10, 30}, {460, 460}, {0, 0}, {1, 1}},
        {"point in band 2: not rounded", CONVERT_POINT, {524288.0f + 3.25f, 0}, {524288.0f + 4.75f, 0}, {1, 1},
         GR_ORIGIN_UPPER_LEFT, 0, 0, {3.25f, 0}, {4.75f, 0}, {0, 0}, {1, 1}},
        {"point in band 4: as a triangle", CONVERT_POINT, {786432.0f + 3, 0}, {786432.0f + 4, 0}, {1, 1},
         GR_ORIGIN_UPPER_LEFT, 0, 0, {3, 0}, {4, 0}, {0, 0}, {1, 1}},
        {"line in band 4", CONVERT_LINE, {786432.0f + 3, 786432.0f + 9}, {786432.0f + 4, 786432.0f + 4}, {1, 1},
         GR_ORIGIN_UPPER_LEFT, 0, 0, {3, 9}, {4, 4}, {0, 0}, {1, 1}},
        {"W-buffered point at q 65536", CONVERT_POINT, {10, 0}, {20, 0}, {65536.0f, 1}, GR_ORIGIN_UPPER_LEFT,
         GR_DEPTHBUFFER_WBUFFER, 0, {10, 0}, {20, 0}, {65535.0f / 65536.0f, 0}, {1, 1}},
        {"W-buffered line: the maximum held at 1", CONVERT_LINE, {10, 30}, {20, 20}, {0.5f, 0.25f},
         GR_ORIGIN_UPPER_LEFT, GR_DEPTHBUFFER_WBUFFER, 0, {10, 30}, {20, 20},
         {0.5f * 0.5555556f, 0.75f * 0.5555556f}, {1, 1}},
        {"W-buffered line, equal q above 1", CONVERT_LINE, {10, 30}, {20, 20}, {1.5f, 1.5f}, GR_ORIGIN_UPPER_LEFT,
         GR_DEPTHBUFFER_WBUFFER, 0, {10, 30}, {20, 20}, {0, 0}, {1, 1}},
        {"W compared with the bias", CONVERT_POINT, {10, 0}, {20, 0}, {1, 1}, GR_ORIGIN_UPPER_LEFT,
         GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS, 0, {10, 0}, {20, 0}, {0.5f, 0}, {1, 1}},
        {"textured line, zero colour function: negative and zero rhw kept", CONVERT_LINE, {10, 30}, {20, 20}, {-2.0f, 0.0f},
         GR_ORIGIN_UPPER_LEFT, 0, 1, {10, 30}, {20, 20}, {0, 0}, {-2.0f, 0.0f}},
    };
    const uint32_t outputHeight = gOutputHeight, clipping = gClippingEnabled;
    gOutputHeight = 600;   // a taller output than the Glide screen, at scale 1
    for (const Case& c : cases) {
        gState.origin = c.origin;
        gState.depthBufferMode = c.depthMode;
        gState.texSourceSet = (uint32_t)c.textured;
        gState.colorCombine[3] = c.textured ? GR_COMBINE_OTHER_TEXTURE : GR_COMBINE_OTHER_CONSTANT;
        // A zero colour function does not stop a point or line from reading its rhw.
        gState.colorCombine[0] = c.textured ? GR_COMBINE_FUNCTION_ZERO : GR_COMBINE_FUNCTION_LOCAL;
        gMaxW = 4.0f;
        gClippingEnabled = 1;
        HostVertex h[2];
        const void* host[2];
        for (int i = 0; i < 2; ++i) {
            h[i] = hostVertex(c.x[i], c.y[i], kRed, 255.0f, 0.0f, c.q[i]);
            host[i] = &h[i];
        }
        ConvertOptions options = {};
        options.primitive = c.primitive;
        DeviceVertex out[2];
        ASSERT_EQ(convertVertices(host, c.primitive, out, &options), 1) << c.name;
        for (int i = 0; i < c.primitive; ++i) {
            EXPECT_EQ(out[i].x, c.outX[i]) << c.name << ", vertex " << i;
            EXPECT_EQ(out[i].y, c.outY[i]) << c.name << ", vertex " << i;
            EXPECT_FLOAT_EQ(out[i].z, c.outZ[i]) << c.name << ", vertex " << i;
            EXPECT_EQ(out[i].rhw, c.outRhw[i]) << c.name << ", vertex " << i;
            if (!c.textured || c.outRhw[i] == 0.0f) {
                EXPECT_EQ(out[i].u0, 0.0f) << c.name << ", vertex " << i << ": no coordinates without a texture or an rhw";
            }
        }
        EXPECT_EQ(gMaxW, 4.0f) << c.name << ": the triangles' maximum is neither read nor raised";
        EXPECT_EQ(gClippingEnabled, 1) << c.name;
    }
    gOutputHeight = outputHeight;
    gClippingEnabled = clipping;
    gState.origin = GR_ORIGIN_UPPER_LEFT;
    gState.depthBufferMode = 0;
    gState.texSourceSet = 0;
    useIteratedColour();
}

// The quads' corners at a scale of 2 across and 3 down: a point covers its scaled Glide pixel
// (from its coordinate down, or up where the host's rows run up), a line is widened by half the scale of its minor axis; each corner keeps its own vertex's
// attributes and no stipple coordinates.
TEST(PointsLinesQuads, CornersFollowTheScaleOfEachAxis) {
    const float scaleX = gScaleX, scaleY = gScaleY;
    gScaleX = 2.0f;
    gScaleY = 3.0f;
    auto vertex = [](float x, float y, uint32_t tag) {
        DeviceVertex v = {};
        v.x = x;
        v.y = y;
        v.z = 0.25f;
        v.diffuse = tag;
        v.u2 = v.v2 = 7.0f;
        return v;
    };
    struct Corner {
        float x, y;
        uint32_t tag;
    };
    struct Case {
        const char* name;
        int vertices;
        float ax, ay, bx, by;
        Corner expected[6];
    } cases[] = {
        {"point", 1, 20, 30, 3, 0,
         {{21.5f, 32.5f, 1}, {21.5f, 29.5f, 1}, {19.5f, 32.5f, 1}, {19.5f, 32.5f, 1}, {21.5f, 29.5f, 1}, {19.5f, 29.5f, 1}}},
        {"point, rows running up", 1, 20, 30, -3, 0,
         {{21.5f, 29.5f, 1}, {21.5f, 26.5f, 1}, {19.5f, 29.5f, 1}, {19.5f, 29.5f, 1}, {21.5f, 26.5f, 1}, {19.5f, 26.5f, 1}}},
        {"horizontal line", 2, 20, 30, 60, 30,
         {{19.5f, 31, 1}, {19.5f, 28, 1}, {59.5f, 31, 2}, {19.5f, 28, 1}, {59.5f, 31, 2}, {59.5f, 28, 2}}},
        {"vertical line drawn upwards", 2, 20, 60, 20, 30,
         {{20.5f, 29.5f, 2}, {18.5f, 29.5f, 2}, {20.5f, 59.5f, 1}, {18.5f, 29.5f, 2}, {20.5f, 59.5f, 1}, {18.5f, 59.5f, 1}}},
        {"diagonal line: widened down", 2, 20, 30, 30, 40,
         {{19.5f, 31, 1}, {19.5f, 28, 1}, {29.5f, 41, 2}, {19.5f, 28, 1}, {29.5f, 41, 2}, {29.5f, 38, 2}}},
    };
    for (const Case& c : cases) {
        DeviceVertex quad[6];
        if (c.vertices == 1) {
            buildPointQuad(vertex(c.ax, c.ay, 1), gScaleX, c.bx, quad);   // bx: the pixel's height
        } else {
            buildLineQuad(vertex(c.ax, c.ay, 1), vertex(c.bx, c.by, 2), gScaleX, gScaleY, quad);
        }
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(quad[i].x, c.expected[i].x) << c.name << ", corner " << i;
            EXPECT_EQ(quad[i].y, c.expected[i].y) << c.name << ", corner " << i;
            EXPECT_EQ(quad[i].diffuse, c.expected[i].tag) << c.name << ", corner " << i;
            EXPECT_EQ(quad[i].z, 0.25f) << c.name << ", corner " << i;
            EXPECT_EQ(quad[i].u2, 0.0f) << c.name << ", corner " << i;
            EXPECT_EQ(quad[i].v2, 0.0f) << c.name << ", corner " << i;
        }
    }
    gScaleX = scaleX;
    gScaleY = scaleY;
}

TEST(PointsLinesNoDevice, NothingIsDrawnOrRead) {
    ASSERT_EQ(gDevice, (IDirect3DDevice9*)NULL);
    gLastDrawMode = 3;
    const void* bad = (const void*)(uintptr_t)0x40;
    grDrawPoint(bad);
    grDrawLine(bad, bad);
    grAADrawPoint(bad);
    grAADrawLine(bad, bad);
    grAADrawTriangle(bad, bad, bad, FXTRUE, FXTRUE, FXTRUE);
    EXPECT_EQ(gLastDrawMode, 3u);
    EXPECT_EQ(gBatchTriangleCount, 0u);
}

}  // namespace
