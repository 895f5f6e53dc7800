// Gamma ramps on a real device, read back with GetGammaRamp and compared with entries computed
// here from the curves they stand for: the configured ramp, guGammaCorrectionRGB per channel,
// grLoadGammaTable's estimate from a host table, and grGetGammaTableExt's tables. The device's
// display is the seam's, which keeps the ramp it is given.
#include "device/config.h"
#include "device/device.h"
#include "device/gamma.h"
#include "glide_exports.h"
#include "device_seam.h"
#include "test_window.h"
#include <gtest/gtest.h>
#include <d3d9.h>
#include <math.h>
#include <string.h>
#include <vector>

// (i / 255)^(1 / gamma) scaled to full.
static double curve(uint32_t i, double gamma, double full) {
    return pow(i / 255.0, 1.0 / gamma) * full;
}

static D3DGAMMARAMP deviceRamp() {
    D3DGAMMARAMP ramp;
    memset(&ramp, 0xCD, sizeof(ramp));
    gDevice->GetGammaRamp(0, &ramp);
    return ramp;
}

// Every entry of a channel within tolerance of the curve of the given gamma.
static ::testing::AssertionResult channelFollows(const WORD* channel, double gamma, double tolerance,
                                                 uint32_t from = 0) {
    for (uint32_t i = from; i < 256; ++i) {
        const double expected = curve(i, gamma, 65535.0);
        if (fabs(channel[i] - expected) > tolerance) {
            return ::testing::AssertionFailure() << "entry " << i << " is " << channel[i] << ", gamma " << gamma
                                                 << " gives " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(GammaArithmetic, ChannelGammaAndTableSamples) {
    struct Case {
        float host, configured, expected;
    };
    const Case cases[] = {
        {1.0f, 1.1f, 1.1f}, {2.2f, 1.1f, 2.3f}, {2.2f, 0.6f, 1.8f}, {0.0f, 1.6f, 0.6f},
        {-1.0f, 1.3f, 1.3f},  // negative: the configured gamma alone
        {20.0f, 1.1f, 20.1f}, {25.0f, 1.1f, 20.0f}, {NAN, 1.1f, 1.1f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(gammaForChannel(c.host, c.configured), c.expected, 1e-5) << c.host << " with " << c.configured;
    }
    // A sample of gamma 2: 255 * sqrt(63 / 255) = 126.7.
    EXPECT_NEAR(gammaOfTableSample(63, 127), 2.0, 0.01);
    // Samples that give no finite positive gamma count as gamma 1.
    const uint32_t noGamma[][2] = {{0, 0}, {0, 10}, {127, 255}, {127, 0}, {127, 300}, {127, 0xFFFFFFFFu}};
    for (const auto& s : noGamma) EXPECT_EQ(gammaOfTableSample(s[0], s[1]), 1.0) << s[0] << ", " << s[1];
}

TEST(GammaArithmetic, TableEntriesThatOverflowTheRamp) {
    // Configured 0.6 with a red sample of 8 at entry 127 (h = 0.201): f = (0.6 + h - 1) / h is
    // negative, so every entry is raised to a negative power. A zero entry then gives an
    // infinite product, which reads as 0; the other entries overflow and are clamped.
    FxU32 red[256], green[256], blue[256];
    for (uint32_t i = 0; i < 256; ++i) {
        red[i] = 8;
        green[i] = 0;
        blue[i] = 255;
    }
    red[0] = 0;
    const FxU32* const tables[3] = {red, green, blue};
    uint16_t ramp[3][256];
    memset(ramp, 0x5A, sizeof(ramp));
    uint16_t* const channels[3] = {ramp[0], ramp[1], ramp[2]};
    buildRampFromTables(256, tables, 0.6f, channels);
    EXPECT_EQ(ramp[0][0], 0);
    for (uint32_t i = 1; i < 256; ++i) ASSERT_EQ(ramp[0][i], 65535) << "red " << i;
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(ramp[1][i], 0) << "green " << i;
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(ramp[2][i], 65535) << "blue " << i;
}

TEST(GammaArithmetic, HostGammaIsReadFromOneRedEntry) {
    // A red table of 255s but for the one entry the estimate must use, which has gamma 2: any
    // other entry gives no gamma (1.0). A flat green table of 128 shows the f that came out.
    const float configured = 1.1f;
    struct Case {
        uint32_t n, sample;
    };
    const Case cases[] = {{300, 127}, {256, 127}, {128, 127}, {127, 126}, {64, 63}, {2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<FxU32> red(c.n, 255), green(c.n, 128);
        red[c.sample] = (FxU32)curve(c.sample, 2.0, 255.0);
        const double h = log(c.sample / 255.0) / log(red[c.sample] / 255.0);
        ASSERT_NEAR(h, 2.0, 0.1);
        const FxU32* const tables[3] = {red.data(), green.data(), green.data()};
        uint16_t ramp[3][256];
        uint16_t* const channels[3] = {ramp[0], ramp[1], ramp[2]};
        buildRampFromTables(c.n, tables, configured, channels);
        const double f = (configured + h - 1.0) / h;
        EXPECT_NEAR(ramp[1][0], pow(128 / 255.0, 1.0 / f) * 65535.0, 3.0);
        // Past the host's entries the ramp follows gamma configured + h - 1.
        if (c.n < 256) {
            EXPECT_NEAR(ramp[1][200], curve(200, configured + h - 1.0, 65535.0), 3.0);
        }
    }
}

class Gamma : public ::testing::Test {
protected:
    void SetUp() override {
        grGlideInit();
        ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)sharedTestWindow(), 0x80000007u, 0, GR_COLORFORMAT_ARGB,
                               GR_ORIGIN_UPPER_LEFT, 2, 1),
                  FXTRUE);
        ASSERT_NE(gDevice, nullptr);
        installDeviceSeam(gDevice);
    }
    void TearDown() override {
        removeDeviceSeam();
        gGammaSetting = configured;
        grSstWinClose(0);
    }
    const float configured = gGammaSetting;
};

TEST_F(Gamma, HostGammaOneGivesTheConfiguredGamma) {
    // What the open sets.
    guGammaCorrectionRGB(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(deviceSeam().gammaRampsSet, 1);
    const D3DGAMMARAMP ramp = deviceRamp();
    EXPECT_TRUE(channelFollows(ramp.red, gGammaSetting, 1.0));
    EXPECT_TRUE(channelFollows(ramp.green, gGammaSetting, 1.0));
    EXPECT_TRUE(channelFollows(ramp.blue, gGammaSetting, 1.0));
    EXPECT_EQ(ramp.red[0], 0);
    EXPECT_EQ(ramp.red[255], 65535);
}

TEST_F(Gamma, CorrectionPerChannelAddsTheConfiguredPart) {
    gGammaSetting = 1.1f;
    guGammaCorrectionRGB(2.2f, -3.0f, 25.0f);
    const D3DGAMMARAMP ramp = deviceRamp();
    EXPECT_TRUE(channelFollows(ramp.red, 2.3, 1.0));
    EXPECT_TRUE(channelFollows(ramp.green, 1.1, 1.0)) << "a negative gamma gives the configured one";
    EXPECT_TRUE(channelFollows(ramp.blue, 20.0, 1.0)) << "capped at 20, not 1.1 - 1 + 20";
    // A configured gamma below 1 can make the sum 0 or less: the entries stay in range.
    gGammaSetting = 0.6f;
    guGammaCorrectionRGB(0.2f, 0.4f, 1.0f);
    const D3DGAMMARAMP low = deviceRamp();
    EXPECT_TRUE(channelFollows(low.blue, 0.6, 1.0));
    EXPECT_EQ(low.green[255], 65535);
}

// A host table of the given gamma, 8-bit values.
static void hostTable(FxU32* table, uint32_t n, double gamma) {
    for (uint32_t i = 0; i < n; ++i) table[i] = (FxU32)(curve(i, gamma, 255.0) + 0.5);
}

TEST_F(Gamma, LoadedTableIsEstimatedAndCombinedWithTheConfiguredGamma) {
    gGammaSetting = 1.1f;
    FxU32 red[300], green[300], blue[300];
    hostTable(red, 300, 1.8);
    hostTable(green, 300, 1.8);
    hostTable(blue, 300, 1.0);
    grLoadGammaTable(300, red, green, blue);
    D3DGAMMARAMP ramp = deviceRamp();
    // Host gamma 1.8 from the red table: red and green follow 1.1 + 1.8 - 1, blue's table goes
    // through the same exponent. The host tables hold whole numbers: the low entries are rough.
    EXPECT_TRUE(channelFollows(ramp.red, 1.9, 300.0, 8));
    EXPECT_TRUE(channelFollows(ramp.green, 1.9, 300.0, 8));
    EXPECT_TRUE(channelFollows(ramp.blue, 1.9 / 1.8, 300.0, 8));
    EXPECT_EQ(ramp.red[0], 0);
    EXPECT_EQ(ramp.red[255], 65535);
}

TEST_F(Gamma, ShortTablesAreReadNoFurtherThanTheirEnd) {
    gGammaSetting = 1.1f;
    // Three 64-entry tables, each ending where an inaccessible page begins.
    char* pages = (char*)VirtualAlloc(NULL, 3 * 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(pages, nullptr);
    FxU32* tables[3];
    DWORD old;
    for (int c = 0; c < 3; ++c) {
        ASSERT_TRUE(VirtualProtect(pages + c * 8192 + 4096, 4096, PAGE_NOACCESS, &old));
        tables[c] = (FxU32*)(pages + c * 8192 + 4096) - 64;
        hostTable(tables[c], 64, 2.0);
    }
    grLoadGammaTable(64, tables[0], tables[1], tables[2]);
    const D3DGAMMARAMP ramp = deviceRamp();
    // Estimated from entry 63; entries 64 to 255 go on along the same curve.
    EXPECT_TRUE(channelFollows(ramp.red, 2.1, 300.0, 8));
    EXPECT_TRUE(channelFollows(ramp.blue, 2.1, 300.0, 8));
    EXPECT_GT(ramp.red[200], ramp.red[100]);
    EXPECT_EQ(ramp.red[255], 65535);
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST_F(Gamma, BadTablesLeaveTheRampAlone) {
    guGammaCorrectionRGB(1.5f, 1.5f, 1.5f);
    const D3DGAMMARAMP before = deviceRamp();
    FxU32 table[256];
    hostTable(table, 256, 2.0);
    grLoadGammaTable(0, table, table, table);
    grLoadGammaTable(256, nullptr, table, table);
    grLoadGammaTable(256, table, table, nullptr);
    grLoadGammaTable(256, table, (FxU32*)(uintptr_t)0x10, table);
    const D3DGAMMARAMP after = deviceRamp();
    EXPECT_EQ(memcmp(&before, &after, sizeof(before)), 0);
    EXPECT_EQ(deviceSeam().gammaRampsSet, 1) << "only the first call set a ramp";
    // A red sample that gives no gamma counts as gamma 1: the tables go through 1 / G.
    FxU32 dark[256];
    memset(dark, 0, sizeof(dark));
    grLoadGammaTable(256, dark, table, table);
    const D3DGAMMARAMP fallback = deviceRamp();
    EXPECT_EQ(fallback.red[200], 0);
    EXPECT_TRUE(channelFollows(fallback.green, 2.0 * gGammaSetting, 300.0, 8));
}

TEST_F(Gamma, TablesReadBackWithoutTheConfiguredPart) {
    gGammaSetting = 1.1f;
    guGammaCorrectionRGB(2.2f, 2.2f, 2.2f);
    FxU32 tables[3][300];
    memset(tables, 0x5A, sizeof(tables));
    void (GLIDE_API* getGamma)(FxU32, FxU32*, FxU32*, FxU32*) =
        (void(GLIDE_API*)(FxU32, FxU32*, FxU32*, FxU32*))grGetProcAddress((char*)"grGetGammaTableExt");
    ASSERT_NE(getGamma, nullptr);
    getGamma(300, tables[0], tables[1], tables[2]);
    for (int c = 0; c < 3; ++c) {
        for (uint32_t i = 0; i < 256; ++i) {
            ASSERT_NEAR((double)tables[c][i], curve(i, 2.2, 255.0), 1.5) << "channel " << c << " entry " << i;
        }
        for (uint32_t i = 256; i < 300; ++i) ASSERT_EQ(tables[c][i], 0x5A5A5A5Au) << "wrote entry " << i;
    }
    memset(tables, 0x5A, sizeof(tables));
    getGamma(16, tables[0], tables[1], tables[2]);
    EXPECT_NEAR((double)tables[2][15], curve(15, 2.2, 255.0), 1.5);
    EXPECT_EQ(tables[2][16], 0x5A5A5A5Au);
    // No arrays, or arrays it cannot write: nothing written, nothing read back.
    getGamma(16, nullptr, tables[1], tables[2]);
    getGamma(16, tables[0], (FxU32*)(uintptr_t)0x10, tables[2]);
    getGamma(0, tables[0], tables[1], tables[2]);
    EXPECT_EQ(tables[0][16], 0x5A5A5A5Au);
}

TEST(GammaWithoutDevice, NothingIsDoneOrWritten) {
    ASSERT_EQ(gDevice, nullptr);
    FxU32 table[256];
    for (FxU32& v : table) v = 0x77;
    guGammaCorrectionRGB(2.0f, 2.0f, 2.0f);
    grLoadGammaTable(256, table, table, table);
    grGetGammaTableExt(256, table, table, table);
    for (FxU32 v : table) ASSERT_EQ(v, 0x77u);
}
