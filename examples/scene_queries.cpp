// What the sample host learns about the board before it opens a device, as a game asks for it:
// the strings, a few grGet answers, the extensions grGetProcAddress hands out and the modes of
// both forms of grQueryResolutions. Each finding is one line of the report.
#include "glide3x.h"
#include <windows.h>
#include <stdio.h>
#include <vector>

// Resolves four Glide exports from the loaded DLL, puts its questions to them and hands the
// findings as text to the caller's line callback. It opens no device and keeps no state between
// calls. One 512-byte buffer is refilled for each formatted finding, so a callback that needs the
// text later has to copy it.
typedef const char*(GLIDE_API* GetStringProc)(FxU32);
typedef FxU32(GLIDE_API* GetProc)(FxU32, FxU32, FxI32*);
typedef GrProc(GLIDE_API* GetProcAddressProc)(char*);
typedef FxI32(GLIDE_API* QueryResolutionsProc)(const GrResolution*, GrResolution*);

void reportBoardQueries(HMODULE glide, void (*line)(const char*)) {
    GetStringProc grGetString = (GetStringProc)GetProcAddress(glide, "_grGetString@4");
    GetProc grGet = (GetProc)GetProcAddress(glide, "_grGet@12");
    GetProcAddressProc grGetProcAddress = (GetProcAddressProc)GetProcAddress(glide, "_grGetProcAddress@4");
    QueryResolutionsProc grQueryResolutions = (QueryResolutionsProc)GetProcAddress(glide, "_grQueryResolutions@8");
    if (!grGetString || !grGet || !grGetProcAddress || !grQueryResolutions) {
        line("queries: an export they need is missing\n");
        return;
    }
    char text[512];
    snprintf(text, sizeof(text), "board: %s, %s %s by %s\n", grGetString(GR_HARDWARE), grGetString(GR_RENDERER),
             grGetString(GR_VERSION), grGetString(GR_VENDOR));
    line(text);
    snprintf(text, sizeof(text), "extensions: %s\n", grGetString(GR_EXTENSION));
    line(text);
    FxI32 tmus = 0, tmuMemory = 0, rgba[4] = {0, 0, 0, 0};
    grGet(GR_NUM_TMU, sizeof(tmus), &tmus);
    grGet(GR_MEMORY_TMU, sizeof(tmuMemory), &tmuMemory);
    // The size argument counts bytes: 16 for the four components here, 4 for each single value
    // above.
    grGet(GR_BITS_RGBA, sizeof(rgba), rgba);
    snprintf(text, sizeof(text), "grGet: %d TMUs of %d MB, colour bits %d/%d/%d/%d\n", (int)tmus,
             (int)(tmuMemory >> 20), (int)rgba[0], (int)rgba[1], (int)rgba[2], (int)rgba[3]);
    line(text);
    const char* const names[] = {
        "grChromaRangeModeExt", "grChromaRangeExt", "grTexChromaModeExt", "grTexChromaRangeExt", "grSstWinOpenExt",
        "grColorMaskExt", "grStencilFuncExt", "grStencilMaskExt", "grStencilOpExt", "grBufferClearExt",
        "grLfbConstantStencilExt", "grTBufferWriteMaskExt", "grColorCombineExt", "grAlphaCombineExt",
        "grTexColorCombineExt", "grTexAlphaCombineExt", "grConstantColorValueExt", "grAlphaBlendFunctionExt",
        "grTextureBufferExt", "grTextureAuxBufferExt", "grAuxBufferExt", "grGetGammaTableExt",
    };
    int found = 0;
    for (const char* name : names) {
        // The comparison adds 0 or 1, so found ends as the number of names that resolved.
        found += grGetProcAddress((char*)name) != NULL;
    }
    snprintf(text, sizeof(text), "grGetProcAddress: %d of %d extension entry points\n", found,
             (int)(sizeof(names) / sizeof(names[0])));
    line(text);
    const GrResolution standard = {GR_RESOLUTION_640x480, GR_REFRESH_60Hz, 2, 1};
    const GrResolution display = {0x7FFF7FFF, 0x7FFF7FFF, 0, 0};
    const FxI32 bytes = grQueryResolutions(&display, NULL);
    // The first call's answer is taken as a byte count. Zero or a negative answer leaves the
    // vector empty, which skips both the filling call and the range below.
    std::vector<GrResolution> modes(bytes > 0 ? (size_t)bytes / sizeof(GrResolution) : 0);
    if (!modes.empty()) {
        grQueryResolutions(&display, modes.data());
    }
    // No newline here: the mode range continues the same report line when there is one, and the
    // last call ends it in either case.
    snprintf(text, sizeof(text), "grQueryResolutions: %d standard modes, %d display modes", (int)(grQueryResolutions(&standard, NULL) / 16),
             (int)modes.size());
    line(text);
    if (!modes.empty()) {
        const GrResolution& a = modes.front();
        const GrResolution& b = modes.back();
        // Width sits in the low half of resolution and height in the high half, so 0x01E00280
        // prints as 640x480. The unsigned cast keeps the shift from copying a sign bit down.
        snprintf(text, sizeof(text), " from %ux%u@%u to %ux%u@%u", (unsigned)(a.resolution & 0xFFFF),
                 (unsigned)((FxU32)a.resolution >> 16), (unsigned)((FxU32)a.refresh >> 16),
                 (unsigned)(b.resolution & 0xFFFF), (unsigned)((FxU32)b.resolution >> 16),
                 (unsigned)((FxU32)b.refresh >> 16));
        line(text);
    }
    line("\n");
}
