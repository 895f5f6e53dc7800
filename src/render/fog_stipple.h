// Fog and stipple shader fragments, the stipple mask's pseudo-random rows and the generator
// behind them (private to the library: the host's own rand sequence is never touched).
#pragma once
#include "render/combine.h"
#include <stdint.h>

extern char gFragFog[FRAGMENT_SMALL_CHARS];
extern char gFragStipple[FRAGMENT_SMALL_CHARS];
extern uint32_t gStippleMode;

// The stipple seed that means "go on with the calling thread's sequence".
enum : uint32_t { STIPPLE_CONTINUE_SEED = 0x11223344u };

// The calling thread's generator: starts at 1 in every thread.
void seedStippleRandom(uint32_t seed);
uint32_t nextStippleRandom();

// Draws the 128 numbers of one mask from the calling thread's generator, one 32-bit row per
// y; bit 31 - x of a row is texel x.
void drawStippleRows(uint32_t rows[32]);

// Writes the alpha bytes of a locked 32x32 A8R8G8B8 mask from the rows, leaving the colour bytes.
void writeStippleAlpha(uint8_t* bits, int32_t pitch, const uint32_t rows[32]);

// Rebuilds the fog fragment for a normalised fog mode.
void buildFogFragment(char* out, size_t capacity, uint32_t mode);
// GR_FOG_ADD2 / GR_FOG_MULT2 folded into bits 2 and 3.
uint32_t normaliseFogMode(uint32_t mode);
