// The extension combine units' flags and TMU0's recorded texture-colour arguments, as far as
// the vertex conversion reads them: which units run their extension form, and whether TMU0's
// extension colour unit passes TMU1's texel on. Owned by the extension combine setters.
#pragma once
#include <stdint.h>

extern int32_t gTmu0RgbExtActive;
extern int32_t gTmu1RgbExtActive;
extern int32_t gTmu0AlphaExtActive;
extern int32_t gTmu1AlphaExtActive;
// The a, b and c arguments of grTexColorCombineExt, by TMU.
extern uint32_t gTexColorCombineExtA[2];
extern uint32_t gTexColorCombineExtB[2];
extern uint32_t gTexColorCombineExtC[2];
