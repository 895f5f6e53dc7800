// The splash plug-in against stand-in plug-ins that record their calls. One program per
// variant, each in a process of its own since the entry points are looked up once per process:
// full (all four entry points), plugonly (init and plug, no splash entry point) and noinit
// (plug and the four-argument splash, no init).
#include "device/api.h"
#include "device/config.h"
#include "device/device.h"
#include "device/open.h"
#include "device/present.h"
#include "device/splash.h"
#include "glide_exports.h"
#include "framebuffer/lfb.h"
#include "render/state.h"
#include "surface_pixels.h"
#include "test_window.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

struct FakeSplashState {
    LONG initCalls;
    DWORD initArgs[6];
    LONG plugCalls;
    LONG splash20Calls;
    float splash20Args[4];
    DWORD splash20Frame;
    LONG splash16Calls;
    DWORD splash16Args[4];
    void (*onSplash)();
    const void* logo;
    DWORD logoWidth, logoHeight;
};

const uint32_t kWindowed640x480 = 0x80000007u;

// Makes the variant's plug-in the one LoadLibraryA("3dfxSpl3.dll") finds.
void selectFakePlugin() {
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, sizeof(path));
    std::string dir = path;
    dir = dir.substr(0, dir.find_last_of('\\') + 1) + "splashfakes\\" SPLASH_VARIANT_DIR;
    ASSERT_TRUE(SetDllDirectoryA(dir.c_str()));
}

HMODULE pluginModule() {
    return GetModuleHandleA("3dfxSpl3.dll");
}

// The plug-in's record of its calls; NULL while it is not loaded.
FakeSplashState* fakeState() {
    HMODULE plugin = pluginModule();
    typedef FakeSplashState* (*StateProc)();
    StateProc proc = plugin != NULL ? (StateProc)GetProcAddress(plugin, "fakeSplashState") : NULL;
    return proc != NULL ? proc() : NULL;
}

FxBool openGlide(uint32_t colorFormat) {
    grGlideInit();
    return grSstWinOpen((FxU32)(uintptr_t)sharedTestWindow(), kWindowed640x480, 0, colorFormat, 0, 2, 1);
}

[[maybe_unused]] void drawPlugLocked() {
    apiEnter("test()");
    drawSplashPlug();
    apiLeave();
}

// The state record with the buffer indexes, which a swap toggles, taken out.
[[maybe_unused]] GlideState stateWithoutBufferIndexes() {
    GlideState s = gState;
    s.backBuffer = 0;
    s.renderBuffer = 0;
    return s;
}

// A host state unlike the defaults in every setting the logo changes.
[[maybe_unused]] void setHostState() {
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_ITERATED, FXFALSE);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_ITERATED, FXTRUE);
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO);
    grDepthMask(FXTRUE);
    grDepthBufferFunction(GR_CMP_LESS);
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    grChromakeyValue(0x00123456);
    grChromakeyMode(GR_CHROMAKEY_DISABLE);
}

std::vector<uint32_t> gFormatsSeen;

// Called from inside the plug-in's splash: notes the colour format it runs under and spoils
// the state that grSplash must restore.
[[maybe_unused]] void spoilStateFromSplash() {
    gFormatsSeen.push_back(gColorFormat);
    grDisableAllEffects();
    grDepthMask(FXFALSE);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
    grChromakeyValue(0x00ABCDEF);
}

// Called from inside the plug-in's splash while gSplashSwapsLeft is above 0: a frame swapped,
// as a splash animation does.
int gSplashSwapsLeft;
[[maybe_unused]] void swapFromSplash() {
    if (gSplashSwapsLeft > 0) {
        --gSplashSwapsLeft;
        grBufferSwap(0);
    }
}

class Splash : public ::testing::Test {
protected:
    void SetUp() override {
        selectFakePlugin();
        ASSERT_NE(sharedTestWindow(), (HWND)NULL);
    }
    void TearDown() override { grSstWinClose(0); }
};

}  // namespace

#if defined(SPLASH_VARIANT_full)

TEST_F(Splash, FirstOpenRunsTheSplashOnce) {
    _putenv("TARVIX_SPLASH=1");
    // Loaded here first so that the record can carry the callback into the open's splash.
    ASSERT_NE(LoadLibraryA("3dfxSpl3.dll"), (HMODULE)NULL);
    FakeSplashState* fake = fakeState();
    ASSERT_NE(fake, nullptr);
    fake->onSplash = spoilStateFromSplash;
    gFormatsSeen.clear();

    ASSERT_EQ(openGlide(GR_COLORFORMAT_ABGR), FXTRUE);
    EXPECT_EQ(fake->initCalls, 1);
    const DWORD initArgs[6] = {(DWORD)(uintptr_t)gHwnd, 640, 480, 2, 1, GR_COLORFORMAT_ABGR};
    EXPECT_EQ(memcmp(fake->initArgs, initArgs, sizeof(initArgs)), 0);
    EXPECT_EQ(fake->splash20Calls, 1);
    EXPECT_EQ(fake->splash20Args[0], 0.0f);
    EXPECT_EQ(fake->splash20Args[1], 0.0f);
    EXPECT_EQ(fake->splash20Args[2], 640.0f);
    EXPECT_EQ(fake->splash20Args[3], 480.0f);
    EXPECT_EQ(fake->splash20Frame, 0u);
    EXPECT_EQ(fake->splash16Calls, 1);
    const DWORD splash16Args[4] = {(DWORD)(uintptr_t)gHwnd, 640, 480, 1};
    EXPECT_EQ(memcmp(fake->splash16Args, splash16Args, sizeof(splash16Args)), 0);
    // splash20 runs in the host's colour format, splash16 in ARGB; the host's comes back.
    EXPECT_EQ(gFormatsSeen, (std::vector<uint32_t>{GR_COLORFORMAT_ABGR, GR_COLORFORMAT_ARGB}));
    EXPECT_EQ(gColorFormat, (uint32_t)GR_COLORFORMAT_ABGR);
    EXPECT_EQ(splashPluginDrawsFrame(), 1);
    grSstWinClose(0);

    // A later open shows no splash.
    ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB), FXTRUE);
    EXPECT_EQ(fake->splash20Calls, 1);
    EXPECT_EQ(fake->initCalls, 1);
    fake->onSplash = NULL;
}

TEST_F(Splash, SplashRestoresTheStateAndOnlyFrameZeroDraws) {
    ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB), FXTRUE);
    FakeSplashState* fake = fakeState();
    ASSERT_NE(fake, nullptr);
    fake->onSplash = spoilStateFromSplash;
    setHostState();
    const GlideState before = gState;

    const LONG splash20 = fake->splash20Calls, splash16 = fake->splash16Calls;
    grSplash(1.0f, 2.0f, 100.7f, 50.2f, 0);
    EXPECT_EQ(fake->splash20Calls, splash20 + 1);
    EXPECT_EQ(fake->splash20Args[2], 100.7f);
    EXPECT_EQ(fake->splash16Calls, splash16 + 1);
    EXPECT_EQ(fake->splash16Args[1], 100u);   // truncated
    EXPECT_EQ(fake->splash16Args[2], 50u);
    EXPECT_EQ(fake->initCalls, 1);             // looked up and initialised once per process
    EXPECT_EQ(memcmp(&gState, &before, sizeof(before)), 0);

    grSplash(0.0f, 0.0f, 640.0f, 480.0f, 7);
    EXPECT_EQ(fake->splash20Calls, splash20 + 1);
    EXPECT_EQ(fake->splash16Calls, splash16 + 1);
    EXPECT_EQ(memcmp(&gState, &before, sizeof(before)), 0);
    fake->onSplash = NULL;
}

// A splash that swaps an odd or even number of times hands the host its state back on the
// buffers as the swaps left them: drawing goes on into the back buffer of now, bound as render
// target 0, and every other word of the record is the host's.
TEST_F(Splash, SplashThatSwapsLeavesDrawingInTheBackBufferOfNow) {
    ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB), FXTRUE);
    FakeSplashState* fake = fakeState();
    ASSERT_NE(fake, nullptr);
    fake->onSplash = swapFromSplash;
    setHostState();
    for (int swaps : {1, 2}) {
        SCOPED_TRACE(testing::Message() << swaps << " swaps");
        const GlideState before = stateWithoutBufferIndexes();
        const uint8_t back = gState.backBuffer;
        gSplashSwapsLeft = swaps;
        grSplash(0.0f, 0.0f, 640.0f, 480.0f, 0);
        EXPECT_EQ(gSplashSwapsLeft, 0);
        EXPECT_EQ(gState.backBuffer, back ^ (swaps & 1));
        EXPECT_EQ(gState.renderBuffer, gState.backBuffer);
        IDirect3DSurface9* bound = NULL;
        ASSERT_EQ(gDevice->GetRenderTarget(0, &bound), D3D_OK);
        bound->Release();
        EXPECT_EQ(bound, gBufferSurfaces[gState.backBuffer]);
        const GlideState after = stateWithoutBufferIndexes();
        EXPECT_EQ(memcmp(&after, &before, sizeof(before)), 0);
    }
    fake->onSplash = NULL;
}

TEST_F(Splash, LogoAskedForAtEverySwapWhileTheSwitchIsOn) {
    ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB), FXTRUE);
    FakeSplashState* fake = fakeState();
    ASSERT_NE(fake, nullptr);
    setHostState();
    const LONG plug = fake->plugCalls;
    grBufferSwap(0);
    EXPECT_EQ(fake->plugCalls, plug);

    grEnable(GR_SHAMELESS_PLUG);
    const GlideState before = stateWithoutBufferIndexes();
    grBufferSwap(0);
    grBufferSwap(0);
    EXPECT_EQ(fake->plugCalls, plug + 2);
    GlideState after = stateWithoutBufferIndexes();
    EXPECT_EQ(memcmp(&after, &before, sizeof(before)), 0) << "the host's state survives the logo";
    EXPECT_EQ(fake->initCalls, 1);

    grDisable(GR_SHAMELESS_PLUG);
    grBufferSwap(0);
    EXPECT_EQ(fake->plugCalls, plug + 2);

    // The open switches the logo off.
    grEnable(GR_SHAMELESS_PLUG);
    grSstWinClose(0);
    ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB), FXTRUE);
    grBufferSwap(0);
    EXPECT_EQ(fake->plugCalls, plug + 2);
}

TEST_F(Splash, LogoPixelsInTheCornerAfterASwap) {
    ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB), FXTRUE);
    FakeSplashState* fake = fakeState();
    ASSERT_NE(fake, nullptr);
    static uint16_t white64x32[32][64];
    for (auto& row : white64x32) {
        for (uint16_t& p : row) {
            p = 0xFFFF;
        }
    }
    const void* logo = fake->logo;
    struct Case { const void* pixels; DWORD width, height; };
    const Case cases[] = {{logo, 16, 8}, {white64x32, 64, 32}};
    grEnable(GR_SHAMELESS_PLUG);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        fake->logo = c.pixels;
        fake->logoWidth = c.width;
        fake->logoHeight = c.height;
        grLfbConstantAlpha(0x80);
        grLfbWriteColorFormat(GR_COLORFORMAT_ABGR);
        grBufferClear(0, 0, 0);
        grBufferSwap(0);
        Picture shown = readSurface(gBufferSurfaces[gState.backBuffer ^ 1]);
        ASSERT_EQ(shown.width, 640u);
        const uint32_t left = 640 - c.width, top = 480 - c.height;
        // White at the constant alpha 0x40 over black; the 16 x 8 logo's black first column
        // is keyed out.
        for (uint32_t y = top; y < 480; ++y) {
            for (uint32_t x = left; x < 640; ++x) {
                const bool keyed = c.pixels == logo && x == left;
                const uint32_t p = shown.at(x, y);
                if (keyed) {
                    ASSERT_EQ(p, 0u) << x << ", " << y;
                } else {
                    for (int shift = 0; shift < 24; shift += 8) {
                        ASSERT_NEAR((int)((p >> shift) & 0xFF), 0x40, 2) << x << ", " << y;
                    }
                }
            }
        }
        EXPECT_EQ(shown.at(left - 1, 479), 0u);
        EXPECT_EQ(shown.at(639, top - 1), 0u);
        EXPECT_EQ(shown.at(0, 0), 0u);
        // The host's frame-buffer write settings are its own again.
        EXPECT_EQ(gLfbConstantAlpha, 0x80);
        EXPECT_EQ(gLfbWriteColorFormat, (uint32_t)GR_COLORFORMAT_ABGR);
    }
    fake->logo = logo;
    fake->logoWidth = 16;
    fake->logoHeight = 8;
}

TEST_F(Splash, LogoThatCannotBeDrawnIsLeftAlone) {
    ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB), FXTRUE);
    FakeSplashState* fake = fakeState();
    ASSERT_NE(fake, nullptr);
    const void* logo = fake->logo;
    const struct { const void* pixels; DWORD width, height; } cases[] = {
        {NULL, 16, 8},
        {logo, 641, 8},           // wider than the Glide buffer
        {logo, 16, 481},          // taller
        {logo, 0, 8},
        {(const void*)16, 16, 8},  // pixels the process cannot read
        {logo, 0x10000, 0x10000},
    };
    setHostState();
    const GlideState before = gState;
    for (const auto& c : cases) {
        fake->logo = c.pixels;
        fake->logoWidth = c.width;
        fake->logoHeight = c.height;
        const LONG plug = fake->plugCalls;
        drawPlugLocked();
        EXPECT_EQ(fake->plugCalls, plug + 1);
        EXPECT_EQ(memcmp(&gState, &before, sizeof(before)), 0) << c.width << " x " << c.height;
    }
    fake->logo = logo;
    fake->logoWidth = 16;
    fake->logoHeight = 8;
}

#elif defined(SPLASH_VARIANT_plugonly)

TEST_F(Splash, SettingZeroNeverLoadsThePlugin) {
    _putenv("TARVIX_SPLASH=0");
    ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB), FXTRUE);
    EXPECT_EQ(gSplashEnabled, 0);
    EXPECT_EQ(pluginModule(), (HMODULE)NULL);
    grSplash(0.0f, 0.0f, 640.0f, 480.0f, 0);
    grEnable(GR_SHAMELESS_PLUG);
    grBufferSwap(0);
    EXPECT_EQ(pluginModule(), (HMODULE)NULL);
    EXPECT_EQ(gFxSplashInit, nullptr);
    EXPECT_EQ(gFxSplashPlug, nullptr);
    EXPECT_EQ(gSplashShown, 1);
}

TEST_F(Splash, PluginWithoutSplashIsFreedAndTheLogoStillFound) {
    _putenv("TARVIX_SPLASH=1");
    ASSERT_EQ(openGlide(GR_COLORFORMAT_BGRA), FXTRUE);
    ASSERT_EQ(gSplashEnabled, 1);
    grSplash(0.0f, 0.0f, 640.0f, 480.0f, 0);
    // No splash entry point: freed, and no pointer into it kept.
    EXPECT_EQ(pluginModule(), (HMODULE)NULL);
    EXPECT_EQ(gFxSplashInit, nullptr);
    EXPECT_EQ(gFxSplashPlug, nullptr);
    EXPECT_EQ(gFxSplash20, nullptr);
    EXPECT_EQ(gFxSplash16, nullptr);
    EXPECT_EQ(splashPluginDrawsFrame(), 0);

    // The logo path finds init and plug, initialises once and asks for the logo at each swap.
    grEnable(GR_SHAMELESS_PLUG);
    grBufferSwap(0);
    FakeSplashState* fake = fakeState();
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->initCalls, 1);
    const DWORD initArgs[6] = {(DWORD)(uintptr_t)gHwnd, 640, 480, 2, 1, GR_COLORFORMAT_BGRA};
    EXPECT_EQ(memcmp(fake->initArgs, initArgs, sizeof(initArgs)), 0);
    EXPECT_EQ(fake->plugCalls, 1);
    grBufferSwap(0);
    EXPECT_EQ(fake->initCalls, 1);
    EXPECT_EQ(fake->plugCalls, 2);
}

#elif defined(SPLASH_VARIANT_noinit)

TEST_F(Splash, MissingInitLeavesTheLogoOff) {
    _putenv("TARVIX_SPLASH=1");
    ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB), FXTRUE);
    FakeSplashState* fake = fakeState();
    ASSERT_NE(fake, nullptr) << "a plug-in with a splash entry point stays loaded";
    EXPECT_EQ(fake->splash16Calls, 1);
    EXPECT_EQ(fake->splash20Calls, 0);
    EXPECT_EQ(gFxSplashInit, nullptr);
    EXPECT_EQ(splashPluginDrawsFrame(), 1);

    grEnable(GR_SHAMELESS_PLUG);
    grBufferSwap(0);
    EXPECT_EQ(fake->plugCalls, 0);
    EXPECT_EQ(gFxSplashPlug, nullptr);
    ASSERT_EQ(fakeState(), fake) << "the splash's reference keeps it loaded";

    // The splash entry point it kept still works.
    grSplash(0.0f, 0.0f, 320.0f, 240.0f, 0);
    EXPECT_EQ(fake->splash16Calls, 2);
    EXPECT_EQ(fake->splash16Args[1], 320u);
    EXPECT_EQ(fake->splash16Args[2], 240u);
}

#endif
