// The settings' precedence (defaults, registry text, environment text) and the output size,
// scale and offsets derived from them, compared bit for bit.
#include "device/api.h"
#include "device/config.h"
#include <gtest/gtest.h>
#include <string.h>

static uint32_t floatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

TEST(ConfigPrecedence, RegistryThenEnvironment) {
    struct Case { int setting; const char* reg; const char* env; int32_t expected; } cases[] = {
        {SETTING_RESOLUTION, NULL, NULL, 0},
        {SETTING_ASPECT, NULL, NULL, 0},
        {SETTING_REFRESH, NULL, NULL, 0},
        {SETTING_VSYNC, NULL, NULL, 1},
        {SETTING_GAMMA, NULL, NULL, 5},
        {SETTING_SPLASH, NULL, NULL, 1},
        {SETTING_RESOLUTION, "21", NULL, 21},
        {SETTING_RESOLUTION, "30", NULL, 0},        // out of range in the registry: default
        {SETTING_GAMMA, "11", NULL, 5},
        {SETTING_GAMMA, "-1", NULL, 5},
        {SETTING_RESOLUTION, "3", "30", 3},         // out of range in the environment: ignored
        {SETTING_RESOLUTION, "3", "28", 28},        // the environment wins
        {SETTING_RESOLUTION, NULL, "28", 28},
        {SETTING_REFRESH, "4", "abc", 4},           // letters only: ignored
        {SETTING_REFRESH, "abc", NULL, 0},          // not a number: stays the default
        {SETTING_VSYNC, "0 and more", NULL, 0},     // text after the number is ignored
        {SETTING_VSYNC, "  0", NULL, 0},            // leading white space is skipped
        {SETTING_VSYNC, "\x05", NULL, 1},           // a binary value is not a number
        {SETTING_SPLASH, "", "0", 0},
        {SETTING_SPLASH, "0", "", 0},               // empty environment text: registry stands
        {SETTING_GAMMA, "10", "-3", 10},
        {SETTING_ASPECT, "1x", " 0junk", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveSetting(c.setting, c.reg, c.env), c.expected)
            << gSettingInfo[c.setting].registryName << " reg=" << (c.reg ? c.reg : "(none)")
            << " env=" << (c.env ? c.env : "(none)");
    }
}

TEST(ConfigPrecedence, NamesOfTheSettings) {
    const char* reg[SETTING_COUNT] = {"Resolution", "Aspect", "Refresh", "Vsync", "Gamma", "Splash"};
    const char* env[SETTING_COUNT] = {"TARVIX_RESOLUTION", "TARVIX_ASPECT", "TARVIX_REFRESH",
                                      "TARVIX_VSYNC", "TARVIX_GAMMA", "TARVIX_SPLASH"};
    for (int i = 0; i < SETTING_COUNT; ++i) {
        EXPECT_STREQ(gSettingInfo[i].registryName, reg[i]);
        EXPECT_STREQ(gSettingInfo[i].envName, env[i]);
    }
}

static ConfigSettings settingsWith(int32_t resolution, int32_t aspect, int32_t refresh = 0, int32_t vsync = 1,
                                   int32_t gamma = 5, int32_t splash = 1) {
    ConfigSettings s = {{resolution, aspect, refresh, vsync, gamma, splash}};
    return s;
}

static void applyFor(const ConfigSettings& s, uint32_t gw, uint32_t gh, uint32_t hostRefresh) {
    gOutputWidth = gw;
    gOutputHeight = gh;
    gOutputRefresh = hostRefresh;
    applyConfiguration(&s);
}

TEST(OutputScaling, DefaultsKeepTheGlidePicture) {
    applyFor(settingsWith(0, 0), 800, 600, 75);
    EXPECT_EQ(gGlideWidth, 800u);
    EXPECT_EQ(gGlideHeight, 600u);
    EXPECT_EQ(gOutputWidth, 800u);
    EXPECT_EQ(gOutputHeight, 600u);
    EXPECT_EQ(floatBits(gScaleX), 0x3F800000u);
    EXPECT_EQ(floatBits(gScaleY), 0x3F800000u);
    EXPECT_EQ(gOffsetX, 0);
    EXPECT_EQ(gOffsetY, 0);
    EXPECT_EQ(gAppRefresh, 75u);
    EXPECT_EQ(gOutputRefresh, 75u);
    EXPECT_EQ(gVsync, 1);
    EXPECT_EQ(floatBits(gGammaSetting), floatBits(1.1f));
    EXPECT_EQ(gSplashEnabled, 1);
    EXPECT_EQ(gKeepAspect, 0);
}

TEST(OutputScaling, ResolutionTable) {
    struct Case { int32_t index; uint32_t w, h; } cases[] = {
        {2, 640, 480}, {3, 800, 600}, {4, 1024, 600}, {5, 1024, 768}, {6, 1152, 864}, {7, 1280, 720},
        {8, 1280, 768}, {9, 1280, 800}, {10, 1280, 960}, {11, 1280, 1024}, {12, 1360, 768}, {13, 1366, 768},
        {14, 1400, 1050}, {15, 1440, 900}, {16, 1440, 1080}, {17, 1536, 864}, {18, 1600, 900},
        {19, 1600, 1200}, {20, 1680, 1050}, {21, 1920, 1080}, {22, 1920, 1200}, {23, 1920, 1440},
        {24, 2048, 1536}, {25, 2560, 1440}, {26, 2560, 1600}, {27, 3840, 2160}, {28, 7680, 4320},
    };
    for (const Case& c : cases) {
        uint32_t w = 0, h = 0;
        outputSizeForResolution(c.index, 640, 480, 1, 1, &w, &h);
        EXPECT_EQ(w, c.w) << c.index;
        EXPECT_EQ(h, c.h) << c.index;
    }
    uint32_t w = 0, h = 0;
    outputSizeForResolution(0, 512, 384, 1, 1, &w, &h);
    EXPECT_EQ(w, 512u);
    EXPECT_EQ(h, 384u);
}

TEST(OutputScaling, DesktopSizeAtIndexOne) {
    const uint32_t savedW = gDesktopWidth, savedH = gDesktopHeight;
    gDesktopWidth = 1366;
    gDesktopHeight = 777;
    applyFor(settingsWith(1, 0), 640, 480, 60);
    EXPECT_EQ(gOutputWidth, 1366u);
    EXPECT_EQ(gOutputHeight, 777u);
    EXPECT_EQ(floatBits(gScaleX), floatBits((float)(1366.0 / 640.0)));
    EXPECT_EQ(floatBits(gScaleY), floatBits((float)(777.0 / 480.0)));
    gDesktopWidth = savedW;
    gDesktopHeight = savedH;
}

TEST(OutputScaling, AspectFitCases) {
    struct Case {
        uint32_t gw, gh;
        int32_t resolution;
        uint32_t scaleXBits, scaleYBits;
        int32_t offsetX, offsetY;
    } cases[] = {
        {640, 480, 21, 0x400FFFFE, 0x40100000, 240, 0},   // 1920 x 1080: 2.2499995, 2.25
        {640, 480, 11, 0x40000000, 0x40000002, 0, 32},    // 1280 x 1024: 2.0, 2.0000005
        {640, 480, 5, 0x3FCCCCCD, 0x3FCCCCCD, 0, 0},      // 1024 x 768: within 1.32 .. 1.34
        {800, 600, 21, 0x3FE66666, 0x3FE66666, 240, 0},   // 1.8 both
        {1024, 768, 11, 0x3FA00000, 0x3FA00000, 0, 33},   // 1.25 both
        {640, 400, 0, 0x3F555552, 0x3F800000, 53, 0},     // 0.8333331 (to 7 digits), 1.0
        {856, 480, 21, 0x3FD753BA, 0x40100000, 240, 0},   // treated as 4:3
        {1600, 1200, 22, 0x3F800000, 0x3F800000, 160, 0},  // wider output: 1.0 both
        {1600, 1200, 11, 0x3F4CCCCD, 0x3F4CCCCD, 0, 32},   // taller output: 0.8 both
        {1024, 768, 5, 0x3F800000, 0x3F800000, 0, 0},     // same shape: unchanged
    };
    for (const Case& c : cases) {
        applyFor(settingsWith(c.resolution, 1), c.gw, c.gh, 60);
        EXPECT_EQ(floatBits(gScaleX), c.scaleXBits) << c.gw << "x" << c.gh << " res " << c.resolution;
        EXPECT_EQ(floatBits(gScaleY), c.scaleYBits) << c.gw << "x" << c.gh << " res " << c.resolution;
        EXPECT_EQ(gOffsetX, c.offsetX) << c.gw << "x" << c.gh << " res " << c.resolution;
        EXPECT_EQ(gOffsetY, c.offsetY) << c.gw << "x" << c.gh << " res " << c.resolution;
        EXPECT_EQ(gKeepAspect, 1);
    }
}

TEST(OutputScaling, WithoutAspectTheAxesStretchApart) {
    applyFor(settingsWith(21, 0), 640, 480, 60);
    EXPECT_EQ(floatBits(gScaleX), 0x40400000u);   // 3.0
    EXPECT_EQ(floatBits(gScaleY), 0x40100000u);   // 2.25
    EXPECT_EQ(gOffsetX, 0);
    EXPECT_EQ(gOffsetY, 0);
}

TEST(OutputScaling, RefreshGammaVsyncSplash) {
    const uint32_t refresh[10] = {85, 60, 70, 72, 75, 85, 90, 100, 120, 144};
    for (int i = 0; i < 10; ++i) {
        applyFor(settingsWith(0, 0, i), 640, 480, 85);
        EXPECT_EQ(gOutputRefresh, refresh[i]) << i;
        EXPECT_EQ(gAppRefresh, 85u) << i;
    }
    const float gamma[11] = {0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f};
    for (int i = 0; i <= 10; ++i) {
        applyFor(settingsWith(0, 0, 0, 1, i), 640, 480, 60);
        EXPECT_EQ(floatBits(gGammaSetting), floatBits(gamma[i])) << i;
    }
    applyFor(settingsWith(0, 0, 0, 0, 5, 0), 640, 480, 60);
    EXPECT_EQ(gVsync, 0);
    EXPECT_EQ(gSplashEnabled, 0);
}
