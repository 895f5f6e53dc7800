// Texture tables and switches shared by the download, the texel conversion and the binding:
// the palette and how it is read, the two NCC tables, the table type and the re-conversion switches.
#pragma once
#include "glide3x.h"
#include <stdint.h>

extern uint32_t gTexPalette[256];   // palette entries, 0xAARRGGBB
extern uint32_t gTexTableType;      // last table type downloaded; 3 after a 6666 palette
// How the palette's words are read: GR_TEXTABLE_PALETTE_6666_EXT after a 6666 palette or a
// P8_6666 download, until a plain palette comes (NCC tables leave it); P_8 alpha depends on it.
extern uint32_t gTexPaletteType;
extern GuNccTable gNccTable0;       // NCC table 0 (selected when gState.nccTable is 0)
extern GuNccTable gNccTable1;       // NCC table 1 (any other gState.nccTable)
extern int32_t gTexRedownload;      // 1 while a call re-converts from texture memory
extern int32_t gTexAlphaFix;        // alpha repair of the current conversion: 0, 1 or 2
