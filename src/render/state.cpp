// Storage of the Glide state record and the force flag, and the record's defaults at open.
#include "render/state.h"
#include "device/config.h"

GlideState gState;
int32_t gForceState;

void setGlideStateDefaults(uint32_t origin) {
    // The full set of defaults at open is set here; for now the fields the open reads itself.
    gState.origin = origin;
    gState.viewport[0] = 0;
    gState.viewport[1] = 0;
    gState.viewport[2] = (int32_t)gGlideWidth;
    gState.viewport[3] = (int32_t)gGlideHeight;
    gState.clipWindow[0] = 0;
    gState.clipWindow[1] = 0;
    gState.clipWindow[2] = gGlideWidth;
    gState.clipWindow[3] = gGlideHeight;
    gState.backBuffer = 1;
    gState.renderBuffer = 1;
    gState.lfbStride = gGlideWidth * 2;
}
