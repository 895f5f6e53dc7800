// Capability flags of the adapter and the installed driver, found by the probes at the open.
// Each only ever becomes 1 in a process.
#pragma once
#include <stdint.h>

extern int32_t gRefDevice;
extern int32_t gPixelShaderAvailable;
extern int32_t gClipsTLVerts;
extern int32_t gHasD32FLockable;
extern int32_t gDepthTextureKind;
extern int32_t gHasRgba16Target;
extern int32_t gDriverForcesAniso;
