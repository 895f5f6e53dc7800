// The colour, alpha and texture combine units as ps_2_0 fragments: the text tables, the
// classic setters (grColorCombine, grAlphaCombine, grTexCombine, grAlphaControlsITRGBLighting)
// and the four extension setters of the general (a + b) x c + d form.
#include "render/combine.h"
#include "render/combine_state.h"
#include "render/shader_cache.h"
#include "render/setter.h"
#include "render/state.h"
#include "device/api.h"
#include "device/batch.h"
#include "glide_exports.h"
#include <string.h>

// The fragments depend on each other through registers, which fixes their order. TMU1 reads its
// texel in r0 and leaves its result in r4; TMU0 copies r4 to r0, reads its own texel in r1 and
// writes r4 again; the colour and alpha units read r4 and write r9.rgb and r9.a; the lighting text
// then replaces r9.rgb. No text here writes r1, because the lighting text still needs TMU0's texel
// at the end.
char gFragTmu1Rgb[FRAGMENT_UNIT_CHARS];
char gFragTmu1Alpha[FRAGMENT_UNIT_CHARS];
char gFragTmu0Rgb[FRAGMENT_UNIT_CHARS];
char gFragTmu0Alpha[FRAGMENT_UNIT_CHARS];
char gFragColorCombine[FRAGMENT_UNIT_CHARS];
char gFragAlphaCombine[FRAGMENT_UNIT_CHARS];
char gFragItrgbLighting[FRAGMENT_SMALL_CHARS];

// Each flag is 1 while the matching fragment holds text from an extension setter and 0 while it is
// classic. Setters of both kinds check the flags, since a match with their own record does not
// prove that the fragment still holds their text.
int32_t gColorCombineExtActive;
int32_t gAlphaCombineExtActive;
int32_t gTmu0RgbExtActive;
int32_t gTmu0AlphaExtActive;
int32_t gTmu1RgbExtActive;
int32_t gTmu1AlphaExtActive;

// Arguments of the last grColorCombineExt that took effect. A classic setter leaves them in place
// and only clears the flag, so they can describe a unit that is not active.
uint32_t gColorCombineExtA, gColorCombineExtAMode, gColorCombineExtB, gColorCombineExtBMode;
uint32_t gColorCombineExtC, gColorCombineExtCInvert, gColorCombineExtD, gColorCombineExtDInvert;
uint32_t gColorCombineExtShift, gColorCombineExtInvert;

uint32_t gAlphaCombineExtA, gAlphaCombineExtAMode, gAlphaCombineExtB, gAlphaCombineExtBMode;
uint32_t gAlphaCombineExtC, gAlphaCombineExtCInvert, gAlphaCombineExtD, gAlphaCombineExtDInvert;
uint32_t gAlphaCombineExtShift, gAlphaCombineExtInvert;

// The index is the TMU, so the two texture units are recorded and compared separately.
uint32_t gTexColorCombineExtA[2], gTexColorCombineExtAMode[2], gTexColorCombineExtB[2];
uint32_t gTexColorCombineExtBMode[2], gTexColorCombineExtC[2], gTexColorCombineExtCInvert[2];
uint32_t gTexColorCombineExtD[2], gTexColorCombineExtDInvert[2], gTexColorCombineExtShift[2];
uint32_t gTexColorCombineExtInvert[2];

uint32_t gTexAlphaCombineExtA[2], gTexAlphaCombineExtAMode[2], gTexAlphaCombineExtB[2];
uint32_t gTexAlphaCombineExtBMode[2], gTexAlphaCombineExtC[2], gTexAlphaCombineExtCInvert[2];
uint32_t gTexAlphaCombineExtD[2], gTexAlphaCombineExtDInvert[2], gTexAlphaCombineExtShift[2];
uint32_t gTexAlphaCombineExtInvert[2];

// Appends as much of text as fits and always leaves a terminated string; text that does not fit is
// cut without notice. With capacity 8 and "mov r5" in the buffer, appending ", v0\n" finds used 6
// and room 1, and gives "mov r5,". The text must not lie inside the buffer, because memcpy does
// not allow overlap.
void appendText(char* buffer, size_t capacity, const char* text) {
    if (buffer == NULL || capacity == 0 || text == NULL) {
        return;
    }
    // The search stops at capacity - 1, so even a buffer without a terminator is not read past its
    // end; it then has no room left and gets its terminator in the last byte.
    size_t used = strnlen(buffer, capacity - 1);
    size_t room = capacity - 1 - used;
    size_t n = strlen(text);
    if (n > room) {
        n = room;
    }
    memcpy(buffer + used, text, n);
    buffer[used + n] = '\0';
}

// ---- Classic colour and alpha units -------------------------------------------------------

static const char* combineOtherText(uint32_t other) {
    // The second input goes to r6: the interpolated vertex colour v0, the texture result r4 or the
    // constant c0. Any other value reads zero from c5.
    switch (other) {
    case 0: return "mov r6, v0\n";
    case 1: return "mov r6, r4\n";
    case 2: return "mov r6, c0\n";
    default: return "mov r6, c5\n";
    }
}

// Loads the blend factor into r7. It reads r5 and r6, so the local and other inputs have to be
// loaded first. With c6 serving as one, values 8 to 12 are one minus values 0 to 4: 3 is the local
// alpha and 11 is one minus it.
static const char* combineFactorText(uint32_t factor) {
    switch (factor) {
    case 0: return "mov r7, c5\n";
    case 1: return "mov r7, r5\n";
    case 2: return "mov r7, r6.a\n";
    case 3: return "mov r7, r5.a\n";
    case 4: return "mov r7, r4.a\n";
    case 5: return "mov r7, r4\n";
    case 8: return "mov r7, c6\n";
    case 9: return "sub r7, c6, r5\n";
    case 10: return "sub r7, c6, r6.a\n";
    case 11: return "sub r7, c6, r5.a\n";
    case 12: return "sub r7, c6, r4.a\n";
    case 13: return "mov r7, c3\nsub r7, c6, r7\n";
    default: return "mov r7, c0\n";
    }
}

// Combines local r5, other r6 and factor r7 into r8. Function 7 is a blend, r7 x (r6 - r5) + r5: a
// factor of 0 gives local and 1 gives other. An unknown function gives zero, whereas the texture
// units fall back to their local texel.
static const char* combineFunctionText(uint32_t function) {
    switch (function) {
    case 0: return "mov r8, c5\n";
    case 1: return "mov r8, r5\n";
    case 2: return "mov r8, r5.a\n";
    case 3: return "mul r8, r7, r6\n";
    case 4: return "mad r8, r7, r6, r5\n";
    case 5: return "mad r8, r7, r6, r5.a\n";
    case 6: return "sub r8, r6, r5\nmul r8, r8, r7\n";
    case 7: return "lrp r8, r7, r6, r5\n";
    case 8: return "sub r8, r6, r5\nmul r8, r8, r7\nadd r8, r8, r5.a\n";
    case 9: return "sub r8, c6, r7\nmul r8, r8, r5\n";
    case 16: return "mad r8, r7, -r5, r5\n";
    default: return "mov r8, c5\n";
    }
}

// Writes one complete classic unit in the order local, other, factor, function, output, as each
// step reads registers set before it. For the colour unit, function 3, factor 1, local 0, other 1
// and invert 0 load r5 from v0, r6 from r4 and r7 from r5, then multiply r7 by r6 into r8 and move
// it to r9.rgb: texture times vertex colour.
void buildCombineFragment(char* out, size_t capacity, int alphaUnit, uint32_t function,
                          uint32_t factor, uint32_t local, uint32_t other, uint32_t invert) {
    if (out == NULL || capacity == 0) {
        return;
    }
    out[0] = '\0';
    if (local == 0) {
        appendText(out, capacity, "mov r5, v0\n");
    } else if (local == 1) {
        appendText(out, capacity, "mov r5, c0\n");
        // With a constant local the colour unit takes rgb from c0 but alpha from v0, so factors 3
        // and 11 and functions 2, 5 and 8 see the vertex alpha. Function 7 with factor 11 is the
        // exception and keeps the alpha of c0.
        if (!alphaUnit && !(function == 7 && factor == 11)) {
            appendText(out, capacity, "mov r5.a, v0\n");
        }
    } else {
        appendText(out, capacity, "mov r5, c5\n");
    }
    appendText(out, capacity, combineOtherText(other));
    appendText(out, capacity, combineFactorText(factor));
    appendText(out, capacity, combineFunctionText(function));
    // Each unit writes only its own components of r9, so neither destroys the other's result.
    if (alphaUnit) {
        appendText(out, capacity, invert == 1 ? "sub r9.a, c6, r8\n" : "mov r9.a, r8\n");
    } else {
        appendText(out, capacity, invert == 1 ? "sub r9.rgb, c6, r8\n" : "mov r9.rgb, r8\n");
    }
}

// ---- Classic texture units ----------------------------------------------------------------

// Rows of the texture factor and function tables: [value][TMU].
static const char* texFactorText(uint32_t factor, int tmu) {
    // TMU0 has its texel in r1 and TMU1's result in r0. TMU1 has its texel in r0 and nothing
    // before it, so its other input is the zero in c5. Rows 8 to 13 are one minus rows 0 to 5; row
    // 2 is 0 for TMU1, for example, and row 10 is 1.
    static const char* const kRows[14][2] = {
        {"mov r2, c5\n", "mov r2, c5\n"},
        {"mov r2, r1\n", "mov r2, r0\n"},
        {"mov r2, r0.a\n", "mov r2, c5.a\n"},
        {"mov r2, r1.a\n", "mov r2, r0.a\n"},
        {"mov r2, c4\n", "mov r2, c3\n"},
        {"mov r2, c6\n", "mov r2, c6\n"},
        {NULL, NULL},
        {NULL, NULL},
        {"mov r2, c6\n", "mov r2, c6\n"},
        {"sub r2, c6, r1\n", "sub r2, c6, r0\n"},
        {"sub r2, c6, r0.a\n", "mov r2, c6\n"},
        {"sub r2, c6, r1.a\n", "sub r2, c6, r0.a\n"},
        {"mov r2, c4\nsub r2, c6, r2\n", "mov r2, c3\nsub r2, c6, r2\n"},
        {"mov r2, c5\n", "mov r2, c5\n"},
    };
    // The range test comes first so that a host value cannot index past the table. The empty rows
    // 6 and 7 and all values from 14 up give a factor of one.
    if (factor < 14 && kRows[factor][tmu] != NULL) {
        return kRows[factor][tmu];
    }
    return "mov r2, c6\n";
}

// Expects the factor in r2 and leaves the result in r3. In the TMU1 column each use of the other
// input is c5, so function 3 gives zero there and function 4 gives the local texel alone.
static const char* texFunctionText(uint32_t function, int tmu) {
    static const char* const kRows[10][2] = {
        {"mov r3, c5\n", "mov r3, c5\n"},
        {"mov r3, r1\n", "mov r3, r0\n"},
        {"mov r3, r1.a\n", "mov r3, r0.a\n"},
        {"mul r3, r2, r0\n", "mul r3, r2, c5\n"},
        {"mad r3, r2, r0, r1\n", "mad r3, r2, c5, r0\n"},
        {"mad r3, r2, r0, r1.a\n", "mad r3, r2, c5, r0.a\n"},
        {"sub r3, r0, r1\nmul r3, r3, r2\n", "sub r3, c5, r0\nmul r3, r3, r2\n"},
        {"lrp r3, r2, r0, r1\n", "lrp r3, r2, c5, r0\n"},
        {"sub r3, r0, r1\nmul r3, r3, r2\nadd r3, r3, r1.a\n",
         "sub r3, c5, r0\nmul r3, r3, r2\nadd r3, r3, r0.a\n"},
        {"sub r3, c6, r2\nmul r3, r3, r1\n", "sub r3, c6, r2\nmul r3, r3, r0\n"},
    };
    if (function < 10) {
        return kRows[function][tmu];
    }
    if (function == 16) {
        return tmu == 0 ? "mad r3, r2, -r1, r1\n" : "mad r3, r2, -r0, r0\n";
    }
    // An unknown function passes the unit's own texel through.
    return tmu == 0 ? "mov r3, r1\n" : "mov r3, r0\n";
}

// Builds the rgb or the alpha half of one TMU. The halves are separate texts because each has its
// own function, factor and invert, and they write separate components of r4.
void buildTexCombineFragment(char* out, size_t capacity, int tmu, int alphaPart,
                             uint32_t function, uint32_t factor, uint32_t invert) {
    if (out == NULL || capacity == 0) {
        return;
    }
    out[0] = '\0';
    tmu = tmu == 0 ? 0 : 1;
    // r4 still holds TMU1's result here and is about to be overwritten, so it is saved in r0,
    // where the tables read it as the other input. The alpha half reuses that copy, so it has to
    // run after the rgb half.
    if (tmu == 0 && !alphaPart) {
        appendText(out, capacity, "mov r0, r4\n");
    }
    appendText(out, capacity, texFactorText(factor, tmu));
    appendText(out, capacity, texFunctionText(function, tmu));
    if (alphaPart) {
        appendText(out, capacity, invert == 1 ? "sub r4.a, c6, r3\n" : "mov r4.a, r3\n");
    } else {
        appendText(out, capacity, invert == 1 ? "sub r4.rgb, c6, r3\n" : "mov r4.rgb, r3\n");
    }
}

// The colour (alphaUnit 0) and alpha (1) units share one setter: unchanged arguments of a unit
// in classic mode do nothing; otherwise the batch is drawn and the fragment rewritten.
static void setClassicCombine(int alphaUnit, const uint32_t args[5]) {
    // The record holds function, factor, local, other and invert in the order of args, which is
    // what lets a single memcmp and memcpy handle all five.
    uint32_t* record = alphaUnit ? gState.alphaCombine : gState.colorCombine;
    int32_t* extActive = alphaUnit ? &gAlphaCombineExtActive : &gColorCombineExtActive;
    char* fragment = alphaUnit ? gFragAlphaCombine : gFragColorCombine;
    // The flag belongs in this test because an extension setter overwrites the fragment without
    // touching the classic record. After grColorCombine, grColorCombineExt and the first call
    // again, the arguments match but the text has to be rebuilt.
    const int unchanged = memcmp(args, record, 5 * sizeof(uint32_t)) == 0 && *extActive == 0;
    // The colour unit's invert also inverts a pixel-pipeline write-back.
    const int invertChanges = !alphaUnit && args[4] != record[4];
    if (!setterBegin(invertChanges ? SETTER_FLUSH_LFB : SETTER_FLUSH, unchanged)) {
        return;
    }
    buildCombineFragment(fragment, FRAGMENT_UNIT_CHARS, alphaUnit, args[0], args[1], args[2], args[3], args[4]);
    *extActive = 0;
    // Marks the assembled shader as out of date; the new text has no effect until a shader is
    // built from it.
    gShaderDirty = 1;
    memcpy(record, args, 5 * sizeof(uint32_t));
}

extern "C" void GLIDE_API grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor,
                                         GrCombineLocal_t local, GrCombineOther_t other, FxBool invert) {
    apiEnter("grColorCombine()");
    const uint32_t args[5] = {function, factor, local, other, (uint32_t)invert};
    setClassicCombine(0, args);
    apiLeave();
}

extern "C" void GLIDE_API grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor,
                                         GrCombineLocal_t local, GrCombineOther_t other, FxBool invert) {
    apiEnter("grAlphaCombine()");
    const uint32_t args[5] = {function, factor, local, other, (uint32_t)invert};
    setClassicCombine(1, args);
    apiLeave();
}

extern "C" void GLIDE_API grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgbFunction,
                                       GrCombineFactor_t rgbFactor, GrCombineFunction_t alphaFunction,
                                       GrCombineFactor_t alphaFactor, FxBool rgbInvert, FxBool alphaInvert) {
    apiEnter("grTexCombine()");
    // The tmu indexes two-entry state arrays below, so any other value has to leave before the
    // comparison.
    if (tmu != 0 && tmu != 1) {
        apiLeave();
        return;
    }
    const bool unchanged = gState.texRgbFunction[tmu] == rgbFunction &&
                           gState.texRgbFactor[tmu] == rgbFactor &&
                           gState.texAlphaFunction[tmu] == alphaFunction &&
                           gState.texAlphaFactor[tmu] == alphaFactor &&
                           gState.texRgbInvert[tmu] == (uint32_t)rgbInvert &&
                           gState.texAlphaInvert[tmu] == (uint32_t)alphaInvert;
    // An active extension in either half of either TMU disables the shortcut, so matching
    // arguments are then written again rather than trusted to describe the fragments.
    const bool anyTexExt = gTmu0RgbExtActive || gTmu0AlphaExtActive || gTmu1RgbExtActive ||
                           gTmu1AlphaExtActive;
    if (unchanged && gForceState != 1 && !anyTexExt) {
        apiLeave();
        return;
    }
    // Queued triangles were submitted under the old combine state, so they have to be drawn before
    // the fragments and the state change.
    flushTriangleBatch();
    char* rgbFragment = tmu == 0 ? gFragTmu0Rgb : gFragTmu1Rgb;
    char* alphaFragment = tmu == 0 ? gFragTmu0Alpha : gFragTmu1Alpha;
    buildTexCombineFragment(rgbFragment, FRAGMENT_UNIT_CHARS, tmu, 0, rgbFunction, rgbFactor,
                            (uint32_t)rgbInvert);
    buildTexCombineFragment(alphaFragment, FRAGMENT_UNIT_CHARS, tmu, 1, alphaFunction, alphaFactor,
                            (uint32_t)alphaInvert);
    // Both halves were just rebuilt as classic text, so both flags of this TMU are cleared; the
    // other TMU keeps its own.
    if (tmu == 0) {
        gTmu0RgbExtActive = 0;
        gTmu0AlphaExtActive = 0;
    } else {
        gTmu1RgbExtActive = 0;
        gTmu1AlphaExtActive = 0;
    }
    gShaderDirty = 1;
    gState.texRgbFunction[tmu] = rgbFunction;
    gState.texRgbFactor[tmu] = rgbFactor;
    gState.texAlphaFunction[tmu] = alphaFunction;
    gState.texAlphaFactor[tmu] = alphaFactor;
    gState.texRgbInvert[tmu] = (uint32_t)rgbInvert;
    gState.texAlphaInvert[tmu] = (uint32_t)alphaInvert;
    apiLeave();
}

extern "C" void GLIDE_API grAlphaControlsITRGBLighting(FxBool enable) {
    apiEnter("grAlphaControlsITRGBLighting()");
    // The batch is drawn only when the setting changes, while the text is rebuilt on every call.
    if ((uint32_t)enable != gState.alphaControlsItrgbLighting) {
        flushTriangleBatch();
    }
    gFragItrgbLighting[0] = '\0';
    // The text blends from v0 to c0 by the alpha of TMU0's texel and multiplies the result by that
    // texel: alpha 0 lights it with the vertex colour, alpha 1 with the constant c0.
    if (enable == 1) {
        appendText(gFragItrgbLighting, sizeof(gFragItrgbLighting),
                   "lrp r9.rgb, r1.a, c0, v0\nmul r9.rgb, r9, r1\n");
    }
    gShaderDirty = 1;
    gState.alphaControlsItrgbLighting = (uint32_t)enable;
    apiLeave();
}

// ---- Extension units ----------------------------------------------------------------------

// Operand registers by value (0 to 17) and unit; NULL reads the zero constant c5.
#define Z NULL
// The columns are colour, alpha, TMU0 rgb, TMU0 alpha, TMU1 rgb and TMU1 alpha, the same order as
// kTarget, and must stay in step with ExtUnit. Values 13 and 14 read TMU1's result through r0, so
// they are zero for TMU1 itself.
static const char* const kExtOperandAB[18][EXT_UNITS] = {
    {Z, Z, Z, Z, Z, Z},
    {"r4.a", "r4.a", Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
    {"c0.a", "c0.a", Z, Z, Z, Z},
    {"c0", Z, Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
    {"v0.a", "v0.a", "v0.a", "v0.a", "v0.a", "v0.a"},
    {"v0", Z, "v0", Z, "v0", Z},
    {Z, Z, "r1.a", "r1.a", "r0.a", "r0.a"},
    {Z, Z, "r1", Z, "r0", Z},
    {Z, Z, Z, Z, Z, Z},
    {Z, Z, "r0.a", "r0.a", Z, Z},
    {Z, Z, "r0", Z, Z, Z},
    {"r4", Z, Z, Z, Z, Z},
    {Z, Z, "c2.a", "c2.a", "c1.a", "c1.a"},
    {Z, Z, "c2", Z, "c1", Z},
};
// Value 2 in the colour and alpha units, and value 4 in all six, read operand B back from r3. C
// can therefore only be loaded after B.
static const char* const kExtOperandC[18][EXT_UNITS] = {
    {Z, Z, Z, Z, Z, Z},
    {"r4.a", "r4.a", Z, Z, Z, Z},
    {"r3.a", "r3.a", Z, Z, Z, Z},
    {"r2.a", "r2.a", Z, Z, Z, Z},
    {"r3", "r3", "r3", "r3", "r3", "r3"},
    {"c0.a", "c0.a", Z, Z, Z, Z},
    {"c0", Z, Z, Z, Z, Z},
    {Z, Z, "c4", "c4", "c3", "c3"},
    {"v0.a", "v0.a", "v0.a", "v0.a", "v0.a", "v0.a"},
    {"v0", Z, "v0", Z, "v0", Z},
    {Z, Z, "r1.a", "r1.a", "r0.a", "r0.a"},
    {Z, Z, "r1", Z, "r0", Z},
    {Z, Z, "c4", "c4", "c3", "c3"},
    {Z, Z, "r0.a", "r0.a", Z, Z},
    {Z, Z, "r0", Z, Z, Z},
    {"r4", Z, Z, Z, Z, Z},
    {Z, Z, "c2.a", "c2.a", "c1.a", "c1.a"},
    {Z, Z, "c2", Z, "c1", Z},
};
// As in the table for C, values 2 and 4 refer to B in r3, which makes forms such as (a - b) x c +
// b possible without naming the source twice.
static const char* const kExtOperandD[18][EXT_UNITS] = {
    {Z, Z, Z, Z, Z, Z},
    {Z, "r4.a", Z, Z, Z, Z},
    {"r3.a", "r3.a", Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
    {"r3", "r3", "r3", "r3", "r3", "r3"},
    {Z, Z, Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
    {Z, Z, "v0", "v0", "v0", "v0"},
    {Z, Z, "r1.a", "r1.a", "r0.a", "r0.a"},
    {Z, Z, Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
    {"r4", Z, Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
    {Z, Z, Z, Z, Z, Z},
};
#undef Z

// The range is tested before the table is read, as value comes straight from the host. Values
// above 17 and combinations a unit does not offer read zero.
static const char* extOperand(const char* const table[18][EXT_UNITS], uint32_t value, ExtUnit unit) {
    if (value < 18 && table[value][unit] != NULL) {
        return table[value][unit];
    }
    return "c5";
}

static void appendMove(char* out, size_t capacity, const char* target, const char* source) {
    appendText(out, capacity, "mov ");
    appendText(out, capacity, target);
    appendText(out, capacity, ", ");
    appendText(out, capacity, source);
    appendText(out, capacity, "\n");
}

void buildExtFragment(char* out, size_t capacity, ExtUnit unit, const uint32_t args[EXT_ARGS]) {
    // The modes are 0 for zero, 1 for the operand as it is, 2 for one minus it and 3 for its
    // negative. A larger mode is treated as 0.
    static const char* const kModeA[4] = {"mov r2, c5\n", "", "sub r2, c6, r2\n", "mov r2, -r2\n"};
    // B's mode writes to r5 rather than back to r3, so C and D can still read B unmodified.
    static const char* const kModeB[4] = {"mov r5, c5\n", "mov r5, r3\n", "sub r5, c6, r3\n", "mov r5, -r3\n"};
    static const char* const kTarget[EXT_UNITS] = {"r9.rgb", "r9.a", "r4.rgb", "r4.a", "r4.rgb", "r4.a"};
    static const char* const kInvert[EXT_UNITS] = {
        "sub r9.rgb, c6, r9\n", "sub r9.a, c6, r9\n", "sub r4.rgb, c6, r4\n",
        "sub r4.a, c6, r4\n", "sub r4.rgb, c6, r4\n", "sub r4.a, c6, r4\n"};
    if (out == NULL || capacity == 0 || (unsigned)unit >= EXT_UNITS) {
        return;
    }
    out[0] = '\0';
    // Both TMU0 halves save r4, since either may be paired with a classic half. When the alpha
    // half runs second, r4.rgb is already new, but r4.a is still TMU1's, and r0.a is all this half
    // reads.
    if (unit == EXT_UNIT_TMU0_RGB || unit == EXT_UNIT_TMU0_ALPHA) {
        appendText(out, capacity, "mov r0, r4\n");
    }
    appendMove(out, capacity, "r2", extOperand(kExtOperandAB, args[EXT_ARG_A], unit));
    appendText(out, capacity, kModeA[args[EXT_ARG_A_MODE] < 4 ? args[EXT_ARG_A_MODE] : 0]);
    appendMove(out, capacity, "r3", extOperand(kExtOperandAB, args[EXT_ARG_B], unit));
    appendText(out, capacity, kModeB[args[EXT_ARG_B_MODE] < 4 ? args[EXT_ARG_B_MODE] : 0]);
    appendMove(out, capacity, "r6", extOperand(kExtOperandC, args[EXT_ARG_C], unit));
    if (args[EXT_ARG_C_INVERT] == 1) {
        appendText(out, capacity, "sub r6, c6, r6\n");
    }
    appendMove(out, capacity, "r7", extOperand(kExtOperandD, args[EXT_ARG_D], unit));
    if (args[EXT_ARG_D_INVERT] == 1) {
        appendText(out, capacity, "sub r7, c6, r7\n");
    }
    // Only the final add writes to the unit's target; the steps before it work in temporaries that
    // every fragment loads anew.
    appendText(out, capacity, "add r8, r2, r5\nmul r8, r6, r8\nadd ");
    appendText(out, capacity, kTarget[unit]);
    appendText(out, capacity, ", r8, r7\n");
    if (args[EXT_ARG_INVERT] == 1) {
        appendText(out, capacity, kInvert[unit]);
    }
}

// Where each unit keeps its ten recorded arguments.
struct ExtArgStore {
    // Pointers to the separate globals, indexed by the EXT_ARG_ constants, so one loop can compare
    // or record any unit. Each initialiser below has to list its ten addresses in that index
    // order.
    uint32_t* arg[EXT_ARGS];
};

static const ExtArgStore kColorExtStore = {{&gColorCombineExtA, &gColorCombineExtAMode,
    &gColorCombineExtB, &gColorCombineExtBMode, &gColorCombineExtC, &gColorCombineExtCInvert,
    &gColorCombineExtD, &gColorCombineExtDInvert, &gColorCombineExtShift, &gColorCombineExtInvert}};
static const ExtArgStore kAlphaExtStore = {{&gAlphaCombineExtA, &gAlphaCombineExtAMode,
    &gAlphaCombineExtB, &gAlphaCombineExtBMode, &gAlphaCombineExtC, &gAlphaCombineExtCInvert,
    &gAlphaCombineExtD, &gAlphaCombineExtDInvert, &gAlphaCombineExtShift, &gAlphaCombineExtInvert}};
#define TEX_EXT_STORE(prefix, t) {{&prefix##A[t], &prefix##AMode[t], &prefix##B[t], &prefix##BMode[t], \
    &prefix##C[t], &prefix##CInvert[t], &prefix##D[t], &prefix##DInvert[t], &prefix##Shift[t], &prefix##Invert[t]}}
static const ExtArgStore kTexColorExtStore[2] = {TEX_EXT_STORE(gTexColorCombineExt, 0),
                                                 TEX_EXT_STORE(gTexColorCombineExt, 1)};
static const ExtArgStore kTexAlphaExtStore[2] = {TEX_EXT_STORE(gTexAlphaCombineExt, 0),
                                                 TEX_EXT_STORE(gTexAlphaCombineExt, 1)};
#undef TEX_EXT_STORE

static bool extArgsRecorded(const ExtArgStore& store, const uint32_t args[EXT_ARGS]) {
    for (int i = 0; i < EXT_ARGS; i++) {
        if (*store.arg[i] != args[i]) {
            return false;
        }
    }
    return true;
}

// The common steps of the four extension setters after the unit is chosen.
static void setExtCombine(ExtUnit unit, const ExtArgStore& store, int32_t* flag,
                          bool flagsAlreadySet, char* fragment, const uint32_t args[EXT_ARGS]) {
    // Both conditions are needed. After grColorCombineExt, then grColorCombine, then the first
    // call again, the ten recorded values match, but the flag is 0 because the fragment holds
    // classic text, so it is rebuilt.
    if (extArgsRecorded(store, args) && flagsAlreadySet) {
        return;
    }
    // Has to come before the rebuild, so that triangles already queued are drawn with the old
    // text.
    flushTriangleBatch();
    buildExtFragment(fragment, FRAGMENT_UNIT_CHARS, unit, args);
    *flag = 1;
    gShaderDirty = 1;
    for (int i = 0; i < EXT_ARGS; i++) {
        *store.arg[i] = args[i];
    }
}

extern "C" void GLIDE_API grColorCombineExt(FxU32 a, FxU32 aMode, FxU32 b, FxU32 bMode, FxU32 c,
                                            FxBool cInvert, FxU32 d, FxBool dInvert, FxU32 shift, FxBool invert) {
    apiEnter("grColorCombineExt()");
    const uint32_t args[EXT_ARGS] = {a, aMode, b, bMode, c, (uint32_t)cInvert, d, (uint32_t)dInvert,
                                     shift, (uint32_t)invert};
    setExtCombine(EXT_UNIT_COLOR, kColorExtStore, &gColorCombineExtActive,
                  gColorCombineExtActive == 1, gFragColorCombine, args);
    apiLeave();
}

extern "C" void GLIDE_API grAlphaCombineExt(FxU32 a, FxU32 aMode, FxU32 b, FxU32 bMode, FxU32 c,
                                            FxBool cInvert, FxU32 d, FxBool dInvert, FxU32 shift, FxBool invert) {
    apiEnter("grAlphaCombineExt()");
    const uint32_t args[EXT_ARGS] = {a, aMode, b, bMode, c, (uint32_t)cInvert, d, (uint32_t)dInvert,
                                     shift, (uint32_t)invert};
    setExtCombine(EXT_UNIT_ALPHA, kAlphaExtStore, &gAlphaCombineExtActive,
                  gAlphaCombineExtActive == 1, gFragAlphaCombine, args);
    apiLeave();
}

extern "C" void GLIDE_API grTexColorCombineExt(GrChipID_t tmu, FxU32 a, FxU32 aMode, FxU32 b, FxU32 bMode,
                                               FxU32 c, FxBool cInvert, FxU32 d, FxBool dInvert,
                                               FxU32 shift, FxBool invert) {
    apiEnter("grTexColorCombineExt()");
    // The tmu selects one of two stores and one of two fragments, so any other value changes
    // nothing.
    if (tmu == 0 || tmu == 1) {
        const uint32_t args[EXT_ARGS] = {a, aMode, b, bMode, c, (uint32_t)cInvert, d, (uint32_t)dInvert,
                                         shift, (uint32_t)invert};
        setExtCombine(tmu == 0 ? EXT_UNIT_TMU0_RGB : EXT_UNIT_TMU1_RGB, kTexColorExtStore[tmu],
                      tmu == 0 ? &gTmu0RgbExtActive : &gTmu1RgbExtActive,
                      gTmu0RgbExtActive == 1 && gTmu1RgbExtActive == 1,
                      tmu == 0 ? gFragTmu0Rgb : gFragTmu1Rgb, args);
    }
    apiLeave();
}

extern "C" void GLIDE_API grTexAlphaCombineExt(GrChipID_t tmu, FxU32 a, FxU32 aMode, FxU32 b, FxU32 bMode,
                                               FxU32 c, FxBool cInvert, FxU32 d, FxBool dInvert,
                                               FxU32 shift, FxBool invert) {
    apiEnter("grTexAlphaCombineExt()");
    if (tmu == 0 || tmu == 1) {
        const uint32_t args[EXT_ARGS] = {a, aMode, b, bMode, c, (uint32_t)cInvert, d, (uint32_t)dInvert,
                                         shift, (uint32_t)invert};
        // Only the alpha fragment and flag of the chosen TMU are passed on, so its rgb half stays
        // in whichever mode it was in.
        setExtCombine(tmu == 0 ? EXT_UNIT_TMU0_ALPHA : EXT_UNIT_TMU1_ALPHA, kTexAlphaExtStore[tmu],
                      tmu == 0 ? &gTmu0AlphaExtActive : &gTmu1AlphaExtActive,
                      gTmu0AlphaExtActive == 1 && gTmu1AlphaExtActive == 1,
                      tmu == 0 ? gFragTmu0Alpha : gFragTmu1Alpha, args);
    }
    apiLeave();
}
