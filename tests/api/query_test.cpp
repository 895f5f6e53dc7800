// The board's answers through the DLL, as a game asks for them before it opens a device:
// grGet over every selector, grGetString, the extension entry points and the standard and
// display-mode forms of grQueryResolutions.
#include "glide_dll.h"
#include "stack_probe.h"
#include <d3d9.h>
#include <string.h>
#include <set>
#include <vector>

// Looks the entry points up by decorated name, calls them with no device opened, and compares what
// comes back with fixed tables or, for display modes, with Direct3D's own list. Buffers are filled
// with a known pattern beforehand, so a write past the answer shows up as well as a wrong value.
// Memory with restricted page access checks that bad pointers are refused with 0 or null rather
// than faulting. The tests hold no device and share constant tables alone; the viewport is the one
// piece of library state set here.
typedef FxU32(GLIDE_API* GetFn)(FxU32, FxU32, FxI32*);
typedef const char*(GLIDE_API* GetStringFn)(FxU32);
typedef GrProc(GLIDE_API* GetProcAddressFn)(char*);
typedef FxI32(GLIDE_API* QueryResolutionsFn)(const GrResolution*, GrResolution*);
typedef void(GLIDE_API* ViewportFn)(FxI32, FxI32, FxI32, FxI32);

// Differs from all the answers in the table, so a word still holding it was not written.
static const FxI32 kSentinel = (FxI32)0xA5A5A5A5;

// One selector and the words it must write; the expected byte count follows from the number of
// values, so it is not stored separately.
struct GetCase {
    FxU32 pname;
    std::vector<FxI32> values;   // empty: no answer
};

static const GetCase kGetCases[] = {
    {GR_BITS_DEPTH, {16}},
    {GR_BITS_RGBA, {5, 6, 5, 0}},
    {GR_FIFO_FULLNESS, {0, 0}},
    {GR_FOG_TABLE_ENTRIES, {64}},
    {GR_GAMMA_TABLE_ENTRIES, {256}},
    {GR_GLIDE_STATE_SIZE, {624}},
    {GR_GLIDE_VERTEXLAYOUT_SIZE, {112}},
    {GR_IS_BUSY, {0}},
    {GR_LFB_PIXEL_PIPE, {1}},
    {GR_MAX_TEXTURE_SIZE, {2048}},
    {GR_MAX_TEXTURE_ASPECT_RATIO, {3}},
    {GR_MEMORY_FB, {0x400000}},
    {GR_MEMORY_TMU, {0x1000000}},
    {GR_MEMORY_UMA, {0x2000000}},
    {GR_NUM_BOARDS, {1}},
    {GR_NON_POWER_OF_TWO_TEXTURES, {0}},
    {GR_NUM_FB, {1}},
    {GR_NUM_SWAP_HISTORY_BUFFER, {1}},
    {GR_NUM_TMU, {2}},
    {GR_PENDING_BUFFERSWAPS, {0}},
    {GR_REVISION_FB, {3}},
    {GR_REVISION_TMU, {1}},
    {GR_STATS_LINES, {0}},
    {GR_STATS_PIXELS_AFUNC_FAIL, {0}},
    {GR_STATS_PIXELS_CHROMA_FAIL, {0}},
    {GR_STATS_PIXELS_DEPTHFUNC_FAIL, {0}},
    {GR_STATS_PIXELS_IN, {0}},
    {GR_STATS_PIXELS_OUT, {0}},
    {GR_STATS_PIXELS, {}},
    {GR_STATS_POINTS, {0}},
    {GR_STATS_TRIANGLES_IN, {0}},
    {GR_STATS_TRIANGLES_OUT, {0}},
    {GR_STATS_TRIANGLES, {}},
    {GR_SWAP_HISTORY, {0}},
    {GR_SUPPORTS_PASSTHRU, {0}},
    {GR_TEXTURE_ALIGN, {8}},
    {GR_VIDEO_POSITION, {0, 0}},
    {GR_VIEWPORT, {3, 4, 500, 300}},   // as set by the test below
    {GR_WDEPTH_MIN_MAX, {0, 65535}},
    {GR_ZDEPTH_MIN_MAX, {65535, 0}},
    {GR_SURFACE_SIZE, {}},
    {GR_BITS_GAMMA, {8}},
    {0, {}},
    {0x2B, {}},
    {0xA0, {}},
    {0xFFFFFFFFu, {}},
};

TEST(Get, EveryPnameWritesItsAnswerAndNothingPastIt) {
    GLIDE_PROC(grGet, GetFn, "_grGet@12");
    GLIDE_PROC(grViewport, ViewportFn, "_grViewport@16");
    // Must run before the loop: the GR_VIEWPORT row expects exactly these four numbers back.
    grViewport(3, 4, 500, 300);
    for (const GetCase& c : kGetCases) {
        // Twice the longest answer in the table (four words), which leaves at least four sentinel
        // words behind any answer to catch an overrun.
        FxI32 buffer[8];
        for (FxI32& w : buffer) w = kSentinel;
        const FxU32 bytes = grGet(c.pname, sizeof(buffer), buffer);
        // GR_BITS_RGBA has four values, so 16 bytes; a row with no values expects 0 and an
        // untouched buffer.
        EXPECT_EQ(bytes, c.values.size() * 4) << "pname " << c.pname;
        for (size_t i = 0; i < 8; ++i) {
            const FxI32 expected = i < c.values.size() ? c.values[i] : kSentinel;
            EXPECT_EQ(buffer[i], expected) << "pname " << c.pname << " word " << i;
        }
    }
}

TEST(Get, RefusesBuffersThatCannotHoldTheAnswer) {
    GLIDE_PROC(grGet, GetFn, "_grGet@12");
    FxI32 buffer[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    // One byte short of each answer, and no buffer at all.
    EXPECT_EQ(grGet(GR_BITS_RGBA, 15, buffer), 0u);
    EXPECT_EQ(grGet(GR_ZDEPTH_MIN_MAX, 7, buffer), 0u);
    EXPECT_EQ(grGet(GR_NUM_TMU, 0, buffer), 0u);
    // Covers the three short calls above at once: a refusal must not leave a partial answer
    // behind.
    for (FxI32 w : buffer) EXPECT_EQ(w, kSentinel);
    EXPECT_EQ(grGet(GR_NUM_TMU, 4, nullptr), 0u);
    // A buffer the process may read but not write, and one whose last word would fall on a
    // page it cannot touch.
    char* pages = (char*)VirtualAlloc(NULL, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
    ASSERT_NE(pages, nullptr);
    // The length is right for four words, so the refusal can come from the page protection alone.
    EXPECT_EQ(grGet(GR_VIEWPORT, 16, (FxI32*)pages), 0u);
    // Freshly committed pages read as zero, so zero here means nothing was stored.
    EXPECT_EQ(*(const FxI32*)pages, 0);
    DWORD old;
    // Splits the allocation into a writable page followed by an untouchable one, giving an exact
    // boundary to place a buffer against.
    ASSERT_TRUE(VirtualProtect(pages, 4096, PAGE_READWRITE, &old));
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
    // Three words fit before the boundary. A four-word answer would put its last word at pages +
    // 4096, on the page without access.
    FxI32* tail = (FxI32*)(pages + 4096 - 12);
    EXPECT_EQ(grGet(GR_BITS_RGBA, 16, tail), 0u);
    // Still the zero of the fresh page: the first word must not be written before the whole range
    // is found usable.
    EXPECT_EQ(tail[0], 0);
    // A longer buffer than needed takes exactly the answer.
    EXPECT_EQ(grGet(GR_ZDEPTH_MIN_MAX, 12, tail), 8u);
    EXPECT_EQ(tail[0], 65535);
    EXPECT_EQ(tail[1], 0);
    EXPECT_EQ(tail[2], 0);
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST(GetString, EverySelector) {
    GLIDE_PROC(grGetString, GetStringFn, "_grGetString@4");
    EXPECT_STREQ(grGetString(GR_HARDWARE), "Voodoo5 (tm)");
    EXPECT_STREQ(grGetString(GR_RENDERER), "Glide");
    EXPECT_STREQ(grGetString(GR_VENDOR), "3Dfx Interactive");
    EXPECT_STREQ(grGetString(GR_VERSION), "3.10.00.0658");
    // This program matches no per-application switch and runs outside the OpenGL driver.
    const char* ext = grGetString(GR_EXTENSION);
    ASSERT_NE(ext, nullptr);
    EXPECT_STREQ(ext, "CHROMARANGE TEXCHROMA TEXMIRROR TEXUMA PALETTE6666 FOGCOORD PIXEXT COMBINE TEXFMT "
                      "TEXTUREBUFFER GETGAMMA ");
    // The count includes the space after the last name, which is part of the string.
    EXPECT_EQ(strlen(ext), 105u);
    // Unknown selectors give an empty string, not null, so a caller may read the result without a
    // check.
    for (FxU32 other : {0u, 0x9Fu, 0xA5u, 0xFFFFFFFFu}) {
        const char* s = grGetString(other);
        ASSERT_NE(s, nullptr) << other;
        EXPECT_STREQ(s, "") << other;
    }
}

// argBytes is the total size of the arguments on the stack, four bytes to a word: 32 for
// grSstWinOpenExt means eight words.
struct ExtensionCase {
    const char* name;
    int argBytes;
};

static const ExtensionCase kExtensionCases[] = {
    {"grChromaRangeModeExt", 4}, {"grChromaRangeExt", 12},       {"grTexChromaModeExt", 8},
    {"grTexChromaRangeExt", 16}, {"grSstWinOpenExt", 32},        {"grColorMaskExt", 16},
    {"grStencilFuncExt", 12},    {"grStencilMaskExt", 4},        {"grStencilOpExt", 12},
    {"grBufferClearExt", 16},    {"grLfbConstantStencilExt", 4}, {"grTBufferWriteMaskExt", 4},
    {"grColorCombineExt", 40},   {"grAlphaCombineExt", 40},      {"grTexColorCombineExt", 44},
    {"grTexAlphaCombineExt", 44}, {"grConstantColorValueExt", 8}, {"grAlphaBlendFunctionExt", 24},
    {"grTextureBufferExt", 28},  {"grTextureAuxBufferExt", 28},  {"grAuxBufferExt", 4},
    {"grGetGammaTableExt", 16},
};

TEST(GetProcAddress, EveryExtensionIsItsOwnFunctionOfTheRightStackSize) {
    GLIDE_PROC(grGetProcAddress, GetProcAddressFn, "_grGetProcAddress@4");
    HMODULE m = glideModule();
    const BYTE* base = (const BYTE*)m;
    // A module handle is the address the DLL is mapped at. The DOS header there gives the offset
    // of the NT headers, whose SizeOfImage bounds the range a function of the DLL can lie in.
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
    const size_t imageSize = nt->OptionalHeader.SizeOfImage;
    std::set<GrProc> seen;
    for (const ExtensionCase& c : kExtensionCases) {
        GrProc p = grGetProcAddress((char*)c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_TRUE((const BYTE*)p >= base && (const BYTE*)p < base + imageSize) << c.name << " outside the DLL";
        // insert reports false in second when the pointer is already in the set, so two names
        // resolving to one function fail here.
        EXPECT_TRUE(seen.insert(p).second) << c.name << " shares its entry point";
        // Called as a game that misuses it would, before any open: every word all ones (the
        // open's form asks for a size no frame buffer fits, so it opens nothing).
        EXPECT_EQ(stackDelta((FARPROC)p, c.argBytes, 0xFFFFFFFFu), 0) << c.name;
    }
    EXPECT_EQ(seen.size(), 22u);
}

TEST(GetProcAddress, UnknownMisspeltAndBadNamesGiveNull) {
    GLIDE_PROC(grGetProcAddress, GetProcAddressFn, "_grGetProcAddress@4");
    // Near misses of a real name: wrong case, one letter short, a trailing space, one letter
    // extra, the empty string, then ordinary function names and a decorated one. Matching has to
    // be exact over the full length.
    const char* names[] = {"grgetgammatableext", "GRGETGAMMATABLEEXT", "grGetGammaTableEx", "grGetGammaTableExt ",
                           "grGetGammaTableExtX", "", "grGet", "grDrawTriangle", "_grGetGammaTableExt@16"};
    for (const char* n : names) EXPECT_EQ(grGetProcAddress((char*)n), nullptr) << "'" << n << "'";
    EXPECT_EQ(grGetProcAddress(nullptr), nullptr);
    // A name whose bytes cannot be read, and one that runs into an unmapped page.
    EXPECT_EQ(grGetProcAddress((char*)(uintptr_t)0x10), nullptr);
    char* page = (char*)VirtualAlloc(NULL, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    DWORD old;
    ASSERT_TRUE(VirtualProtect(page + 4096, 4096, PAGE_NOACCESS, &old));
    // Six characters with no terminator, ending at the last readable byte. They are a prefix of
    // grGetGammaTableExt, so a comparison with that name has to read on into the protected page.
    memcpy(page + 4096 - 6, "grGetG", 6);
    EXPECT_EQ(grGetProcAddress(page + 4096 - 6), nullptr);
    VirtualFree(page, 0, MEM_RELEASE);
}

TEST(QueryResolutions, StandardFormWhateverTheTemplateHolds) {
    GLIDE_PROC(grQueryResolutions, QueryResolutionsFn, "_grQueryResolutions@8");
    const GrResolution templates[] = {
        {0, 0, 0, 0}, {GR_RESOLUTION_640x480, GR_REFRESH_75Hz, 2, 1}, {-1, -1, -1, -1}, {0x7FFF7FFF, 0, 0, 0},
    };
    // Five records of four words make the 80 bytes expected below, whatever the template asks for.
    const GrResolution expected[5] = {{7, 0, 2, 1}, {8, 0, 2, 1}, {0xC, 0, 2, 1}, {0xD, 0, 2, 1}, {0xE, 0, 2, 1}};
    for (const GrResolution& t : templates) {
        EXPECT_EQ(grQueryResolutions(&t, nullptr), 80);
        GrResolution out[6];
        memset(out, 0x5A, sizeof(out));
        EXPECT_EQ(grQueryResolutions(&t, out), 80);
        EXPECT_EQ(memcmp(out, expected, sizeof(expected)), 0);
        // Keeps the sixth record as the call left it, then refills the original with the pattern
        // to have something to compare the copy with.
        const GrResolution untouched = out[5];
        memset(&out[5], 0x5A, sizeof(out[5]));
        EXPECT_EQ(memcmp(&untouched, &out[5], sizeof(untouched)), 0) << "wrote past the five records";
    }
    EXPECT_EQ(grQueryResolutions(nullptr, nullptr), 0);
    GrResolution out[5];
    EXPECT_EQ(grQueryResolutions(nullptr, out), 0);
    EXPECT_EQ(grQueryResolutions((const GrResolution*)(uintptr_t)0x10, out), 0);
}

TEST(QueryResolutions, DisplayModesArePackedFilteredAndSorted) {
    GLIDE_PROC(grQueryResolutions, QueryResolutionsFn, "_grQueryResolutions@8");
    // Both resolution and refresh must hold 0x7FFF7FFF to select the display-mode list; the test
    // above passes it in resolution alone and still gets the standard records.
    const GrResolution privateForm = {0x7FFF7FFF, 0x7FFF7FFF, 0, 0};
    const FxI32 bytes = grQueryResolutions(&privateForm, nullptr);
    ASSERT_GE(bytes, 0);
    ASSERT_EQ(bytes % 16, 0);
    // What the display offers, filtered as the library filters it.
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // A multiset, because a mode listed twice by the display must count twice; a set would merge
    // the two and break the size comparison.
    std::multiset<std::pair<FxI32, FxI32>> offered;
    for (UINT i = 0, n = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8); i < n; ++i) {
        D3DDISPLAYMODE mode;
        if (d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode) == D3D_OK && mode.Width >= 640 && mode.Height >= 480 &&
            mode.RefreshRate >= 60) {
            // Height in the high half, width in the low: 640 x 480 at 60 Hz becomes 0x01E00280 and
            // 0x003C0000.
            offered.insert({(FxI32)(mode.Height << 16 | mode.Width), (FxI32)(mode.RefreshRate << 16)});
        }
    }
    d3d->Release();
    ASSERT_EQ((size_t)bytes / 16, offered.size());
    if (offered.empty()) {
        GTEST_SKIP() << "the display lists no mode of 640x480 or more at 60 Hz or more";
    }
    // One record more than needed, filled with a pattern as a guard; it is popped after the check
    // so that it does not enter the comparison.
    std::vector<GrResolution> modes(offered.size() + 1);
    memset(&modes.back(), 0x5A, sizeof(GrResolution));
    ASSERT_EQ(grQueryResolutions(&privateForm, modes.data()), bytes);
    EXPECT_EQ(modes.back().resolution, 0x5A5A5A5A) << "wrote past the list";
    modes.pop_back();
    std::multiset<std::pair<FxI32, FxI32>> listed;
    for (size_t i = 0; i < modes.size(); ++i) {
        const GrResolution& r = modes[i];
        listed.insert({r.resolution, r.refresh});
        EXPECT_EQ(r.numColorBuffers, 2);
        EXPECT_EQ(r.numAuxBuffers, 1);
        EXPECT_EQ(r.refresh & 0xFFFF, 0);
        if (i == 0) continue;
        const GrResolution& p = modes[i - 1];
        const uint32_t pw = p.resolution & 0xFFFF, ph = (uint32_t)p.resolution >> 16;
        const uint32_t w = r.resolution & 0xFFFF, h = (uint32_t)r.resolution >> 16;
        // Sorted by width, then height, then refresh, with equal neighbours allowed: 640 x 480 at
        // 75 Hz comes before 800 x 600 at 60 Hz.
        const bool ordered = pw < w || (pw == w && (ph < h || (ph == h && (uint32_t)p.refresh <= (uint32_t)r.refresh)));
        EXPECT_TRUE(ordered) << pw << "x" << ph << "@" << (p.refresh >> 16) << " before " << w << "x" << h << "@"
                             << (r.refresh >> 16);
    }
    // Compares contents whatever the order, which the loop has already checked pair by pair.
    EXPECT_EQ(listed, offered);
}
