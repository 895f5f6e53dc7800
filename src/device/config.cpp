// Storage of the configuration results; the open writes them at every device open.
#include "device/config.h"

uint32_t gGlideWidth, gGlideHeight;
uint32_t gOutputWidth, gOutputHeight;
float gScaleX = 1.0f, gScaleY = 1.0f;
int32_t gOffsetX, gOffsetY;
int32_t gKeepAspect;
uint32_t gAppRefresh;
uint32_t gOutputRefresh;
int32_t gVsync;
float gGammaSetting;
int32_t gSplashEnabled;
