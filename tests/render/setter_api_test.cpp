// The state setters through the loaded glide3x.dll as a game might misuse them: out-of-range
// values, huge clip windows and bad fog-table pointers before the open, with a device and after
// the close. Each call returns quietly; the saved state shows what was recorded.
#include "glide_dll.h"
#include "test_window.h"
#include <string.h>

namespace {

// Function pointers looked up by exported name are gathered into a Setters table, and misuse
// pushes one bad value through it at each stage of the library's life. State blocks fetched with
// grGlideGetState are then compared word by word through wordAt. Without a device the listed words
// must stay as they were; with one, the checked words must hold the raw bad value. The stages
// depend on their order: before init, after init, after the open, after the close.
typedef void(GLIDE_API* VoidProc)(void);
typedef void(GLIDE_API* OneProc)(FxU32);
typedef void(GLIDE_API* FourProc)(FxU32, FxU32, FxU32, FxU32);
typedef void(GLIDE_API* TwoProc)(FxU32, FxU32);
typedef void(GLIDE_API* TableProc)(const GrFog_t*);
typedef void(GLIDE_API* BlockProc)(void*);
typedef GrContext_t(GLIDE_API* WinOpenProc)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                             GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* WinCloseProc)(GrContext_t);

// Copies the bytes out instead of casting the pointer, so a byte buffer of any alignment can be
// read. Index 15 reads bytes 60 to 63; in the 624-byte blocks used here the last valid index is
// 155.
uint32_t wordAt(const uint8_t* block, int index) {
    uint32_t w;
    memcpy(&w, block + 4 * index, 4);
    return w;
}

// The test fills this by position, so the field order must match that initialiser. Many fields
// share a type, and two swapped ones would still compile.
struct Setters {
    OneProc cull, depthMode, depthFunc, depthMask, alphaFunc, alphaRef, dither, constant, fogColor, chromaValue, bias;
    FourProc clip, blend;
    TwoProc colorMask;
    TableProc fogTable;
};

// Every word the device-bound setters record.
const int kDeviceWords[] = {1, 6, 7, 8, 9, 11, 12, 13, 14, 16, 24, 26, 31, 43, 44, 45, 46, 47, 48, 49};

// Chroma value and depth bias are not called here, because they record without a device and would
// disturb the comparisons. The second fog pointer is not null, so a null check alone does not
// cover it.
void misuse(const Setters& s, uint32_t v) {
    s.cull(v);
    s.depthMode(v);
    s.depthFunc(v);
    s.depthMask(v);
    s.alphaFunc(v);
    s.alphaRef(v);
    s.dither(v);
    s.constant(v);
    s.fogColor(v);
    s.clip(v, v, v, v);
    s.blend(v, v, v, v);
    s.colorMask(v, v);
    s.fogTable(NULL);
    s.fogTable((const GrFog_t*)(uintptr_t)0x20);
}

TEST(SetterExports, MisusedSettersAreQuietAndRecordOnlyWithADevice) {
    Setters s;
    // The number after @ is the size of the arguments in bytes, so it must agree with the pointer
    // type: 4 for one word, 16 for four, 28 for the seven of the open.
    GLIDE_PROC(cull, OneProc, "_grCullMode@4");
    GLIDE_PROC(depthMode, OneProc, "_grDepthBufferMode@4");
    GLIDE_PROC(depthFunc, OneProc, "_grDepthBufferFunction@4");
    GLIDE_PROC(depthMask, OneProc, "_grDepthMask@4");
    GLIDE_PROC(alphaFunc, OneProc, "_grAlphaTestFunction@4");
    GLIDE_PROC(alphaRef, OneProc, "_grAlphaTestReferenceValue@4");
    GLIDE_PROC(dither, OneProc, "_grDitherMode@4");
    GLIDE_PROC(constant, OneProc, "_grConstantColorValue@4");
    GLIDE_PROC(fogColor, OneProc, "_grFogColorValue@4");
    GLIDE_PROC(chromaValue, OneProc, "_grChromakeyValue@4");
    GLIDE_PROC(bias, OneProc, "_grDepthBiasLevel@4");
    GLIDE_PROC(clip, FourProc, "_grClipWindow@16");
    GLIDE_PROC(blend, FourProc, "_grAlphaBlendFunction@16");
    GLIDE_PROC(colorMask, TwoProc, "_grColorMask@8");
    GLIDE_PROC(fogTable, TableProc, "_grFogTable@4");
    GLIDE_PROC(getState, BlockProc, "_grGlideGetState@4");
    GLIDE_PROC(init, VoidProc, "_grGlideInit@0");
    GLIDE_PROC(open, WinOpenProc, "_grSstWinOpen@28");
    GLIDE_PROC(close, WinCloseProc, "_grSstWinClose@4");
    s = Setters{cull, depthMode, depthFunc, depthMask, alphaFunc, alphaRef, dither, constant, fogColor, chromaValue,
                bias, clip, blend, colorMask, fogTable};

    uint8_t before[624], after[624];
    misuse(s, 0xFFFFFFFFu);   // before grGlideInit
    init();
    getState(before);
    // A different value from the first round, so a word written now cannot match one left over
    // from before.
    misuse(s, 0x7FFFFFFFu);   // before the open
    chromaValue(0x00123456u); // recorded without a device
    bias(5);
    getState(after);
    for (int w : kDeviceWords) {
        EXPECT_EQ(wordAt(after, w), wordAt(before, w)) << "word " << w << " recorded without a device";
    }
    EXPECT_EQ(wordAt(after, 29), 0x00123456u);
    EXPECT_EQ(wordAt(after, 15) & 0xFFFF, 5u);

    ASSERT_NE(sharedTestWindow(), (HWND)NULL);
    GrContext_t context = open((FxU32)(uintptr_t)sharedTestWindow(), 0x80000007u, 0, GR_COLORFORMAT_ARGB,
                               GR_ORIGIN_LOWER_LEFT, 2, 1);
    ASSERT_NE(context, 0u);
    misuse(s, 0xFFFFFFFFu);   // every value out of range, with a device
    getState(after);
    EXPECT_EQ(wordAt(after, 1), 0xFFFFFFFFu);
    for (int w = 6; w <= 9; ++w) {
        EXPECT_EQ(wordAt(after, w), 0xFFFFFFFFu) << "clip window word " << w;
    }
    EXPECT_EQ(wordAt(after, 16), 0xFFFFFFFFu);
    EXPECT_EQ(wordAt(after, 44), 0xFFFFFFFFu);
    EXPECT_EQ(wordAt(after, 49) & 0xFF, 0xFFu);
    EXPECT_EQ(wordAt(after, 31), 0xFFFFFFFFu);
    EXPECT_EQ(close(context), FXTRUE);

    // A fresh baseline, since the device stage changed the block. The 3 passed next differs from
    // the 0xFFFFFFFF used before the close, so a late write would show.
    getState(before);
    misuse(s, 3);             // after the close
    getState(after);
    for (int w : kDeviceWords) {
        EXPECT_EQ(wordAt(after, w), wordAt(before, w)) << "word " << w << " recorded after the close";
    }
}

}  // namespace
