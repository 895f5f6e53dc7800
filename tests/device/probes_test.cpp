// The probes' decision rules, the reference-device path, and the reference-device test against
// a stand-in DLL that the build puts in a folder of its own.
#include "device/probes.h"
#include <gtest/gtest.h>
#include <string.h>
#include <string>

TEST(ReferenceDevicePath, BesideTheExecutable) {
    struct Case { const char* exe; const char* dll; } cases[] = {
        {"C:\\Games\\Quake\\quake.exe", "C:\\Games\\Quake\\d3dref9.dll"},
        {"quake.exe", "quake.exed3dref9.dll"},       // no '\': the whole path, then the name
        {"\\quake.exe", "\\quake.exed3dref9.dll"},   // index 0 is not examined
        {"C:\\", "C:\\d3dref9.dll"},
    };
    for (const Case& c : cases) {
        char out[260];
        ASSERT_EQ(referenceDevicePath(c.exe, out, sizeof(out)), 1) << c.exe;
        EXPECT_STREQ(out, c.dll);
    }
}

TEST(ReferenceDevicePath, TooLongForTheBufferIsRefused) {
    std::string exe = "C:\\" + std::string(250, 'd') + "\\a.exe";
    char out[260];
    memset(out, 'z', sizeof(out));
    EXPECT_EQ(referenceDevicePath(exe.c_str(), out, sizeof(out)), 0);
    EXPECT_STREQ(out, "");
    char exact[sizeof("C:\\d3dref9.dll")];
    EXPECT_EQ(referenceDevicePath("C:\\x.exe", exact, sizeof(exact)), 1);
    EXPECT_STREQ(exact, "C:\\d3dref9.dll");
    EXPECT_EQ(referenceDevicePath("C:\\x.exe", exact, sizeof(exact) - 1), 0);
}

TEST(ReferenceDevice, LoadsTheStandInBesideAnExecutable) {
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, exe, sizeof(exe));
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, sizeof(exe));
    std::string dir(exe);
    dir.resize(dir.rfind('\\') + 1);

    char dll[MAX_PATH];
    ASSERT_EQ(referenceDevicePath((dir + "refprobe\\host.exe").c_str(), dll, sizeof(dll)), 1);
    EXPECT_EQ(probeReferenceDeviceAt(dll), 1);
    EXPECT_EQ(GetModuleHandleA(dll), (HMODULE)NULL);   // freed again at once

    ASSERT_EQ(referenceDevicePath(exe, dll, sizeof(dll)), 1);
    EXPECT_EQ(probeReferenceDeviceAt(dll), 0);        // none beside the test programs
}

TEST(ProbeRules, Capabilities) {
    EXPECT_EQ(pixelShaderVersionUsable(D3DPS_VERSION(2, 0)), 1);
    EXPECT_EQ(pixelShaderVersionUsable(D3DPS_VERSION(3, 0)), 1);
    EXPECT_EQ(pixelShaderVersionUsable(D3DPS_VERSION(1, 4)), 0);
    EXPECT_EQ(pixelShaderVersionUsable(0), 0);
    EXPECT_EQ(clipsTransformedVertices(0x200), 1);
    EXPECT_EQ(clipsTransformedVertices(0xFFFFFDFF), 0);
}

TEST(ProbeRules, DepthTextureKindIsTheLastSupported) {
    struct Case { int32_t previous; int df16, df24, intz; int32_t kind; } cases[] = {
        {0, 0, 1, 1, 3}, {0, 1, 0, 0, 1}, {0, 1, 1, 0, 2}, {0, 0, 0, 0, 0},
        {3, 0, 0, 0, 3},   // nothing supported now: the earlier kind stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(depthTextureKindAfter(c.previous, c.df16, c.df24, c.intz), c.kind);
    }
}

TEST(ProbeRules, NvidiaAnisotropy) {
    EXPECT_EQ(nvidiaSettingsForceAniso(0, 16), 0);
    EXPECT_EQ(nvidiaSettingsForceAniso(1, 1), 0);
    EXPECT_EQ(nvidiaSettingsForceAniso(1, 8), 1);
    EXPECT_EQ(nvidiaSettingsForceAniso(2, 2), 1);
}

TEST(ProbeRules, AmdAnisotropy) {
    EXPECT_EQ(amdAnisoDegreeForces("0", 1), 0);
    EXPECT_EQ(amdAnisoDegreeForces("", 1), 0);
    EXPECT_EQ(amdAnisoDegreeForces("16", 0), 0);   // no adapter key named the driver yet
    EXPECT_EQ(amdAnisoDegreeForces("16", 1), 1);
    EXPECT_EQ(amdAnisoDegreeForces("00", 1), 1);   // only the text "0" means off
    EXPECT_EQ(amdDriverNameMatches("aticfx32.dll,aticfx32.dll", "aticfx32.dll"), 1);
    EXPECT_EQ(amdDriverNameMatches("atiumdag", "aticfx32.dll"), 0);
}
