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

// The six user settings as small indexes, in the order they are read.
enum {
    SETTING_RESOLUTION, SETTING_ASPECT, SETTING_REFRESH, SETTING_VSYNC, SETTING_GAMMA, SETTING_SPLASH,
    SETTING_COUNT
};

struct ConfigSettings {
    int32_t value[SETTING_COUNT];
};

// Registry value name, environment variable, accepted range and default of each setting.
struct SettingInfo {
    const char* registryName;
    const char* envName;
    int32_t minimum, maximum, defaultValue;
};
extern const SettingInfo gSettingInfo[SETTING_COUNT];

// Where a setting's value comes from: the registry value's text (NULL when the key or value
// is missing or unreadable) and the environment variable's text (NULL when unset).
int32_t resolveSetting(int setting, const char* registryText, const char* envText);

// Output size of a Resolution index: 0 keeps the Glide size, 1 is the desktop size.
void outputSizeForResolution(int32_t resolution, uint32_t glideWidth, uint32_t glideHeight,
                             uint32_t desktopWidth, uint32_t desktopHeight, uint32_t* width, uint32_t* height);

// Writes every configuration result from the settings. On entry gOutputWidth/gOutputHeight
// hold the Glide size and gOutputRefresh the host's refresh (as the open leaves them).
void applyConfiguration(const ConfigSettings* settings);

// The Glide-to-output scale and offsets for gGlideWidth x gGlideHeight shown in gOutputWidth x
// gOutputHeight, the aspect kept when gKeepAspect is 1.
void applyOutputScale();

// Reads the settings from the registry and the environment, then applies them.
void readConfiguration();
