// Storage of the capability flags.
#include "device/probes.h"

int32_t gRefDevice;
int32_t gPixelShaderAvailable;
int32_t gClipsTLVerts;
int32_t gHasD32FLockable;
int32_t gDepthTextureKind;
int32_t gHasRgba16Target;
int32_t gDriverForcesAniso;
