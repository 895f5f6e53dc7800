// The answers that hang on the process's switches (the extension string by per-application
// and host mode, the private host-mode query), the display-mode order, and grEnable/grDisable
// with and without a device.
#include "device/api.h"
#include "device/device.h"
#include "device/present.h"
#include "device/query.h"
#include "glide_exports.h"
#include "device_seam.h"
#include "test_window.h"
#include <gtest/gtest.h>
#include <d3d9.h>
#include <string.h>
#include <string>
#include <thread>
#include <vector>

// Saves the switches a test changes and puts them back afterwards.
class QuerySwitches : public ::testing::Test {
protected:
    // The sizes come from the saved copies, here and in TearDown, so six app flags and two string
    // flags are what gets preserved. If a test starts changing an entry past those, the member
    // arrays must grow with it, or the change leaks into later tests.
    void SetUp() override {
        memcpy(savedAppFlags, gAppFlags, sizeof(savedAppFlags));
        memcpy(savedStringFlags, gAppStringFlags, sizeof(savedStringFlags));
        savedHostMode = gHostMode;
    }
    void TearDown() override {
        memcpy(gAppFlags, savedAppFlags, sizeof(savedAppFlags));
        memcpy(gAppStringFlags, savedStringFlags, sizeof(savedStringFlags));
        gHostMode = savedHostMode;
    }
    int32_t savedAppFlags[6];
    int32_t savedStringFlags[2];
    int32_t savedHostMode;
};

// One row of switches with the exact text they must give. A flag of 1 takes its word out of the
// string. The fields are not in array order: combineFlag goes to gAppStringFlags[1] and texfmtFlag
// to gAppStringFlags[0].
struct ExtensionCase {
    int32_t pixextFlag, combineFlag, texfmtFlag, hostMode;
    const char* expected;
};

// Each expected text ends in a space, because every word carries its own separator. Dropping a
// word therefore removes its space too and leaves the rest, order included, unchanged.
static const ExtensionCase kExtensionCases[] = {
    {0, 0, 0, 0, "CHROMARANGE TEXCHROMA TEXMIRROR TEXUMA PALETTE6666 FOGCOORD PIXEXT COMBINE TEXFMT TEXTUREBUFFER GETGAMMA "},
    {1, 0, 0, 0, "CHROMARANGE TEXCHROMA TEXMIRROR TEXUMA PALETTE6666 FOGCOORD COMBINE TEXFMT TEXTUREBUFFER GETGAMMA "},
    {0, 1, 0, 0, "CHROMARANGE TEXCHROMA TEXMIRROR TEXUMA PALETTE6666 FOGCOORD PIXEXT TEXFMT TEXTUREBUFFER GETGAMMA "},
    // The TEXFMT switch counts only under the OpenGL driver (host mode 1).
    {0, 0, 1, 0, "CHROMARANGE TEXCHROMA TEXMIRROR TEXUMA PALETTE6666 FOGCOORD PIXEXT COMBINE TEXFMT TEXTUREBUFFER GETGAMMA "},
    {0, 0, 1, 2, "CHROMARANGE TEXCHROMA TEXMIRROR TEXUMA PALETTE6666 FOGCOORD PIXEXT COMBINE TEXFMT TEXTUREBUFFER GETGAMMA "},
    {0, 0, 0, 1, "CHROMARANGE TEXCHROMA TEXMIRROR TEXUMA PALETTE6666 FOGCOORD PIXEXT COMBINE TEXFMT TEXTUREBUFFER GETGAMMA "},
    {0, 0, 1, 1, "CHROMARANGE TEXCHROMA TEXMIRROR TEXUMA PALETTE6666 FOGCOORD PIXEXT COMBINE TEXTUREBUFFER GETGAMMA "},
    {1, 1, 1, 1, "CHROMARANGE TEXCHROMA TEXMIRROR TEXUMA PALETTE6666 FOGCOORD TEXTUREBUFFER GETGAMMA "},
};

TEST_F(QuerySwitches, ExtensionStringFollowsTheSwitchesAndHostMode) {
    for (const ExtensionCase& c : kExtensionCases) {
        gAppFlags[1] = c.pixextFlag;
        gAppStringFlags[1] = c.combineFlag;
        gAppStringFlags[0] = c.texfmtFlag;
        gHostMode = c.hostMode;
        // Asked anew for each row after the switches change, so a string built once and then kept
        // would fail from the second row on, where PIXEXT has to disappear.
        const char* s = grGetString(GR_EXTENSION);
        EXPECT_STREQ(s, c.expected) << c.pixextFlag << c.combineFlag << c.texfmtFlag << " host mode " << c.hostMode;
        // strlen leaves out the terminating zero, so the strict comparison is what keeps one byte
        // of EXTENSION_STRING_BYTES for it.
        EXPECT_LT(strlen(s), (size_t)EXTENSION_STRING_BYTES);
    }
}

// The switches are set before any thread starts and stay fixed while they run, so every call has
// one right answer. With both string flags at 1 under host mode 1, COMBINE and TEXFMT are missing
// from it.
TEST_F(QuerySwitches, ConcurrentCallersEachGetACompleteString) {
    gAppFlags[1] = 0;
    gAppStringFlags[0] = 1;
    gAppStringFlags[1] = 1;
    gHostMode = 1;
    const std::string expected = "CHROMARANGE TEXCHROMA TEXMIRROR TEXUMA PALETTE6666 FOGCOORD PIXEXT TEXTUREBUFFER GETGAMMA ";
    int bad[4] = {0, 0, 0, 0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // This compares the text, not the pointer, and adds 1 for each mismatch. A string
                // seen half written while another thread asks for it would be counted. Each thread
                // writes only its own element of bad, so the counters need no lock.
                bad[t] += expected != grGetString(GR_EXTENSION);
            }
        });
    }
    // The threads hold references to bad and expected, so all must end before the counts are read
    // and before those locals go out of scope.
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

TEST_F(QuerySwitches, PrivateQuerySwitchesToHostModeOne) {
    gHostMode = 0;
    FxI32 answer[2] = {-1, -1};
    // The query reports the mode from before its own switch: the answer is 0 although gHostMode is
    // 1 afterwards. Eight bytes are offered but only four are written, so answer[1] keeps its -1.
    EXPECT_EQ(grGet(GR_GET_HOST_MODE, 8, answer), 4u);
    EXPECT_EQ(answer[0], 0);
    EXPECT_EQ(answer[1], -1);
    EXPECT_EQ(gHostMode, 1);
    // Without a buffer the query answers nothing but the switch is made all the same.
    gHostMode = 2;
    // Starting from 2 rather than 1 makes the switch visible here.
    EXPECT_EQ(grGet(GR_GET_HOST_MODE, 4, nullptr), 0u);
    EXPECT_EQ(gHostMode, 1);
}

// The default tag equals the buffer count that packedDisplayMode fills in, so an untagged record
// is the same as a packed one.
static GrResolution mode(uint32_t w, uint32_t h, uint32_t hz, FxI32 tag = 2) {
    GrResolution r = packedDisplayMode(w, h, hz);
    r.numColorBuffers = tag;   // tells equal records apart
    return r;
}

TEST(DisplayModes, PackedAndSortedByWidthHeightAndRefresh) {
    const GrResolution hd = packedDisplayMode(1920, 1080, 60);
    // Height sits in the upper 16 bits and width in the lower: 1080 is 0x438 and 1920 is 0x780,
    // giving 0x04380780. The refresh rate also sits in the upper half of its field.
    EXPECT_EQ((uint32_t)hd.resolution, 1080u << 16 | 1920u);
    EXPECT_EQ((uint32_t)hd.refresh, 60u << 16);
    EXPECT_EQ(hd.numColorBuffers, 2);
    EXPECT_EQ(hd.numAuxBuffers, 1);

    // The rows catch comparisons made on the packed fields. 65535 x 480 packs to 0x01E0FFFF, below
    // 1280 x 720 at 0x02D00500, yet must sort last because width counts first. 40000 Hz packs to
    // 0x9C400000, negative as a signed number, yet must follow 75 Hz.
    GrResolution list[] = {
        mode(1280, 720, 75), mode(1920, 1080, 60), mode(1280, 720, 60, 7), mode(1024, 768, 60),
        mode(1280, 720, 60, 8), mode(640, 480, 120), mode(1280, 1024, 60), mode(800, 600, 60),
        mode(65535, 480, 60), mode(1280, 720, 40000),
    };
    const GrResolution expected[] = {
        mode(640, 480, 120), mode(800, 600, 60), mode(1024, 768, 60), mode(1280, 720, 60, 7),
        mode(1280, 720, 60, 8), mode(1280, 720, 75), mode(1280, 720, 40000), mode(1280, 1024, 60),
        mode(1920, 1080, 60), mode(65535, 480, 60),
    };
    sortDisplayModes(list, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(list[i].resolution, expected[i].resolution) << i;
        EXPECT_EQ(list[i].refresh, expected[i].refresh) << i;
        // The two 1280 x 720 modes at 60 Hz differ only in their tags, 7 and 8. Finding 7 first
        // again shows that equal modes keep their input order.
        EXPECT_EQ(list[i].numColorBuffers, expected[i].numColorBuffers) << i;
    }
    // Nothing to sort in a list of one or none.
    GrResolution one = mode(800, 600, 60);
    sortDisplayModes(&one, 1);
    sortDisplayModes(nullptr, 0);
    EXPECT_EQ(one.resolution, mode(800, 600, 60).resolution);
}

// An adapter whose mode list is fixed: the private form keeps every mode of at least 640 x 480
// at 60 Hz and up to 0xFFFF in each, 640-wide and 480-high modes included, and sorts them.
TEST(DisplayModes, PrivateFormFiltersAFixedAdapterList) {
    // Six of the thirteen modes pass. The rejected ones miss a single limit each: 639, 479, 59 and
    // 0 lie below the minimum, and 65536 in any one value no longer fits 16 bits.
    const D3DDISPLAYMODE adapter[] = {
        {800, 600, 75, D3DFMT_X8R8G8B8},   {640, 480, 60, D3DFMT_X8R8G8B8},  {639, 480, 60, D3DFMT_X8R8G8B8},
        {640, 479, 60, D3DFMT_X8R8G8B8},   {640, 480, 59, D3DFMT_X8R8G8B8},  {640, 480, 0, D3DFMT_X8R8G8B8},
        {1920, 1080, 60, D3DFMT_X8R8G8B8}, {640, 480, 75, D3DFMT_X8R8G8B8},  {720, 480, 60, D3DFMT_X8R8G8B8},
        {65535, 65535, 65535, D3DFMT_X8R8G8B8}, {65536, 480, 60, D3DFMT_X8R8G8B8},
        {640, 65536, 60, D3DFMT_X8R8G8B8}, {640, 480, 65536, D3DFMT_X8R8G8B8},
    };
    const GrResolution expected[] = {
        mode(640, 480, 60), mode(640, 480, 75), mode(720, 480, 60), mode(800, 600, 75), mode(1920, 1080, 60),
        mode(65535, 65535, 65535),
    };
    const UINT kExpected = sizeof(expected) / sizeof(expected[0]);
    // The query reads its modes through gD3D, so the test puts an object of its own there and
    // keeps the earlier pointer to restore.
    IDirect3D9* const saved = gD3D;
    gD3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(gD3D, nullptr);
    installAdapterModesSeam(gD3D, adapter, sizeof(adapter) / sizeof(adapter[0]));
    const GrResolution privateForm = {(FxI32)QUERY_RESOLUTIONS_PRIVATE, (FxI32)QUERY_RESOLUTIONS_PRIVATE, 0, 0};
    // With no output array the call only returns the bytes needed, which is how a caller sizes its
    // buffer. The second call must return the same number.
    EXPECT_EQ(grQueryResolutions(&privateForm, nullptr), (FxI32)(kExpected * sizeof(GrResolution)));
    // Two spare records marked 1 x 1 follow the expected ones. The first is checked at the end, so
    // a list written one record too long shows up there.
    std::vector<GrResolution> out(kExpected + 2, mode(1, 1, 1));
    EXPECT_EQ(grQueryResolutions(&privateForm, out.data()), (FxI32)(kExpected * sizeof(GrResolution)));
    // The seam comes off while the object it was installed on still exists; only then is that
    // object released.
    removeAdapterModesSeam();
    gD3D->Release();
    gD3D = saved;
    for (UINT i = 0; i < kExpected; ++i) {
        EXPECT_EQ((uint32_t)out[i].resolution, (uint32_t)expected[i].resolution) << i;
        EXPECT_EQ((uint32_t)out[i].refresh, (uint32_t)expected[i].refresh) << i;
        EXPECT_EQ(out[i].numColorBuffers, 2) << i;
        EXPECT_EQ(out[i].numAuxBuffers, 1) << i;
    }
    EXPECT_EQ((uint32_t)out[kExpected].resolution, (uint32_t)mode(1, 1, 1).resolution) << "written past the list";
}

// The switches, and what an open does to them.
class EnableSwitches : public QuerySwitches {
protected:
    void SetUp() override {
        // The base class saves the switches before grGlideInit or any open can touch them.
        QuerySwitches::SetUp();
        grGlideInit();
        window = sharedTestWindow();
        ASSERT_NE(window, (HWND)NULL);
    }
    void TearDown() override {
        // This runs after tests that never opened a window as well. gTextureUMA is cleared by hand
        // because an open does not reset it, so it would otherwise carry over into the next test.
        grSstWinClose(0);
        gTextureUMA = 0;
        QuerySwitches::TearDown();
    }
    FxBool open() { return grSstWinOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1); }
    // Reads the device itself rather than the library's shadow, so it needs an open device. 0xDEAD
    // is neither TRUE nor FALSE, so a read that stores nothing fails whichever value the test
    // expects.
    DWORD stencilState() {
        DWORD v = 0xDEAD;
        gDevice->GetRenderState(D3DRS_STENCILENABLE, &v);
        return v;
    }
    HWND window = NULL;
};

TEST_F(EnableSwitches, FlagsSwitchOnAndOff) {
    struct Case {
        GrEnableMode_t mode;
        int32_t* flag;
        int32_t on, offAfterDisable;
    };
    const Case cases[] = {
        {GR_AA_ORDERED, &gAAOrdered, 1, 0},
        {GR_SHAMELESS_PLUG, &gShamelessPlug, 1, 0},
        {GR_TEXTURE_UMA_EXT, &gTextureUMA, 1, 0},
        {GR_PASSTHRU, &gHostMode, 2, 2},   // grDisable leaves the host mode alone
    };
    for (const Case& c : cases) {
        *c.flag = 0;
        // No window is open in this test, so these four switches must take effect without a
        // device, unlike the stencil mode.
        grEnable(c.mode);
        EXPECT_EQ(*c.flag, c.on) << c.mode;
        grDisable(c.mode);
        EXPECT_EQ(*c.flag, c.offAfterDisable) << c.mode;
    }
    // Modes without a switch change none of them.
    gAAOrdered = gShamelessPlug = gTextureUMA = 0;
    gHostMode = 0;
    for (GrEnableMode_t m : {0u, 2u, 5u, 8u, 0xFFFFFFFFu}) {
        grEnable(m);
        grDisable(m);
    }
    // The values are ORed together, so a single switch left nonzero by any of the modes above is
    // enough to fail.
    EXPECT_EQ(gAAOrdered | gShamelessPlug | gTextureUMA | gHostMode | gStencilEnabled, 0);
}

TEST_F(EnableSwitches, StencilModeNeedsADeviceAndTheOpenResetsTheSwitches) {
    grEnable(GR_STENCIL_MODE_EXT);
    EXPECT_EQ(gStencilEnabled, 0) << "recorded without a device";
    ASSERT_EQ(open(), FXTRUE);
    ASSERT_NE(gDevice, nullptr);
    // The enable made before the open was dropped, not put off until a device existed.
    EXPECT_EQ(stencilState(), (DWORD)FALSE);
    grEnable(GR_STENCIL_MODE_EXT);
    EXPECT_EQ(gStencilEnabled, 1);
    EXPECT_EQ(stencilState(), (DWORD)TRUE);
    // The shadow says what the device holds: a second enable sets nothing, nor a second disable.
    installDeviceSeam(gDevice);
    // The seam goes in after the first enable, so its count starts with stencil already on and
    // this repeated call must leave it at 0.
    grEnable(GR_STENCIL_MODE_EXT);
    EXPECT_EQ(deviceSeam().stencilEnableSets, 0);
    grDisable(GR_STENCIL_MODE_EXT);
    grDisable(GR_STENCIL_MODE_EXT);
    // Of the two disables only the first changes anything, so exactly one set reaches the device.
    EXPECT_EQ(deviceSeam().stencilEnableSets, 1);
    removeDeviceSeam();
    EXPECT_EQ(gStencilEnabled, 0);
    EXPECT_EQ(stencilState(), (DWORD)FALSE);

    // All four switches are turned on before the close, so the values after the second open show
    // which ones an open resets.
    grEnable(GR_STENCIL_MODE_EXT);
    grEnable(GR_AA_ORDERED);
    grEnable(GR_SHAMELESS_PLUG);
    grEnable(GR_TEXTURE_UMA_EXT);
    grSstWinClose(0);
    ASSERT_EQ(open(), FXTRUE);
    EXPECT_EQ(gStencilEnabled, 0);
    EXPECT_EQ(stencilState(), (DWORD)FALSE);
    EXPECT_EQ(gAAOrdered, 0);
    EXPECT_EQ(gShamelessPlug, 0);
    EXPECT_EQ(gTextureUMA, 1) << "kept across opens";
}
