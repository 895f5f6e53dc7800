// The steps of the triangle path taken one at a time: which TMUs are in use, the bound texture's
// table index, the LOD-blend choice, and the chroma override of constant-colour triangles
// (exact key and colour range, bounds either way round) on a bare test device.
#include "device/api.h"
#include "device/batch.h"
#include "glide_exports.h"
#include "render/combine.h"
#include "render/combine_state.h"
#include "render/draw.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include "test_device.h"
#include "texture/texture_memory.h"
#include <gtest/gtest.h>
#include "render/vertex.h"
#include "util/host_memory.h"
#include <string.h>
#include <windows.h>

namespace {

// Writes TMU0's four combine fields straight into gState. Nothing here touches the shader
// fragments or gShaderDirty, so the tests can tell what the function under test changed by itself.
void setTmu0(uint32_t rgbFunction, uint32_t rgbFactor, uint32_t alphaFunction, uint32_t alphaFactor) {
    gState.texRgbFunction[0] = rgbFunction;
    gState.texRgbFactor[0] = rgbFactor;
    gState.texAlphaFunction[0] = alphaFunction;
    gState.texAlphaFactor[0] = alphaFactor;
}

// TMU0 counts as unused only in the first row, where both its colour and alpha scale the other
// input by one and its extension flag is down. TMU1 counts as unused only in the fourth row, where
// both halves are LOCAL with factor ZERO. The last row shows the factor matters too: LOCAL with
// factor ONE for alpha keeps TMU1 in use.
TEST(DrawSteps, TmuInUseFollowsTmu0sCombine) {
    struct Case { uint32_t rf, rk, af, ak; int32_t ext0, ext1; int tmu0, tmu1; } cases[] = {
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, 0, 0, 0, 1},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, 1, 0, 1, 1},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, 0, 0, 1, 1},
        {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, 0, 0, 1, 0},
        {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, 0, 1, 1, 1},
        {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        setTmu0(c.rf, c.rk, c.af, c.ak);
        // Rows one and two, and rows four and five, differ only in one of these flags, so each
        // flag is shown to bring its TMU into use by itself.
        gTmu0RgbExtActive = c.ext0;
        gTmu1AlphaExtActive = c.ext1;
        EXPECT_EQ(tmuInUse(0), c.tmu0) << c.rf << " " << c.rk << " " << c.af << " " << c.ak << " ext " << c.ext0;
        EXPECT_EQ(tmuInUse(1), c.tmu1) << c.rf << " " << c.rk << " " << c.af << " " << c.ak << " ext " << c.ext1;
    }
    gTmu0RgbExtActive = gTmu1AlphaExtActive = 0;
}

// With gTextureUMA at 0, TMU1's index is its address plus 25,000,000: -25,000,000 gives 0 and
// 24,999,999 gives 49,999,999, while TMU0's address is used as it is. With gTextureUMA at 1,
// TMU1's address is the index unchanged.
TEST(DrawSteps, BoundTextureIndexBySpace) {
    gState.texSourceAddress[0] = 4096;
    gState.texSourceAddress[1] = -25000000;
    gTextureUMA = 0;
    EXPECT_EQ(boundTextureIndex(0), 4096);
    EXPECT_EQ(boundTextureIndex(1), 0) << "TMU1's lowest address is the space's second half's start";
    gState.texSourceAddress[1] = 24999999;
    EXPECT_EQ(boundTextureIndex(1), 49999999);
    // This maps to 50,000,000, one beyond the highest index checked above, and the lookup must
    // answer NULL instead of a record outside the table.
    gState.texSourceAddress[1] = 25000000;
    EXPECT_EQ(texRecordAt(boundTextureIndex(1)), (TexRecord*)NULL) << "past the end finds nothing";
    gTextureUMA = 1;
    gState.texSourceAddress[1] = 777;
    EXPECT_EQ(boundTextureIndex(1), 777);
    // Without the offset a negative address stays negative, so the lookup has to reject indices
    // below zero as well as those past the end.
    gState.texSourceAddress[1] = -5;
    EXPECT_EQ(texRecordAt(boundTextureIndex(1)), (TexRecord*)NULL);
    gTextureUMA = 0;
    gState.texSourceAddress[0] = gState.texSourceAddress[1] = 0;
}

TEST(DrawSteps, LodBlendPicksTheFinerTmusTexel) {
    // Marker texts stand in for what a combine setter would have left, which makes any overwrite
    // visible.
    strcpy(gFragTmu0Rgb, "setter rgb\n");
    strcpy(gFragTmu0Alpha, "setter alpha\n");
    gLodBlendKey = 0;
    gShaderDirty = 0;
    setTmu0(GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION);
    // TMU0's value 3 against TMU1's 1 selects key 1, which copies r0. The alpha fragment becomes
    // empty because the single mov carries all four components.
    gTexMultibaseLod[0] = 3;
    gTexMultibaseLod[1] = 1;
    applyLodBlend();
    EXPECT_EQ(gLodBlendKey, 1u);
    EXPECT_STREQ(gFragTmu0Rgb, "mov r4, r0\n");
    EXPECT_STREQ(gFragTmu0Alpha, "");
    EXPECT_EQ(gShaderDirty, 1);

    // The flag is lowered by hand so that only a fresh change of choice could raise it again.
    gShaderDirty = 0;
    applyLodBlend();
    EXPECT_EQ(gShaderDirty, 0) << "the same choice again leaves the shader alone";

    // Equal values, 3 and 3, fall to the other side: key 2, which copies r1.
    gTexMultibaseLod[1] = 3;
    applyLodBlend();
    EXPECT_EQ(gLodBlendKey, 2u);
    EXPECT_STREQ(gFragTmu0Rgb, "mov r4, r1\n");
    EXPECT_EQ(gShaderDirty, 1);

    gShaderDirty = 0;
    // The marker is put back because the blend overwrote it. Leaving the blend resets the key and
    // dirties the shader, but must not rewrite the text.
    strcpy(gFragTmu0Rgb, "setter rgb\n");
    setTmu0(GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO);
    applyLodBlend();
    EXPECT_EQ(gLodBlendKey, 0u);
    EXPECT_EQ(gShaderDirty, 1);
    EXPECT_STREQ(gFragTmu0Rgb, "setter rgb\n") << "other combines keep the setter's fragment";
    gTexMultibaseLod[0] = gTexMultibaseLod[1] = 0;
    setTmu0(0, 0, 0, 0);
}

TEST(DrawSteps, AppendNeverWritesPastTheBatch) {
    DeviceVertex v[3];
    memset(v, 0, sizeof(v));
    v[0].x = 7.0f;
    IDirect3DDevice9* device = gDevice;
    // With no device the flush still resets the triangle count, so the counting can be tested
    // without drawing. The checks below are EXPECTs, which do not leave the test early, so the
    // device pointer is put back at the end.
    gDevice = NULL;   // the flush drops what it cannot draw
    gBatchTriangleCount = BATCH_TRIANGLES;   // as another writer may have left it
    appendTriangle(v);
    EXPECT_EQ(gBatchTriangleCount, 1u) << "a full batch is emptied before the append";
    EXPECT_EQ(gBatchVertices[0].x, 7.0f);
    // With room for 20,000 triangles the count is 19,998, so the new one starts at vertex 19,998 *
    // 3 = 59,994 and the count becomes 19,999.
    gBatchTriangleCount = BATCH_TRIANGLES - 2;
    appendTriangle(v);
    EXPECT_EQ(gBatchTriangleCount, BATCH_TRIANGLES - 1u);
    EXPECT_EQ(gBatchVertices[(BATCH_TRIANGLES - 2) * 3].x, 7.0f);
    // This append fills the last slot and flushes in the same call, so the count reads 0
    // afterwards, not 20,000.
    appendTriangle(v);
    EXPECT_EQ(gBatchTriangleCount, 0u) << "the 20,000th triangle draws the batch";
    gDevice = device;
}

// Two pages: the first readable, the second not; a vertex whose fields end at the page's end is
// readable, one byte further is not.
TEST(DrawSteps, HostMemoryReadableStopsAtTheUnreadablePage) {
    uint8_t* pages = (uint8_t*)VirtualAlloc(NULL, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(pages, (uint8_t*)NULL);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
    EXPECT_EQ(hostMemoryReadable(pages + 4096 - 32, 32), 1);
    EXPECT_EQ(hostMemoryReadable(pages + 4096 - 32, 33), 0);
    EXPECT_EQ(hostMemoryReadable(pages + 4096, 4), 0);
    EXPECT_EQ(hostMemoryReadable(pages, 32), 1);
    ASSERT_TRUE(VirtualProtect(pages, 4096, PAGE_NOACCESS, &old));
    EXPECT_EQ(hostMemoryReadable(pages, 32), 0) << "asked again after the protection changed";
    ASSERT_TRUE(VirtualProtect(pages, 4096, PAGE_READWRITE, &old));
    EXPECT_EQ(hostMemoryReadable(NULL, 4), 0);
    // In 32-bit arithmetic 0xFFFFFFF0 + 32 wraps to 0x10, so a check that merely compared the
    // computed end with a limit could be fooled.
    EXPECT_EQ(hostMemoryReadable((const void*)(uintptr_t)0xFFFFFFF0u, 32), 0) << "no wrap past the top";
    uint8_t* reserved = (uint8_t*)VirtualAlloc(NULL, 4096, MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(reserved, (uint8_t*)NULL);
    EXPECT_EQ(hostMemoryReadable(reserved, 4), 0) << "reserved but not committed";
    // MEM_RELEASE requires a size of 0 and the base address VirtualAlloc returned; it frees the
    // whole reservation.
    VirtualFree(reserved, 0, MEM_RELEASE);
    VirtualFree(pages, 0, MEM_RELEASE);
}

// The result is the furthest end of the fields read, not their sum: q at 28 ends at 32, and ST1 at
// 40 with its two floats ends at 48. An RGB offset of 0xFF loses its low two bits, giving 252 + 12
// = 264.
TEST(DrawSteps, VertexReadBytesFollowTheLayout) {
    const GlideState saved = gState;
    memset(gState.vertexLayout, 0, sizeof(gState.vertexLayout));
    EXPECT_EQ(hostVertexReadBytes(), 12u) << "every field at 0: the colour's 12 bytes";
    gState.vertexLayout[LAYOUT_Q].offset = 28;
    EXPECT_EQ(hostVertexReadBytes(), 32u);
    gState.vertexLayout[LAYOUT_ST1].offset = 40;
    EXPECT_EQ(hostVertexReadBytes(), 48u);
    gState.vertexLayout[LAYOUT_RGB].offset = 0xFF;   // low bits ignored, as the conversion reads it
    EXPECT_EQ(hostVertexReadBytes(), 252u + 12u);
    gState.vertexLayout[LAYOUT_RGB].offset = 0;
    gState.vertexLayout[LAYOUT_ST2].offset = 200;   // recorded only: never read
    gState.vertexLayout[LAYOUT_Q2].offset = 220;
    EXPECT_EQ(hostVertexReadBytes(), 48u);
    gState = saved;
}

// Sets up a triangle coloured by the constant with the host's alpha test always passing, so an
// alpha test found enabled after the call comes from the chroma override.
class ChromaOverride : public TestDevice {
protected:
    void SetUp() override {
        TestDevice::SetUp();
        saved = gState;
        gState.colorCombine[0] = GR_COMBINE_FUNCTION_LOCAL;
        gState.colorCombine[2] = GR_COMBINE_LOCAL_CONSTANT;
        gState.alphaTestFunction = GR_CMP_ALWAYS;
        gState.alphaTestRef = 0;
        gAlphaFuncShadow = GR_CMP_ALWAYS;
        gAlphaRefShadow = 0;
        gDrawKeyBits = 0;
    }
    void TearDown() override {
        gState = saved;
        // Range mode and the alpha shadows live outside gState, so restoring the saved copy does
        // not cover them.
        gChromaRangeMode = 0;
        gAlphaFuncShadow = GR_CMP_ALWAYS;
        gAlphaRefShadow = 0;
        TestDevice::TearDown();
    }
    // Runs the override on three opaque vertices and reports whether they were keyed, judged by
    // their alpha byte going from 0xFF to 0 with the colour bits intact. All three vertices must
    // agree.
    bool keyed() {
        DeviceVertex v[3];
        memset(v, 0, sizeof(v));
        for (DeviceVertex& d : v) d.diffuse = 0xFF112233u;
        // The shadow and the device's alpha state go back together, so one call's forced test
        // cannot pass for the next call's result.
        gAlphaFuncShadow = GR_CMP_ALWAYS;
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
        applyChromaOverride(v);
        DWORD enabled = 0, func = 0;
        device->GetRenderState(D3DRS_ALPHATESTENABLE, &enabled);
        device->GetRenderState(D3DRS_ALPHAFUNC, &func);
        const bool zeroed = v[0].diffuse == 0x00112233u && v[1].diffuse == 0x00112233u && v[2].diffuse == 0x00112233u;
        const bool untouched = v[0].diffuse == 0xFF112233u && v[1].diffuse == 0xFF112233u && v[2].diffuse == 0xFF112233u;
        EXPECT_TRUE(zeroed || untouched);
        // Alpha 0 fails a NOTEQUAL test against 0, which is how a keyed triangle disappears;
        // either half without the other would be an error.
        EXPECT_EQ(zeroed, enabled == TRUE && func == D3DCMP_NOTEQUAL) << "alpha 0 goes with the NOTEQUAL 0 test";
        EXPECT_EQ(gDrawKeyBits, 0u) << "constant colours need no shader fix-up";
        return zeroed;
    }
    GlideState saved;
};

TEST_F(ChromaOverride, ExactKeyMatchesTheWholeConstantWord) {
    gState.constantColor = 0x80102030;
    gState.chromakeyMode = 1;
    gState.chromakeyValue = 0x80102030;
    EXPECT_TRUE(keyed());
    gState.chromakeyValue = 0x00102030;   // the alpha byte differs
    EXPECT_FALSE(keyed());
    gState.chromakeyMode = 0;
    // The key matches again, so only the mode can be the reason for the refusal.
    gState.chromakeyValue = 0x80102030;
    EXPECT_FALSE(keyed()) << "chroma keying off";
}

TEST_F(ChromaOverride, RangeMatchesEachComponentWithBoundsEitherWay) {
    // Exact keying is off, so a match can only come from the range.
    gState.chromakeyMode = 0;
    gChromaRangeMode = 1;
    gState.constantColorBytes[0] = 0x40;
    gState.constantColorBytes[1] = 0x80;
    gState.constantColorBytes[2] = 0xC0;
    // One component outside its bounds is enough to refuse: red 0x40 misses a minimum of 0x41, and
    // green 0x80 misses a maximum of 0x7F. Bounds of 0xFF down to 0x00 are taken as the same span
    // as 0x00 to 0xFF.
    struct Case { uint8_t minR, minG, minB, maxR, maxG, maxB; bool match; } cases[] = {
        {0x40, 0x80, 0xC0, 0x40, 0x80, 0xC0, true},    // bounds included
        {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, true},
        {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, true},    // minimum above maximum
        {0x41, 0x00, 0x00, 0xFF, 0xFF, 0xFF, false},   // red below
        {0x00, 0x00, 0x00, 0xFF, 0x7F, 0xFF, false},   // green above
        {0xC1, 0x00, 0x00, 0xFF, 0xFF, 0xBF, false},   // blue outside, reversed bounds
    };
    for (const Case& c : cases) {
        gChromaRangeMinR = c.minR; gChromaRangeMinG = c.minG; gChromaRangeMinB = c.minB;
        gChromaRangeMaxR = c.maxR; gChromaRangeMaxG = c.maxG; gChromaRangeMaxB = c.maxB;
        EXPECT_EQ(keyed(), c.match) << std::hex << (int)c.minR << " " << (int)c.maxR << " " << (int)c.maxG << " " << (int)c.maxB;
    }
}

// The constant and key are the pair that matches in the exact-key test; only the local colour
// source differs, so the constant must not decide when the vertices supply the colour.
TEST_F(ChromaOverride, IteratedColourIsNeverKeyedByTheConstant) {
    gState.colorCombine[2] = GR_COMBINE_LOCAL_ITERATED;
    gState.constantColor = 0x80102030;
    gState.chromakeyMode = 1;
    gState.chromakeyValue = 0x80102030;
    EXPECT_FALSE(keyed());
}

}  // namespace
