// The DLL as a game's loader sees it: the 129 decorated export names with their ordinals, the
// system DLLs it imports, and inert exports that pop exactly their argument bytes.
#include "glide_dll.h"
#include "stack_probe.h"
#include <string.h>
#include <string>
#include <thread>
#include <vector>

// Every export in ordinal order (1 to 129): the ASCII order of the decorated names.
static const char* const kExports[] = {
    "__pciFetchRegister@16", "__pciUpdateRegister@20", "_grAADrawTriangle@24",
    "_grAlphaBlendFunction@16", "_grAlphaCombine@20", "_grAlphaControlsITRGBLighting@4",
    "_grAlphaTestFunction@4", "_grAlphaTestReferenceValue@4", "_grBufferClear@12",
    "_grBufferSwap@4", "_grCheckForRoom@4", "_grChromakeyMode@4", "_grChromakeyValue@4",
    "_grClipWindow@16", "_grColorCombine@20", "_grColorMask@8", "_grConstantColorValue@4",
    "_grCoordinateSpace@4", "_grCullMode@4", "_grDepthBiasLevel@4", "_grDepthBufferFunction@4",
    "_grDepthBufferMode@4", "_grDepthMask@4", "_grDepthRange@8", "_grDisable@4",
    "_grDisableAllEffects@0", "_grDitherMode@4", "_grDrawLine@8", "_grDrawPoint@4",
    "_grDrawTriangle@12", "_grDrawVertexArray@12", "_grDrawVertexArrayContiguous@16",
    "_grEnable@4", "_grErrorSetCallback@4", "_grFinish@0", "_grFlush@0", "_grFogColorValue@4",
    "_grFogMode@4", "_grFogTable@4", "_grGet@12", "_grGetProcAddress@4", "_grGetString@4",
    "_grGlideGetState@4", "_grGlideGetVertexLayout@4", "_grGlideInit@0", "_grGlideSetState@4",
    "_grGlideSetVertexLayout@4", "_grGlideShutdown@0", "_grLfbConstantAlpha@4",
    "_grLfbConstantDepth@4", "_grLfbLock@24", "_grLfbReadRegion@28", "_grLfbUnlock@8",
    "_grLfbWriteColorFormat@4", "_grLfbWriteColorSwizzle@8", "_grLfbWriteRegion@36",
    "_grLoadGammaTable@16", "_grQueryResolutions@8", "_grRenderBuffer@4", "_grReset@4",
    "_grSelectContext@4", "_grSetNumPendingBuffers@4", "_grSplash@20", "_grSstConfigPipeline@12",
    "_grSstOrigin@4", "_grSstSelect@4", "_grSstVidMode@8", "_grSstWinClose@4", "_grSstWinOpen@28",
    "_grStippleMode@4", "_grStipplePattern@4", "_grTexCalcMemRequired@16", "_grTexClampMode@12",
    "_grTexCombine@28", "_grTexDetailControl@16", "_grTexDownloadMipMap@16",
    "_grTexDownloadMipMapLevel@32", "_grTexDownloadMipMapLevelPartial@40", "_grTexDownloadTable@8",
    "_grTexDownloadTablePartial@16", "_grTexFilterMode@12", "_grTexLodBiasValue@8",
    "_grTexMaxAddress@4", "_grTexMinAddress@4", "_grTexMipMapMode@12", "_grTexMultibase@8",
    "_grTexMultibaseAddress@20", "_grTexNCCTable@4", "_grTexSource@16",
    "_grTexTextureMemRequired@8", "_grVertexLayout@12", "_grViewport@16", "_gu3dfGetInfo@8",
    "_gu3dfLoad@8", "_guEncodeRLE16@16", "_guFogGenerateExp2@8", "_guFogGenerateExp@8",
    "_guFogGenerateLinear@12", "_guFogTableIndexToW@4", "_guGammaCorrectionRGB@12", "_pciClose@0",
    "_pciDeviceExists@4", "_pciFindCard@12", "_pciFindCardMulti@16", "_pciFindCardMultiFunc@20",
    "_pciFindFreeMTRR@4", "_pciFindMTRRMatch@16", "_pciGetConfigData@20", "_pciGetErrorCode@0",
    "_pciGetErrorString@0", "_pciLinearRangeSetPermission@12", "_pciMapCard@20",
    "_pciMapCardMulti@24", "_pciMapPhysicalDeviceToLinear@16", "_pciMapPhysicalToLinear@12",
    "_pciOpen@0", "_pciOpenEx@4", "_pciOutputDebugString@4", "_pciSetConfigData@20",
    "_pciSetMTRR@16", "_pciSetMTRRAmdK6@16", "_pciSetPassThroughBase@8", "_pciUnmapPhysical@8",
    "_pioInByte@4", "_pioInLong@4", "_pioInWord@4", "_pioOutByte@8", "_pioOutLong@8",
    "_pioOutWord@8",
};

// Finds the PE headers of a loaded module. An HMODULE is the address the image is mapped at, and
// e_lfanew in the DOS header is the offset from there to the NT headers. Because the image is
// already mapped, every RVA read through these headers becomes a pointer by adding the same base,
// with no section lookup.
static const IMAGE_NT_HEADERS* ntHeaders(HMODULE m) {
    const BYTE* base = (const BYTE*)m;
    return (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
}

// Reads the export directory straight from the mapped image and compares it with kExports entry by
// entry, so a renamed, added, dropped or reordered export shows up here. GetProcAddress alone
// would not notice an extra one.
TEST(ExportTable, NamesAndOrdinals) {
    HMODULE m = glideModule();
    ASSERT_NE(m, nullptr);
    const BYTE* base = (const BYTE*)m;
    const IMAGE_DATA_DIRECTORY& dir = ntHeaders(m)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const IMAGE_EXPORT_DIRECTORY* exp = (const IMAGE_EXPORT_DIRECTORY*)(base + dir.VirtualAddress);
    const size_t count = sizeof(kExports) / sizeof(kExports[0]);
    // These checks are fatal because the loop below indexes the DLL's name and ordinal arrays up
    // to count. Equal name and function counts also mean the ordinal range has no gaps or unnamed
    // slots.
    ASSERT_EQ(count, 129u);
    ASSERT_EQ(exp->NumberOfNames, count);
    ASSERT_EQ(exp->NumberOfFunctions, count);
    ASSERT_EQ(exp->Base, 1u);
    // This is the module name stored inside the export directory, which stays the same even if the
    // DLL file is renamed on disk.
    EXPECT_STREQ((const char*)(base + exp->Name), "glide3x.dll");
    const DWORD* names = (const DWORD*)(base + exp->AddressOfNames);
    const WORD* ordinals = (const WORD*)(base + exp->AddressOfNameOrdinals);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_STREQ((const char*)(base + names[i]), kExports[i]) << "name " << i;
        // The name-ordinal array holds zero-based indexes into the function table, and the public
        // ordinal is that index plus Base. With Base 1, the first name has index 0 and ordinal 1,
        // and the last has index 128 and ordinal 129.
        EXPECT_EQ(ordinals[i] + exp->Base, i + 1) << kExports[i];
        // Looking up by name and by ordinal must give the same address, since a program may link
        // to either. MAKEINTRESOURCEA passes the ordinal in the place of the name pointer.
        EXPECT_EQ((FARPROC)GetProcAddress(m, kExports[i]), GetProcAddress(m, MAKEINTRESOURCEA(i + 1))) << kExports[i];
    }
    // The list itself is in ASCII order, so ordinals follow the names.
    for (size_t i = 1; i < count; ++i) EXPECT_LT(strcmp(kExports[i - 1], kExports[i]), 0) << kExports[i];
    // Splits the list by family as a cross-check on the total: 90 + 8 + 31 = 129. The last family
    // is matched by substring because two of its names start with two underscores, so a test for a
    // "_pci" prefix would miss them.
    size_t gr = 0, gu = 0, legacy = 0;
    for (const char* n : kExports) {
        if (strncmp(n, "_gr", 3) == 0) ++gr;
        else if (strncmp(n, "_gu", 3) == 0) ++gu;
        else if (strstr(n, "pci") || strstr(n, "pio")) ++legacy;
    }
    EXPECT_EQ(gr, 90u);
    EXPECT_EQ(gu, 8u);
    EXPECT_EQ(legacy, 31u);
}

// Walks the load-time import table and fails on any DLL outside the allowed list, such as a
// separate compiler runtime that a change in build settings might pull in.
TEST(ExportTable, ImportsOnlySystemDlls) {
    HMODULE m = glideModule();
    ASSERT_NE(m, nullptr);
    const BYTE* base = (const BYTE*)m;
    const IMAGE_DATA_DIRECTORY& dir = ntHeaders(m)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A zero address means there is no import directory. Going on would read the image's own DOS
    // header as descriptors.
    ASSERT_NE(dir.VirtualAddress, 0u);
    const char* allowed[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "winmm.dll",
                              "d3d9.dll", "d3dx9_43.dll", "ddraw.dll", "msvcrt.dll"};
    int seen = 0;
    // The descriptor array carries no count; it ends at an entry whose Name is zero.
    for (const IMAGE_IMPORT_DESCRIPTOR* d = (const IMAGE_IMPORT_DESCRIPTOR*)(base + dir.VirtualAddress); d->Name; ++d) {
        std::string name = (const char*)(base + d->Name);
        // Import names keep whatever case the import library used, while the allowed list is lower
        // case. The cast keeps tolower away from negative values, for which it is undefined.
        for (char& c : name) c = (char)tolower((unsigned char)c);
        bool ok = false;
        for (const char* a : allowed) ok = ok || name == a;
        EXPECT_TRUE(ok) << "imports " << name;
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

// On 32-bit x86 a stdcall callee removes its own arguments, so an export that does nothing must
// still pop the right number of bytes or its caller's stack drifts with each call.
TEST(ExportTable, InertExportsPopTheirArguments) {
    HMODULE m = glideModule();
    ASSERT_NE(m, nullptr);
    int called = 0;
    for (const char* n : kExports) {
        bool inert = strstr(n, "pci") || strstr(n, "pio");
        const char* calls[] = {"_grSelectContext@4", "_grReset@4", "_grFlush@0", "_grFinish@0",
                               "_grSetNumPendingBuffers@4", "_grCheckForRoom@4", "_grErrorSetCallback@4",
                               "_grSstSelect@4", "_grSstVidMode@8", "_grSstConfigPipeline@12",
                               "_guEncodeRLE16@16"};
        for (const char* c : calls) inert = inert || strcmp(n, c) == 0;
        if (!inert) continue;
        FARPROC fn = GetProcAddress(m, n);
        ASSERT_NE(fn, nullptr) << n;
        // The decoration supplies the expected size: "_grSstConfigPipeline@12" gives 12, and
        // "_pciOpen@0" gives 0.
        int bytes = atoi(strchr(n + 2, '@') + 1);
        EXPECT_EQ(stackDelta(fn, bytes), 0) << n;
        ++called;
    }
    // 31 pci and pio names plus the 11 listed in calls. A misspelt entry in calls would match no
    // export and be skipped silently; this total catches it.
    EXPECT_EQ(called, 31 + 11);
    // The probe sees an imbalance: with 8 bytes pushed, a 4-byte callee leaves 4 behind.
    EXPECT_EQ(stackDelta(GetProcAddress(m, "_pciOpenEx@4"), 8), 4);
}

// Checks the values returned, which the stack probe does not look at. The test itself neither
// initialises the library nor opens a context first.
TEST(InertCalls, Results) {
    typedef FxBool(GLIDE_API * SelectContext)(GrContext_t);
    typedef FxBool(GLIDE_API * Reset)(FxU32);
    typedef FxU16(GLIDE_API * EncodeRLE16)(void*, void*, FxU32, FxU32);
    GLIDE_PROC(grSelectContext, SelectContext, "_grSelectContext@4");
    GLIDE_PROC(grReset, Reset, "_grReset@4");
    GLIDE_PROC(guEncodeRLE16, EncodeRLE16, "_guEncodeRLE16@16");
    EXPECT_EQ(grSelectContext(0), FXTRUE);
    EXPECT_EQ(grReset(0), FXTRUE);
    // Null buffers with a nonzero 640 x 480 size: the call must return 0 without reading or
    // writing through either pointer.
    EXPECT_EQ(guEncodeRLE16(nullptr, nullptr, 640, 480), 0);
}
