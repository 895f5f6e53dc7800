// The combine units' shader fragments: the text buffers the combine setters rewrite and the
// builders that turn classic and extension arguments into ps_2_0 text.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
    FRAGMENT_UNIT_CHARS = 252,    // each combine unit's fragment
    FRAGMENT_SMALL_CHARS = 100,   // lighting, stipple, fog and the draw path's fix-up
};

extern char gFragTmu1Rgb[FRAGMENT_UNIT_CHARS];
extern char gFragTmu1Alpha[FRAGMENT_UNIT_CHARS];
extern char gFragTmu0Rgb[FRAGMENT_UNIT_CHARS];
extern char gFragTmu0Alpha[FRAGMENT_UNIT_CHARS];
extern char gFragColorCombine[FRAGMENT_UNIT_CHARS];
extern char gFragAlphaCombine[FRAGMENT_UNIT_CHARS];
extern char gFragItrgbLighting[FRAGMENT_SMALL_CHARS];

// The units of the extension form, in the order of their operand tables' columns.
enum ExtUnit {
    EXT_UNIT_COLOR, EXT_UNIT_ALPHA, EXT_UNIT_TMU0_RGB, EXT_UNIT_TMU0_ALPHA,
    EXT_UNIT_TMU1_RGB, EXT_UNIT_TMU1_ALPHA, EXT_UNITS
};

// The ten arguments of an extension combine call, in call order.
enum {
    EXT_ARG_A, EXT_ARG_A_MODE, EXT_ARG_B, EXT_ARG_B_MODE, EXT_ARG_C, EXT_ARG_C_INVERT,
    EXT_ARG_D, EXT_ARG_D_INVERT, EXT_ARG_SHIFT, EXT_ARG_INVERT, EXT_ARGS
};

// Bounded append: copies as much of text as fits, always leaving buffer zero-terminated.
void appendText(char* buffer, size_t capacity, const char* text);

// Fragment builders; each replaces the whole buffer. alphaUnit selects the alpha unit's texts.
void buildCombineFragment(char* out, size_t capacity, int alphaUnit, uint32_t function,
                          uint32_t factor, uint32_t local, uint32_t other, uint32_t invert);
void buildTexCombineFragment(char* out, size_t capacity, int tmu, int alphaPart,
                             uint32_t function, uint32_t factor, uint32_t invert);
void buildExtFragment(char* out, size_t capacity, ExtUnit unit, const uint32_t args[EXT_ARGS]);
