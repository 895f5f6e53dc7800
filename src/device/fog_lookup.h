// The W-to-fog lookup tables that turn the per-vertex fog-table lookup into two array reads:
// entry j stands for W = j / 10 and holds the fog-table index below it and the fraction.
#pragma once
#include <stdint.h>

enum { FOG_LOOKUP_ENTRIES = 655361 };

extern int32_t gFogIndexByW[FOG_LOOKUP_ENTRIES];
extern float gFogFracByW[FOG_LOOKUP_ENTRIES];

// Rebuilt at every device open from the fog-table index conversion.
void buildFogLookupTables();
