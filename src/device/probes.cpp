// The adapter and driver probes run before the device is created: the reference device beside
// the executable, the device's shader and clipping capabilities, depth and render-target
// formats, and the NVIDIA and AMD/ATI driver settings that force anisotropic filtering.
#include "device/probes.h"
#include "device/device.h"
#include "device/registry.h"
#include <windows.h>
#include <stdio.h>
#include <string.h>

// Finds out what adapter 0 and its driver can do and leaves the answers in globals.
// runAdapterProbes drives it: the reference-device test comes first because the device type it
// picks is passed to the capability and format queries. Those queries go through gD3D, while the
// driver settings come from the NVIDIA library and the registry. Small functions without side
// effects turn raw values into decisions, and the static probes around them do the system calls. A
// probe that fails part-way returns quietly and leaves its flags as they were.
int32_t gRefDevice;
int32_t gPixelShaderAvailable;
int32_t gClipsTLVerts;
int32_t gHasD32FLockable;
// 0 while no depth-texture format has been found, 1 for DF16, 2 for DF24, 3 for INTZ.
int32_t gDepthTextureKind;
int32_t gHasRgba16Target;
// Set by either driver-settings probe; once it is 1 the AMD enumeration does not run.
int32_t gDriverForcesAniso;

// For "C:\g\a.exe" the last '\' is at index 4, so keep is 5 and the result is "C:\g\d3dref9.dll".
int referenceDevicePath(const char* exePath, char* out, size_t outSize) {
    static const char kName[] = "d3dref9.dll";
    if (outSize == 0) {
        return 0;
    }
    out[0] = '\0';
    size_t n = strlen(exePath);
    size_t keep = n;   // no '\' after index 0: the whole path
    for (size_t k = n; k-- > 1;) {
        if (exePath[k] == '\\') {
            keep = k + 1;
            break;
        }
    }
    // sizeof(kName) is 12 and counts the terminator, so the second memcpy also ends the string.
    // With keep 5 the buffer needs at least 17 bytes.
    if (keep + sizeof(kName) > outSize) {
        return 0;
    }
    memcpy(out, exePath, keep);
    memcpy(out + keep, kName, sizeof(kName));
    return 1;
}

int pixelShaderVersionUsable(DWORD pixelShaderVersion) {
    // Direct3D packs a pixel shader version as 0xFFFF0000 | major << 8 | minor, so a plain compare
    // orders them: ps_1_4 (0xFFFF0104) fails and ps_3_0 (0xFFFF0300) passes. Zeroed caps fail too.
    return pixelShaderVersion >= 0xFFFF0200u ? 1 : 0;
}

int clipsTransformedVertices(DWORD primitiveMiscCaps) {
    return (primitiveMiscCaps & D3DPMISCCAPS_CLIPTLVERTS) != 0 ? 1 : 0;
}

int32_t depthTextureKindAfter(int32_t previous, int df16, int df24, int intz) {
    int32_t kind = previous;
    // The order of the tests is the preference: a later one overwrites an earlier one. With df16
    // and intz set and df24 clear, kind goes 1, then 3.
    if (df16) kind = 1;
    if (df24) kind = 2;
    if (intz) kind = 3;
    return kind;
}

int nvidiaSettingsForceAniso(uint32_t selector, uint32_t level) {
    // Both settings must agree: selector 1 with level 16 gives 1, but selector 0 with level 16, or
    // selector 1 with level 1, gives 0.
    return (selector != 0 && level > 1) ? 1 : 0;
}

int amdAnisoDegreeForces(const char* anisoDegreeText, int driverMatched) {
    // Compares text, not a number: with a matched driver "8" forces, while "0" and an empty string
    // do not.
    return (driverMatched && anisoDegreeText[0] != '\0' && strcmp(anisoDegreeText, "0") != 0) ? 1 : 0;
}

int amdDriverNameMatches(const char* valueText, const char* adapterDriver) {
    // The registry text may hold more than the driver's name, so this is a substring search, and
    // it is case-sensitive.
    return strstr(valueText, adapterDriver) != NULL ? 1 : 0;
}

int probeReferenceDeviceAt(const char* dllPath) {
    HMODULE module = LoadLibraryA(dllPath);
    if (module == NULL) {
        return 0;
    }
    FreeLibrary(module);
    return 1;
}

static D3DDEVTYPE probeReferenceDevice() {
    char exePath[MAX_PATH + 1];
    DWORD len = GetModuleFileNameA(NULL, exePath, MAX_PATH);
    exePath[len < MAX_PATH ? len : 0] = '\0';   // a cut-off path names no folder: no probe
    char dllPath[MAX_PATH];
    // The && order matters: dllPath is filled by referenceDevicePath before the load test reads
    // it. This flag is rewritten on every run, unlike the ones the later probes set.
    gRefDevice = (exePath[0] != '\0' && referenceDevicePath(exePath, dllPath, sizeof(dllPath)) &&
                  probeReferenceDeviceAt(dllPath)) ? 1 : 0;
    return gRefDevice ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL;
}

static void probeCapabilities(D3DDEVTYPE type) {
    D3DCAPS9 caps;
    memset(&caps, 0, sizeof(caps));
    if (FAILED(gD3D->GetDeviceCaps(0, type, &caps))) {
        return;
    }
    if (pixelShaderVersionUsable(caps.PixelShaderVersion)) gPixelShaderAvailable = 1;
    if (clipsTransformedVertices(caps.PrimitiveMiscCaps)) gClipsTLVerts = 1;
}

static int formatSupported(D3DDEVTYPE type, DWORD usage, D3DRESOURCETYPE resource, D3DFORMAT format) {
    // Asks about adapter 0 with an X8R8G8B8 display mode, so the answers hold for that mode.
    return SUCCEEDED(gD3D->CheckDeviceFormat(0, type, D3DFMT_X8R8G8B8, usage, resource, format)) ? 1 : 0;
}

static void probeFormats(D3DDEVTYPE type) {
    if (formatSupported(type, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32F_LOCKABLE)) gHasD32FLockable = 1;
    // DF16, DF24 and INTZ are driver-defined FOURCC codes outside the D3DFORMAT enumeration, hence
    // the casts. They are checked as textures, the lockable D32F format as a plain surface.
    int df16 = formatSupported(type, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, (D3DFORMAT)MAKEFOURCC('D', 'F', '1', '6'));
    int df24 = formatSupported(type, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, (D3DFORMAT)MAKEFOURCC('D', 'F', '2', '4'));
    int intz = formatSupported(type, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, (D3DFORMAT)MAKEFOURCC('I', 'N', 'T', 'Z'));
    gDepthTextureKind = depthTextureKindAfter(gDepthTextureKind, df16, df24, intz);
    if (formatSupported(type, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_A16B16G16R16)) gHasRgba16Target = 1;
}

// The driver-settings record the NVIDIA library fills: version 1 of a 0x3020-byte record.
struct NvDrsSetting {
    uint32_t version;
    uint16_t settingName[2048];
    uint32_t settingId;
    uint32_t settingType;
    uint32_t settingLocation;
    uint32_t isCurrentPredefined;
    uint32_t isPredefinedValid;
    uint8_t predefinedValue[4100];
    uint32_t currentValue;       // the first word of the current-value union
    uint8_t currentValueRest[4096];
};
// The fields add up to 4 + 4096 + 5 x 4 + 4100 + 4 + 4096 = 12320 = 0x3020 bytes, with no padding.
// A changed field size would shift currentValue and contradict the size given in the version word.
static_assert(sizeof(NvDrsSetting) == 0x3020, "driver setting record size");

typedef void* (__cdecl* NvQueryInterface)(uint32_t id);
typedef int(__cdecl* NvInitialize)();
typedef int(__cdecl* NvCreateSession)(void** session);
typedef int(__cdecl* NvGetCurrentGlobalProfile)(void* session, void** profile);
typedef int(__cdecl* NvLoadSettings)(void* session);
typedef int(__cdecl* NvGetSetting)(void* session, void* profile, uint32_t id, NvDrsSetting* setting);
typedef int(__cdecl* NvUnload)();

static void probeNvidiaSettings() {
    HMODULE nvapi = LoadLibraryA("nvapi.dll");
    if (nvapi == NULL) {
        return;
    }
    NvQueryInterface query = (NvQueryInterface)GetProcAddress(nvapi, "nvapi_QueryInterface");
    if (query == NULL) {
        return;
    }
    NvInitialize initialize = (NvInitialize)query(0x0150E828);
    NvCreateSession createSession = (NvCreateSession)query(0x0694D52E);
    if (initialize == NULL || createSession == NULL) {
        return;
    }
    NvGetCurrentGlobalProfile getProfile = (NvGetCurrentGlobalProfile)query(0x617BFF9F);
    NvLoadSettings loadSettings = (NvLoadSettings)query(0x375DBD6B);
    NvGetSetting getSetting = (NvGetSetting)query(0x73BF8338);
    NvUnload unload = (NvUnload)query(0xD22BDD7E);
    // Every entry point is looked up before the first is called, so a library lacking one is left
    // uninitialised.
    if (getProfile == NULL || loadSettings == NULL || getSetting == NULL || unload == NULL) {
        return;
    }
    // Static keeps two records of about 12 KB each off the stack. They outlive the call, so both
    // are cleared on each run.
    static NvDrsSetting selector, level;
    memset(&selector, 0, sizeof(selector));
    memset(&level, 0, sizeof(level));
    // Record version 1 in the high word, record size 0x3020 in the low word.
    selector.version = 0x13020;
    level.version = 0x13020;
    void* session = NULL;
    void* profile = NULL;
    initialize();
    createSession(&session);
    // The session must be created first and its settings loaded before the profile and the two
    // values are read from it.
    loadSettings(session);
    getProfile(session, &profile);
    getSetting(session, profile, 0x10D2BB16, &selector);
    getSetting(session, profile, 0x101E61A9, &level);
    unload();
    // A record that was not filled still holds zeros, which count as not forced.
    if (nvidiaSettingsForceAniso(selector.currentValue, level.currentValue)) {
        gDriverForcesAniso = 1;
    }
}

// The AnisoDegree test of one open adapter key.
static void amdTestAnisoDegree(HKEY key, int matched) {
    char text[REGISTRY_TEXT_BYTES + 1];
    if (readRegistryText(key, "AnisoDegree", text, sizeof(text)) && amdAnisoDegreeForces(text, matched)) {
        gDriverForcesAniso = 1;
    }
}

static void probeAmdSettings(D3DDEVTYPE type) {
    D3DADAPTER_IDENTIFIER9 id;
    memset(&id, 0, sizeof(id));
    gD3D->GetAdapterIdentifier(0, 0, &id);
    id.Driver[sizeof(id.Driver) - 1] = '\0';

    HKEY paths = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\ATI\\ACE\\Settings\\ADL\\MaxCofuncPaths", 0, KEY_READ, &paths) !=
        ERROR_SUCCESS) {
        return;
    }
    int matched = 0;   // once set, stays set for the whole enumeration
    for (DWORD index = 0; gDriverForcesAniso != 1; ++index) {
        char name[REGISTRY_TEXT_BYTES + 1];
        BYTE data[REGISTRY_TEXT_BYTES + 1];
        // RegEnumValueA overwrites both sizes with the lengths it found, so they are set again for
        // each value. The buffers are one byte larger to leave room for a terminator.
        DWORD nameSize = REGISTRY_TEXT_BYTES;
        DWORD dataSize = REGISTRY_TEXT_BYTES;
        LONG r = RegEnumValueA(paths, index, name, &nameSize, NULL, NULL, data, &dataSize);
        if (r == ERROR_MORE_DATA) {
            continue;   // a name or value too long for the buffers is passed over
        }
        if (r != ERROR_SUCCESS) {
            break;      // ERROR_NO_MORE_ITEMS, or an enumeration that cannot go on
        }
        name[nameSize < (DWORD)REGISTRY_TEXT_BYTES ? nameSize : (DWORD)REGISTRY_TEXT_BYTES] = 0;
        // The size is tested first because data is not initialised when the value is empty.
        if (dataSize == 0 || data[0] != 2) {
            continue;
        }
        char path[REGISTRY_TEXT_BYTES * 2];
        int n = snprintf(path, sizeof(path), "SYSTEM\\CurrentControlSet\\Control\\Video\\%s\\0000", name);
        // Rejects a cut-off path and also reserves the 5 bytes of "\UMD" with its terminator,
        // which the strcat below relies on.
        if (n < 0 || (size_t)n + sizeof("\\UMD") > sizeof(path)) {
            continue;
        }
        HKEY adapter = NULL;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &adapter) == ERROR_SUCCESS) {
            char text[REGISTRY_TEXT_BYTES + 1];
            if (readRegistryText(adapter, "drv", text, sizeof(text)) && amdDriverNameMatches(text, id.Driver)) {
                matched = 1;
            }
            if (readRegistryText(adapter, "UserModeDriverNameWow", text, sizeof(text)) &&
                amdDriverNameMatches(text, id.Driver)) {
                matched = 1;
            }
            // Runs after both name checks, so a match in this key already counts for its own
            // AnisoDegree.
            amdTestAnisoDegree(adapter, matched);
            RegCloseKey(adapter);
        }
        // The UMD subkey is tried even when its parent did not open, with matched as it stands by
        // then.
        strcat(path, "\\UMD");
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &adapter) == ERROR_SUCCESS) {
            amdTestAnisoDegree(adapter, matched);
            RegCloseKey(adapter);
        }
    }
    RegCloseKey(paths);
}

D3DDEVTYPE runAdapterProbes() {
    D3DDEVTYPE type = probeReferenceDevice();
    // Without a Direct3D object there is nothing to query, but the device type is already known
    // and is still returned.
    if (gD3D == NULL) {
        return type;
    }
    probeCapabilities(type);
    probeFormats(type);
    probeNvidiaSettings();
    probeAmdSettings(type);
    return type;
}
