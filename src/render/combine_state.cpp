// Storage of the extension combine flags and texture-colour arguments that the vertex
// conversion reads; the extension setters that write them live with the shader fragments.
#include "render/combine_state.h"

int32_t gTmu0RgbExtActive;
int32_t gTmu1RgbExtActive;
int32_t gTmu0AlphaExtActive;
int32_t gTmu1AlphaExtActive;
uint32_t gTexColorCombineExtA[2];
uint32_t gTexColorCombineExtB[2];
uint32_t gTexColorCombineExtC[2];
