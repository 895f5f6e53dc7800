// Every classic combine value, one unit at a time, and a sweep of the extension operands and
// modes, joined into the full program text and put through D3DXAssembleShader (no device).
#include "shader_test_support.h"
#include "render/combine.h"
#include "render/fog_stipple.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include "glide_exports.h"
#include <gtest/gtest.h>
#include <functional>
#include <string.h>
#include <string>

namespace {

// Checks that the setters, for the argument values swept here, leave fragments that join into a
// program the shader assembler accepts. The path is the same for each combination: expectAssembles
// resets the shared fragment globals, a lambda calls the setters, buildShaderText joins the
// fragments into a local buffer, and assemblesCleanly gives the verdict with the assembler's
// messages. The classic combine sweeps also compare a running count with the product of their loop
// bounds, so a failed or skipped combination shows in the total. One case feeds malformed text to
// prove that the check can fail.
class Assembly : public ::testing::Test {
protected:
    void SetUp() override { resetShaderState(); }

    // Runs setup on the default state and assembles the joined text.
    void expectAssembles(const std::function<void()>& setup, const std::string& what) {
        // The reset comes before each setup so that a fragment left by the previous combination
        // can neither hide nor cause a failure in this one.
        resetShaderState();
        setup();
        char text[SHADER_TEXT_CHARS];
        buildShaderText(text, sizeof(text));
        std::string messages;
        // A failed ASSERT returns from this helper but not from the sweep that called it, so the
        // loops go on and the count stays one short for each failure.
        ASSERT_TRUE(assemblesCleanly(text, &messages)) << what << "\n" << messages << "\n" << text;
        assembled++;
    }
    int assembled = 0;
};

TEST_F(Assembly, TheAssemblerRejectsABrokenText) {
    // Keeps the sweeps below honest: a fragment the assembler cannot read must fail the check.
    strcpy(gFragFog, "mov r10, r99\n");
    char text[SHADER_TEXT_CHARS];
    buildShaderText(text, sizeof(text));
    std::string messages;
    EXPECT_FALSE(assemblesCleanly(text, &messages));
    // Here lrp has two sources where it needs three. The program is joined again because text is a
    // copy of the fragments as they stood before.
    strcpy(gFragFog, "lrp r10.rgb, v1.a, r9\n");
    buildShaderText(text, sizeof(text));
    EXPECT_FALSE(assemblesCleanly(text, &messages)) << "an operand short";
}

// The invert flag follows factor + other, so both settings meet each function, factor and local
// without doubling the 3240 programs.
TEST_F(Assembly, EveryColourCombine) {
    for (uint32_t function = 0; function <= 17; function++)
        for (uint32_t factor = 0; factor <= 14; factor++)
            for (uint32_t local = 0; local <= 2; local++)
                for (uint32_t other = 0; other <= 3; other++)
                    expectAssembles([=] { grColorCombine(function, factor, local, other, (factor + other) & 1); },
                                    "colour " + std::to_string(function) + " " + std::to_string(factor) + " " +
                                        std::to_string(local) + " " + std::to_string(other));
    EXPECT_EQ(assembled, 18 * 15 * 3 * 4);
}

// Here invert follows function + local, so for a fixed function and factor the three local values
// see both settings.
TEST_F(Assembly, EveryAlphaCombine) {
    for (uint32_t function = 0; function <= 17; function++)
        for (uint32_t factor = 0; factor <= 14; factor++)
            for (uint32_t local = 0; local <= 2; local++)
                for (uint32_t other = 0; other <= 3; other++)
                    expectAssembles([=] { grAlphaCombine(function, factor, local, other, (function + local) & 1); },
                                    "alpha " + std::to_string(function) + " " + std::to_string(factor) + " " +
                                        std::to_string(local) + " " + std::to_string(other));
    EXPECT_EQ(assembled, 18 * 15 * 3 * 4);
}

TEST_F(Assembly, EveryTexCombine) {
    for (int tmu = 0; tmu <= 1; tmu++)
        for (uint32_t function = 0; function <= 17; function++)
            for (uint32_t factor = 0; factor <= 14; factor++) {
                // The colour half is swept while the alpha half stays at function 1, factor 0; the
                // call below swaps the roles, so a failure message names the half that broke.
                expectAssembles([=] { grTexCombine(tmu, function, factor, 1, 0, factor & 1, 0); },
                                "tex rgb " + std::to_string(tmu) + " " + std::to_string(function) + " " + std::to_string(factor));
                expectAssembles([=] { grTexCombine(tmu, 1, 0, function, factor, 0, function & 1); },
                                "tex alpha " + std::to_string(tmu) + " " + std::to_string(function) + " " + std::to_string(factor));
            }
    EXPECT_EQ(assembled, 2 * 18 * 15 * 2);
}

TEST_F(Assembly, LightingFogAndStipple) {
    for (uint32_t fog : {0u, 1u, 2u, 3u, 0x101u, 0x201u, 0x102u, 0x202u, 0x300u})
        for (FxBool lighting : {0, 1})
            for (uint32_t stipple : {0u, 1u})
                expectAssembles([=] {
                    // The mode is recorded and its fragment built by hand because grFogMode
                    // records nothing while there is no device.
                    gState.fogMode = normaliseFogMode(fog);
                    buildFogFragment(gFragFog, sizeof(gFragFog), gState.fogMode);
                    grAlphaControlsITRGBLighting(lighting);
                    grStippleMode(stipple);
                }, "fog " + std::to_string(fog));
    expectAssembles([] { gTBufferActive = 1; }, "T-buffer outputs");
}

// Each operand of each extension unit through every table row, and every mode of a and b.
TEST_F(Assembly, ExtensionOperandsAndModes) {
    for (int unit = 0; unit < 6; unit++) {
        for (uint32_t v = 0; v <= 18; v++) {
            for (int operand = 0; operand < 4; operand++) {
                // The order is a, a's mode, b, b's mode, c, c's invert, d, d's invert, shift and
                // final invert, so the operands sit at the even indices 0, 2, 4 and 6.
                uint32_t args[10] = {8, 1, 9, 1, 4, 0, 2, 0, 0, 0};
                args[operand * 2] = v;
                // The low bits of v drive the three inverts: v = 5 inverts c and the final result
                // and leaves d alone.
                args[5] = v & 1;
                args[7] = (v >> 1) & 1;
                args[9] = (v >> 2) & 1;
                expectAssembles([&] {
                    switch (unit) {
                    case 0: grColorCombineExt(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8], args[9]); break;
                    case 1: grAlphaCombineExt(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8], args[9]); break;
                    case 2: grTexColorCombineExt(0, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8], args[9]); break;
                    case 3: grTexAlphaCombineExt(0, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8], args[9]); break;
                    case 4: grTexColorCombineExt(1, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8], args[9]); break;
                    default: grTexAlphaCombineExt(1, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8], args[9]); break;
                    }
                }, "ext unit " + std::to_string(unit) + " operand " + std::to_string(operand) + " value " + std::to_string(v));
            }
        }
        // Mode 4 has no operation of its own and loads the zero constant c5, so the fallback line
        // is assembled too.
        for (uint32_t aMode = 0; aMode <= 4; aMode++)
            for (uint32_t bMode = 0; bMode <= 4; bMode++)
                expectAssembles([=] { grColorCombineExt(9, aMode, 8, bMode, 8, 0, 15, 0, 0, 1); },
                                "ext modes " + std::to_string(aMode) + " " + std::to_string(bMode));
    }
}

}  // namespace
