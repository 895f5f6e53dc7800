// The depth, blend, alpha-test, raster, colour-constant, chroma and stencil setters on a real
// device opened with grSstWinOpen: each Glide-to-Direct3D mapping read back from the device,
// the shader constants per colour format, the clip window's scissor, the depth-surface switch,
// the shadows against the device, and the unchanged-value, flush and no-device rules.
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "glide_window.h"
#include "render/depth_blend.h"
#include "render/draw.h"
#include "render/fog_table.h"
#include "render/raster.h"
#include "render/state.h"
#include <d3d9.h>
#include <gtest/gtest.h>
#include <string.h>

namespace {

using Setters = GlideDevice;

// ---- Mapping tables against the device --------------------------------------------------------

TEST_F(Setters, DepthFunctionTable) {
    // The setters work through the open device, so a failed open has to end the test here. An
    // EXPECT would carry on into deviceState with nothing useful to read.
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // Values 0 to 7 map to the D3DCMP constant one higher, since D3DCMP_NEVER is 1: 3 becomes
    // D3DCMP_LESSEQUAL, which is 4. Anything above 7 becomes NEVER. 0x80000001 has low bits equal
    // to 1, so a lookup that masked its index would wrongly give LESS. The second 3 shows that a
    // valid value still takes effect after an invalid one.
    const struct { uint32_t glide; DWORD d3d; } cases[] = {
        {0, D3DCMP_NEVER}, {1, D3DCMP_LESS}, {2, D3DCMP_EQUAL}, {3, D3DCMP_LESSEQUAL}, {4, D3DCMP_GREATER},
        {5, D3DCMP_NOTEQUAL}, {6, D3DCMP_GREATEREQUAL}, {7, D3DCMP_ALWAYS}, {8, D3DCMP_NEVER},
        {3, D3DCMP_LESSEQUAL}, {0x80000001u, D3DCMP_NEVER},
    };
    for (const auto& c : cases) {
        grDepthBufferFunction(c.glide);
        EXPECT_EQ(deviceState(D3DRS_ZFUNC), c.d3d) << "Glide function " << c.glide;
        // The record keeps the Glide value as it was passed, even out of range: after 8 it holds
        // 8, not the NEVER that the device got.
        EXPECT_EQ(gState.depthFunction, c.glide);
    }
}

// Value 7 is the one row that turns the test off. 0 and the out-of-range values leave it enabled
// with ALWAYS, so no pixel is rejected although the enable state reads TRUE. The function state is
// expected in the disabled row as well, so the setter has to write both states each time.
TEST_F(Setters, AlphaTestTable) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    const struct { uint32_t glide; DWORD enable, func; } cases[] = {
        {0, TRUE, D3DCMP_ALWAYS},   // NEVER: on, but every pixel passes
        {1, TRUE, D3DCMP_LESS},      {2, TRUE, D3DCMP_EQUAL},    {3, TRUE, D3DCMP_LESSEQUAL},
        {4, TRUE, D3DCMP_GREATER},   {5, TRUE, D3DCMP_NOTEQUAL}, {6, TRUE, D3DCMP_GREATEREQUAL},
        {7, FALSE, D3DCMP_ALWAYS},   {8, TRUE, D3DCMP_ALWAYS},   {4, TRUE, D3DCMP_GREATER},
        {0xFFFFFFFFu, TRUE, D3DCMP_ALWAYS},
    };
    for (const auto& c : cases) {
        grAlphaTestFunction(c.glide);
        EXPECT_EQ(deviceState(D3DRS_ALPHATESTENABLE), c.enable) << "Glide function " << c.glide;
        EXPECT_EQ(deviceState(D3DRS_ALPHAFUNC), c.func) << "Glide function " << c.glide;
        EXPECT_EQ(gState.alphaTestFunction, c.glide);
        // The value is held twice, in gState and in a separate shadow, and the two must not drift
        // apart. Both take the raw Glide value.
        EXPECT_EQ(gAlphaFuncShadow, c.glide);
    }
    // 0x9C is above 0x7F, so a reference that went through a signed byte would come back as a
    // negative number and fail these comparisons.
    grAlphaTestReferenceValue(0x9C);
    EXPECT_EQ(deviceState(D3DRS_ALPHAREF), 0x9Cu);
    EXPECT_EQ(gState.alphaTestRef, 0x9C);
    EXPECT_EQ(gAlphaRefShadow, 0x9C);
}

// Glide factors 2 and 6 depend on the argument they are passed in. As the RGB source, 2 means the
// destination colour, and as the RGB destination it means the source colour; the alpha pair has it
// the other way round. Factor 15 is the saturating factor except as the RGB destination, where it
// is the source colour. Unlisted values become ZERO in all four places.
TEST_F(Setters, BlendFactorTableByArgument) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // rgbSrc, rgbDst, alphaSrc, alphaDst for the same Glide value in all four places.
    const struct { uint32_t glide; DWORD src, dst, srcAlpha, dstAlpha; } cases[] = {
        {0, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLEND_ZERO},
        {1, D3DBLEND_SRCALPHA, D3DBLEND_SRCALPHA, D3DBLEND_SRCALPHA, D3DBLEND_SRCALPHA},
        {2, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, D3DBLEND_SRCCOLOR, D3DBLEND_DESTCOLOR},
        {3, D3DBLEND_DESTALPHA, D3DBLEND_DESTALPHA, D3DBLEND_DESTALPHA, D3DBLEND_DESTALPHA},
        {4, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ONE},
        {5, D3DBLEND_INVSRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_INVSRCALPHA},
        {6, D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLEND_INVDESTCOLOR},
        {7, D3DBLEND_INVDESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLEND_INVDESTALPHA},
        {15, D3DBLEND_SRCALPHASAT, D3DBLEND_SRCCOLOR, D3DBLEND_SRCALPHASAT, D3DBLEND_SRCALPHASAT},
        {8, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLEND_ZERO},
        {4, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ONE},
        {0x7FFFFFFFu, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLEND_ZERO},
    };
    // Passing one value four times lets each row check all four argument mappings in a single
    // call. A lookup table shared between source and destination would fail at rows 2, 6 and 15.
    for (const auto& c : cases) {
        grAlphaBlendFunction(c.glide, c.glide, c.glide, c.glide);
        EXPECT_EQ(deviceState(D3DRS_SRCBLEND), c.src) << "Glide factor " << c.glide;
        EXPECT_EQ(deviceState(D3DRS_DESTBLEND), c.dst) << "Glide factor " << c.glide;
        EXPECT_EQ(deviceState(D3DRS_SRCBLENDALPHA), c.srcAlpha) << "Glide factor " << c.glide;
        EXPECT_EQ(deviceState(D3DRS_DESTBLENDALPHA), c.dstAlpha) << "Glide factor " << c.glide;
        // No row amounts to ONE, ZERO, ONE, ZERO, so blending must stay enabled in each of them,
        // including the rows that are all ZERO or all ONE.
        EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), (DWORD)TRUE) << "Glide factor " << c.glide;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(gState.blendFactors[i], c.glide);
        }
    }
}

// Blending may be switched off when the result is just the source, which is 4, 0, 4, 0 in Glide
// values. All four factors have to be looked at, as the last call shows.
TEST_F(Setters, BlendingIsOffOnlyForOneZeroOneZero) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    grAlphaBlendFunction(1, 5, 4, 0);
    EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), (DWORD)TRUE);
    EXPECT_EQ(gState.alphaBlendEnabled, 1u);
    grAlphaBlendFunction(4, 0, 4, 0);
    EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), (DWORD)FALSE);
    EXPECT_EQ(gState.alphaBlendEnabled, 0u);
    // The RGB pair is still ONE, ZERO here and the alpha destination alone differs. A check of the
    // RGB factors by themselves would leave blending off and lose the alpha blend.
    grAlphaBlendFunction(4, 0, 4, 1);
    EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), (DWORD)TRUE);
    EXPECT_EQ(deviceState(D3DRS_DESTBLENDALPHA), (DWORD)D3DBLEND_SRCALPHA);
    EXPECT_EQ(deviceState(D3DRS_SRCBLEND), (DWORD)D3DBLEND_ONE);
    EXPECT_EQ(deviceState(D3DRS_DESTBLEND), (DWORD)D3DBLEND_ZERO);
}

TEST_F(Setters, BlendExtensionSetsOperationsAndThePlainCallPutsAddBack) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // Operations 0, 1 and 2 map to ADD, SUBTRACT and REVSUBTRACT. Anything else, such as 3 or 99,
    // falls back to ADD.
    const struct { uint32_t op; DWORD d3d; } ops[] = {
        {0, D3DBLENDOP_ADD}, {1, D3DBLENDOP_SUBTRACT}, {2, D3DBLENDOP_REVSUBTRACT}, {3, D3DBLENDOP_ADD}, {99, D3DBLENDOP_ADD},
    };
    for (const auto& c : ops) {
        // The alpha operation is kept different from the colour one in the first three rows, so
        // swapped arguments would show. It runs through 0 to 2, and the expected device value is
        // one higher because D3DBLENDOP_ADD is 1: for operation 1 the alpha operation is 2, which
        // is REVSUBTRACT or 3; for 99 it is 100 % 3 = 1, which is SUBTRACT or 2.
        grAlphaBlendFunctionExt(1, 5, c.op, 4, 0, (c.op + 1) % 3);
        EXPECT_EQ(deviceState(D3DRS_BLENDOP), c.d3d) << "operation " << c.op;
        EXPECT_EQ(deviceState(D3DRS_BLENDOPALPHA), (DWORD)((c.op + 1) % 3 + 1)) << "alpha operation " << c.op;
        EXPECT_EQ(deviceState(D3DRS_SRCBLEND), (DWORD)D3DBLEND_SRCALPHA);
        EXPECT_EQ(deviceState(D3DRS_DESTBLEND), (DWORD)D3DBLEND_INVSRCALPHA);
        EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), (DWORD)TRUE);
    }
    // Off for ONE, ZERO, ONE, ZERO whatever the operations.
    grAlphaBlendFunctionExt(4, 0, 1, 4, 0, 2);
    // With blending off the operations have no effect on the picture, but they were still given as
    // 1 and 2. The plain call that follows must therefore reset them although its factors equal
    // the recorded ones; a setter that compared factors alone would return early and leave
    // SUBTRACT behind for the next blended draw.
    EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), (DWORD)FALSE);
    EXPECT_EQ(gState.alphaBlendEnabled, 0u);
    // The plain call with the very same factors returns both operations to ADD.
    grAlphaBlendFunction(4, 0, 4, 0);
    EXPECT_EQ(deviceState(D3DRS_BLENDOP), (DWORD)D3DBLENDOP_ADD);
    EXPECT_EQ(deviceState(D3DRS_BLENDOPALPHA), (DWORD)D3DBLENDOP_ADD);
}

TEST_F(Setters, CullModeTable) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // 1 culls counter-clockwise triangles and 2 clockwise ones; every other value, 3 and
    // 0xFFFFFFFF included, turns culling off. The repeated rows move back and forth between the
    // modes, so each call is a real change and none is skipped as unchanged.
    const struct { uint32_t glide; DWORD d3d; } cases[] = {
        {1, D3DCULL_CCW}, {2, D3DCULL_CW}, {0, D3DCULL_NONE}, {2, D3DCULL_CW}, {3, D3DCULL_NONE},
        {1, D3DCULL_CCW}, {0xFFFFFFFFu, D3DCULL_NONE},
    };
    for (const auto& c : cases) {
        grCullMode(c.glide);
        EXPECT_EQ(deviceState(D3DRS_CULLMODE), c.d3d) << "cull mode " << c.glide;
        EXPECT_EQ(gState.cullMode, c.glide);
    }
}

TEST_F(Setters, DepthMaskAndDitherTables) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // The mask is compared with 1 and not tested for non-zero: 2 and -1 turn depth writes off.
    // grColorMaskExt treats its FxBool arguments differently, since any non-zero value there
    // counts as on.
    const struct { FxBool mask; DWORD d3d; } masks[] = {{0, FALSE}, {1, TRUE}, {2, FALSE}, {1, TRUE}, {-1, FALSE}};
    for (const auto& c : masks) {
        grDepthMask(c.mask);
        EXPECT_EQ(deviceState(D3DRS_ZWRITEENABLE), c.d3d) << "mask " << c.mask;
    }
    // Modes 1 and 2 both enable the device's dithering, as Direct3D 9 has a single on/off state
    // for it. 0 and the unknown 3 disable it. The record keeps the mode itself, so 1 and 2 can
    // still be told apart.
    const struct { uint32_t mode; DWORD d3d; } dithers[] = {{1, TRUE}, {0, FALSE}, {2, TRUE}, {3, FALSE}, {1, TRUE}};
    for (const auto& c : dithers) {
        grDitherMode(c.mode);
        EXPECT_EQ(deviceState(D3DRS_DITHERENABLE), c.d3d) << "dither " << c.mode;
        EXPECT_EQ(gState.ditherMode, c.mode);
    }
}

// The valid range maps as for the depth function, but an unknown value becomes ALWAYS here where
// grDepthBufferFunction gives NEVER. The two conversions cannot be merged without changing one of
// these results.
TEST_F(Setters, StencilFunctionTable) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    const struct { uint32_t glide; DWORD d3d; } cases[] = {
        {0, D3DCMP_NEVER}, {1, D3DCMP_LESS}, {2, D3DCMP_EQUAL}, {3, D3DCMP_LESSEQUAL}, {4, D3DCMP_GREATER},
        {5, D3DCMP_NOTEQUAL}, {6, D3DCMP_GREATEREQUAL}, {7, D3DCMP_ALWAYS}, {1, D3DCMP_LESS}, {9, D3DCMP_ALWAYS},
    };
    for (const auto& c : cases) {
        grStencilFuncExt(c.glide, 0, 0xFF);
        EXPECT_EQ(deviceState(D3DRS_STENCILFUNC), c.d3d) << "stencil function " << c.glide;
        EXPECT_EQ(gStencilFunction, c.glide);
    }
    // Only the low bytes of the reference and the mask reach the device.
    grStencilFuncExt(9, 0x1234, 0xFF0F);
    EXPECT_EQ(deviceState(D3DRS_STENCILREF), 0x34u);
    EXPECT_EQ(deviceState(D3DRS_STENCILMASK), 0x0Fu);
    // The shadows hold the cut-down bytes, 0x34 and 0x0F, while the function shadow keeps the full
    // Glide value. A later comparison for an unchanged value therefore has to be made against the
    // truncated argument.
    EXPECT_EQ(gStencilRef, 0x34);
    EXPECT_EQ(gStencilMask, 0x0F);
    grStencilMaskExt(0xABC3);
    EXPECT_EQ(deviceState(D3DRS_STENCILWRITEMASK), 0xC3u);
    EXPECT_EQ(gStencilWriteMask, 0xC3);
}

TEST_F(Setters, StencilOperationTable) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // Operations 0 to 7 map to the D3DSTENCILOP constant one higher, since KEEP is 1; 8 and above
    // become KEEP. Each row uses three different values, so a mix-up between the fail, depth-fail
    // and pass arguments cannot go unnoticed.
    const struct { uint32_t fail, zfail, pass; DWORD dFail, dZfail, dPass; } cases[] = {
        {1, 2, 3, D3DSTENCILOP_ZERO, D3DSTENCILOP_REPLACE, D3DSTENCILOP_INCRSAT},
        {4, 5, 6, D3DSTENCILOP_DECRSAT, D3DSTENCILOP_INVERT, D3DSTENCILOP_INCR},
        {7, 0, 8, D3DSTENCILOP_DECR, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP},
        {3, 7, 2, D3DSTENCILOP_INCRSAT, D3DSTENCILOP_DECR, D3DSTENCILOP_REPLACE},
        {0xFFFFFFFFu, 6, 1, D3DSTENCILOP_KEEP, D3DSTENCILOP_INCR, D3DSTENCILOP_ZERO},
    };
    for (const auto& c : cases) {
        grStencilOpExt(c.fail, c.zfail, c.pass);
        EXPECT_EQ(deviceState(D3DRS_STENCILFAIL), c.dFail) << c.fail;
        EXPECT_EQ(deviceState(D3DRS_STENCILZFAIL), c.dZfail) << c.zfail;
        EXPECT_EQ(deviceState(D3DRS_STENCILPASS), c.dPass) << c.pass;
        EXPECT_EQ(gStencilFailOp, c.fail);
        EXPECT_EQ(gStencilZFailOp, c.zfail);
        EXPECT_EQ(gStencilZPassOp, c.pass);
    }
}

// The stencil and colour-write shadows decide whether a later setter call is skipped. If they
// disagreed with a fresh device, a call asking for the shadowed value would be dropped and the
// device would keep another one.
TEST_F(Setters, StencilShadowsMatchTheNewDevice) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    EXPECT_EQ(deviceState(D3DRS_STENCILFUNC), (DWORD)stencilFunctionToD3d(gStencilFunction));
    EXPECT_EQ(deviceState(D3DRS_STENCILREF), (DWORD)gStencilRef);
    // Only the low byte is compared: Direct3D's default for both stencil masks is 0xFFFFFFFF,
    // whereas the shadows hold 8 bits. Without the & 0xFF a default left untouched would count as
    // a mismatch.
    EXPECT_EQ(deviceState(D3DRS_STENCILMASK) & 0xFF, (DWORD)gStencilMask);
    EXPECT_EQ(deviceState(D3DRS_STENCILWRITEMASK) & 0xFF, (DWORD)gStencilWriteMask);
    EXPECT_EQ(deviceState(D3DRS_STENCILFAIL), (DWORD)stencilOpToD3d(gStencilFailOp));
    EXPECT_EQ(deviceState(D3DRS_STENCILZFAIL), (DWORD)stencilOpToD3d(gStencilZFailOp));
    EXPECT_EQ(deviceState(D3DRS_STENCILPASS), (DWORD)stencilOpToD3d(gStencilZPassOp));
    EXPECT_EQ(deviceState(D3DRS_COLORWRITEENABLE), (DWORD)gColorWriteMask);
    // The same values the first open gave, after a second open that follows other settings.
    grStencilFuncExt(2, 9, 3);
    grStencilOpExt(1, 1, 1);
    grStencilMaskExt(7);
    grColorMaskExt(1, 0, 0, 0);
    // Each shadow was just moved off its default. The new device starts from default states, so
    // the open has to put the shadows back too; stale ones would make the first setter calls look
    // unchanged.
    grSstWinClose(0);
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    EXPECT_EQ(gStencilFunction, 7u);
    EXPECT_EQ(gStencilRef, 0);
    EXPECT_EQ(gStencilMask, 0xFF);
    EXPECT_EQ(gStencilWriteMask, 0xFF);
    // One sum stands for three checks: it is 0 when all three operations are 0, which is KEEP.
    EXPECT_EQ(gStencilFailOp + gStencilZFailOp + gStencilZPassOp, 0u);
    EXPECT_EQ(gColorWriteMask, 0xFu);
    EXPECT_EQ(deviceState(D3DRS_STENCILPASS), (DWORD)D3DSTENCILOP_KEEP);
    EXPECT_EQ(deviceState(D3DRS_COLORWRITEENABLE), 0xFu);
    // Unchanged operations issue nothing; one changed operation is set.
    grStencilOpExt(0, 0, 0);
    EXPECT_EQ(deviceState(D3DRS_STENCILPASS), (DWORD)D3DSTENCILOP_KEEP);
    grStencilOpExt(0, 0, 1);
    EXPECT_EQ(deviceState(D3DRS_STENCILPASS), (DWORD)D3DSTENCILOP_ZERO);
    // The pass operation alone changed from 0 to 1, so the fail operation must still read KEEP.
    EXPECT_EQ(deviceState(D3DRS_STENCILFAIL), (DWORD)D3DSTENCILOP_KEEP);
}

// ---- Colour masks ---------------------------------------------------------------------------------

TEST_F(Setters, ColorMaskAndItsExtensionAgreeWithTheDevice) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // The second argument asks for alpha writes, yet the device mask becomes 0. The first argument
    // alone drives all four channels; the alpha request is merely recorded in gState.colorMask[1].
    grColorMask(FXFALSE, FXTRUE);
    EXPECT_EQ(deviceState(D3DRS_COLORWRITEENABLE), 0u) << "the alpha argument is not applied";
    EXPECT_EQ(gColorWriteMask, 0u);
    grColorMask(FXTRUE, FXFALSE);
    EXPECT_EQ(deviceState(D3DRS_COLORWRITEENABLE), 0xFu) << "an rgb mask that is on writes alpha too";
    EXPECT_EQ(gState.colorMask[0], 1u);
    EXPECT_EQ(gState.colorMask[1], 0u);
    // After grColorMask turned everything off, the extension must turn everything on again.
    grColorMask(FXFALSE, FXFALSE);
    grColorMaskExt(1, 1, 1, 1);
    EXPECT_EQ(deviceState(D3DRS_COLORWRITEENABLE), 0xFu);
    // The mask has red in bit 0, green in bit 1, blue in bit 2 and alpha in bit 3. Red and blue
    // give 1 + 4 = 5, green and alpha give 2 + 8 = 10. In the last row 2 and -1 both count as on,
    // so red and alpha give 1 + 8 = 9.
    const struct { FxBool r, g, b, a; DWORD mask; } cases[] = {
        {1, 0, 1, 0, 5}, {0, 1, 0, 1, 10}, {1, 1, 1, 0, 7}, {0, 0, 0, 0, 0}, {2, 0, 0, -1, 9},
    };
    for (const auto& c : cases) {
        grColorMaskExt(c.r, c.g, c.b, c.a);
        EXPECT_EQ(deviceState(D3DRS_COLORWRITEENABLE), c.mask);
        EXPECT_EQ(gColorWriteMask, (uint32_t)c.mask);
    }
    // The extension left mask 9; grColorMask with the values it recorded last must still apply.
    grColorMask(FXFALSE, FXFALSE);
    // grColorMask last recorded FALSE, FALSE before the extension was used, so its arguments look
    // unchanged although the device holds 9. The setter must also compare gColorWriteMask, or this
    // call would be dropped and red and alpha would still be written.
    EXPECT_EQ(deviceState(D3DRS_COLORWRITEENABLE), 0u);
    grColorMaskExt(1, 0, 1, 0);
    grColorMask(FXFALSE, FXFALSE);
    EXPECT_EQ(deviceState(D3DRS_COLORWRITEENABLE), 0u);
}

// ---- Shader constants ----------------------------------------------------------------------------

struct Rgba { uint8_t r, g, b, a; };

::testing::AssertionResult constantIs(UINT reg, float r, float g, float b, float a) {
    // Starting from -1 makes a failed read visible: colour constants lie between 0 and 1, so an
    // untouched array cannot equal an expected colour.
    float v[4] = {-1, -1, -1, -1};
    gDevice->GetPixelShaderConstantF(reg, v, 1);
    // The floats are compared exactly, without a tolerance. That works because f() builds the
    // expected values by one fixed formula; another way of scaling a byte could miss by the last
    // bit.
    if (v[0] == r && v[1] == g && v[2] == b && v[3] == a) {
        return ::testing::AssertionSuccess();
    }
    // The components are multiplied by 255 so that a failure prints values which can be read as
    // colour bytes.
    return ::testing::AssertionFailure() << "c" << reg << " = (" << v[0] * 255 << ", " << v[1] * 255 << ", "
                                         << v[2] * 255 << ", " << v[3] * 255 << ") / 255";
}

// Scales a byte to 0..1 by multiplying with the reciprocal. Dividing by 255 can round differently
// in the last bit, which the exact comparison in constantIs would report as a failure.
float f(uint8_t byte) { return (float)byte * (1.0f / 255.0f); }

TEST_F(Setters, ConstantAndFogColoursInEachColourFormat) {
    // The four bytes 80, FF, 40 and 00 all differ, so any two channels swapped by a wrong format
    // give a different constant.
    const GrColor_t value = 0x80FF4000u;
    const struct { uint32_t format; Rgba bytes; } cases[] = {
        {0, {0xFF, 0x40, 0x00, 0x80}},   // ARGB
        {1, {0x00, 0x40, 0xFF, 0x80}},   // ABGR
        {2, {0x80, 0xFF, 0x40, 0x00}},   // RGBA
        {3, {0x40, 0xFF, 0x80, 0x00}},   // BGRA
    };
    for (const auto& c : cases) {
        // The colour format is an argument of the open, so each row needs its own open, and the
        // close at the end of the loop body makes room for the next one.
        ASSERT_EQ(openGlide(c.format, 0), FXTRUE) << c.format;
        const Rgba& e = c.bytes;
        grConstantColorValue(value);
        EXPECT_TRUE(constantIs(0, f(e.r), f(e.g), f(e.b), f(e.a))) << "format " << c.format;
        EXPECT_EQ(gState.constantColor, value);
        EXPECT_EQ(gState.constantColorBytes[0], e.r);
        EXPECT_EQ(gState.constantColorBytes[1], e.g);
        EXPECT_EQ(gState.constantColorBytes[2], e.b);
        EXPECT_EQ(gState.constantColorBytes[3], e.a);
        grFogColorValue(value);
        // The fog constant in c7 gets a fixed alpha of 1, whatever the colour's alpha byte is. In
        // the ARGB row that byte is 0x80 and must not show up here.
        EXPECT_TRUE(constantIs(7, f(e.r), f(e.g), f(e.b), 1.0f)) << "format " << c.format;
        EXPECT_EQ(gState.fogColor, value);
        EXPECT_EQ(gState.fogColorBytes[0], e.r);
        EXPECT_EQ(gState.fogColorBytes[1], e.g);
        EXPECT_EQ(gState.fogColorBytes[2], e.b);
        // The extension's colours: TMU0 in c2, any other TMU in c1; c0 stays.
        grConstantColorValueExt(0, value);
        EXPECT_TRUE(constantIs(2, f(e.r), f(e.g), f(e.b), f(e.a))) << "format " << c.format;
        // Clearing c1 first proves that the following call for TMU 5 really writes c1, since the
        // expected colour is not zero. It also shows that TMU 1 does not touch c2 or c0.
        grConstantColorValueExt(1, 0);
        EXPECT_TRUE(constantIs(1, 0, 0, 0, 0));
        grConstantColorValueExt(5, value);
        EXPECT_TRUE(constantIs(1, f(e.r), f(e.g), f(e.b), f(e.a))) << "format " << c.format;
        EXPECT_TRUE(constantIs(0, f(e.r), f(e.g), f(e.b), f(e.a))) << "format " << c.format;
        grSstWinClose(0);
    }
}

TEST_F(Setters, OpenPutsTheRecordedConstantColourIntoC0) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // Zero is as far as possible from the white default, so the check after the second open cannot
    // pass on a value carried over from this one.
    grConstantColorValue(0x00000000u);
    EXPECT_TRUE(constantIs(0, 0, 0, 0, 0));
    grSstWinClose(0);
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // The constant is compared with the record first and with literal white afterwards. The first
    // check covers the agreement between device and gState, the second covers the default itself.
    // If the open left c0 alone, a first call with white would be skipped as unchanged while the
    // shader still used another colour.
    EXPECT_TRUE(constantIs(0, f(gState.constantColorBytes[0]), f(gState.constantColorBytes[1]),
                           f(gState.constantColorBytes[2]), f(gState.constantColorBytes[3])));
    EXPECT_EQ(gState.constantColor, 0xFFFFFFFFu) << "the open gives the record its default";
    EXPECT_TRUE(constantIs(0, 1, 1, 1, 1));
}

// ---- Clip window ---------------------------------------------------------------------------------

TEST_F(Setters, ClipWindowScissorUpperLeftAtScaleOne) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    EXPECT_TRUE(scissorIs(0, 0, 640, 480)) << "the open's window";
    // Coordinates are unsigned and are clamped to the 640 by 480 target before they become LONG
    // values. Converted directly, 0xFFFFFFFF would turn into -1 and the left edge would land
    // outside the target instead of at 640. For the inverted window the right and bottom edges are
    // raised to the left and top, so 300, 400, 10, 20 gives an empty rectangle at 300, 400.
    const struct { uint32_t minx, miny, maxx, maxy; LONG l, t, r, b; } cases[] = {
        {10, 20, 300, 400, 10, 20, 300, 400},
        {0, 0, 640, 480, 0, 0, 640, 480},
        {0, 0, 5000, 5000, 0, 0, 640, 480},                        // clamped to the target
        {300, 400, 10, 20, 300, 400, 300, 400},                    // inverted: empty
        {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 640, 0, 640, 480},   // no wrap-around
        {0x80000000u, 0x80000000u, 0xFFFFFFF0u, 0xFFFFFFF0u, 640, 480, 640, 480},
    };
    for (const auto& c : cases) {
        grClipWindow(c.minx, c.miny, c.maxx, c.maxy);
        EXPECT_TRUE(scissorIs(c.l, c.t, c.r, c.b)) << c.minx << " " << c.miny << " " << c.maxx << " " << c.maxy;
        // The record keeps the arguments as passed, neither clamped nor reordered. Only the
        // device's scissor carries the corrected rectangle.
        EXPECT_EQ(gState.clipWindow[0], c.minx);
        EXPECT_EQ(gState.clipWindow[1], c.miny);
        EXPECT_EQ(gState.clipWindow[2], c.maxx);
        EXPECT_EQ(gState.clipWindow[3], c.maxy);
    }
}

TEST_F(Setters, ClipWindowScissorLowerLeftAtScaleOne) {
    ASSERT_EQ(openGlide(0, 1), FXTRUE);
    // With the origin at the lower left the vertical edges swap roles: top is 480 - maxy and
    // bottom is 480 - miny. For 20 to 400 that gives 80 to 460. The heights must be clamped to 480
    // before the subtraction, because 480 - 600 would wrap in unsigned arithmetic; clamped, the
    // window from 500 to 600 gives top 0 and bottom 0.
    const struct { uint32_t minx, miny, maxx, maxy; LONG l, t, r, b; } cases[] = {
        {0, 0, 640, 240, 0, 240, 640, 480},
        {10, 20, 300, 400, 10, 80, 300, 460},
        {0, 0, 640, 600, 0, 0, 640, 480},        // above the top: clamped, not wrapped
        {0, 500, 640, 600, 0, 0, 640, 0},        // wholly above: empty at the top edge
        {0, 0, 640, 0xFFFFFFFFu, 0, 0, 640, 480},
    };
    for (const auto& c : cases) {
        grClipWindow(c.minx, c.miny, c.maxx, c.maxy);
        EXPECT_TRUE(scissorIs(c.l, c.t, c.r, c.b)) << c.minx << " " << c.miny << " " << c.maxx << " " << c.maxy;
    }
}

TEST_F(Setters, ClipWindowStaysTheSameAcrossSwapsAndBufferChanges) {
    ASSERT_EQ(openGlide(0, 1), FXTRUE);
    grClipWindow(10, 20, 300, 400);
    // The loop below compares against this same rectangle, so a wrong start would make each later
    // failure misleading. ASSERT stops the test instead.
    ASSERT_TRUE(scissorIs(10, 80, 300, 460));
    // Binding a render target in Direct3D 9 can reset the scissor to the whole surface, so the
    // window has to survive every swap and both buffer selections without a new grClipWindow call.
    for (int i = 0; i < 4; ++i) {
        grBufferSwap(0);
        EXPECT_TRUE(scissorIs(10, 80, 300, 460)) << "after swap " << i;
    }
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);
    EXPECT_TRUE(scissorIs(10, 80, 300, 460));
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_TRUE(scissorIs(10, 80, 300, 460));
    // The record must still hold the Glide coordinates 20 and 400. Had the flipped values 80 and
    // 460 been stored, using them again would flip them a second time.
    EXPECT_EQ(gState.clipWindow[1], 20u);
    EXPECT_EQ(gState.clipWindow[3], 400u);
}

TEST_F(Setters, ClipWindowIntoATextureBufferIsUnscaled) {
    ASSERT_EQ(openGlide(0, 1), FXTRUE);
    // The flag is set by hand, without a texture buffer being bound, and is cleared straight after
    // the call so that nothing later in the test or in the close sees it.
    gRenderToTexture = 1;
    grClipWindow(4, 8, 100, 200);
    gRenderToTexture = 0;
    // The lower-left flip still applies and uses the height 480: 480 - 200 = 280 and 480 - 8 =
    // 472. The horizontal edges pass through unchanged.
    EXPECT_TRUE(scissorIs(4, 280, 100, 472));
}

// ---- Depth buffer --------------------------------------------------------------------------------

D3DFORMAT boundDepthFormat(IDirect3DSurface9** boundOut) {
    IDirect3DSurface9* bound = NULL;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // GetDepthStencilSurface adds a reference, which is released before returning. The pointer
    // handed back through boundOut is therefore meant for comparison and not for use or another
    // Release. When no surface is bound it is NULL and the format is D3DFMT_UNKNOWN.
    if (SUCCEEDED(gDevice->GetDepthStencilSurface(&bound)) && bound != NULL) {
        D3DSURFACE_DESC d;
        if (SUCCEEDED(bound->GetDesc(&d))) {
            format = d.Format;
        }
        bound->Release();
    }
    *boundOut = bound;
    return format;
}

TEST_F(Setters, DepthModeSwitchesTheDepthSurface) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // The table's first row expects a switch to 16 bits, which proves something only if the open
    // started with 24.
    ASSERT_EQ(gDepthFormat, D3DFMT_D24S8);
    // The rows depend on their order, because each starts from the surface the previous one left.
    // Modes 1 and 3 want 16 bits, 2 and 4 want 24. Mode 0 has no wish of its own: in the last row
    // it keeps the 24-bit surface. The W buffer modes expect D3DZB_TRUE as well, not D3DZB_USEW.
    const struct { uint32_t mode; int32_t depth24; D3DFORMAT format; DWORD zenable; } cases[] = {
        {1, 0, D3DFMT_D16, D3DZB_TRUE},     // Z buffer: 16 bits
        {2, 0, D3DFMT_D24S8, D3DZB_TRUE},   // W buffer: 24 bits
        {3, 0, D3DFMT_D16, D3DZB_TRUE},
        {4, 0, D3DFMT_D24S8, D3DZB_TRUE},
        {1, 0, D3DFMT_D16, D3DZB_TRUE},
        {0, 1, D3DFMT_D24S8, D3DZB_FALSE},  // 24-bit depth mode moves even a disabled buffer
        {1, 1, D3DFMT_D24S8, D3DZB_TRUE},   // and keeps the Z buffer at 24 bits
        {0, 0, D3DFMT_D24S8, D3DZB_FALSE},
    };
    for (const auto& c : cases) {
        gDepth24 = c.depth24;
        grDepthBufferMode(c.mode);
        IDirect3DSurface9* bound = NULL;
        EXPECT_EQ(boundDepthFormat(&bound), c.format) << "mode " << c.mode;
        // Slot 2 of gBufferSurfaces must name the surface that is really bound. A switch that
        // replaced one without the other would leave a stale pointer behind.
        EXPECT_EQ(bound, gBufferSurfaces[2]) << "mode " << c.mode;
        EXPECT_EQ(gDepthFormat, c.format) << "mode " << c.mode;
        EXPECT_EQ(deviceState(D3DRS_ZENABLE), c.zenable) << "mode " << c.mode;
        EXPECT_EQ(gState.depthBufferMode, c.mode);
    }
    // gDepth24 is a global that outlives this test, so it is put back to keep later tests on the
    // 16-bit choice for a Z buffer.
    gDepth24 = 0;
}

TEST_F(Setters, FailedDepthSwitchKeepsTheOldSurface) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    IDirect3DSurface9* before = gBufferSurfaces[2];
    ASSERT_NE(before, (IDirect3DSurface9*)NULL);
    const uint32_t width = gOutputWidth;
    // Creating a surface of zero width fails, which forces the error path without a special hook.
    // The real width is put back right after the call, so later code and the second attempt work
    // with the true size.
    gOutputWidth = 0;   // no surface of that size can be made
    grDepthBufferMode(1);
    gOutputWidth = width;
    IDirect3DSurface9* bound = NULL;
    EXPECT_EQ(boundDepthFormat(&bound), D3DFMT_D24S8);
    // The old surface must be let go only after a new one exists. If it were released first, this
    // failure would leave the device without a depth buffer or gBufferSurfaces[2] pointing at a
    // freed surface.
    EXPECT_EQ(bound, before);
    EXPECT_EQ(gBufferSurfaces[2], before);
    EXPECT_EQ(gDepthFormat, D3DFMT_D24S8);
    // The mode asked for a Z buffer, and depth testing stays on with the old 24-bit surface: a
    // failed format switch is no reason to disable it.
    EXPECT_EQ(deviceState(D3DRS_ZENABLE), (DWORD)D3DZB_TRUE);
    // The next change tries again and succeeds.
    grDepthBufferMode(3);
    // Mode 3 wants 16 bits just like the failed mode 1, but it is a different value, so the
    // unchanged-value check cannot swallow the second attempt.
    EXPECT_EQ(gDepthFormat, D3DFMT_D16);
    EXPECT_EQ(boundDepthFormat(&bound), D3DFMT_D16);
}

TEST_F(Setters, DepthModeLeavesAReadBackDepthFormatAlone) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    IDirect3DSurface9* before = gBufferSurfaces[2];
    // Only the recorded format is altered; the device keeps its real surface. Modes 1 and 2 ask
    // for 16 and 24 bits, so at least one of them would replace the surface if the setter looked
    // just at whether the format differs. The true format is written back at the end.
    gDepthFormat = D3DFMT_D32F_LOCKABLE;   // as a depth read-back may leave it
    grDepthBufferMode(1);
    grDepthBufferMode(2);
    EXPECT_EQ(gBufferSurfaces[2], before);
    EXPECT_EQ(gDepthFormat, D3DFMT_D32F_LOCKABLE);
    gDepthFormat = D3DFMT_D24S8;
}

TEST(DepthBias, LowSixteenBitsAndTheTwoReplacedLevels) {
    // Levels -10 and -16 are stored as -50 unless the constant colour is exactly 0x00808080;
    // 0x00808081 is already enough to bring the replacement back. The level is cut to 16 signed
    // bits before it is compared, so 0x0001FFF6 becomes 0xFFF6, which is -10, and ends as -50.
    // 0x00018000 becomes 0x8000, which is -32768.
    const struct { uint32_t constant; FxI32 level; int16_t stored; } cases[] = {
        {0, -10, -50}, {0, -16, -50}, {0, -11, -11}, {0, 0, 0}, {0, 1000, 1000},
        {0x00808080u, -10, -10}, {0x00808080u, -16, -16}, {0x00808081u, -16, -50},
        {0, 0x0001FFF6, -50},            // low 16 bits are -10
        {0, 0x00018000, -32768}, {0, 0x7FFF, 32767},
    };
    for (const auto& c : cases) {
        // The constant is written into the record directly because this test opens no device, and
        // grConstantColorValue records nothing without one.
        gState.constantColor = c.constant;
        grDepthBiasLevel(c.level);
        EXPECT_EQ(gState.depthBiasLevel, c.stored) << "level " << c.level << " constant " << c.constant;
    }
    gState.constantColor = 0;
}

// ---- The setter convention -----------------------------------------------------------------------

struct ConventionCase {
    const char* name;
    void (*callRecorded)();   // calls the setter with the values it recorded
    // One device state that the setter writes, used as a probe. Some setters write more:
    // grAlphaBlendFunction is watched through its RGB source factor alone.
    D3DRENDERSTATETYPE state;
};

// The lambdas capture nothing and read gState at the moment they are called, so each passes
// whatever the setter recorded last. That lets one table serve several tests with different
// starting values.
const ConventionCase kConventionCases[] = {
    {"grDepthBufferFunction", [] { grDepthBufferFunction(gState.depthFunction); }, D3DRS_ZFUNC},
    {"grDepthMask", [] { grDepthMask((FxBool)gState.depthMask); }, D3DRS_ZWRITEENABLE},
    {"grDepthBufferMode", [] { grDepthBufferMode(gState.depthBufferMode); }, D3DRS_ZENABLE},
    {"grAlphaTestFunction", [] { grAlphaTestFunction(gState.alphaTestFunction); }, D3DRS_ALPHAFUNC},
    {"grAlphaTestReferenceValue", [] { grAlphaTestReferenceValue(gState.alphaTestRef); }, D3DRS_ALPHAREF},
    {"grAlphaBlendFunction",
     [] { grAlphaBlendFunction(gState.blendFactors[0], gState.blendFactors[1], gState.blendFactors[2], gState.blendFactors[3]); },
     D3DRS_SRCBLEND},
    {"grCullMode", [] { grCullMode(gState.cullMode); }, D3DRS_CULLMODE},
    {"grDitherMode", [] { grDitherMode(gState.ditherMode); }, D3DRS_DITHERENABLE},
    {"grColorMask", [] { grColorMask((FxBool)gState.colorMask[0], (FxBool)gState.colorMask[1]); }, D3DRS_COLORWRITEENABLE},
};

TEST_F(Setters, UnchangedValueIssuesNothingUnlessForced) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // These calls move several setters to chosen values first, so that the loop works with states
    // a test has set and not just with those of the open.
    grCullMode(2);
    grDitherMode(1);
    grAlphaBlendFunction(1, 5, 4, 0);
    grAlphaTestFunction(3);
    grAlphaTestReferenceValue(40);
    grDepthBufferMode(1);
    for (const ConventionCase& c : kConventionCases) {
        const DWORD set = deviceState(c.state);
        // The device is changed directly, so the record still holds the old value. 0x5A is not a
        // value that any of the listed setters has set, so if it survives the next call, that call
        // issued nothing for this state.
        gDevice->SetRenderState(c.state, 0x5A);   // changed behind the setter's back
        c.callRecorded();
        EXPECT_EQ(deviceState(c.state), 0x5Au) << c.name << " issued an unchanged value";
        // The force flag makes a setter write even when its value equals the record, which is what
        // a replay onto an altered device needs. It must return to 0 before the next case, or that
        // case's first call would write as well and look like a failure.
        gForceState = 1;
        c.callRecorded();
        gForceState = 0;
        EXPECT_EQ(deviceState(c.state), set) << c.name << " did not re-apply under the force flag";
    }
    // The clip window and the constant colour the same way.
    grClipWindow(1, 2, 30, 40);
    // The scissor and the shader constant are not render states, so the table cannot probe them.
    // The same steps are done by hand: change the device directly, repeat the call, then repeat it
    // under the force flag.
    RECT other = {5, 5, 6, 6};
    gDevice->SetScissorRect(&other);
    grClipWindow(1, 2, 30, 40);
    EXPECT_TRUE(scissorIs(5, 5, 6, 6));
    gForceState = 1;
    grClipWindow(1, 2, 30, 40);
    gForceState = 0;
    EXPECT_TRUE(scissorIs(1, 2, 30, 40));
    grConstantColorValue(0x00FF0000u);
    // In ARGB 0x00FF0000 gives (1, 0, 0, 0), so an all-zero constant differs from it in red and
    // shows whether the repeated call wrote c0.
    const float zero[4] = {0, 0, 0, 0};
    gDevice->SetPixelShaderConstantF(0, zero, 1);
    grConstantColorValue(0x00FF0000u);
    EXPECT_TRUE(constantIs(0, 0, 0, 0, 0));
    gForceState = 1;
    grConstantColorValue(0x00FF0000u);
    gForceState = 0;
    EXPECT_TRUE(constantIs(0, 1, 0, 0, 0));
}

// One value for each of a handful of replayed setters.
struct ReplayedValues {
    uint32_t cull, blend[4], depthMode, depthFunction, alphaFunction, alphaRef, clip[4], constant;
};

void applyValues(const ReplayedValues& v) {
    // Everything goes through the exported setters and not into gState, so the record and the
    // device move together. Applying a second set therefore really changes the device.
    grCullMode(v.cull);
    grAlphaBlendFunction(v.blend[0], v.blend[1], v.blend[2], v.blend[3]);
    grDepthBufferMode(v.depthMode);
    grDepthBufferFunction(v.depthFunction);
    grAlphaTestFunction(v.alphaFunction);
    grAlphaTestReferenceValue((GrAlpha_t)v.alphaRef);
    grClipWindow(v.clip[0], v.clip[1], v.clip[2], v.clip[3]);
    grConstantColorValue(v.constant);
}

TEST_F(Setters, RestoredStateReachesTheDevice) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // The two sets give each setter different arguments. Anything the restore failed to reissue
    // would still show the second set on the device.
    const ReplayedValues saved = {GR_CULL_POSITIVE, {GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO},
                                  GR_DEPTHBUFFER_WBUFFER, GR_CMP_GEQUAL, GR_CMP_GREATER, 0x33, {10, 20, 30, 40}, 0x00FF0000u};
    const ReplayedValues other = {0, {GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO},
                                  GR_DEPTHBUFFER_ZBUFFER, GR_CMP_LESS, GR_CMP_ALWAYS, 0, {0, 0, 640, 480}, 0};
    applyValues(saved);
    GrState block;
    grGlideGetState(&block);
    applyValues(other);
    grGlideSetState(&block);
    // The checks read the device, not gState. A restore that copied the saved block into the
    // record and then called the setters normally would find nothing changed and leave the device
    // on the other set; the values have to be forced through.
    EXPECT_EQ(deviceState(D3DRS_CULLMODE), (DWORD)D3DCULL_CW);
    EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), (DWORD)TRUE);
    EXPECT_EQ(deviceState(D3DRS_SRCBLEND), (DWORD)D3DBLEND_SRCALPHA);
    EXPECT_EQ(deviceState(D3DRS_DESTBLEND), (DWORD)D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(deviceState(D3DRS_ZFUNC), (DWORD)D3DCMP_GREATEREQUAL);
    // The second set selected the Z buffer and with it a 16-bit surface, so the restore has to
    // switch the depth surface again and not just the enable state.
    EXPECT_EQ(gDepthFormat, D3DFMT_D24S8) << "the W buffer's 24-bit surface is back";
    EXPECT_EQ(deviceState(D3DRS_ALPHATESTENABLE), (DWORD)TRUE);
    EXPECT_EQ(deviceState(D3DRS_ALPHAFUNC), (DWORD)D3DCMP_GREATER);
    EXPECT_EQ(deviceState(D3DRS_ALPHAREF), 0x33u);
    EXPECT_TRUE(scissorIs(10, 20, 30, 40));
    EXPECT_TRUE(constantIs(0, 1, 0, 0, 0));
    // The force flag must be off again after the restore. Left on, each later setter call would
    // write to the device and flush even for an unchanged value.
    EXPECT_EQ(gForceState, 0);
}

// A batch of one (degenerate) triangle, to see which calls draw it first.
void batchOneTriangle() {
    // A flush really draws these three vertices, so they are zeroed to give a triangle without
    // area. Setting the count directly skips the draw calls; a flush brings it back to 0, which is
    // how the tests below detect one.
    memset(gBatchVertices, 0, 3 * sizeof(gBatchVertices[0]));
    gBatchTriangleCount = 1;
}

TEST_F(Setters, ChangesFlushTheBatchAndRecordOnlyChanges) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // The last column is 1 where the batch must be drawn before the change, because its triangles
    // belong to the old state, and 0 where the setter leaves the batch waiting. Most lambdas
    // derive a new value from the recorded one, for example by flipping bit 0, so that the
    // unchanged-value check does not skip them. grColorMaskExt passes red as gColorWriteMask != 1,
    // which turns mask 1 into 0 and any other mask into 1.
    const struct { const char* name; void (*change)(); int flushes; } cases[] = {
        {"grDepthBufferFunction", [] { grDepthBufferFunction(gState.depthFunction ^ 1); }, 1},
        {"grDepthMask", [] { grDepthMask(!gState.depthMask); }, 1},
        {"grDepthBufferMode", [] { grDepthBufferMode(gState.depthBufferMode == 1 ? 2 : 1); }, 1},
        {"grAlphaBlendFunction", [] { grAlphaBlendFunction(gState.blendFactors[0] ^ 1, 0, 4, 0); }, 1},
        {"grAlphaBlendFunctionExt", [] { grAlphaBlendFunctionExt(4, 0, 0, 4, 0, 0); }, 1},
        {"grAlphaTestFunction", [] { grAlphaTestFunction(gState.alphaTestFunction ^ 1); }, 1},
        {"grAlphaTestReferenceValue", [] { grAlphaTestReferenceValue(gState.alphaTestRef ^ 1); }, 1},
        {"grCullMode", [] { grCullMode(gState.cullMode == 1 ? 2 : 1); }, 1},
        {"grColorMask", [] { grColorMask(!gState.colorMask[0], FXTRUE); }, 1},
        {"grColorMaskExt", [] { grColorMaskExt(gColorWriteMask != 1, 0, 0, 0); }, 1},
        {"grClipWindow", [] { grClipWindow(0, 0, gState.clipWindow[2] ^ 1, 100); }, 1},
        {"grConstantColorValue", [] { grConstantColorValue(gState.constantColor ^ 1); }, 1},
        {"grConstantColorValueExt", [] { grConstantColorValueExt(0, 0); }, 1},
        {"grFogColorValue", [] { grFogColorValue(gState.fogColor ^ 1); }, 1},
        {"grStencilFuncExt", [] { grStencilFuncExt(gStencilFunction ^ 1, 0, 0xFF); }, 1},
        {"grStencilMaskExt", [] { grStencilMaskExt(gStencilWriteMask ^ 1); }, 1},
        {"grStencilOpExt", [] { grStencilOpExt(gStencilFailOp ^ 1, 0, 0); }, 1},
        {"grDitherMode", [] { grDitherMode(gState.ditherMode == 1 ? 0 : 1); }, 0},
        {"grDepthBiasLevel", [] { grDepthBiasLevel(gState.depthBiasLevel + 1); }, 0},
        {"grFogTable", [] { static GrFog_t t[64]; grFogTable(t); }, 0},
        {"grChromakeyMode", [] { grChromakeyMode(!gState.chromakeyMode); }, 0},
        {"grChromakeyValue", [] { grChromakeyValue(gState.chromakeyValue + 1); }, 0},
        {"grChromaRangeModeExt", [] { grChromaRangeModeExt(!gChromaRangeMode); }, 0},
        {"grChromaRangeExt", [] { grChromaRangeExt(1, 2, 0); }, 0},
        {"grTexChromaModeExt", [] { grTexChromaModeExt(0, !gTexChromaMode[0]); }, 0},
        {"grTexChromaRangeExt", [] { grTexChromaRangeExt(1, 1, 2, 0); }, 0},
        {"grDepthRange", [] { grDepthRange(0.25f, 0.5f); }, 0},
    };
    for (const auto& c : cases) {
        // The batch is filled again for each case, since a flushing setter empties it and the next
        // one would otherwise have nothing to flush.
        batchOneTriangle();
        c.change();
        EXPECT_EQ(gBatchTriangleCount, c.flushes ? 0u : 1u) << c.name;
    }
    // Unchanged values of the flushing setters keep the batch. grColorMask first takes the
    // device's mask back from the extension (a real change).
    grColorMask((FxBool)gState.colorMask[0], (FxBool)gState.colorMask[1]);
    // The same triangle must still be waiting after each repeated call. Flushing for an unchanged
    // value would give the right picture but split batches for nothing.
    for (const ConventionCase& c : kConventionCases) {
        batchOneTriangle();
        c.callRecorded();
        EXPECT_EQ(gBatchTriangleCount, 1u) << c.name << " flushed for an unchanged value";
    }
    // One batch covers all four extension setters: if any of them flushed, the count would be 0 at
    // the end. The values come from the shadows, and the colour mask is taken apart into its red,
    // green, blue and alpha bits to rebuild the arguments.
    batchOneTriangle();
    grStencilFuncExt(gStencilFunction, gStencilRef, gStencilMask);
    grStencilOpExt(gStencilFailOp, gStencilZFailOp, gStencilZPassOp);
    grStencilMaskExt(gStencilWriteMask);
    grColorMaskExt(gColorWriteMask & 1, (gColorWriteMask >> 1) & 1, (gColorWriteMask >> 2) & 1, (gColorWriteMask >> 3) & 1);
    EXPECT_EQ(gBatchTriangleCount, 1u) << "an unchanged extension setter flushed";
    // The made-up triangle is dropped so that it is not drawn by whatever flushes next.
    gBatchTriangleCount = 0;
}

TEST_F(Setters, BlendOperationResetFlushesOnlyWhenTheOperationChanges) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    // SUBTRACT is set for colour alone here, and further down REVSUBTRACT for alpha alone. The
    // plain call has to notice each of the two operations by itself.
    grAlphaBlendFunctionExt(1, 5, GR_BLEND_OP_SUB, 1, 5, GR_BLEND_OP_ADD);
    batchOneTriangle();
    grAlphaBlendFunction(1, 5, 1, 5);   // the same factors: only the operations go back to ADD
    EXPECT_EQ(gBatchTriangleCount, 0u) << "triangles batched under SUBTRACT must be drawn with it";
    // The order matters: the waiting triangle is drawn first and the operation goes back to ADD
    // afterwards.
    EXPECT_EQ(deviceState(D3DRS_BLENDOP), (DWORD)D3DBLENDOP_ADD);
    batchOneTriangle();
    // The factors and both operations already match now, so this call has no reason to touch the
    // batch.
    grAlphaBlendFunction(1, 5, 1, 5);
    EXPECT_EQ(gBatchTriangleCount, 1u) << "nothing changed";
    grAlphaBlendFunctionExt(1, 5, GR_BLEND_OP_ADD, 1, 5, GR_BLEND_OP_REVSUB);
    batchOneTriangle();
    grAlphaBlendFunction(1, 5, 1, 5);
    EXPECT_EQ(gBatchTriangleCount, 0u) << "the alpha operation changed";
    EXPECT_EQ(deviceState(D3DRS_BLENDOPALPHA), (DWORD)D3DBLENDOP_ADD);
    gBatchTriangleCount = 0;
}

TEST_F(Setters, NoDeviceNothingRecordedAndNoCrash) {
    ASSERT_EQ(openGlide(0, 0), FXTRUE);
    grSstWinClose(0);
    // The close must leave gDevice NULL, because that is the condition the setters test. Without
    // it the calls below would be checked against the wrong rule.
    ASSERT_EQ(gDevice, (IDirect3DDevice9*)NULL);
    const GlideState before = gState;
    // The colour mask and the stencil values live outside gState, so the comparison of the whole
    // block cannot cover them and they are saved one by one.
    const uint32_t colorMask = gColorWriteMask, stencilFunc = gStencilFunction, stencilOp = gStencilZPassOp;
    const uint8_t stencilWrite = gStencilWriteMask;
    grDepthBufferMode(2);
    grDepthBufferFunction(5);
    grDepthMask(0);
    grAlphaBlendFunction(1, 5, 1, 5);
    grAlphaBlendFunctionExt(1, 5, 1, 1, 5, 1);
    grAlphaTestFunction(2);
    grAlphaTestReferenceValue(77);
    grCullMode(1);
    grColorMask(0, 0);
    grColorMaskExt(1, 0, 0, 0);
    grDitherMode(2);
    grClipWindow(1, 2, 3, 4);
    grConstantColorValue(0x12345678u);
    grConstantColorValueExt(0, 0x12345678u);
    grFogColorValue(0x12345678u);
    grStencilFuncExt(2, 3, 4);
    grStencilMaskExt(5);
    grStencilOpExt(1, 2, 3);
    // A value recorded without a device would be taken as already set after the next open, if it
    // were still there, and the matching call would be skipped. Comparing the whole block catches
    // a write to any field, not just to those of the setters called here.
    EXPECT_EQ(memcmp(&before, &gState, sizeof(gState)), 0) << "a setter recorded without a device";
    EXPECT_EQ(gColorWriteMask, colorMask);
    EXPECT_EQ(gStencilFunction, stencilFunc);
    EXPECT_EQ(gStencilZPassOp, stencilOp);
    EXPECT_EQ(gStencilWriteMask, stencilWrite);
}

// ---- Chroma, fog table ---------------------------------------------------------------------------

TEST(Chroma, KeyValueAndModeRaiseTheDirtyFlagsWithoutADevice) {
    // Unlike the setters above, the chroma ones record their values and raise flags with no
    // device. The test makes sure it runs in that situation and not on a device left open earlier.
    ASSERT_EQ(gDevice, (IDirect3DDevice9*)NULL);
    const uint32_t format = gColorFormat;
    // Format 0 is ARGB, so 0x00112233 splits into red 0x11, green 0x22 and blue 0x33. The format
    // found at the start is put back at the end because it is a global shared with other tests.
    gColorFormat = 0;
    gTexStateDirty[0] = gTexStateDirty[1] = 0;
    grChromakeyValue(0x00112233u);
    // There is one flag per TMU and each is raised to 1, so a sum of 2 means both. The key is
    // shared by the two texture units.
    EXPECT_EQ(gTexStateDirty[0] + gTexStateDirty[1], 2);
    EXPECT_EQ(gState.chromakeyValue, 0x00112233u);
    EXPECT_EQ(gState.chromakeyBytes[0], 0x11);
    EXPECT_EQ(gState.chromakeyBytes[1], 0x22);
    EXPECT_EQ(gState.chromakeyBytes[2], 0x33);
    gTexStateDirty[0] = gTexStateDirty[1] = 0;
    grChromakeyValue(0x00112233u);
    EXPECT_EQ(gTexStateDirty[0] + gTexStateDirty[1], 2) << "the same value raises the flags again";

    gTexStateDirty[0] = gTexStateDirty[1] = 0;
    // The mode follows the unchanged-value rule and the key value does not: repeating the value
    // raised the flags again, repeating the mode must not. The force flag overrides the rule here
    // too.
    grChromakeyMode(gState.chromakeyMode);
    EXPECT_EQ(gTexStateDirty[0] + gTexStateDirty[1], 0) << "an unchanged mode raises nothing";
    gForceState = 1;
    grChromakeyMode(gState.chromakeyMode);
    gForceState = 0;
    EXPECT_EQ(gTexStateDirty[0] + gTexStateDirty[1], 2);
    gTexStateDirty[0] = gTexStateDirty[1] = 0;
    grChromakeyMode(gState.chromakeyMode ^ 1);
    EXPECT_EQ(gTexStateDirty[0] + gTexStateDirty[1], 2);
    gColorFormat = format;
}

TEST(Chroma, RangesSplitByColourFormatAndIgnoreTheirModeArgument) {
    const uint32_t format = gColorFormat;
    gColorFormat = 2;   // RGBA
    gChromaRangeMode = 0;
    gTexStateDirty[0] = gTexStateDirty[1] = 0;
    // In RGBA the red byte is the highest, so 0x10203040 splits into 0x10, 0x20 and 0x30, and the
    // lowest byte, 0x40, is alpha and is not part of the range. The third argument is 1 so that a
    // setter which applied it would change the mode from the 0 set above.
    grChromaRangeExt(0x10203040u, 0x50607080u, 1);
    EXPECT_EQ(gChromaRangeMode, 0u) << "the mode comes only from grChromaRangeModeExt";
    EXPECT_EQ(gChromaRangeMin, 0x10203040u);
    EXPECT_EQ(gChromaRangeMax, 0x50607080u);
    EXPECT_EQ(gChromaRangeMinR, 0x10);
    EXPECT_EQ(gChromaRangeMinG, 0x20);
    EXPECT_EQ(gChromaRangeMinB, 0x30);
    EXPECT_EQ(gChromaRangeMaxR, 0x50);
    EXPECT_EQ(gChromaRangeMaxG, 0x60);
    EXPECT_EQ(gChromaRangeMaxB, 0x70);
    EXPECT_EQ(gTexStateDirty[0] + gTexStateDirty[1], 2);
    gTexStateDirty[0] = gTexStateDirty[1] = 0;
    grChromaRangeModeExt(1);
    EXPECT_EQ(gChromaRangeMode, 1u);
    EXPECT_EQ(gTexStateDirty[0] + gTexStateDirty[1], 2);

    gColorFormat = 1;   // ABGR
    gTexStateDirty[0] = gTexStateDirty[1] = 0;
    // ABGR has red in the lowest byte: 0x00332211 gives red 0x11, green 0x22 and blue 0x33. The
    // range belongs to TMU 1 alone, so the flag of TMU 0 must stay down; grChromaRangeExt above
    // raises both.
    grTexChromaRangeExt(1, 0x00332211u, 0x00665544u, 1);
    EXPECT_EQ(gTexStateDirty[0], 0);
    EXPECT_EQ(gTexStateDirty[1], 1);
    EXPECT_EQ(gTexChromaRangeMin[1], 0x00332211u);
    EXPECT_EQ(gTexChromaRangeMinR[1], 0x11);
    EXPECT_EQ(gTexChromaRangeMinG[1], 0x22);
    EXPECT_EQ(gTexChromaRangeMinB[1], 0x33);
    EXPECT_EQ(gTexChromaRangeMaxR[1], 0x44);
    EXPECT_EQ(gTexChromaRangeMaxB[1], 0x66);
    // The mode argument was 1 and is ignored here as well. The per-TMU mode changes through
    // grTexChromaModeExt, as the next call shows for TMU 0.
    EXPECT_EQ(gTexChromaMode[1], 0u);
    grTexChromaModeExt(0, 1);
    EXPECT_EQ(gTexChromaMode[0], 1u);
    EXPECT_EQ(gTexStateDirty[0], 1);
    gColorFormat = format;
}

TEST(Chroma, TextureChromaIgnoresTmusOutsideTheTwo) {
    const uint32_t modes[2] = {gTexChromaMode[0], gTexChromaMode[1]};
    const uint32_t mins[2] = {gTexChromaRangeMin[0], gTexChromaRangeMin[1]};
    gTexStateDirty[0] = gTexStateDirty[1] = 0;
    // The TMU is a signed number used to pick an element of a two-entry array. 2 is the first
    // value past the end, while -1 and 0x80000000 are negative and would pass a check that tested
    // the upper limit alone and then index in front of the array.
    const GrChipID_t bad[] = {2, -1, 0x7FFFFFFF, (GrChipID_t)0x80000000};
    for (GrChipID_t tmu : bad) {
        grTexChromaModeExt(tmu, 5);
        grTexChromaRangeExt(tmu, 0xDEADBEEF, 0xDEADBEEF, 0);
    }
    EXPECT_EQ(gTexChromaMode[0], modes[0]);
    EXPECT_EQ(gTexChromaMode[1], modes[1]);
    EXPECT_EQ(gTexChromaRangeMin[0], mins[0]);
    EXPECT_EQ(gTexChromaRangeMin[1], mins[1]);
    // An ignored call must not raise a flag either.
    EXPECT_EQ(gTexStateDirty[0] + gTexStateDirty[1], 0);
}

TEST(FogTable, CopiesSixtyFourBytesAndIgnoresBadPointers) {
    GrFog_t table[64];
    for (int i = 0; i < 64; ++i) {
        // The entries run from 1 to 190, so they fit a byte, all differ and none is 0. A shifted,
        // short or zero-filled copy cannot match.
        table[i] = (GrFog_t)(i * 3 + 1);
    }
    grFogTable(table);
    EXPECT_EQ(memcmp(gFogTable, table, 64), 0);
    grFogTable(NULL);
    // The address 16 is not NULL but lies in the lowest part of the address space, which Windows
    // keeps unmapped. A plain NULL check is not enough to reject it.
    grFogTable((const GrFog_t*)(uintptr_t)16);
    EXPECT_EQ(memcmp(gFogTable, table, 64), 0) << "a bad pointer changed the table";
    // The end of a readable region: only 10 readable bytes before an inaccessible page.
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    // Two neighbouring pages are taken and the second is made inaccessible, so the border between
    // readable and unreadable memory is at a known address.
    uint8_t* pages = (uint8_t*)VirtualAlloc(NULL, 2 * si.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(pages, (uint8_t*)NULL);
    DWORD old;
    VirtualProtect(pages + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old);
    // 0xEE is 238 and does not occur in the table, whose largest entry is 190. If the setter
    // copied the 10 readable bytes before it met the second page, the comparison below would fail.
    // The source must be found bad before anything is stored, or the old table must come through
    // whole.
    memset(pages + si.dwPageSize - 10, 0xEE, 10);
    grFogTable(pages + si.dwPageSize - 10);
    EXPECT_EQ(memcmp(gFogTable, table, 64), 0);
    // MEM_RELEASE requires a size of 0 and frees the whole reservation, the inaccessible page
    // included.
    VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace
