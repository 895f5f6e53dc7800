// Fragment texts of the combine, extension, fog and stipple setters against the tables they
// come from, the joined program text, the cache key's power to tell states apart, and the
// stipple rows drawn from the library's own per-thread sequence.
#include "shader_test_support.h"
#include "render/combine.h"
#include "render/combine_state.h"
#include "render/fog_stipple.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include "glide_exports.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Compares the shader texts that the setters write with expected tables; no device is opened here.
// A setter turns its arguments into a global fragment string, buildShaderText joins those strings
// in a fixed order, and buildShaderKey reduces the state to the words the cache compares. In the
// texts c5 holds zero and c6 one, as the default program defines them. The key cases set key
// against text: two states with different texts must not share a key, or the cache would hand out
// the wrong program. The stipple cases check a random sequence that each thread keeps for itself.
class Fragments : public ::testing::Test {
protected:
    void SetUp() override { resetShaderState(); }
};

// ---- Classic colour and alpha units --------------------------------------------------------

struct CombineCase {
    // Picks the setter and the fragment to compare; the other fields are the arguments in call
    // order, followed by the complete expected text.
    int alphaUnit;
    uint32_t function, factor, local, other;
    FxBool invert;
    const char* text;
};

// The texts share one register plan: r5 local, r6 other, r7 factor, r8 result, r9 output. Function
// 7 with factor 11 sets r7 = 1 - r5.a, and lrp then gives r7 * r6 + (1 - r7) * r5. The colour case
// with factor 10 and local 1 also loads r5.a from v0, which the alpha case does not. An invert of
// 2 leaves a plain mov, since just the value 1 inverts.
TEST_F(Fragments, ClassicCombineCases) {
    const CombineCase cases[] = {
        {0, 3, 8, 0, 0, 0, "mov r5, v0\nmov r6, v0\nmov r7, c6\nmul r8, r7, r6\nmov r9.rgb, r8\n"},
        {0, 7, 11, 1, 1, 0, "mov r5, c0\nmov r6, r4\nsub r7, c6, r5.a\nlrp r8, r7, r6, r5\nmov r9.rgb, r8\n"},
        {0, 7, 10, 1, 1, 0,
         "mov r5, c0\nmov r5.a, v0\nmov r6, r4\nsub r7, c6, r6.a\nlrp r8, r7, r6, r5\nmov r9.rgb, r8\n"},
        {0, 12, 13, 2, 3, 1, "mov r5, c5\nmov r6, c5\nmov r7, c3\nsub r7, c6, r7\nmov r8, c5\nsub r9.rgb, c6, r8\n"},
        {0, 16, 14, 0, 2, 2, "mov r5, v0\nmov r6, c0\nmov r7, c0\nmad r8, r7, -r5, r5\nmov r9.rgb, r8\n"},
        {0, 8, 12, 1, 0, 0,
         "mov r5, c0\nmov r5.a, v0\nmov r6, v0\nsub r7, c6, r4.a\nsub r8, r6, r5\nmul r8, r8, r7\n"
         "add r8, r8, r5.a\nmov r9.rgb, r8\n"},
        {1, 3, 8, 1, 2, 0, "mov r5, c0\nmov r6, c0\nmov r7, c6\nmul r8, r7, r6\nmov r9.a, r8\n"},
        {1, 7, 10, 1, 1, 1, "mov r5, c0\nmov r6, r4\nsub r7, c6, r6.a\nlrp r8, r7, r6, r5\nsub r9.a, c6, r8\n"},
        {1, 9, 5, 0, 1, 0, "mov r5, v0\nmov r6, r4\nmov r7, r4\nsub r8, c6, r7\nmul r8, r8, r5\nmov r9.a, r8\n"},
        {1, 7, 11, 1, 0, 0, "mov r5, c0\nmov r6, v0\nsub r7, c6, r5.a\nlrp r8, r7, r6, r5\nmov r9.a, r8\n"},
    };
    for (const CombineCase& c : cases) {
        if (c.alphaUnit) {
            grAlphaCombine(c.function, c.factor, c.local, c.other, c.invert);
            EXPECT_STREQ(gFragAlphaCombine, c.text) << c.function << "," << c.factor;
        } else {
            grColorCombine(c.function, c.factor, c.local, c.other, c.invert);
            EXPECT_STREQ(gFragColorCombine, c.text) << c.function << "," << c.factor;
        }
    }
}

TEST_F(Fragments, CombineFactorAndFunctionRows) {
    const char* const factorRows[] = {
        "mov r7, c5\n", "mov r7, r5\n", "mov r7, r6.a\n", "mov r7, r5.a\n", "mov r7, r4.a\n",
        "mov r7, r4\n", "mov r7, c0\n", "mov r7, c0\n", "mov r7, c6\n", "sub r7, c6, r5\n",
        "sub r7, c6, r6.a\n", "sub r7, c6, r5.a\n", "sub r7, c6, r4.a\n",
        "mov r7, c3\nsub r7, c6, r7\n", "mov r7, c0\n", "mov r7, c0\n"};
    // Function 3 multiplies factor by other, so the factor line is the one part of the text that
    // changes from round to round.
    for (uint32_t f = 0; f < 16; f++) {
        grColorCombine(3, f, 0, 0, 0);
        EXPECT_EQ(std::string(gFragColorCombine),
                  std::string("mov r5, v0\nmov r6, v0\n") + factorRows[f] + "mul r8, r7, r6\nmov r9.rgb, r8\n")
            << "factor " << f;
    }
    // A value far past the table must end in the same c0 row as 6, 7, 14 and 15, not in a read
    // beyond its end.
    grColorCombine(3, 0xFFFFFFFFu, 0, 0, 0);
    EXPECT_NE(strstr(gFragColorCombine, "mov r7, c0\n"), nullptr);

    // Codes 10 to 15 and 17 produce zero through c5. Code 16 computes r5 * (1 - r7) by adding the
    // negated product to r5.
    const char* const functionRows[] = {
        "mov r8, c5\n", "mov r8, r5\n", "mov r8, r5.a\n", "mul r8, r7, r6\n", "mad r8, r7, r6, r5\n",
        "mad r8, r7, r6, r5.a\n", "sub r8, r6, r5\nmul r8, r8, r7\n", "lrp r8, r7, r6, r5\n",
        "sub r8, r6, r5\nmul r8, r8, r7\nadd r8, r8, r5.a\n", "sub r8, c6, r7\nmul r8, r8, r5\n",
        "mov r8, c5\n", "mov r8, c5\n", "mov r8, c5\n", "mov r8, c5\n", "mov r8, c5\n", "mov r8, c5\n",
        "mad r8, r7, -r5, r5\n", "mov r8, c5\n"};
    for (uint32_t f = 0; f < 18; f++) {
        grAlphaCombine(f, 8, 0, 1, 0);
        EXPECT_EQ(std::string(gFragAlphaCombine),
                  std::string("mov r5, v0\nmov r6, r4\nmov r7, c6\n") + functionRows[f] + "mov r9.a, r8\n")
            << "function " << f;
    }
}

TEST_F(Fragments, CombineLocalAndOtherRows) {
    const char* const otherRows[] = {"mov r6, v0\n", "mov r6, r4\n", "mov r6, c0\n", "mov r6, c5\n", "mov r6, c5\n"};
    // Function 1 copies the local operand, yet the other operand is still loaded, so its rows can
    // be read from the text.
    for (uint32_t o = 0; o < 5; o++) {
        grColorCombine(1, 0, 2, o, 0);
        EXPECT_EQ(std::string(gFragColorCombine),
                  std::string("mov r5, c5\n") + otherRows[o] + "mov r7, c5\nmov r8, r5\nmov r9.rgb, r8\n");
    }
    // Local 7 has no row of its own and reads zero, as local 2 does.
    grColorCombine(1, 0, 7, 0, 0);
    EXPECT_STREQ(gFragColorCombine, "mov r5, c5\nmov r6, v0\nmov r7, c5\nmov r8, r5\nmov r9.rgb, r8\n");
    grAlphaCombine(1, 0, 1, 0, 0);
    EXPECT_STREQ(gFragAlphaCombine, "mov r5, c0\nmov r6, v0\nmov r7, c5\nmov r8, r5\nmov r9.a, r8\n");
}

TEST_F(Fragments, ClassicCombineRebuildsOnlyOnChange) {
    // The first call puts the arguments on record; from then on the dirty flag tells whether a
    // repeat rebuilt the text.
    grColorCombine(4, 1, 0, 1, 0);
    gShaderDirty = 0;
    grColorCombine(4, 1, 0, 1, 0);
    EXPECT_EQ(gShaderDirty, 0) << "unchanged arguments must not rebuild";

    gForceState = 1;
    grColorCombine(4, 1, 0, 1, 0);
    gForceState = 0;
    EXPECT_EQ(gShaderDirty, 1) << "the force flag rebuilds";

    grColorCombineExt(9, 1, 0, 0, 8, 0, 0, 0, 0, 0);
    ASSERT_EQ(gColorCombineExtActive, 1);
    gShaderDirty = 0;
    // The arguments still match the classic record, so the extension flag alone must force this
    // rebuild; otherwise the extension's text would stay in place.
    grColorCombine(4, 1, 0, 1, 0);
    EXPECT_EQ(gShaderDirty, 1) << "after the extension the classic call rebuilds";
    EXPECT_EQ(gColorCombineExtActive, 0);
    EXPECT_STREQ(gFragColorCombine, "mov r5, v0\nmov r6, r4\nmov r7, r5\nmad r8, r7, r6, r5\nmov r9.rgb, r8\n");

    grAlphaCombineExt(8, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    gShaderDirty = 0;
    // These are the default alpha arguments, so here too nothing but the extension flag can cause
    // the rebuild.
    grAlphaCombine(3, 8, 1, 2, 0);
    EXPECT_EQ(gShaderDirty, 1);
    EXPECT_EQ(gAlphaCombineExtActive, 0);
}

// ---- Classic texture units -----------------------------------------------------------------

TEST_F(Fragments, TexCombineCases) {
    // After the TMU come colour function and factor, alpha function and factor, then the two
    // inverts. TMU0's colour text begins by copying r4, the result of TMU1, to r0, where it serves
    // as the other operand. The alpha text has no such copy and depends on the colour text having
    // run before it.
    grTexCombine(1, 1, 0, 1, 10, 0, 0);
    EXPECT_STREQ(gFragTmu1Alpha, "mov r2, c6\nmov r3, r0\nmov r4.a, r3\n");
    EXPECT_STREQ(gFragTmu1Rgb, "mov r2, c5\nmov r3, r0\nmov r4.rgb, r3\n");

    grTexCombine(0, 3, 8, 12, 2, 1, 0);
    EXPECT_STREQ(gFragTmu0Rgb, "mov r0, r4\nmov r2, c6\nmul r3, r2, r0\nsub r4.rgb, c6, r3\n");
    EXPECT_STREQ(gFragTmu0Alpha, "mov r2, r0.a\nmov r3, r1\nmov r4.a, r3\n");

    // Factor 12 takes two steps to reach 1 - c3. Function 8 then gives (0 - r0) * r2 + r0.a,
    // because TMU1 has no other input and reads c5 in its place.
    grTexCombine(1, 8, 12, 16, 4, 0, 1);
    EXPECT_STREQ(gFragTmu1Rgb,
                 "mov r2, c3\nsub r2, c6, r2\nsub r3, c5, r0\nmul r3, r3, r2\nadd r3, r3, r0.a\nmov r4.rgb, r3\n");
    EXPECT_STREQ(gFragTmu1Alpha, "mov r2, c3\nmad r3, r2, -r0, r0\nsub r4.a, c6, r3\n");
}

// Factor and function rows of both TMUs, as "TMU0 text | TMU1 text".
TEST_F(Fragments, TexFactorAndFunctionRows) {
    const char* const factorRows[][2] = {
        {"mov r2, c5\n", "mov r2, c5\n"}, {"mov r2, r1\n", "mov r2, r0\n"},
        {"mov r2, r0.a\n", "mov r2, c5.a\n"}, {"mov r2, r1.a\n", "mov r2, r0.a\n"},
        {"mov r2, c4\n", "mov r2, c3\n"}, {"mov r2, c6\n", "mov r2, c6\n"},
        {"mov r2, c6\n", "mov r2, c6\n"}, {"mov r2, c6\n", "mov r2, c6\n"},
        {"mov r2, c6\n", "mov r2, c6\n"}, {"sub r2, c6, r1\n", "sub r2, c6, r0\n"},
        {"sub r2, c6, r0.a\n", "mov r2, c6\n"}, {"sub r2, c6, r1.a\n", "sub r2, c6, r0.a\n"},
        {"mov r2, c4\nsub r2, c6, r2\n", "mov r2, c3\nsub r2, c6, r2\n"},
        {"mov r2, c5\n", "mov r2, c5\n"}, {"mov r2, c6\n", "mov r2, c6\n"}, {"mov r2, c6\n", "mov r2, c6\n"}};
    // Function 0 writes zero without reading r2, so the factor line can vary while the rest of the
    // text stays fixed. The TMUs part ways at factor 2, where TMU1 reads c5.a, and at factor 10,
    // where it reads one.
    for (uint32_t f = 0; f < 16; f++) {
        grTexCombine(0, 0, f, 0, f, 0, 0);
        grTexCombine(1, 0, f, 0, f, 0, 0);
        EXPECT_EQ(std::string(gFragTmu0Rgb), std::string("mov r0, r4\n") + factorRows[f][0] + "mov r3, c5\nmov r4.rgb, r3\n") << f;
        EXPECT_EQ(std::string(gFragTmu0Alpha), std::string(factorRows[f][0]) + "mov r3, c5\nmov r4.a, r3\n") << f;
        EXPECT_EQ(std::string(gFragTmu1Rgb), std::string(factorRows[f][1]) + "mov r3, c5\nmov r4.rgb, r3\n") << f;
        EXPECT_EQ(std::string(gFragTmu1Alpha), std::string(factorRows[f][1]) + "mov r3, c5\nmov r4.a, r3\n") << f;
    }
    const char* const functionRows[][2] = {
        {"mov r3, c5\n", "mov r3, c5\n"}, {"mov r3, r1\n", "mov r3, r0\n"},
        {"mov r3, r1.a\n", "mov r3, r0.a\n"}, {"mul r3, r2, r0\n", "mul r3, r2, c5\n"},
        {"mad r3, r2, r0, r1\n", "mad r3, r2, c5, r0\n"}, {"mad r3, r2, r0, r1.a\n", "mad r3, r2, c5, r0.a\n"},
        {"sub r3, r0, r1\nmul r3, r3, r2\n", "sub r3, c5, r0\nmul r3, r3, r2\n"},
        {"lrp r3, r2, r0, r1\n", "lrp r3, r2, c5, r0\n"},
        {"sub r3, r0, r1\nmul r3, r3, r2\nadd r3, r3, r1.a\n", "sub r3, c5, r0\nmul r3, r3, r2\nadd r3, r3, r0.a\n"},
        {"sub r3, c6, r2\nmul r3, r3, r1\n", "sub r3, c6, r2\nmul r3, r3, r0\n"},
        {"mov r3, r1\n", "mov r3, r0\n"}, {"mov r3, r1\n", "mov r3, r0\n"}, {"mov r3, r1\n", "mov r3, r0\n"},
        {"mov r3, r1\n", "mov r3, r0\n"}, {"mov r3, r1\n", "mov r3, r0\n"}, {"mov r3, r1\n", "mov r3, r0\n"},
        {"mad r3, r2, -r1, r1\n", "mad r3, r2, -r0, r0\n"}, {"mov r3, r1\n", "mov r3, r0\n"}};
    // Functions without a row copy the local operand here, whereas the colour and alpha units
    // yield zero for them.
    for (uint32_t f = 0; f < 18; f++) {
        grTexCombine(0, f, 0, f, 0, 1, 1);
        grTexCombine(1, f, 0, f, 0, 1, 1);
        EXPECT_EQ(std::string(gFragTmu0Rgb), std::string("mov r0, r4\nmov r2, c5\n") + functionRows[f][0] + "sub r4.rgb, c6, r3\n") << f;
        EXPECT_EQ(std::string(gFragTmu0Alpha), std::string("mov r2, c5\n") + functionRows[f][0] + "sub r4.a, c6, r3\n") << f;
        EXPECT_EQ(std::string(gFragTmu1Rgb), std::string("mov r2, c5\n") + functionRows[f][1] + "sub r4.rgb, c6, r3\n") << f;
        EXPECT_EQ(std::string(gFragTmu1Alpha), std::string("mov r2, c5\n") + functionRows[f][1] + "sub r4.a, c6, r3\n") << f;
    }
}

TEST_F(Fragments, TexCombineUnchangedAndBadTmu) {
    const std::string tmu0Before = gFragTmu0Rgb;
    gShaderDirty = 0;
    // A TMU number of 2 or -1 must change neither the record nor a text, and the dirty flag stays
    // down.
    grTexCombine(2, 3, 8, 3, 8, 1, 1);
    grTexCombine(-1, 3, 8, 3, 8, 1, 1);
    EXPECT_EQ(gShaderDirty, 0);
    EXPECT_EQ(tmu0Before, gFragTmu0Rgb);
    EXPECT_EQ(gState.texRgbFunction[0], 1u);
    EXPECT_EQ(gState.texRgbFunction[1], 1u);

    grTexCombine(0, 1, 0, 1, 0, 0, 0);
    EXPECT_EQ(gShaderDirty, 0) << "unchanged arguments";

    grTexColorCombineExt(1, 10, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    gShaderDirty = 0;
    grTexCombine(0, 1, 0, 1, 0, 0, 0);
    EXPECT_EQ(gShaderDirty, 1) << "a texture extension flag of either TMU forces the rebuild";
    EXPECT_EQ(gTmu1RgbExtActive, 1) << "TMU0's classic call leaves TMU1's flag";
}

// With lighting on, r9.rgb becomes (r1.a * c0 + (1 - r1.a) * v0) * r1, so the alpha of r1 blends
// between the constant and the diffuse colour.
TEST_F(Fragments, ItrgbLighting) {
    gShaderDirty = 0;
    grAlphaControlsITRGBLighting(1);
    EXPECT_STREQ(gFragItrgbLighting, "lrp r9.rgb, r1.a, c0, v0\nmul r9.rgb, r9, r1\n");
    EXPECT_EQ(gShaderDirty, 1);
    EXPECT_EQ(gState.alphaControlsItrgbLighting, 1u);
    gShaderDirty = 0;
    grAlphaControlsITRGBLighting(0);
    EXPECT_STREQ(gFragItrgbLighting, "");
    EXPECT_EQ(gShaderDirty, 1) << "raised even with lighting off";
    grAlphaControlsITRGBLighting(2);
    EXPECT_STREQ(gFragItrgbLighting, "") << "only exactly 1 switches it on";
}

// ---- Extension units -----------------------------------------------------------------------

const char* const kExtTail[] = {
    "add r8, r2, r5\nmul r8, r6, r8\nadd r9.rgb, r8, r7\n", "add r8, r2, r5\nmul r8, r6, r8\nadd r9.a, r8, r7\n",
    "add r8, r2, r5\nmul r8, r6, r8\nadd r4.rgb, r8, r7\n", "add r8, r2, r5\nmul r8, r6, r8\nadd r4.a, r8, r7\n",
    "add r8, r2, r5\nmul r8, r6, r8\nadd r4.rgb, r8, r7\n", "add r8, r2, r5\nmul r8, r6, r8\nadd r4.a, r8, r7\n"};

// Each unit ends in (r2 + r5) * r6 + r7, that is (a + b) * c + d once the modes are applied. The
// first call therefore gives (v0 + 0) * v0.a + 0.
TEST_F(Fragments, ExtensionCases) {
    grColorCombineExt(9, 1, 0, 0, 8, 0, 0, 0, 0, 0);
    EXPECT_EQ(std::string(gFragColorCombine),
              std::string("mov r2, v0\nmov r3, c5\nmov r5, c5\nmov r6, v0.a\nmov r7, c5\n") + kExtTail[0]);
    EXPECT_EQ(gColorCombineExtActive, 1);

    // Puts each kind of change into one text: (1 - r0 - r1) * (1 - c4) + (1 - r1.a), and the last
    // argument then inverts r4.rgb.
    grTexColorCombineExt(0, 14, 2, 11, 3, 7, 1, 10, 1, 0, 1);
    EXPECT_STREQ(gFragTmu0Rgb,
                 "mov r0, r4\nmov r2, r0\nsub r2, c6, r2\nmov r3, r1\nmov r5, -r3\nmov r6, c4\nsub r6, c6, r6\n"
                 "mov r7, r1.a\nsub r7, c6, r7\nadd r8, r2, r5\nmul r8, r6, r8\nadd r4.rgb, r8, r7\n"
                 "sub r4.rgb, c6, r4\n");
    EXPECT_EQ(gTmu0RgbExtActive, 1);
    EXPECT_EQ(gTmu0AlphaExtActive, 0);

    grTexColorCombineExt(1, 10, 1, 0, 4, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(std::string(gFragTmu1Rgb),
              std::string("mov r2, r0.a\nmov r3, c5\nmov r5, c5\nmov r6, c5\nmov r7, c5\n") + kExtTail[4]);

    // Value 4 for c and d reads r3, the b operand as loaded, so b has to come first in the text.
    grTexAlphaCombineExt(0, 10, 1, 16, 1, 4, 0, 4, 0, 0, 0);
    EXPECT_EQ(std::string(gFragTmu0Alpha),
              std::string("mov r0, r4\nmov r2, r1.a\nmov r3, c2.a\nmov r5, r3\nmov r6, r3\nmov r7, r3\n") + kExtTail[3]);

    // Values 6 and 15 exist for the colour unit but not for alpha, so a, b and c fall to zero and
    // just d, here r4.a, is left for the final invert.
    grAlphaCombineExt(6, 1, 15, 1, 6, 0, 1, 0, 0, 1);
    EXPECT_EQ(std::string(gFragAlphaCombine),
              std::string("mov r2, c5\nmov r3, c5\nmov r5, r3\nmov r6, c5\nmov r7, r4.a\n") + kExtTail[1] +
                  "sub r9.a, c6, r9\n");

    // Mode 4 overwrites the loaded operand with zero, and the shift of 2 leaves no line in the
    // text.
    grColorCombineExt(8, 4, 8, 4, 0, 1, 0, 1, 2, 1);
    EXPECT_EQ(std::string(gFragColorCombine),
              std::string("mov r2, v0.a\nmov r2, c5\nmov r3, v0.a\nmov r5, c5\nmov r6, c5\nsub r6, c6, r6\n"
                          "mov r7, c5\nsub r7, c6, r7\n") + kExtTail[0] + "sub r9.rgb, c6, r9\n");
}

// Each operand table typed as "value: colour alpha tmu0-colour tmu0-alpha tmu1-colour tmu1-alpha";
// values not listed read c5 in every unit.
std::vector<std::string> operandRow(const char* const* table, uint32_t value) {
    // Rows are parsed as a number, a colon and six registers, up to the NULL that ends the table.
    // The registers stand in unit order, so a caller indexes the result with its unit number.
    for (const char* const* row = table; *row != NULL; row++) {
        std::istringstream in(*row);
        uint32_t v;
        char colon;
        in >> v >> colon;
        if (v == value) {
            std::vector<std::string> regs(6);
            for (auto& r : regs) in >> r;
            return regs;
        }
    }
    return std::vector<std::string>(6, "c5");
}

// One table serves both a and b. Rows 13 and 14 read r0 for TMU0 alone, which finds TMU1's result
// there; for TMU1 r0 is its own texel, listed under 10 and 11.
const char* const kAB[] = {
    "1: r4.a r4.a c5 c5 c5 c5", "5: c0.a c0.a c5 c5 c5 c5", "6: c0 c5 c5 c5 c5 c5",
    "8: v0.a v0.a v0.a v0.a v0.a v0.a", "9: v0 c5 v0 c5 v0 c5", "10: c5 c5 r1.a r1.a r0.a r0.a",
    "11: c5 c5 r1 c5 r0 c5", "13: c5 c5 r0.a r0.a c5 c5", "14: c5 c5 r0 c5 c5 c5",
    "15: r4 c5 c5 c5 c5 c5", "16: c5 c5 c2.a c2.a c1.a c1.a", "17: c5 c5 c2 c5 c1 c5", NULL};
// Rows 2, 3 and 4 read r2 and r3, which hold the a and b operands loaded earlier in the same
// fragment. Values 7 and 12 give the same registers.
const char* const kC[] = {
    "1: r4.a r4.a c5 c5 c5 c5", "2: r3.a r3.a c5 c5 c5 c5", "3: r2.a r2.a c5 c5 c5 c5",
    "4: r3 r3 r3 r3 r3 r3", "5: c0.a c0.a c5 c5 c5 c5", "6: c0 c5 c5 c5 c5 c5", "7: c5 c5 c4 c4 c3 c3",
    "8: v0.a v0.a v0.a v0.a v0.a v0.a", "9: v0 c5 v0 c5 v0 c5", "10: c5 c5 r1.a r1.a r0.a r0.a",
    "11: c5 c5 r1 c5 r0 c5", "12: c5 c5 c4 c4 c3 c3", "13: c5 c5 r0.a r0.a c5 c5", "14: c5 c5 r0 c5 c5 c5",
    "15: r4 c5 c5 c5 c5 c5", "16: c5 c5 c2.a c2.a c1.a c1.a", "17: c5 c5 c2 c5 c1 c5", NULL};
// Values such as 8 and 16, which c accepts, read zero as d. Value 1 works for the alpha unit but
// not for colour.
const char* const kD[] = {
    "1: c5 r4.a c5 c5 c5 c5", "2: r3.a r3.a c5 c5 c5 c5", "4: r3 r3 r3 r3 r3 r3", "9: c5 c5 v0 v0 v0 v0",
    "10: c5 c5 r1.a r1.a r0.a r0.a", "15: r4 c5 c5 c5 c5 c5", NULL};

// Calls the unit's own setter, then returns the fragment it wrote.
std::string callExt(int unit, const uint32_t a[10]) {
    // The fragment is a global that a later call overwrites, so it is returned as a string copy.
    switch (unit) {
    case EXT_UNIT_COLOR: grColorCombineExt(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]); return gFragColorCombine;
    case EXT_UNIT_ALPHA: grAlphaCombineExt(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]); return gFragAlphaCombine;
    case EXT_UNIT_TMU0_RGB: grTexColorCombineExt(0, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]); return gFragTmu0Rgb;
    case EXT_UNIT_TMU0_ALPHA: grTexAlphaCombineExt(0, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]); return gFragTmu0Alpha;
    case EXT_UNIT_TMU1_RGB: grTexColorCombineExt(1, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]); return gFragTmu1Rgb;
    default: grTexAlphaCombineExt(1, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]); return gFragTmu1Alpha;
    }
}

TEST_F(Fragments, ExtensionOperandTables) {
    // The unit number picks the setter in callExt, the table column and the tail text, so the
    // EXT_UNIT constants have to keep the order of those columns.
    for (int unit = 0; unit < 6; unit++) {
        const std::string prefix = (unit == EXT_UNIT_TMU0_RGB || unit == EXT_UNIT_TMU0_ALPHA) ? "mov r0, r4\n" : "";
        for (uint32_t v = 0; v < 20; v++) {
            // One value goes to all four operands. 18 has no row, and the last round uses
            // 0xFFFFFFFF, which must read zero as well and not wrap round to a row.
            const uint32_t value = v == 19 ? 0xFFFFFFFFu : v;
            const uint32_t args[10] = {value, 1, value, 1, value, 0, value, 0, 0, 0};
            const std::string expected = prefix + "mov r2, " + operandRow(kAB, value)[unit] + "\n" +
                                         "mov r3, " + operandRow(kAB, value)[unit] + "\nmov r5, r3\n" +
                                         "mov r6, " + operandRow(kC, value)[unit] + "\n" +
                                         "mov r7, " + operandRow(kD, value)[unit] + "\n" + kExtTail[unit];
            EXPECT_EQ(callExt(unit, args), expected) << "unit " << unit << " value " << value;
        }
    }
}

TEST_F(Fragments, ExtensionModeRows) {
    // Mode 1 needs no line for a, since r2 already holds the operand. The modes of b work from r3
    // into r5 and leave r3 as loaded, because c and d may read it.
    const char* const modeA[] = {"mov r2, c5\n", "", "sub r2, c6, r2\n", "mov r2, -r2\n", "mov r2, c5\n", "mov r2, c5\n"};
    const char* const modeB[] = {"mov r5, c5\n", "mov r5, r3\n", "sub r5, c6, r3\n", "mov r5, -r3\n", "mov r5, c5\n", "mov r5, c5\n"};
    for (uint32_t m = 0; m < 6; m++) {
        // 0x80000001 would pass for mode 1 if its upper bits were dropped.
        const uint32_t mode = m == 5 ? 0x80000001u : m;
        grColorCombineExt(9, mode, 6, mode, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(std::string(gFragColorCombine), std::string("mov r2, v0\n") + modeA[m] + "mov r3, c0\n" + modeB[m] +
                                                       "mov r6, c5\nmov r7, c5\n" + kExtTail[0])
            << "mode " << mode;
    }
}

TEST_F(Fragments, ExtensionUnchangedTestAndFlags) {
    grColorCombineExt(9, 1, 0, 0, 8, 0, 0, 0, 0, 0);
    gShaderDirty = 0;
    grColorCombineExt(9, 1, 0, 0, 8, 0, 0, 0, 0, 0);
    EXPECT_EQ(gShaderDirty, 0) << "repeated call returns at once";
    gForceState = 1;
    grColorCombineExt(9, 1, 0, 0, 8, 0, 0, 0, 0, 0);
    gForceState = 0;
    EXPECT_EQ(gShaderDirty, 0) << "the extension ignores the force flag";
    // d takes the value already on record for c, so a comparison of d with the wrong field would
    // miss the change.
    grColorCombineExt(9, 1, 0, 0, 8, 0, 8, 0, 0, 0);
    EXPECT_EQ(gShaderDirty, 1) << "only d changed, to the recorded c";
    EXPECT_EQ(gColorCombineExtD, 8u);
    gShaderDirty = 0;
    grColorCombineExt(9, 1, 0, 0, 8, 0, 8, 0, 2, 0);
    EXPECT_EQ(gShaderDirty, 1) << "the shift is an argument of its own";
    EXPECT_EQ(gColorCombineExtShift, 2u);

    // The texture setters return early only while both TMUs run from the extension.
    grTexColorCombineExt(0, 11, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    gShaderDirty = 0;
    grTexColorCombineExt(0, 11, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(gShaderDirty, 1) << "TMU1 still classic";
    // Once TMU1's colour runs from the extension as well, the same repeated call for TMU0 is
    // recognised as unchanged.
    grTexColorCombineExt(1, 11, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    gShaderDirty = 0;
    grTexColorCombineExt(0, 11, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(gShaderDirty, 0);
    EXPECT_EQ(gTexColorCombineExtA[0], 11u);
    EXPECT_EQ(gTexColorCombineExtA[1], 11u);

    const std::string before0 = gFragTmu0Rgb, before1 = gFragTmu1Rgb;
    grTexColorCombineExt(2, 9, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    grTexAlphaCombineExt(7, 9, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(gShaderDirty, 0);
    EXPECT_EQ(before0, gFragTmu0Rgb);
    EXPECT_EQ(before1, gFragTmu1Rgb);
    EXPECT_EQ(gTmu0AlphaExtActive, 0);
    EXPECT_EQ(gTmu1AlphaExtActive, 0);

    // The classic replay puts every unit back into classic mode.
    resetShaderState();
    // The flags are 0 or 1, so a sum of zero means that all six are down.
    EXPECT_EQ(gColorCombineExtActive + gAlphaCombineExtActive + gTmu0RgbExtActive + gTmu0AlphaExtActive +
                  gTmu1RgbExtActive + gTmu1AlphaExtActive, 0);
}

// ---- Fog and stipple -----------------------------------------------------------------------

TEST(FogFragment, NormalisationAndTexts) {
    // The lrp gives v1.a * r9 + (1 - v1.a) * c7, a blend towards c7. With 4 recorded the c7 term
    // goes and the colour is just scaled by v1.a; with 8 the r9 term goes and (1 - v1.a) * c7
    // remains. Without low mode bits, as for 0x100, 0x200 and 0x300, the text is a plain copy.
    struct Case { uint32_t mode, recorded; const char* text; };
    const Case cases[] = {
        {0, 0, "mov r10, r9\n"},
        {1, 1, "lrp r10.rgb, v1.a, r9, c7\nmov r10.a, r9\n"},
        {2, 2, "lrp r10.rgb, v1.a, r9, c7\nmov r10.a, r9\n"},
        {3, 3, "lrp r10.rgb, v1.a, r9, c7\nmov r10.a, r9\n"},
        {0x202, 6, "mul r10.rgb, v1.a, r9\nmov r10.a, r9\n"},
        {0x102, 0xA, "sub r10, c6, v1\nmul r10.rgb, r10.a, c7\nmov r10.a, r9\n"},
        {0x100, 8, "mov r10, r9\n"},
        {0x200, 4, "mov r10, r9\n"},
        {0x300, 0x104, "mov r10, r9\n"},
        {0x301, 0x105, "mul r10.rgb, v1.a, r9\nmov r10.a, r9\n"},
    };
    char text[FRAGMENT_SMALL_CHARS];
    for (const Case& c : cases) {
        EXPECT_EQ(normaliseFogMode(c.mode), c.recorded) << std::hex << c.mode;
        buildFogFragment(text, sizeof(text), normaliseFogMode(c.mode));
        EXPECT_STREQ(text, c.text) << std::hex << c.mode;
    }
}

TEST_F(Fragments, StippleModeWithoutDevice) {
    gShaderDirty = 0;
    grStippleMode(2);
    // Mode 2 writes the same line as mode 1: the output alpha is scaled by r11, the texel read
    // from the third sampler.
    EXPECT_STREQ(gFragStipple, "mul r9.a, r9, r11\n");
    EXPECT_EQ(gStippleMode, 2u);
    EXPECT_EQ(gShaderDirty, 1);
    gShaderDirty = 0;
    grStippleMode(0);
    EXPECT_STREQ(gFragStipple, "");
    EXPECT_EQ(gShaderDirty, 1);
    // Without a device grFogMode records nothing.
    grFogMode(0x202);
    EXPECT_EQ(gState.fogMode, 0u);
    EXPECT_STREQ(gFragFog, "mov r10, r9\n");
}

// The rows belong to the caller's stack; freshThreadRows waits for the thread to end, so the array
// outlives the writes.
DWORD WINAPI rowsInFreshThread(void* out) {
    drawStippleRows(static_cast<uint32_t*>(out));
    return 0;
}

void freshThreadRows(uint32_t rows[32]) {
    HANDLE t = CreateThread(NULL, 0, rowsInFreshThread, rows, 0, NULL);
    ASSERT_NE(t, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
}

TEST(StippleRows, FreshThreadStartsAtOne) {
    uint32_t rows[32];
    freshThreadRows(rows);
    // 41, 18467, 6334, 26500, then 19169, 15724, 11478, 29358.
    EXPECT_EQ(rows[0], 0x9047317Cu);
    // Row 1 continues with the next four numbers: 15724 << 17 is 0x7AD80000, the odd 19169 sets
    // bit 16, 11478 << 1 is 0x59AC and the even 29358 adds nothing.
    EXPECT_EQ(rows[1], 0x7AD959ACu);

    uint32_t seeded[32];
    // Seeds the test's own thread, whose sequence may already have moved on; the fresh thread
    // needed no seed.
    seedStippleRandom(1);
    drawStippleRows(seeded);
    EXPECT_EQ(memcmp(rows, seeded, sizeof(rows)), 0) << "seed 1 gives the fresh thread's mask";

    // An independent run of the sequence for every row.
    uint32_t state = 1;
    // The product wraps at 32 bits, and the four draws must be taken in this order, since each has
    // its own place in the row.
    auto next = [&state]() { state = state * 214013u + 2531011u; return (state >> 16) & 0x7FFFu; };
    for (int y = 0; y < 32; y++) {
        uint32_t r1 = next(), r2 = next(), r3 = next(), r4 = next();
        EXPECT_EQ(rows[y], (r2 << 17) | ((r1 & 1u) << 16) | (r3 << 1) | (r4 & 1u)) << "row " << y;
    }
}

TEST(StippleRows, ContinuesAndLeavesTheHostGenerator) {
    // srand is called twice with one seed, so the later rand must equal first unless the library
    // drew from the runtime's generator or reseeded it.
    srand(777);
    const int first = rand();
    srand(777);
    seedStippleRandom(5);
    uint32_t a[32], b[32];
    drawStippleRows(a);
    drawStippleRows(b);
    EXPECT_EQ(rand(), first) << "the host's sequence is not reseeded or advanced";
    EXPECT_NE(memcmp(a, b, sizeof(a)), 0) << "a second mask continues the sequence";
    seedStippleRandom(5);
    uint32_t again[32];
    drawStippleRows(again);
    EXPECT_EQ(memcmp(a, again, sizeof(a)), 0);

    // Another thread's sequence is its own: it still starts at 1.
    uint32_t other[32];
    freshThreadRows(other);
    EXPECT_EQ(other[0], 0x9047317Cu);
}

TEST(StippleRows, AlphaBytesOnly) {
    uint32_t rows[32];
    // Even rows have bits 31 and 0 set; odd rows are 0x80000001 >> 1 = 0x40000000, so just texel 1
    // is opaque there. A reversed bit order would light texel 30 instead.
    for (int y = 0; y < 32; y++) rows[y] = 0x80000001u >> (y & 1);
    const int pitch = 136;   // 128 bytes of texels and 8 of padding per row
    // The fill makes a write to a colour byte or to the padding visible.
    std::vector<uint8_t> bits(pitch * 32, 0x5A);
    writeStippleAlpha(bits.data(), pitch, rows);
    EXPECT_EQ(bits[3], 0xFF);            // texel (0, 0): bit 31
    EXPECT_EQ(bits[4 * 31 + 3], 0xFF);   // texel (31, 0): bit 0
    EXPECT_EQ(bits[4 * 1 + 3], 0x00);
    EXPECT_EQ(bits[pitch + 3], 0x00);    // row 1 is shifted by one
    EXPECT_EQ(bits[pitch + 4 + 3], 0xFF);
    EXPECT_EQ(bits[0], 0x5A);
    EXPECT_EQ(bits[1], 0x5A);
    EXPECT_EQ(bits[2], 0x5A);
    for (int y = 0; y < 32; y++)
        for (int i = 128; i < pitch; i++) ASSERT_EQ(bits[y * pitch + i], 0x5A) << "padding of row " << y;
}

// ---- The joined text -----------------------------------------------------------------------

const char kDefaultText[] =
    "ps_2_0\n"
    "dcl_2d s0\ndcl_2d s1\ndcl_2d s2\n"
    "dcl t0.xy\ndcl t1.xy\ndcl t2.xy\n"
    "dcl v0\ndcl v1\n"
    "def c5, 0.0, 0.0, 0.0, 0.0\ndef c6, 1.0, 1.0, 1.0, 1.0\n"
    "texld r0, t0, s0\ntexld r1, t1, s1\ntexld r11, t2, s2\n"
    "mov r10, v0\n"
    "mov r2, c5\nmov r3, r0\nmov r4.rgb, r3\n"
    "mov r2, c5\nmov r3, r0\nmov r4.a, r3\n"
    "mov r0, r4\nmov r2, c5\nmov r3, r1\nmov r4.rgb, r3\n"
    "mov r2, c5\nmov r3, r1\nmov r4.a, r3\n"
    "mov r5, v0\nmov r6, v0\nmov r7, c6\nmul r8, r7, r6\nmov r9.rgb, r8\n"
    "mov r5, c0\nmov r6, c0\nmov r7, c6\nmul r8, r7, r6\nmov r9.a, r8\n"
    "mov r10, r9\n"
    "mov oC0, r10\n";

TEST_F(Fragments, DefaultProgramText) {
    // Comparing the whole text pins the order: TMU1, TMU0, the colour and alpha combines, fog,
    // then the output. TMU1 has to come first because TMU0 takes its result from r4.
    char text[SHADER_TEXT_CHARS];
    const size_t n = buildShaderText(text, sizeof(text));
    EXPECT_STREQ(text, kDefaultText);
    EXPECT_EQ(n, strlen(kDefaultText));
    std::string messages;
    EXPECT_TRUE(assemblesCleanly(text, &messages)) << messages;
}

TEST_F(Fragments, TBufferOutputsAndFragmentOrder) {
    grAlphaControlsITRGBLighting(1);
    grStippleMode(1);
    strcpy(gFragTexAlphaFixup, "mov r8, r1\nmul r9.a, r9, r8\n");
    gTBufferActive = 1;
    char text[SHADER_TEXT_CHARS];
    buildShaderText(text, sizeof(text));
    const std::string s = text;
    // A missing fragment gives npos, the largest size_t, so it breaks the comparison with the one
    // that should follow it.
    const size_t light = s.find("lrp r9.rgb, r1.a, c0, v0\n");
    const size_t stipple = s.find("mul r9.a, r9, r11\n");
    const size_t fixup = s.find("mov r8, r1\n");
    const size_t fog = s.find("mov r10, r9\n");
    ASSERT_NE(light, std::string::npos);
    EXPECT_LT(s.find("mov r9.a, r8\n"), light);
    EXPECT_LT(light, stipple);
    EXPECT_LT(stipple, fixup);
    EXPECT_LT(fixup, fog);
    const std::string tail = "mov r10, r9\nmov oC0, r10\nmov oC1, r10\nmov oC2, r10\nmov oC3, r10";
    ASSERT_GE(s.size(), tail.size());
    EXPECT_EQ(s.substr(s.size() - tail.size()), tail) << "the last output has no line feed";
    std::string messages;
    EXPECT_TRUE(assemblesCleanly(s, &messages)) << messages;
}

TEST_F(Fragments, LongestTextFitsWhole) {
    // Every unit at its longest extension text, every small buffer full to its last byte.
    grColorCombineExt(8, 2, 8, 2, 8, 1, 2, 1, 0, 1);
    grAlphaCombineExt(8, 2, 8, 2, 8, 1, 2, 1, 0, 1);
    grTexColorCombineExt(0, 10, 2, 10, 2, 10, 1, 10, 1, 0, 1);
    grTexAlphaCombineExt(0, 10, 2, 10, 2, 10, 1, 10, 1, 0, 1);
    grTexColorCombineExt(1, 10, 2, 10, 2, 10, 1, 10, 1, 0, 1);
    grTexAlphaCombineExt(1, 10, 2, 10, 2, 10, 1, 10, 1, 0, 1);
    char* smalls[] = {gFragItrgbLighting, gFragStipple, gFragTexAlphaFixup, gFragFog};
    // 250 is the version line and declarations (81), the two defs (54), the three texture reads
    // (52), the move into r10 (12) and four output moves (51), the last without its line feed.
    size_t expected = 250;   // the fixed lines with the T-buffer outputs
    for (char* b : smalls) {
        // Fills the buffer to the most it can hold beside the terminator. The program is measured
        // here, not assembled.
        memset(b, ';', FRAGMENT_SMALL_CHARS - 1);
        b[FRAGMENT_SMALL_CHARS - 1] = '\0';
        expected += FRAGMENT_SMALL_CHARS - 1;
    }
    for (const char* f : {gFragTmu1Rgb, gFragTmu1Alpha, gFragTmu0Rgb, gFragTmu0Alpha, gFragColorCombine, gFragAlphaCombine})
        expected += strlen(f);
    gTBufferActive = 1;
    // Uses the global program buffer instead of a local one, so a length equal to the sum shows
    // that it has room for this case without cutting.
    const size_t n = buildShaderText(gShaderText, sizeof(gShaderText));
    EXPECT_EQ(n, expected);
    EXPECT_EQ(std::string(gShaderText).substr(n - 12), "mov oC3, r10");
}

TEST(TextAppend, Bounded) {
    // Eight bytes leave room for seven characters, so the added text is cut after g.
    char small[8] = "abc";
    appendText(small, sizeof(small), "defghijkl");
    EXPECT_STREQ(small, "abcdefg");
    appendText(small, sizeof(small), "x");
    EXPECT_STREQ(small, "abcdefg");
    // With no terminator present, the search for the end has to stop at the size, and the last
    // byte is given up to close the string.
    char unterminated[4] = {'w', 'x', 'y', 'z'};
    appendText(unterminated, sizeof(unterminated), "q");
    EXPECT_EQ(unterminated[3], '\0') << "an unterminated buffer is closed, not overrun";
    // A NULL target, a size of zero and a NULL source are each ignored.
    appendText(NULL, 4, "q");
    appendText(small, 0, "q");
    appendText(small, sizeof(small), NULL);
    EXPECT_STREQ(small, "abcdefg");
}

// ---- The key -------------------------------------------------------------------------------

struct KeyedText {
    // Held as a vector so that == compares all SHADER_KEY_WORDS words.
    std::vector<uint32_t> key;
    std::string text;
};

KeyedText keyAndText(const std::function<void()>& setup) {
    // Starting from the reset state makes key and text depend on setup alone; both are then taken
    // from that one state.
    resetShaderState();
    setup();
    KeyedText k;
    k.key.resize(SHADER_KEY_WORDS);
    buildShaderKey(k.key.data());
    char text[SHADER_TEXT_CHARS];
    buildShaderText(text, sizeof(text));
    k.text = text;
    return k;
}

void setFog(uint32_t mode) {
    // Sets the record and the fragment together so that key and text describe the same fog;
    // grFogMode would record nothing without a device.
    gState.fogMode = normaliseFogMode(mode);
    buildFogFragment(gFragFog, sizeof(gFragFog), gState.fogMode);
}

// Pairs of states with different texts that a packing by the raw, masked, overlapping fields
// would give one key.
TEST(ShaderKey, PairsThatMustDiffer) {
    struct Pair { const char* what; std::function<void()> a, b; };
    // Many pairs use a number that turns into a valid one when cut to a narrow field: 33 & 31 = 1,
    // 17 & 15 = 1, 5 & 3 = 1, 4 & 3 = 0 and 3 & 1 = 1. The setters send such values to a default
    // row or do not invert, so the key must not pack them by masking.
    const Pair pairs[] = {
        {"colour invert 3 is not an invert", [] { grColorCombine(3, 8, 0, 0, 1); }, [] { grColorCombine(3, 8, 0, 0, 3); }},
        {"alpha invert 3", [] { grAlphaCombine(3, 8, 1, 2, 1); }, [] { grAlphaCombine(3, 8, 1, 2, 3); }},
        {"function 33 is not function 1", [] { grColorCombine(1, 8, 0, 0, 0); }, [] { grColorCombine(33, 8, 0, 0, 0); }},
        {"factor 17 is not factor 1", [] { grColorCombine(3, 1, 0, 0, 0); }, [] { grColorCombine(3, 17, 0, 0, 0); }},
        {"local 5 is not local 1", [] { grAlphaCombine(1, 8, 1, 0, 0); }, [] { grAlphaCombine(1, 8, 5, 0, 0); }},
        {"other 4 is not other 0", [] { grAlphaCombine(3, 8, 0, 0, 0); }, [] { grAlphaCombine(3, 8, 0, 4, 0); }},
        {"tex rgb invert 3", [] { grTexCombine(0, 1, 0, 1, 0, 1, 0); }, [] { grTexCombine(0, 1, 0, 1, 0, 3, 0); }},
        {"tex function 33", [] { grTexCombine(1, 0, 0, 1, 0, 0, 0); }, [] { grTexCombine(1, 32, 0, 1, 0, 0, 0); }},
        {"tex factor 17", [] { grTexCombine(0, 3, 1, 1, 0, 0, 0); }, [] { grTexCombine(0, 3, 17, 1, 0, 0, 0); }},
        {"ext b spills into a mode",
         [] { grColorCombineExt(9, 0, 4, 1, 0, 0, 0, 0, 0, 0); }, [] { grColorCombineExt(9, 1, 0, 1, 0, 0, 0, 0, 0, 0); }},
        {"ext operand 33 is not 1",
         [] { grColorCombineExt(1, 1, 0, 0, 0, 0, 0, 0, 0, 0); }, [] { grColorCombineExt(33, 1, 0, 0, 0, 0, 0, 0, 0, 0); }},
        {"ext mode 5 is not mode 1",
         [] { grColorCombineExt(9, 1, 0, 0, 0, 0, 0, 0, 0, 0); }, [] { grColorCombineExt(9, 5, 0, 0, 0, 0, 0, 0, 0, 0); }},
        {"ext invert 3", [] { grAlphaCombineExt(8, 1, 0, 0, 0, 0, 0, 0, 0, 1); }, [] { grAlphaCombineExt(8, 1, 0, 0, 0, 0, 0, 0, 0, 3); }},
        {"ext word against a classic word of equal bits",
         [] { grTexCombine(0, 1, 0, 1, 0, 0, 0); },
         [] { grTexColorCombineExt(0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0); }},
        {"ext on TMU0 colour alone",
         [] {}, [] { grTexColorCombineExt(0, 11, 1, 0, 0, 0, 0, 0, 0, 0, 0); }},
        {"fog spills into the LOD-blend key", [] { setFog(5); },
         [] { setFog(1); gLodBlendKey = 1; strcpy(gFragTmu0Rgb, "mov r4, r0\n"); gFragTmu0Alpha[0] = '\0'; }},
        {"fog ADD2 against plain", [] { setFog(1); }, [] { setFog(5); }},
        {"stipple mode 4 is on", [] {}, [] { grStippleMode(4); }},
        {"lighting 1 against 3", [] { grAlphaControlsITRGBLighting(1); }, [] { grAlphaControlsITRGBLighting(3); }},
        {"T-buffer outputs", [] {}, [] { gTBufferActive = 1; }},
        {"fix-up source with one key value",
         [] { gDrawKeyBits = 1; strcpy(gFragTexAlphaFixup, "mov r8, r0\nmul r9.a, r9, r8\n"); },
         [] { gDrawKeyBits = 1; strcpy(gFragTexAlphaFixup, "mov r8, r1\nmul r9.a, r9, r8\n"); }},
        {"draw key bits", [] { gDrawKeyBits = 1; strcpy(gFragTexAlphaFixup, "mov r8, r1\nmul r9.a, r9, r8\n"); },
         [] { gDrawKeyBits = 2; strcpy(gFragTexAlphaFixup, "mov r8, r1\nmov r9.a, r8\n"); }},
    };
    for (const Pair& p : pairs) {
        const KeyedText a = keyAndText(p.a), b = keyAndText(p.b);
        ASSERT_NE(a.text, b.text) << p.what << ": the pair must differ in text to mean anything";
        EXPECT_NE(a.key, b.key) << p.what;
    }
}

// Over a spread of states, equal keys always come with equal texts, and states that only differ
// in values of one table row share a key.
TEST(ShaderKey, EqualKeysMeanEqualTexts) {
    std::vector<KeyedText> all;
    // The list mixes codes with rows, gaps such as 11 and 13, and values past the tables such as
    // 33. With 4 values of w and 7 setups it gives 16 * 4 * 7 = 448 states.
    const uint32_t values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 14, 16, 17, 33, 0xFFFFFFFFu};
    for (uint32_t v : values) {
        for (uint32_t w : {0u, 1u, 3u, 9u}) {
            all.push_back(keyAndText([=] { grColorCombine(v, w, v & 3, w & 7, v & 1); }));
            all.push_back(keyAndText([=] { grAlphaCombine(w, v, w & 3, v & 7, w == 1); }));
            all.push_back(keyAndText([=] { grTexCombine(0, v, w, w, v, v & 3, w & 3); }));
            all.push_back(keyAndText([=] { grTexCombine(1, w, v, v, w, w & 3, v & 3); }));
            all.push_back(keyAndText([=] { grColorCombineExt(v, w, w, v, v, w & 1, w, v & 1, v, w & 1); }));
            all.push_back(keyAndText([=] { grTexAlphaCombineExt(1, w, v, v, w, w, v & 1, v, w & 1, w, v & 3); }));
            all.push_back(keyAndText([=] { setFog(v + (w << 8)); grStippleMode(w); }));
        }
    }
    int sameKeys = 0;
    // Compares each pair once. The demand runs one way: equal texts under different keys merely
    // cost another assembly, whereas one key for two texts would draw with the wrong shader.
    for (size_t i = 0; i < all.size(); i++) {
        for (size_t j = i + 1; j < all.size(); j++) {
            if (all[i].key == all[j].key) {
                sameKeys++;
                ASSERT_EQ(all[i].text, all[j].text) << "states " << i << " and " << j << " share a key";
            }
        }
    }
    // If no two keys had matched, the comparison of texts inside the loop would not have run at
    // all.
    EXPECT_GT(sameKeys, 0) << "values of one row fold to one key";
    // Functions 12 and 13 both yield zero and factors 6 and 14 both read c0, so the key can treat
    // the two states as one.
    EXPECT_EQ(keyAndText([] { grColorCombine(12, 6, 0, 0, 0); }).key,
              keyAndText([] { grColorCombine(13, 14, 0, 0, 0); }).key);
    EXPECT_EQ(keyAndText([] { gDrawKeyBits = 2; strcpy(gFragTexAlphaFixup, "mov r8, r0\nmov r9.a, r8\n"); }).key,
              keyAndText([] { gDrawKeyBits = 2; strcpy(gFragTexAlphaFixup, "mov r8, r0\nmov r9.a, r8\n"); }).key)
        << "one fix-up text keeps one number";
}

TEST(ShaderKey, ClassicWordsRepeatAndExtWordsStandAlone) {
    const KeyedText classic = keyAndText([] {});
    // Classic state fills both words of a pair with one value. An extension on one half replaces
    // that word alone, so the two halves can be told apart.
    EXPECT_EQ(classic.key[0], classic.key[1]);
    EXPECT_EQ(classic.key[2], classic.key[3]);
    EXPECT_EQ(classic.key[4], classic.key[5]);
    const KeyedText mixed = keyAndText([] { grTexColorCombineExt(0, 11, 1, 0, 0, 0, 0, 0, 0, 0, 0); });
    EXPECT_NE(mixed.key[0], classic.key[0]);
    EXPECT_EQ(mixed.key[1], classic.key[1]) << "TMU0 alpha still from the classic record";
    for (int w = 2; w < SHADER_KEY_WORDS; w++) EXPECT_EQ(mixed.key[w], classic.key[w]) << w;
}

}  // namespace
