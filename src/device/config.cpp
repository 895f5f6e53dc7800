// The user's settings and the output scaling: defaults, then the registry values under
// HKEY_CURRENT_USER "Software\Malvor Software\Tarvix", then the TARVIX_* environment variables,
// turned with the Glide size into the output size, scales, offsets, refresh, vsync and gamma.
#include "device/config.h"
#include "device/api.h"
#include "device/registry.h"
#include "util/fmath.h"
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

// Settles each setting as one number, then works out the globals for size, scale, refresh, vsync,
// gamma and splash. readConfiguration gathers the texts, resolveSetting picks a value per setting,
// and applyConfiguration writes the results with the help of outputSizeForResolution and
// applyOutputScale. The output size and refresh globals are input as well as result: they arrive
// with the host's values and may leave replaced, so they must be filled afresh before each run.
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

// Indexed by the SETTING_ constants, so the rows must keep that order. The maxima 28, 9 and 10 are
// the last indexes of the size, refresh and gamma tables below; the same limits are repeated where
// those tables are read.
const SettingInfo gSettingInfo[SETTING_COUNT] = {
    {"Resolution", "TARVIX_RESOLUTION", 0, 28, 0},
    {"Aspect", "TARVIX_ASPECT", 0, 1, 0},
    {"Refresh", "TARVIX_REFRESH", 0, 9, 0},
    {"Vsync", "TARVIX_VSYNC", 0, 1, 1},
    {"Gamma", "TARVIX_GAMMA", 0, 10, 5},
    {"Splash", "TARVIX_SPLASH", 0, 1, 1},
};

static const char* const kSettingsKey = "Software\\Malvor Software\\Tarvix";

// Rows 0 and 1 only hold places, as outputSizeForResolution answers those indexes itself; index 7
// gives 1280 x 720.
static const uint16_t kOutputSizes[29][2] = {
    {0, 0}, {0, 0}, {640, 480}, {800, 600}, {1024, 600}, {1024, 768}, {1152, 864}, {1280, 720},
    {1280, 768}, {1280, 800}, {1280, 960}, {1280, 1024}, {1360, 768}, {1366, 768}, {1400, 1050},
    {1440, 900}, {1440, 1080}, {1536, 864}, {1600, 900}, {1600, 1200}, {1680, 1050}, {1920, 1080},
    {1920, 1200}, {1920, 1440}, {2048, 1536}, {2560, 1440}, {2560, 1600}, {3840, 2160}, {7680, 4320},
};

static const uint32_t kOutputRefresh[10] = {0, 60, 70, 72, 75, 85, 90, 100, 120, 144};

static const float kGamma[11] = {0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f};

// A number at the start of text (leading white space skipped, anything after it ignored).
static int parseNumber(const char* text, int32_t* value) {
    int v = 0;
    // Compared with 1 because sscanf returns EOF, not 0, when the text ends before a number;
    // *value is then left alone.
    if (sscanf(text, "%d", &v) != 1) {
        return 0;
    }
    *value = (int32_t)v;
    return 1;
}

// The environment wins over the registry, but only with a usable number. For Gamma, registry text
// "12" falls back to 5; an environment "3" then gives 3, while "11" leaves the 5.
int32_t resolveSetting(int setting, const char* registryText, const char* envText) {
    const SettingInfo& info = gSettingInfo[setting];
    int32_t value = info.defaultValue;
    int32_t number = 0;
    if (registryText != NULL && parseNumber(registryText, &number)) {
        // Out of range in the registry: back to the default.
        value = (number >= info.minimum && number <= info.maximum) ? number : info.defaultValue;
    }
    if (envText != NULL && parseNumber(envText, &number) && number >= info.minimum && number <= info.maximum) {
        value = number;   // out of range in the environment: ignored
    }
    return value;
}

void outputSizeForResolution(int32_t resolution, uint32_t glideWidth, uint32_t glideHeight,
                             uint32_t desktopWidth, uint32_t desktopHeight, uint32_t* width, uint32_t* height) {
    if (resolution <= 0 || resolution > 28) {
        *width = glideWidth;
        *height = glideHeight;
    } else if (resolution == 1) {
        *width = desktopWidth;
        *height = desktopHeight;
    } else {
        *width = kOutputSizes[resolution][0];
        *height = kOutputSizes[resolution][1];
    }
}

void applyOutputScale() {
    const double gw = gGlideWidth, gh = gGlideHeight, ow = gOutputWidth, oh = gOutputHeight;
    // The open never hands over a zero size; a zero side keeps the scale at 1 rather than divide.
    gScaleX = gw > 0.0 ? (float)(ow / gw) : 1.0f;
    gScaleY = gh > 0.0 ? (float)(oh / gh) : 1.0f;
    gOffsetX = 0;
    gOffsetY = 0;

    if (gKeepAspect == 1 && gw > 0.0 && gh > 0.0 && oh > 0.0) {
        const double a = ow / oh;
        const double half = 0.5f, minusHalf = -0.5f;
        const double narrow = 1.32f, wide = 1.34f;
        const double fourThirds = 1.333333f;      // bits 0x3FAAAAA8
        const double threeQuarters = 0.7500002f;  // bits 0x3F400003
        // Only a Glide size above 640 x 480 on both sides is fitted by its own shape; any other is
        // shown as 4:3, and stretched to fill when the output's ratio lies between 1.32 and 1.34.
        if (gGlideWidth > 640 && gGlideHeight > 480) {
            const double b = gw / gh;
            if (a > b) {
                gScaleX = gScaleY;
                gOffsetX = truncToInt((ow - gw * (double)gScaleY) * half);
            } else if (a < b) {
                gScaleY = gScaleX;
                gOffsetY = 1 - truncToInt((oh - gh * (double)gScaleX) * minusHalf);
            }
        } else if (a >= wide) {
            // 640 x 480 on 1920 x 1080: the X scale becomes about 2.25, the picture about 1440
            // wide, and the offset 240.
            gScaleX = (float)(oh * fourThirds / gw);
            gOffsetX = truncToInt((ow - gw * (double)gScaleX) * half);
        } else if (a <= narrow) {
            gScaleY = (float)(ow * threeQuarters / gh);
            // The factor just above 0.75 and the leading 1 work together: 640 x 480 on 1280 x 1024
            // leaves a gap just under 64, half of it truncates to 31, and the 1 makes the offset
            // 32.
            gOffsetY = 1 - truncToInt((oh - gh * (double)gScaleY) * minusHalf);
        }
    }
}

void applyConfiguration(const ConfigSettings* settings) {
    const int32_t* s = settings->value;
    // Must come before outputSizeForResolution overwrites the output size, or the Glide size would
    // be lost.
    gGlideWidth = gOutputWidth;
    gGlideHeight = gOutputHeight;
    outputSizeForResolution(s[SETTING_RESOLUTION], gGlideWidth, gGlideHeight, gDesktopWidth, gDesktopHeight,
                            &gOutputWidth, &gOutputHeight);

    gKeepAspect = s[SETTING_ASPECT];
    applyOutputScale();

    // Keeps the host's refresh before the setting may replace it; setting 0 leaves both the same.
    gAppRefresh = gOutputRefresh;
    const int32_t refresh = s[SETTING_REFRESH];
    if (refresh > 0 && refresh <= 9) {
        gOutputRefresh = kOutputRefresh[refresh];
    }
    gSplashEnabled = s[SETTING_SPLASH];
    gVsync = s[SETTING_VSYNC];
    const int32_t gamma = s[SETTING_GAMMA];
    gGammaSetting = kGamma[(gamma >= 0 && gamma <= 10) ? gamma : 5];
}

void readConfiguration() {
    char registryText[SETTING_COUNT][REGISTRY_TEXT_BYTES + 1];
    int haveRegistry[SETTING_COUNT] = {0};
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        for (int i = 0; i < SETTING_COUNT; ++i) {
            haveRegistry[i] = readRegistryText(key, gSettingInfo[i].registryName, registryText[i],
                                               sizeof(registryText[i]));
        }
        RegCloseKey(key);
    }
    ConfigSettings settings;
    for (int i = 0; i < SETTING_COUNT; ++i) {
        // A missing key or value leaves its flag 0, so NULL is passed and the unfilled text buffer
        // is never read.
        settings.value[i] = resolveSetting(i, haveRegistry[i] ? registryText[i] : NULL, getenv(gSettingInfo[i].envName));
    }
    applyConfiguration(&settings);
}
