// Storage of the texture tables and re-conversion switches.
#include "texture/texture_state.h"

uint32_t gTexPalette[256];
uint32_t gTexTableType;
uint32_t gTexPaletteType;
GuNccTable gNccTable0;
GuNccTable gNccTable1;
int32_t gTexRedownload;
int32_t gTexAlphaFix;
