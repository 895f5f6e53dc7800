// The sample host's frame-buffer scene: triangles drawn as usual, a HUD written over them through
// a write lock, a "movie" frame put in a corner with grLfbWriteRegion, then the presented picture
// read back with grLfbReadRegion, checked against what was written and saved as a BMP.
#include "glide3x.h"
#include "host_common.h"
#include <windows.h>
#include <stddef.h>
#include <string.h>
#include <vector>

namespace {

typedef GrContext_t(GLIDE_API* WinOpenProc)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                             GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* WinCloseProc)(GrContext_t);
typedef void(GLIDE_API* LayoutProc)(FxU32, FxI32, FxU32);
typedef void(GLIDE_API* ClearProc)(GrColor_t, GrAlpha_t, FxU32);
typedef void(GLIDE_API* SwapProc)(FxU32);
typedef void(GLIDE_API* TriangleProc)(const void*, const void*, const void*);
typedef void(GLIDE_API* CombineProc)(GrCombineFunction_t, GrCombineFactor_t, GrCombineLocal_t, GrCombineOther_t, FxBool);
typedef FxBool(GLIDE_API* LockProc)(GrLock_t, GrBuffer_t, GrLfbWriteMode_t, GrOriginLocation_t, FxBool, GrLfbInfo_t*);
typedef FxBool(GLIDE_API* UnlockProc)(GrLock_t, GrBuffer_t);
typedef FxBool(GLIDE_API* ReadRegionProc)(GrBuffer_t, FxU32, FxU32, FxU32, FxU32, FxU32, void*);
typedef FxBool(GLIDE_API* WriteRegionProc)(GrBuffer_t, FxU32, FxU32, GrLfbSrcFmt_t, FxU32, FxU32, FxBool, FxI32, void*);

// The fields reach the library by offsetof, but one offset covers x and y and another covers r, g
// and b, so those groups must stay adjacent and in order. The brace initialisers of the triangle's
// corners rely on the full order as well.
struct Vertex {
    float x, y, z, q;
    float r, g, b, a;
};

const uint32_t kWidth = 640, kHeight = 480;
// The movie covers columns 480 to 607 and rows 360 to 455, inside the 640 x 480 screen and clear
// of the HUD. An overlap would spoil the HUD check, because the movie is written later.
const uint32_t kMovieX = 480, kMovieY = 360, kMovieW = 128, kMovieH = 96;

// The HUD: a dark bar with a frame and a row of "health" cells.
uint16_t hudPixel(uint32_t x, uint32_t y) {
    // Coordinates are relative to the bar, and 239 and 39 are its last column and row, so they
    // must change together with the 240 x 40 loops that write and check it.
    if (x == 0 || y == 0 || x == 239 || y == 39) {
        return 0xFFE0;   // yellow frame
    }
    // Cells repeat every 24 pixels, 18 filled and 6 of gap, which gives nine between 12 and 228.
    // Testing x >= 12 first keeps the unsigned x - 12 from wrapping. At x = 156, 144 / 24 is 6,
    // the first red cell.
    if (y >= 12 && y < 28 && x >= 12 && x < 228 && (x - 12) % 24 < 18) {
        return (x - 12) / 24 < 6 ? 0x07E0 : 0xF800;   // six green cells, three red
    }
    return 0x2104;   // dark grey
}

// Computes a pixel from its position alone, so the check after the swap can recompute it instead
// of keeping a copy. Red stays below 31 and green below 63, so neither spills into its neighbour;
// the XOR in blue varies from pixel to pixel, which exposes a shifted row or column. At x = 64, y
// = 48 the fields are 15, 31 and 16, giving 0x7BF0.
uint16_t moviePixel(uint32_t x, uint32_t y) {
    return (uint16_t)(((x * 31 / kMovieW) << 11) | ((y * 63 / kMovieH) << 5) | ((x ^ y) & 31));
}

}  // namespace

void renderLfbScene(HMODULE glide, const char* outDir) {
    WinOpenProc winOpen = (WinOpenProc)GetProcAddress(glide, "_grSstWinOpen@28");
    WinCloseProc winClose = (WinCloseProc)GetProcAddress(glide, "_grSstWinClose@4");
    LayoutProc vertexLayout = (LayoutProc)GetProcAddress(glide, "_grVertexLayout@12");
    ClearProc bufferClear = (ClearProc)GetProcAddress(glide, "_grBufferClear@12");
    SwapProc bufferSwap = (SwapProc)GetProcAddress(glide, "_grBufferSwap@4");
    TriangleProc drawTriangle = (TriangleProc)GetProcAddress(glide, "_grDrawTriangle@12");
    CombineProc colorCombine = (CombineProc)GetProcAddress(glide, "_grColorCombine@20");
    LockProc lfbLock = (LockProc)GetProcAddress(glide, "_grLfbLock@24");
    UnlockProc lfbUnlock = (UnlockProc)GetProcAddress(glide, "_grLfbUnlock@8");
    ReadRegionProc readRegion = (ReadRegionProc)GetProcAddress(glide, "_grLfbReadRegion@28");
    WriteRegionProc writeRegion = (WriteRegionProc)GetProcAddress(glide, "_grLfbWriteRegion@36");
    // Checked before the window exists, so this return has nothing to release.
    if (!winOpen || !winClose || !vertexLayout || !bufferClear || !bufferSwap || !drawTriangle || !colorCombine ||
        !lfbLock || !lfbUnlock || !readRegion || !writeRegion) {
        report("frame-buffer scene: an export it needs is missing\n");
        return;
    }
    HWND window = createSceneWindow("GlideHostLfbScene", "glide host: frame buffer", kWidth, kHeight);
    GrContext_t context = window != NULL ? winOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, GR_COLORFORMAT_ARGB,
                                                   GR_ORIGIN_UPPER_LEFT, 2, 1)
                                         : 0;
    if (context == 0) {
        report("frame-buffer scene: no device\n");
        if (window != NULL) DestroyWindow(window);
        return;
    }
    vertexLayout(GR_PARAM_XY, offsetof(Vertex, x), GR_PARAM_ENABLE);
    vertexLayout(GR_PARAM_Z, offsetof(Vertex, z), GR_PARAM_ENABLE);
    vertexLayout(GR_PARAM_Q, offsetof(Vertex, q), GR_PARAM_ENABLE);
    vertexLayout(GR_PARAM_RGB, offsetof(Vertex, r), GR_PARAM_ENABLE);
    vertexLayout(GR_PARAM_A, offsetof(Vertex, a), GR_PARAM_ENABLE);
    // The colour comes from the interpolated vertex colours alone, with no texture involved.
    colorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT,
                 FXFALSE);

    // The scene the game draws, then the HUD it writes over the back buffer every frame.
    bufferClear(0x00203040, 255, 0xFFFF);
    const Vertex a = {40, 440, 0, 1, 255, 40, 40, 255}, b = {600, 420, 0, 1, 40, 255, 40, 255},
                 c = {320, 30, 0, 1, 40, 40, 255, 255};
    drawTriangle(&a, &b, &c);
    GrLfbInfo_t info;
    memset(&info, 0, sizeof(info));
    // The library expects the structure's size to be filled in before the lock call.
    info.size = sizeof(info);
    // The 565 write mode matches the 16-bit values hudPixel returns, and the upper-left origin
    // makes rows count downwards as in the check below.
    bool hudLocked = lfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT,
                             FXFALSE, &info) == FXTRUE;
    if (hudLocked) {
        for (uint32_t y = 0; y < 40; ++y) {
            // The stride is in bytes and may exceed the visible 1280, so the row is found through
            // a byte pointer. The final + 10 then counts pixels: the bar's first pixel lies 10
            // strides and 20 bytes into the buffer.
            uint16_t* row = (uint16_t*)((uint8_t*)info.lfbPtr + (size_t)(10 + y) * info.strideInBytes) + 10;
            for (uint32_t x = 0; x < 240; ++x) {
                row[x] = hudPixel(x, y);
            }
        }
        // The lock is released before the region write and the swap touch the same buffer.
        lfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    }
    // A movie frame into the corner, in one call.
    std::vector<uint16_t> movie((size_t)kMovieW * kMovieH);
    for (uint32_t y = 0; y < kMovieH; ++y) {
        for (uint32_t x = 0; x < kMovieW; ++x) {
            movie[(size_t)y * kMovieW + x] = moviePixel(x, y);
        }
    }
    // The source rows are packed, so their stride is 128 * 2 = 256 bytes.
    const bool movieWritten = writeRegion(GR_BUFFER_BACKBUFFER, kMovieX, kMovieY, GR_LFB_SRC_FMT_565, kMovieW, kMovieH,
                                          FXFALSE, kMovieW * 2, movie.data()) == FXTRUE;
    // Both writes went to the back buffer, so the swap has to come before the front buffer is
    // read. An interval of 0 does not wait for the vertical retrace.
    bufferSwap(0);

    // The presented picture, read back as the game would for a screenshot.
    std::vector<uint16_t> shown((size_t)kWidth * kHeight);
    const bool read = readRegion(GR_BUFFER_FRONTBUFFER, 0, 0, kWidth, kHeight, kWidth * 2, shown.data()) == FXTRUE;
    // Both counts stay 0 when the read fails, because the loops are then skipped; a zero means a
    // match only if the report also says the picture was read back.
    int hudWrong = 0, movieWrong = 0;
    for (uint32_t y = 0; read && y < 40; ++y) {
        for (uint32_t x = 0; x < 240; ++x) {
            // Adds 1 for each pixel that is not bit-for-bit equal. The offset of 10 rows and 10
            // columns must agree with the one used under the lock. A refused lock leaves the scene
            // there, so the count can rise to 9600.
            hudWrong += shown[(size_t)(10 + y) * kWidth + 10 + x] != hudPixel(x, y);
        }
    }
    for (uint32_t y = 0; read && y < kMovieH; ++y) {
        for (uint32_t x = 0; x < kMovieW; ++x) {
            movieWrong += shown[(size_t)(kMovieY + y) * kWidth + kMovieX + x] != moviePixel(x, y);
        }
    }
    report("frame-buffer scene: HUD through a write lock %s, movie frame through a region write %s, picture read "
           "back %s: %d HUD and %d movie pixels differ from what was written\n",
           hudLocked ? "drawn" : "refused", movieWritten ? "drawn" : "refused", read ? "yes" : "no", hudWrong,
           movieWrong);
    if (read) {
        // writeBmp takes 32-bit pixels, so the 565 picture is widened into a second buffer first.
        std::vector<uint32_t> pixels(shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            pixels[i] = rgbFrom565(shown[i]);
        }
        const std::string path = std::string(outDir) + "\\scene_lfb.bmp";
        report("frame-buffer scene: screenshot %s\n",
               writeBmp(path, pixels.data(), (int)kWidth, (int)kHeight) ? "written" : "not written");
    }
    // The context was opened on this window, so it is closed while the window still exists.
    winClose(context);
    DestroyWindow(window);
}
