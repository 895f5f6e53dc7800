// Storage of the fog-table copy; grGlideInit clears it.
#include "render/fog_table.h"

uint8_t gFogTable[64];
