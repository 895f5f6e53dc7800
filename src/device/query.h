// Queries and switches: the answers grGet and grGetString give, the extension table that
// grGetProcAddress searches, the display-mode list of grQueryResolutions and the flags that
// grEnable and grDisable switch.
#pragma once
#include "glide3x.h"
#include <stdint.h>

extern int32_t gAAOrdered;       // GR_AA_ORDERED: points and lines keep their drawing order
extern int32_t gStencilEnabled;  // GR_STENCIL_MODE_EXT: what D3DRS_STENCILENABLE holds

enum {
    GR_GET_HOST_MODE = 0x1000,   // private query: switches to host mode 1, answers 0
    EXTENSION_STRING_BYTES = 200,
    QUERY_RESOLUTIONS_PRIVATE = 0x7FFF7FFF,   // template words that ask for the display's modes
};

// The extension string for a set of per-application and host-mode switches, written into
// buffer (EXTENSION_STRING_BYTES long).
void buildExtensionString(char* buffer, int pixextOff, int combineOff, int texfmtOff);

// The display mode {width, height, refresh} as grQueryResolutions' private form reports it, and
// the order it sorts records in: 1 when a goes after b.
GrResolution packedDisplayMode(uint32_t width, uint32_t height, uint32_t refresh);
int resolutionGoesAfter(const GrResolution& a, const GrResolution& b);
// Sorts packed modes by width, then height, then refresh; equal records keep their order.
void sortDisplayModes(GrResolution* modes, uint32_t count);
