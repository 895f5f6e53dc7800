// The gamma arithmetic behind guGammaCorrectionRGB, grLoadGammaTable and grGetGammaTableExt,
// kept apart from the device so that it can be checked entry by entry.
#pragma once
#include "glide3x.h"
#include <d3d9.h>
#include <stdint.h>

// The ramp's gamma for a host gamma: configured - 1 + host, the configured gamma alone for a
// negative (or not-a-number) host gamma, and 20 for one above 20.
float gammaForChannel(float host, float configured);
// Entry i (0..255) of a ramp of the given gamma: trunc((i / 255)^(1 / gamma) x 65535), kept
// within 0..65535.
uint16_t gammaRampEntry(uint32_t i, float gamma);
// The gamma of a host table from its entry at index: ln(index / 255) / ln(value / 255), or
// 1.0 when that is not a finite positive number.
double gammaOfTableSample(uint32_t index, uint32_t value);
// The ramp for n host table entries (n >= 1; the first min(n, 256) are read): each entry
// raised to 1 / f, f = (configured + h - 1) / h with h estimated from the red table, and the
// entries past n continuing the curve of gamma configured + h - 1. Values are clamped to
// 0..65535, except that an infinite one gives 0.
void buildRampFromTables(uint32_t n, const FxU32* const tables[3], float configured, uint16_t* const ramp[3]);
// The host tables (min(n, 256) entries of 0..255) of a ramp with the configured gamma removed.
void tablesFromRamp(const D3DGAMMARAMP& ramp, uint32_t n, float configured, FxU32* const tables[3]);
