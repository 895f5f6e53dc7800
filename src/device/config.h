// The user's settings (registry and environment) and what the open derives from them: the Glide
// and output sizes, the Glide-to-output scale and offsets, refresh, vertical sync, gamma, splash.
#pragma once
#include <stdint.h>

extern uint32_t gGlideWidth, gGlideHeight;
extern uint32_t gOutputWidth, gOutputHeight;
extern float gScaleX, gScaleY;
extern int32_t gOffsetX, gOffsetY;
extern int32_t gKeepAspect;
extern uint32_t gAppRefresh;
extern uint32_t gOutputRefresh;
extern int32_t gVsync;
extern float gGammaSetting;
extern int32_t gSplashEnabled;
