// What the setters do to pixels: blend factor pairs and operations over a known background,
// the alpha test, the colour masks, every depth function and the depth mask, and the clip
// window, the constant colour in each colour format and the chroma key, read back from the
// render target after triangles drawn through grDrawTriangle.
#include "device/batch.h"
#include "device/device.h"
#include "draw_pixels.h"
#include "glide_exports.h"
#include "render/state.h"
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

// Each test opens a 640 x 480 device over a known background, sets state, draws small triangles at
// separate spots and reads one pixel from each. Triangles are batched, so drawnAt flushes before
// it reads the target. Blending is compared with a software model, blendColour, within one step
// per channel; the other tests expect exact colours. Spots lie at least 30 pixels apart, so a
// triangle with legs of 20 meets untouched background unless a test overlaps two on purpose.
const uint32_t kWindowed640x480 = 0x80000007u;
const uint32_t kRed = 0xFF0000u, kGreen = 0x00FF00u, kBlue = 0x0000FFu;
const uint32_t kBackground = 0x204060u;   // cleared with alpha 0x80
const uint8_t kBackgroundAlpha = 0x80;
const uint32_t kSource = 0xC08040u;       // drawn with alpha 0x40
const float kSourceAlpha = 64.0f;

// Every test starts from a new open and a fresh clear, so state set by one test is not relied on
// by the next.
class SetterPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(drawTestWindow(640, 480), (HWND)NULL);
        grGlideInit();
        useHostVertexLayout();
        ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(640, 480), kWindowed640x480, 0, GR_COLORFORMAT_ARGB,
                               GR_ORIGIN_UPPER_LEFT, 2, 1),
                  FXTRUE);
        useIteratedColour();
        // Clears colour, alpha and depth together. The alpha matters too: the destination-alpha
        // blend factors read it.
        grBufferClear(kBackground, kBackgroundAlpha, 0xFFFF);
    }
    void TearDown() override { grSstWinClose(0); }
    // A 20 x 20 right triangle whose top-left corner is (x, y); pixel (x + 2, y + 2) is inside.
    void triangleAt(float x, float y, uint32_t rgb, float alpha = 255.0f, float z = 0.0f) {
        drawHostTriangle(hostVertex(x, y, rgb, alpha, z), hostVertex(x + 20, y, rgb, alpha, z),
                         hostVertex(x, y + 20, rgb, alpha, z));
    }
    // Without the flush, triangles still waiting in the batch would be missing from the picture. A
    // target of unexpected width returns a marker that matches none of the colours the tests
    // expect. Each call reads the whole target back.
    uint32_t drawnAt(float x, float y) {
        flushTriangleBatch();
        Picture p = readRenderTarget();
        return p.width == 640 ? p.at((uint32_t)x + 2, (uint32_t)y + 2) : 0xDEADBEEF;
    }
};

int channel(uint32_t c, int shift) { return (int)((c >> shift) & 0xFF); }

::testing::AssertionResult closeColour(uint32_t actual, uint32_t expected) {
    // Allows a difference of one per channel for rounding: 0x80 against 0x81 passes, 0x80 against
    // 0x82 fails. Bits 24 to 31 are ignored.
    for (int shift = 0; shift < 24; shift += 8) {
        if (abs(channel(actual, shift) - channel(expected, shift)) > 1) {
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " instead of 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

// One channel of a blend: source and destination bytes weighted by their factors, clamped.
uint32_t blendColour(float (*srcFactor)(int s, int d), float (*dstFactor)(int s, int d), int op) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int s = channel(kSource, shift), d = channel(kBackground, shift);
        float v = 0;
        // Factors get both bytes because some depend on the source and some on the destination.
        // With SRC_ALPHA and ONE_MINUS_SRC_ALPHA, red is 192 * 0.251 + 32 * 0.749 = 72.2, which
        // rounds to 72.
        const float sv = s * srcFactor(s, d), dv = d * dstFactor(s, d);
        switch (op) {
        case GR_BLEND_OP_ADD: v = sv + dv; break;
        case GR_BLEND_OP_SUB: v = sv - dv; break;
        default: v = dv - sv; break;
        }
        // Adding a half rounds positive values to the nearest byte. A negative difference, such as
        // 32 - 192 = -160 for red under REVSUB, ends at 0 instead of wrapping when it is cast to
        // unsigned.
        int byte = (int)(v + 0.5f);
        byte = byte < 0 ? 0 : byte > 255 ? 255 : byte;
        out |= (uint32_t)byte << shift;
    }
    return out;
}

// Bytes are scaled by 255, not 256, so these are about 0.251 and 0.502 rather than exact quarters
// and halves.
const float kAs = kSourceAlpha / 255.0f, kAd = kBackgroundAlpha / 255.0f;

TEST_F(SetterPixels, BlendFactorPairsOverAKnownBackground) {
    // Each row pairs the Glide factors with lambdas computing the same weights; they capture
    // nothing, so they convert to plain function pointers. ALPHA_SATURATE takes the smaller of
    // source alpha and one minus destination alpha: here 0.251 against 0.498, so source alpha
    // wins.
    const struct { const char* name; uint32_t src, dst; float (*fs)(int, int); float (*fd)(int, int); } cases[] = {
        {"ONE ZERO", GR_BLEND_ONE, GR_BLEND_ZERO, [](int, int) { return 1.0f; }, [](int, int) { return 0.0f; }},
        {"ZERO ONE", GR_BLEND_ZERO, GR_BLEND_ONE, [](int, int) { return 0.0f; }, [](int, int) { return 1.0f; }},
        {"SRC_ALPHA ONE_MINUS_SRC_ALPHA", GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA,
         [](int, int) { return kAs; }, [](int, int) { return 1.0f - kAs; }},
        {"ONE ONE", GR_BLEND_ONE, GR_BLEND_ONE, [](int, int) { return 1.0f; }, [](int, int) { return 1.0f; }},
        {"DST_COLOR ZERO", GR_BLEND_DST_COLOR, GR_BLEND_ZERO, [](int, int d) { return d / 255.0f; },
         [](int, int) { return 0.0f; }},
        {"ZERO SRC_COLOR", GR_BLEND_ZERO, GR_BLEND_SRC_COLOR, [](int, int) { return 0.0f; },
         [](int s, int) { return s / 255.0f; }},
        {"ONE_MINUS_DST_COLOR ONE_MINUS_SRC_COLOR", GR_BLEND_ONE_MINUS_DST_COLOR, GR_BLEND_ONE_MINUS_SRC_COLOR,
         [](int, int d) { return 1.0f - d / 255.0f; }, [](int s, int) { return 1.0f - s / 255.0f; }},
        {"DST_ALPHA ONE_MINUS_DST_ALPHA", GR_BLEND_DST_ALPHA, GR_BLEND_ONE_MINUS_DST_ALPHA,
         [](int, int) { return kAd; }, [](int, int) { return 1.0f - kAd; }},
        {"ALPHA_SATURATE ONE", GR_BLEND_ALPHA_SATURATE, GR_BLEND_ONE,
         [](int, int) { return kAs < 1.0f - kAd ? kAs : 1.0f - kAd; }, [](int, int) { return 1.0f; }},
    };
    float x = 0;
    for (const auto& c : cases) {
        // The alpha factors ONE and ZERO replace the alpha under each triangle. Moving x by 30 for
        // each case keeps the background alpha at 0x80 for the rows that read it.
        grAlphaBlendFunction(c.src, c.dst, GR_BLEND_ONE, GR_BLEND_ZERO);
        triangleAt(x, 0, kSource, kSourceAlpha);
        EXPECT_TRUE(closeColour(drawnAt(x, 0), blendColour(c.fs, c.fd, GR_BLEND_OP_ADD))) << c.name;
        x += 30;
    }
}

TEST_F(SetterPixels, BlendOperationsOfTheExtension) {
    auto one = [](int, int) { return 1.0f; };
    // With both factors ONE the three results differ clearly: SUB gives 0xA04000, REVSUB 0x000020
    // and ADD 0xE0C0A0. Channels that would go below zero are clamped.
    const struct { uint32_t op; float y; } cases[] = {{GR_BLEND_OP_SUB, 0}, {GR_BLEND_OP_REVSUB, 30}, {GR_BLEND_OP_ADD, 60}};
    for (const auto& c : cases) {
        grAlphaBlendFunctionExt(GR_BLEND_ONE, GR_BLEND_ONE, c.op, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_OP_ADD);
        triangleAt(0, c.y, kSource, kSourceAlpha);
        EXPECT_TRUE(closeColour(drawnAt(0, c.y), blendColour(one, one, c.op))) << "operation " << c.op;
    }
    // The plain call puts ADD back, and the triangle batched under SUBTRACT keeps SUBTRACT.
    grAlphaBlendFunctionExt(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_OP_SUB, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_OP_ADD);
    triangleAt(100, 0, kSource, kSourceAlpha);
    // No readback comes between these two triangles. drawnAt would flush the first one, and the
    // test would no longer show that a state change leaves pending triangles with their old
    // operation.
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO);
    triangleAt(100, 30, kSource, kSourceAlpha);
    EXPECT_TRUE(closeColour(drawnAt(100, 0), blendColour(one, one, GR_BLEND_OP_SUB)));
    EXPECT_TRUE(closeColour(drawnAt(100, 30), blendColour(one, one, GR_BLEND_OP_ADD)));
}

TEST_F(SetterPixels, AlphaTestKeepsOnlyPassingPixels) {
    // The three flags say whether a triangle with alpha 0x40, 0x80 or 0xC0 survives against the
    // reference 0x80. GREATER, for example, keeps only 0xC0.
    const struct { uint32_t function; bool low, equal, high; } cases[] = {
        {GR_CMP_GREATER, false, false, true}, {GR_CMP_LESS, true, false, false}, {GR_CMP_EQUAL, false, true, false},
        {GR_CMP_NOTEQUAL, true, false, true}, {GR_CMP_GEQUAL, false, true, true}, {GR_CMP_LEQUAL, true, true, false},
        {GR_CMP_ALWAYS, true, true, true}, {GR_CMP_NEVER, true, true, true},   // NEVER lets every pixel through
    };
    // Set once before the loop: the reference must stay in force while the function changes.
    grAlphaTestReferenceValue(0x80);
    float y = 0;
    for (const auto& c : cases) {
        grAlphaTestFunction(c.function);
        triangleAt(0, y, kRed, 0x40);
        triangleAt(30, y, kGreen, 0x80);
        triangleAt(60, y, kBlue, 0xC0);
        EXPECT_EQ(drawnAt(0, y), c.low ? kRed : kBackground) << "function " << c.function << ", alpha below";
        EXPECT_EQ(drawnAt(30, y), c.equal ? kGreen : kBackground) << "function " << c.function << ", alpha equal";
        EXPECT_EQ(drawnAt(60, y), c.high ? kBlue : kBackground) << "function " << c.function << ", alpha above";
        y += 30;
    }
}

TEST_F(SetterPixels, ColourMasksLimitWhatIsWritten) {
    // The first argument covers red, green and blue together and the second covers alpha, so here
    // only alpha may be written.
    grColorMask(FXFALSE, FXTRUE);
    triangleAt(0, 0, kSource);
    EXPECT_EQ(drawnAt(0, 0), kBackground) << "nothing written with the rgb mask off";
    grColorMaskExt(FXTRUE, FXFALSE, FXFALSE, FXFALSE);
    triangleAt(30, 0, kSource);
    // Red comes from the source and the rest from the background: 0xC00000 | 0x004060 = 0xC04060.
    // The opposite mask below gives 0x208040.
    EXPECT_EQ(drawnAt(30, 0), (kSource & 0xFF0000u) | (kBackground & 0x00FFFFu)) << "red only";
    grColorMaskExt(FXFALSE, FXTRUE, FXTRUE, FXFALSE);
    triangleAt(60, 0, kSource);
    EXPECT_EQ(drawnAt(60, 0), (kSource & 0x00FFFFu) | (kBackground & 0xFF0000u)) << "green and blue";
    // The plain call must replace all three separate colour masks, including the red one that the
    // call before it turned off.
    grColorMask(FXTRUE, FXFALSE);
    triangleAt(90, 0, kSource);
    EXPECT_EQ(drawnAt(90, 0), kSource) << "all colour channels again";
}

TEST_F(SetterPixels, EachDepthFunctionAgainstAClearedDepth) {
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    // The clear has to come after depth buffering is turned on and before the mask goes off. It
    // leaves 0x8000, midway between the near and far triangles drawn below.
    grBufferClear(kBackground, kBackgroundAlpha, 0x8000);
    grDepthMask(FXFALSE);   // every triangle meets the cleared depth (and a masked clear writes none)
    // Flags are for depths 0x4000, 0x8000 and 0xC000 against the cleared 0x8000. The equal column
    // also needs the clear and the vertices to reach the same stored depth. NEVER draws nothing
    // here, unlike in the alpha test.
    const struct { uint32_t function; bool nearer, equal, farther; } cases[] = {
        {GR_CMP_NEVER, false, false, false},  {GR_CMP_LESS, true, false, false},
        {GR_CMP_EQUAL, false, true, false},   {GR_CMP_LEQUAL, true, true, false},
        {GR_CMP_GREATER, false, false, true}, {GR_CMP_NOTEQUAL, true, false, true},
        {GR_CMP_GEQUAL, false, true, true},   {GR_CMP_ALWAYS, true, true, true},
    };
    float y = 0;
    for (const auto& c : cases) {
        grDepthBufferFunction(c.function);
        triangleAt(0, y, kRed, 255, 0x4000);
        triangleAt(30, y, kGreen, 255, 0x8000);
        triangleAt(60, y, kBlue, 255, 0xC000);
        EXPECT_EQ(drawnAt(0, y), c.nearer ? kRed : kBackground) << "function " << c.function << ", nearer";
        EXPECT_EQ(drawnAt(30, y), c.equal ? kGreen : kBackground) << "function " << c.function << ", equal";
        EXPECT_EQ(drawnAt(60, y), c.farther ? kBlue : kBackground) << "function " << c.function << ", farther";
        y += 30;
    }
}

TEST_F(SetterPixels, DepthMaskDecidesWhetherLaterTrianglesAreHidden) {
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    grDepthBufferFunction(GR_CMP_LESS);
    grBufferClear(kBackground, kBackgroundAlpha, 0xFFFF);
    grDepthMask(FXFALSE);
    triangleAt(0, 0, kRed, 255, 0x2000);
    // Both depths are below the cleared 0xFFFF, so with no depth written the later triangle wins
    // although it is farther away.
    triangleAt(0, 0, kBlue, 255, 0x6000);
    EXPECT_EQ(drawnAt(0, 0), kBlue) << "the first triangle wrote no depth";
    grDepthMask(FXTRUE);
    triangleAt(30, 0, kRed, 255, 0x2000);
    // Now 0x2000 is stored, and 0x6000 is not less than it, so blue is rejected.
    triangleAt(30, 0, kBlue, 255, 0x6000);
    EXPECT_EQ(drawnAt(30, 0), kRed) << "the first triangle's depth hides the second";
    grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    // Drawn over the same spot on purpose: 0xF000 would fail against the stored 0x2000 if the test
    // were still active.
    triangleAt(30, 0, kGreen, 255, 0xF000);
    EXPECT_EQ(drawnAt(30, 0), kGreen) << "no depth test at all";
}

TEST_F(SetterPixels, CompareToBiasModesClearTheDepthBuffer) {
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    grDepthBufferFunction(GR_CMP_LESS);
    grBufferClear(kBackground, kBackgroundAlpha, 0);   // depth 0: nothing passes LESS
    triangleAt(0, 0, kRed, 255, 0x8000);
    EXPECT_EQ(drawnAt(0, 0), kBackground);
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS);   // clears the depth to 1.0
    // LESS is still the function, so 0x8000 passes only because the mode change replaced the
    // cleared depth of 0. A new spot keeps the earlier rejected triangle out of the result.
    triangleAt(30, 0, kRed, 255, 0x8000);
    EXPECT_EQ(drawnAt(30, 0), kRed);
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    grBufferClear(kBackground, kBackgroundAlpha, 0);
    // The clear above put the depth back to 0. If repeating the current mode cleared it again, the
    // next triangle would pass LESS and turn red.
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);   // unchanged: no clear
    triangleAt(60, 0, kRed, 255, 0x8000);
    EXPECT_EQ(drawnAt(60, 0), kBackground);
}

TEST_F(SetterPixels, ClipWindowKeepsDrawingInside) {
    grClipWindow(5, 5, 12, 12);
    // Larger than triangleAt draws, since pixel (11, 11) would fall outside legs of 20. All the
    // pixels read below lie inside this triangle, so those left as background were cut by the clip
    // window alone.
    drawHostTriangle(hostVertex(0, 0, kRed), hostVertex(40, 0, kRed), hostVertex(0, 40, kRed));
    flushTriangleBatch();
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    EXPECT_EQ(p.at(5, 5), kRed);
    // The maximum edges are exclusive: with a window of 5 to 12, pixel 11 is drawn and pixel 12 is
    // not.
    EXPECT_EQ(p.at(11, 11), kRed);
    EXPECT_EQ(p.at(4, 5), kBackground);
    EXPECT_EQ(p.at(12, 5), kBackground);
    EXPECT_EQ(p.at(5, 12), kBackground);
    EXPECT_EQ(p.at(2, 2), kBackground);
}

// The constant-colour combine through grConstantColorValue: the same red, green and blue in
// each colour format's byte order reach the pixels alike.
TEST_F(SetterPixels, ConstantColourInEachColourFormat) {
    struct Case { uint32_t format; GrColor_t value; } cases[] = {
        {GR_COLORFORMAT_ARGB, 0xFF102030}, {GR_COLORFORMAT_ABGR, 0xFF302010},
        {GR_COLORFORMAT_RGBA, 0x102030FF}, {GR_COLORFORMAT_BGRA, 0x302010FF},
    };
    for (const Case& c : cases) {
        // The colour format is an argument of the open, so each case opens again. The combine and
        // the constant are set after it, so they do not depend on what the open does to the state.
        ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(640, 480), kWindowed640x480, 0, c.format,
                               GR_ORIGIN_UPPER_LEFT, 2, 1),
                  FXTRUE);
        grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_CONSTANT,
                       GR_COMBINE_OTHER_CONSTANT, FXFALSE);
        grConstantColorValue(c.value);
        // The vertices are blue, so a pixel taking the iterated colour instead of the constant
        // would not match 0x102030.
        triangleAt(0, 0, kBlue);
        EXPECT_EQ(drawnAt(0, 0), 0x102030u) << "format " << c.format;
    }
}

// A triangle in the constant colour that equals the chroma key (the whole word as given) leaves
// the target untouched; with the key off the same triangle is drawn.
TEST_F(SetterPixels, ChromaKeyedConstantColourLeavesTheTarget) {
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_CONSTANT,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    // In the ARGB format of this device the word is opaque green. The vertices are red, which
    // tells the constant colour from the iterated one.
    grConstantColorValue(0xFF00FF00);
    grChromakeyValue(0xFF00FF00);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    triangleAt(0, 0, kRed);
    EXPECT_EQ(drawnAt(0, 0), kBackground) << "the keyed colour is not drawn";
    grChromakeyMode(GR_CHROMAKEY_DISABLE);
    // The key value stays set and only the mode changes. Unused background at x = 100 shows that
    // this triangle itself was drawn.
    triangleAt(100, 0, kRed);
    EXPECT_EQ(drawnAt(100, 0), kGreen) << "with the key off the constant colour is drawn";
}

}  // namespace
