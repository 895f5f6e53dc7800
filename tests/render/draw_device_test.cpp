// grDrawTriangle on a real device: the exact pixels of a right triangle (fill rule and the
// half-pixel offset), the lower-left origin's flip, Z and W occlusion, the constant-colour
// combine in each colour format, the batch rules and the quiet answer without a device.
#include "device/api.h"
#include "device/batch.h"
#include "device/present.h"
#include "device/probes.h"
#include "draw_pixels.h"
#include "framebuffer/fb_state.h"
#include "render/draw.h"
#include "render/shader_cache.h"
#include <gtest/gtest.h>

namespace {

const uint32_t kWindowed640x480 = 0x80000007u;
const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

class Draw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(drawTestWindow(640, 480), (HWND)NULL);
        grGlideInit();
        useHostVertexLayout();
    }
    void TearDown() override { grSstWinClose(0); }
    void open(uint32_t colorFormat = GR_COLORFORMAT_ARGB, uint32_t origin = GR_ORIGIN_UPPER_LEFT) {
        ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(640, 480), kWindowed640x480, 0, colorFormat, origin, 2, 1),
                  FXTRUE);
        gDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        gDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        useIteratedColour();
        grBufferClear(0, 0, 0);
    }
    // The triangle (10,10), (20,10), (10,20) in Glide pixels.
    void drawRightTriangle(uint32_t rgb) {
        drawHostTriangle(hostVertex(10, 10, rgb), hostVertex(20, 10, rgb), hostVertex(10, 20, rgb));
    }
};

// Pixel (x, y) is covered when its centre lies inside, left and top edges included: with the
// Glide pixel's centre at +0.5 this is x >= 10, y >= 10, x + y <= 28.
bool insideRightTriangle(int x, int y) {
    return x >= 10 && y >= 10 && x + y <= 28;
}

TEST_F(Draw, RightTriangleCoversExactlyItsPixels) {
    open();
    drawRightTriangle(kRed);
    flushTriangleBatch();
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    int wrong = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            uint32_t expected = insideRightTriangle(x, y) ? kRed : 0;
            if (p.at(x, y) != expected && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // The corners that tell the half-pixel offset and the fill rule apart.
    EXPECT_EQ(p.at(18, 10), kRed);
    EXPECT_EQ(p.at(19, 10), 0u) << "the hypotenuse's pixel centre lies outside";
    EXPECT_EQ(p.at(10, 18), kRed);
    EXPECT_EQ(p.at(10, 19), 0u);
    EXPECT_EQ(p.at(9, 10), 0u);
    EXPECT_EQ(p.at(10, 9), 0u);
}

TEST_F(Draw, LowerLeftOriginFlipsThePicture) {
    open(GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT);
    EXPECT_EQ(gState.origin, (uint32_t)GR_ORIGIN_LOWER_LEFT);
    drawRightTriangle(kGreen);
    flushTriangleBatch();
    Picture p = readRenderTarget();
    ASSERT_EQ(p.height, 480u);
    int wrong = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            uint32_t expected = insideRightTriangle(x, y) ? kGreen : 0;
            if (p.at(x, 479 - y) != expected) {
                ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(p.at(10, 479 - 10), kGreen);
    EXPECT_EQ(p.at(10, 10), 0u) << "nothing at the top";
}

// Depth through the emulated Z and W modes, with the comparison set on the device directly.
TEST_F(Draw, NearerTriangleHidesFartherInZAndWModes) {
    struct Case { uint32_t mode; float nearZ, farZ, nearQ, farQ; const char* name; } cases[] = {
        {GR_DEPTHBUFFER_ZBUFFER, 1000.0f, 60000.0f, 1.0f, 1.0f, "Z"},
        {GR_DEPTHBUFFER_WBUFFER, 0.0f, 0.0f, 0.9f, 0.1f, "W"},
    };
    for (const Case& c : cases) {
        open();
        gState.depthBufferMode = c.mode;
        gDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        gDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        gDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        grBufferClear(0, 0, 0xFFFF);
        // Near first, then far over it: the far one must fail the test; then the far one
        // alone elsewhere and the near one over it: the near one must win.
        drawHostTriangle(hostVertex(0, 0, kRed, 255, c.nearZ, c.nearQ), hostVertex(30, 0, kRed, 255, c.nearZ, c.nearQ),
                         hostVertex(0, 30, kRed, 255, c.nearZ, c.nearQ));
        drawHostTriangle(hostVertex(0, 0, kBlue, 255, c.farZ, c.farQ), hostVertex(30, 0, kBlue, 255, c.farZ, c.farQ),
                         hostVertex(0, 30, kBlue, 255, c.farZ, c.farQ));
        drawHostTriangle(hostVertex(100, 0, kBlue, 255, c.farZ, c.farQ), hostVertex(130, 0, kBlue, 255, c.farZ, c.farQ),
                         hostVertex(100, 30, kBlue, 255, c.farZ, c.farQ));
        drawHostTriangle(hostVertex(100, 0, kRed, 255, c.nearZ, c.nearQ), hostVertex(130, 0, kRed, 255, c.nearZ, c.nearQ),
                         hostVertex(100, 30, kRed, 255, c.nearZ, c.nearQ));
        flushTriangleBatch();
        Picture p = readRenderTarget();
        ASSERT_EQ(p.width, 640u) << c.name;
        EXPECT_EQ(p.at(5, 5), kRed) << c.name << ": the far triangle drawn later stays hidden";
        EXPECT_EQ(p.at(105, 5), kRed) << c.name << ": the near triangle drawn later wins";
        EXPECT_EQ(p.at(50, 5), 0u) << c.name;
        grSstWinClose(0);
    }
}

TEST_F(Draw, ConstantColourCombineInEachColourFormat) {
    const float constant[4] = {0x20 / 255.0f, 0x80 / 255.0f, 0xC0 / 255.0f, 1.0f};
    for (uint32_t format = GR_COLORFORMAT_ARGB; format <= GR_COLORFORMAT_BGRA; ++format) {
        open(format);
        grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_CONSTANT,
                       FXFALSE);
        gDevice->SetPixelShaderConstantF(0, constant, 1);
        drawRightTriangle(kRed);
        flushTriangleBatch();
        Picture p = readRenderTarget();
        ASSERT_EQ(p.width, 640u);
        EXPECT_EQ(p.at(12, 12), 0x2080C0u) << "format " << format << ": the constant, not the vertex colour";
        EXPECT_EQ(p.at(25, 25), 0u) << "format " << format;
        grSstWinClose(0);
    }
}

TEST_F(Draw, TwentyThousandthTriangleDrawsTheBatch) {
    open();
    // A first triangle binds the shader (drawing the batch before it); then the batch is empty.
    drawHostTriangle(hostVertex(300, 300, kGreen), hostVertex(310, 300, kGreen), hostVertex(300, 310, kGreen));
    flushTriangleBatch();
    ASSERT_EQ(gShaderDirty, 0);
    // The batch as 19,998 earlier triangles left it (degenerate ones, drawing nothing).
    memset(gBatchVertices, 0, sizeof(DeviceVertex) * 3 * 19998);
    gBatchTriangleCount = 19998;
    drawRightTriangle(kRed);
    EXPECT_EQ(gBatchTriangleCount, 19999u) << "the 19,999th stays in the batch";
    Picture before = readRenderTarget();
    ASSERT_EQ(before.width, 640u);
    EXPECT_EQ(before.at(12, 12), 0u) << "nothing drawn yet";
    drawHostTriangle(hostVertex(100, 10, kBlue), hostVertex(110, 10, kBlue), hostVertex(100, 20, kBlue));
    EXPECT_EQ(gBatchTriangleCount, 0u) << "the 20,000th draws the batch";
    Picture after = readRenderTarget();
    EXPECT_EQ(after.at(12, 12), kRed);
    EXPECT_EQ(after.at(102, 12), kBlue);
}

TEST_F(Draw, TriangleBeforeASetterChangeKeepsTheOldState) {
    open();
    drawRightTriangle(kRed);   // iterated colour
    EXPECT_EQ(gBatchTriangleCount, 1u);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_CONSTANT,
                   FXFALSE);
    const float constant[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    gDevice->SetPixelShaderConstantF(0, constant, 1);
    drawHostTriangle(hostVertex(100, 10, kRed), hostVertex(110, 10, kRed), hostVertex(100, 20, kRed));
    flushTriangleBatch();
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    EXPECT_EQ(p.at(12, 12), kRed) << "drawn with the iterated colour it was sent under";
    EXPECT_EQ(p.at(102, 12), kBlue) << "drawn with the constant colour";
}

// A mid-frame clear (a depth clear before a HUD) draws what was sent before it first: the
// triangle is under the clear, not over it.
TEST_F(Draw, ClearDrawsTheBatchFirst) {
    open();
    drawRightTriangle(kRed);
    ASSERT_EQ(gBatchTriangleCount, 1u);
    grBufferClear(kBlue, 0xFF, 0);
    EXPECT_EQ(gBatchTriangleCount, 0u) << "the clear left the triangle in the batch";
    flushTriangleBatch();
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    EXPECT_EQ(p.at(12, 12), kBlue);
}

// The clipping and vertex-processing switches the conversion makes reach every new device,
// not only the first of the process.
TEST_F(Draw, EveryNewDeviceGetsTheConversionsDeviceSwitches) {
    for (int round = 0; round < 2; ++round) {
        gTextureUMA = 1;   // keeps the open itself from switching to software vertex processing
        open();
        gClipsTLVerts = 0;
        // Textured, so that the conversion computes a true rhw.
        gState.texSourceSet = 1;   // as grTexSource records it
        grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        DWORD clipping = 0;
        gDevice->GetRenderState(D3DRS_CLIPPING, &clipping);
        ASSERT_EQ(clipping, (DWORD)TRUE) << "round " << round;
        ASSERT_EQ(gDevice->GetSoftwareVertexProcessing(), FALSE) << "round " << round;
        // A vertex behind the eye (negative rhw) on a device that does not clip such vertices.
        drawHostTriangle(hostVertex(10, 10, kRed, 255.0f, 0.0f, -1.0f), hostVertex(20, 10, kRed),
                         hostVertex(10, 20, kRed));
        gDevice->GetRenderState(D3DRS_CLIPPING, &clipping);
        EXPECT_EQ(clipping, (DWORD)FALSE) << "round " << round;
        // A triangle snapped in the rounded band.
        const float band = 524288.0f;
        drawHostTriangle(hostVertex(band + 10, band + 10, kRed), hostVertex(band + 20, band + 10, kRed),
                         hostVertex(band + 10, band + 20, kRed));
        EXPECT_EQ(gDevice->GetSoftwareVertexProcessing(), TRUE) << "round " << round;
        grSstWinClose(0);
    }
    gTextureUMA = 0;
}

// The chroma override's alpha test applies to the keyed triangle only: the triangle batched
// just before it, whose alpha is 0, is drawn under the test it was sent under (none).
TEST_F(Draw, ChromaKeyedConstantTriangleVanishesAndLeavesTheEarlierOneAlone) {
    open();
    const float constant[4] = {0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1.0f};
    gDevice->SetPixelShaderConstantF(0, constant, 1);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_CONSTANT,
                   FXFALSE);
    gState.constantColor = 0x00102030;
    HostVertex a = hostVertex(10, 10, kRed, 0.0f), b = hostVertex(20, 10, kRed, 0.0f), c = hostVertex(10, 20, kRed, 0.0f);
    grDrawTriangle(&a, &b, &c);   // chroma off: drawn in the constant colour, alpha 0
    ASSERT_EQ(gBatchTriangleCount, 1u);
    gState.chromakeyMode = 1;
    gState.chromakeyValue = 0x00102030;
    HostVertex g = hostVertex(200, 10, kGreen), h = hostVertex(210, 10, kGreen), i = hostVertex(200, 20, kGreen);
    grDrawTriangle(&g, &h, &i);
    DWORD enabled = 0, func = 0, ref = 1;
    gDevice->GetRenderState(D3DRS_ALPHATESTENABLE, &enabled);
    gDevice->GetRenderState(D3DRS_ALPHAFUNC, &func);
    gDevice->GetRenderState(D3DRS_ALPHAREF, &ref);
    EXPECT_EQ(enabled, (DWORD)TRUE);
    EXPECT_EQ(func, (DWORD)D3DCMP_NOTEQUAL);
    EXPECT_EQ(ref, 0u);
    EXPECT_EQ(gAlphaFuncShadow, (uint32_t)GR_CMP_NOTEQUAL);
    EXPECT_EQ(gState.alphaTestFunction, (uint32_t)GR_CMP_ALWAYS) << "the record keeps the host's test";
    ASSERT_EQ(gBatchTriangleCount, 1u) << "the earlier triangle was drawn before the override";
    EXPECT_EQ(gBatchVertices[2].diffuse >> 24, 0u) << "keyed vertices carry alpha 0";
    EXPECT_EQ(gBatchVertices[2].diffuse & 0xFFFFFFu, kGreen) << "their colour is kept";
    flushTriangleBatch();
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    EXPECT_EQ(p.at(12, 12), 0x102030u) << "the earlier triangle escapes the override";
    EXPECT_EQ(p.at(202, 12), 0u) << "the keyed triangle leaves the target untouched";
    gState.chromakeyMode = 0;
}

// MULT2 fog with the PREFOG_COLOR destination: the triangle goes twice, unfogged (multiplying
// the target by its colour) and drawn at once, then fogged; the record ends with the second
// pass's fog mode and the blend the next MULT2 triangle starts from.
TEST_F(Draw, TwoPassFogSendsTheTriangleTwice) {
    open();
    grBufferClear(0x808080, 0, 0);
    grFogMode(GR_FOG_WITH_TABLE_ON_Q | GR_FOG_MULT2);
    const uint32_t mult2 = gState.fogMode;
    ASSERT_NE(mult2 & 8u, 0u);
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_PREFOG_COLOR, GR_BLEND_ONE, GR_BLEND_ZERO);
    drawRightTriangle(kRed);
    EXPECT_EQ(gTwoPassFog, 0);
    EXPECT_EQ(gBatchTriangleCount, 0u) << "both passes drawn: the blend set after the second flushed it";
    EXPECT_EQ(gState.fogMode, mult2) << "the second pass set MULT2 fog again";
    EXPECT_EQ(gState.blendFactors[0], (uint32_t)GR_BLEND_ONE);
    EXPECT_EQ(gState.blendFactors[1], (uint32_t)GR_BLEND_PREFOG_COLOR) << "the next MULT2 triangle starts here";
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    // Grey times the unfogged red, then a fogged pass that adds nothing with a black fog colour.
    EXPECT_EQ(p.at(12, 12), 0x800000u) << "the first pass multiplied the target by the triangle's colour";
    EXPECT_EQ(p.at(600, 400), 0x808080u) << "outside the triangle";
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
    drawRightTriangle(kRed);
    EXPECT_EQ(gBatchTriangleCount, 1u) << "without the PREFOG destination a triangle goes once";
}

TEST_F(Draw, StagesReadTheirCoordinateSets) {
    open();
    ASSERT_EQ(gStage0TexCoordIndex, 0u);
    drawRightTriangle(kRed);
    DWORD stage0 = 9, stage1 = 9;
    gDevice->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &stage0);
    gDevice->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &stage1);
    EXPECT_EQ(stage0, 1u) << "stage 0 (TMU1) reads the second set";
    EXPECT_EQ(stage1, 0u) << "stage 1 (TMU0) reads the first set";
    EXPECT_EQ(gStage0TexCoordIndex, 1u);
    EXPECT_EQ(gStage1TexCoordIndex, 0u);
}

TEST_F(Draw, ChangedBuffersFollowTheRenderBuffer) {
    open();
    gFramePending = 0;
    memset(gBufferDirty, 0, sizeof(gBufferDirty));
    drawRightTriangle(kRed);
    EXPECT_EQ(gFramePending, 0);
    EXPECT_EQ(gBufferDirty[0], 0);
    EXPECT_EQ(gBufferDirty[1], 1);
    EXPECT_EQ(gBufferDirty[2], 1);
    EXPECT_EQ(gLastDrawMode, 0xFFu);
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);
    memset(gBufferDirty, 0, sizeof(gBufferDirty));
    apiEnter("test()");   // keeps the timer from presenting before the flag is seen
    drawRightTriangle(kRed);
    EXPECT_EQ(gFramePending, 1);
    EXPECT_EQ(gBufferDirty[0], 1);
    EXPECT_EQ(gBufferDirty[1], 0);
    EXPECT_EQ(gBufferDirty[2], 1);
    apiLeave();
}

TEST_F(Draw, BadVerticesDrawNothingAndChangeNothing) {
    open();
    HostVertex ok = hostVertex(10, 10, kRed), bad = hostVertex(10, 10, kRed);
    bad.x = 1.0f / 0.0f;
    gLastDrawMode = 3;
    grDrawTriangle(&ok, &bad, &ok);
    grDrawTriangle(&ok, NULL, &ok);
    grDrawTriangle((const void*)16, &ok, &ok);
    // A vertex on a page the process cannot read.
    uint8_t* page = (uint8_t*)VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    ASSERT_NE(page, (uint8_t*)NULL);
    grDrawTriangle(&ok, page, &ok);
    VirtualFree(page, 0, MEM_RELEASE);
    EXPECT_EQ(gBatchTriangleCount, 0u);
    EXPECT_EQ(gLastDrawMode, 3u) << "a dropped triangle leaves the flags alone";
}

TEST_F(Draw, NoDeviceMeansNothingDrawn) {
    // Before any open in this process step, and after a close.
    HostVertex a = hostVertex(10, 10, kRed), b = hostVertex(20, 10, kRed), c = hostVertex(10, 20, kRed);
    gBatchTriangleCount = 0;
    grDrawTriangle(&a, &b, &c);
    EXPECT_EQ(gBatchTriangleCount, 0u);
    open();
    grSstWinClose(0);
    ASSERT_EQ(gDevice, (IDirect3DDevice9*)NULL);
    gFramePending = 0;
    grDrawTriangle(&a, &b, &c);
    EXPECT_EQ(gBatchTriangleCount, 0u);
    EXPECT_EQ(gFramePending, 0);
}

}  // namespace
