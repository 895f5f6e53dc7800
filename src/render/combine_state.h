// Arguments of the extension combine units and the flags telling which units run from them;
// read by the shader-cache key and by the vertex conversion as well as the combine setters.
// None of this is part of the saved state record.
#pragma once
#include <stdint.h>

// 1 when the unit's fragment came from its extension setter, 0 after its classic setter.
extern int32_t gColorCombineExtActive;
extern int32_t gAlphaCombineExtActive;
extern int32_t gTmu0RgbExtActive;
extern int32_t gTmu0AlphaExtActive;
extern int32_t gTmu1RgbExtActive;
extern int32_t gTmu1AlphaExtActive;

// Last arguments of grColorCombineExt.
extern uint32_t gColorCombineExtA, gColorCombineExtAMode, gColorCombineExtB, gColorCombineExtBMode;
extern uint32_t gColorCombineExtC, gColorCombineExtCInvert, gColorCombineExtD, gColorCombineExtDInvert;
extern uint32_t gColorCombineExtShift, gColorCombineExtInvert;

// Last arguments of grAlphaCombineExt.
extern uint32_t gAlphaCombineExtA, gAlphaCombineExtAMode, gAlphaCombineExtB, gAlphaCombineExtBMode;
extern uint32_t gAlphaCombineExtC, gAlphaCombineExtCInvert, gAlphaCombineExtD, gAlphaCombineExtDInvert;
extern uint32_t gAlphaCombineExtShift, gAlphaCombineExtInvert;

// Last arguments of grTexColorCombineExt, by TMU.
extern uint32_t gTexColorCombineExtA[2], gTexColorCombineExtAMode[2], gTexColorCombineExtB[2];
extern uint32_t gTexColorCombineExtBMode[2], gTexColorCombineExtC[2], gTexColorCombineExtCInvert[2];
extern uint32_t gTexColorCombineExtD[2], gTexColorCombineExtDInvert[2], gTexColorCombineExtShift[2];
extern uint32_t gTexColorCombineExtInvert[2];

// Last arguments of grTexAlphaCombineExt, by TMU.
extern uint32_t gTexAlphaCombineExtA[2], gTexAlphaCombineExtAMode[2], gTexAlphaCombineExtB[2];
extern uint32_t gTexAlphaCombineExtBMode[2], gTexAlphaCombineExtC[2], gTexAlphaCombineExtCInvert[2];
extern uint32_t gTexAlphaCombineExtD[2], gTexAlphaCombineExtDInvert[2], gTexAlphaCombineExtShift[2];
extern uint32_t gTexAlphaCombineExtInvert[2];
