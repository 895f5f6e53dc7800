// The texture exports through the DLL as a game might misuse them: before the open, after the
// close, and with a device but NULL or unreadable pointers, TMUs outside 0..1, addresses past
// the space and row ranges that name nothing. Each call returns quietly, and a textured
// triangle drawn afterwards still shows its texture.
#include "glide_dll.h"
#include "test_window.h"
#include <string.h>

namespace {

// The number after @ in an export's name is its argument bytes, four to each argument: five here
// make the @20 of _grColorCombine. These are 32-bit stdcall names, so the callee pops the
// arguments, and a signature of another size would unbalance the stack.
typedef void(GLIDE_API* CombineProc)(GrCombineFunction_t, GrCombineFactor_t, GrCombineLocal_t, GrCombineOther_t, FxBool);
typedef void(GLIDE_API* TexCombineProc)(GrChipID_t, GrCombineFunction_t, GrCombineFactor_t, GrCombineFunction_t,
                                        GrCombineFactor_t, FxBool, FxBool);
// Serves both grTexSource and grTexDownloadMipMap, whose arguments have the same types in the same
// order.
typedef void(GLIDE_API* SourceProc)(GrChipID_t, FxU32, FxU32, GrTexInfo*);
typedef void(GLIDE_API* PartialProc)(GrChipID_t, FxU32, GrLOD_t, GrLOD_t, GrAspectRatio_t, GrTextureFormat_t, FxU32, void*,
                                     int, int);
typedef void(GLIDE_API* TableProc)(GrTexTable_t, void*, int, int);
typedef void(GLIDE_API* TmuPairProc)(GrChipID_t, FxU32, FxU32);
typedef void(GLIDE_API* DetailProc)(GrChipID_t, int, FxU8, FxFloat);
typedef void(GLIDE_API* MultibaseAddressProc)(GrChipID_t, GrTexBaseRange_t, FxU32, FxU32, GrTexInfo*);
typedef FxU32(GLIDE_API* MemRequiredProc)(FxU32, GrTexInfo*);
typedef FxU32(GLIDE_API* MaxAddressProc)(GrChipID_t);

// The layout calls in the test name these fields by byte offset: x and y at 0, q at 8, s and t at
// 12. Reordering or inserting a field means changing those offsets too.
struct Vertex {
    float x, y, q, s, t;
};

// Created on the first call, which the test makes only after two rounds of misuse, so those run
// with no window of its own.
HWND window() {
    static HWND w = createTestWindow("ApiTextureWnd", "textures", DefWindowProcA, WS_POPUP | WS_VISIBLE, 640, 480);
    return w;
}

TEST(ApiTextures, MisusedCallsReturnQuietlyAndTexturingStillWorks) {
    GLIDE_PROC(init, VoidProc, "_grGlideInit@0");
    GLIDE_PROC(shutdown, VoidProc, "_grGlideShutdown@0");
    GLIDE_PROC(open, WinOpenProc, "_grSstWinOpen@28");
    GLIDE_PROC(close, WinCloseProc, "_grSstWinClose@4");
    GLIDE_PROC(layout, LayoutProc, "_grVertexLayout@12");
    GLIDE_PROC(draw, DrawTriangleProc, "_grDrawTriangle@12");
    GLIDE_PROC(colorCombine, CombineProc, "_grColorCombine@20");
    GLIDE_PROC(texCombine, TexCombineProc, "_grTexCombine@28");
    GLIDE_PROC(source, SourceProc, "_grTexSource@16");
    GLIDE_PROC(downloadMipMap, SourceProc, "_grTexDownloadMipMap@16");
    GLIDE_PROC(partial, PartialProc, "_grTexDownloadMipMapLevelPartial@40");
    GLIDE_PROC(table, TableProc, "_grTexDownloadTablePartial@16");
    GLIDE_PROC(clampMode, TmuPairProc, "_grTexClampMode@12");
    GLIDE_PROC(filterMode, TmuPairProc, "_grTexFilterMode@12");
    GLIDE_PROC(detail, DetailProc, "_grTexDetailControl@16");
    GLIDE_PROC(multibaseAddress, MultibaseAddressProc, "_grTexMultibaseAddress@20");
    GLIDE_PROC(memRequired, MemRequiredProc, "_grTexTextureMemRequired@8");
    GLIDE_PROC(maxAddress, MaxAddressProc, "_grTexMaxAddress@4");
    GLIDE_PROC(readRegion, ReadRegionProc, "_grLfbReadRegion@28");

    // Not NULL, so a plain null check lets it through, but it lies in the lowest page, which
    // Windows never maps for a process.
    void* const unreadable = (void*)(uintptr_t)0x10;
    // Exactly rows 0 to 63 of a 2048-wide level at four bytes a texel, as the first partial
    // download below asks for. At 512 KB it is static to stay off the stack.
    static uint32_t texels[2048 * 64];
    for (uint32_t& t : texels) {
        t = 0xFFFF0000u;   // opaque red
    }
    // Smallest and largest level are both 1, a single 2 x 2 square image, so only the first four
    // texels belong to it.
    GrTexInfo info = {1, 1, 0, GR_TEXFMT_ARGB_8888, texels};
    // The whole hostile set, run with no device, with one, and after the close.
    auto misuse = [&]() {
        source(0, 0, GR_MIPMAPLEVELMASK_BOTH, NULL);
        source(0, 0, GR_MIPMAPLEVELMASK_BOTH, (GrTexInfo*)unreadable);
        source(5, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
        source(0, 0x7FFFFFFF, GR_MIPMAPLEVELMASK_BOTH, &info);
        downloadMipMap(0, 0, GR_MIPMAPLEVELMASK_BOTH, NULL);
        downloadMipMap(0, 0, GR_MIPMAPLEVELMASK_BOTH, (GrTexInfo*)unreadable);
        partial(0, 49999999, 11, 11, 0, GR_TEXFMT_ARGB_8888, GR_MIPMAPLEVELMASK_BOTH, texels, 0, 63);
        partial(1, 0x80000000u, 11, 11, -3, GR_TEXFMT_ARGB_8888, GR_MIPMAPLEVELMASK_BOTH, texels, 0, 0x7FFFFFFF);
        partial(0, 0, 8, 8, 0, GR_TEXFMT_RGB_565, GR_MIPMAPLEVELMASK_BOTH, unreadable, -100, 5);
        partial(0, 0, 8, 8, 0, 0x7F, GR_MIPMAPLEVELMASK_BOTH, texels, 0, 3);
        // The last row comes before the first, so the range holds no rows.
        partial(-1, 0, 8, 8, 0, GR_TEXFMT_RGB_565, GR_MIPMAPLEVELMASK_BOTH, texels, 0, -1);
        table(GR_TEXTABLE_PALETTE, NULL, 0, 255);
        table(GR_TEXTABLE_PALETTE, unreadable, -1000, 1000);
        table(GR_TEXTABLE_NCC0, unreadable, 0, 0);
        // The row count does not fit in an int: INT32_MIN - 0x7FFFFFFF + 1 wraps to 2 in 32 bits,
        // which would pass for a small valid range.
        table(0xFFFFFFFFu, texels, 0x7FFFFFFF, INT32_MIN);
        clampMode(-1, 0, 0);
        filterMode(2, 1, 1);
        detail(-7, INT32_MIN, 200, 1.0f);
        multibaseAddress(-1, 3, 0, 3, &info);
        multibaseAddress(0, 0xFFFFFFFFu, 0, 3, NULL);
    };
    // Nothing is asserted about these calls; the check is that control comes back from each one.
    misuse();   // before grGlideInit and any open
    init();
    misuse();
    EXPECT_EQ(memRequired(GR_MIPMAPLEVELMASK_BOTH, NULL), 0u);
    EXPECT_EQ(memRequired(GR_MIPMAPLEVELMASK_BOTH, (GrTexInfo*)unreadable), 0u);
    // 16777200 is 16 MB less 16 bytes.
    EXPECT_EQ(maxAddress(-1), 16777200u);   // only a TMU above 1 answers 0
    EXPECT_EQ(maxAddress(2), 0u);
    EXPECT_EQ(maxAddress(1), 16777200u);

    ASSERT_NE(window(), (HWND)NULL);
    GrContext_t context = open((FxU32)(uintptr_t)window(), 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
    ASSERT_NE(context, 0u);
    misuse();

    // A textured triangle: the texture's red reaches the back buffer.
    layout(GR_PARAM_XY, 0, GR_PARAM_ENABLE);
    layout(GR_PARAM_Q, 8, GR_PARAM_ENABLE);
    layout(GR_PARAM_ST0, 12, GR_PARAM_ENABLE);
    // Passes the texture colour through unscaled. The vertices carry no colour, so the pixel read
    // below can only get its red from the texture.
    colorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE,
                 FXFALSE);
    texCombine(0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE,
               FXFALSE);
    // Has to follow the misuse, which also names sources for TMU 0; the last one named is what the
    // triangle samples.
    source(0, 4096, GR_MIPMAPLEVELMASK_BOTH, &info);
    // Coordinates of 0 to 256 span the whole texture whatever its level size. The legs are 90
    // pixels long, so pixel (20, 20) lies well inside: 10 + 10 is less than 90.
    const Vertex a = {10, 10, 1, 0, 0}, b = {100, 10, 1, 256, 0}, c = {10, 100, 1, 0, 256};
    draw(&a, &b, &c);
    // Starts at black, so a read that fills in nothing cannot pass for red.
    uint16_t pixel = 0;
    ASSERT_EQ(readRegion(GR_BUFFER_BACKBUFFER, 20, 20, 1, 1, 2, &pixel), FXTRUE);
    EXPECT_EQ(pixel, 0xF800);

    close(context);
    // Closed but not yet shut down is a state of its own, so the set runs here and again after the
    // shutdown.
    misuse();   // after the close
    shutdown();
    misuse();
}

}  // namespace
