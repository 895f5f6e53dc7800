// Internal helpers of the utility library: byte-order swaps and the fog-index conversion.
#pragma once
#include "glide3x.h"

// Low 16 bits: the two low bytes of v exchanged (callers keep only those). Takes the API lock.
FxU32 guEndianSwapBytes(FxU32 v);
// The two 16-bit halves of v exchanged. Takes the API lock.
FxU32 guEndianSwapWords(FxU32 v);
// The W value that fog-table entry i stands for; no lock.
float fogIndexToW(int32_t i);
