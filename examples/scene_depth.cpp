// The sample host's depth scene: a lens-flare visibility test that reads the depth buffer
// through an aux read lock, then a "pre-rendered background" whose depth is written through an
// aux write lock and hides part of a triangle drawn behind it; cleared with grBufferClearExt.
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
typedef void(GLIDE_API* OneArgProc)(FxU32);
typedef void(GLIDE_API* SwapProc)(FxU32);
typedef void(GLIDE_API* TriangleProc)(const void*, const void*, const void*);
typedef void(GLIDE_API* CombineProc)(GrCombineFunction_t, GrCombineFactor_t, GrCombineLocal_t, GrCombineOther_t, FxBool);
typedef FxBool(GLIDE_API* LockProc)(GrLock_t, GrBuffer_t, GrLfbWriteMode_t, GrOriginLocation_t, FxBool, GrLfbInfo_t*);
typedef FxBool(GLIDE_API* UnlockProc)(GrLock_t, GrBuffer_t);
typedef FxBool(GLIDE_API* ReadRegionProc)(GrBuffer_t, FxU32, FxU32, FxU32, FxU32, FxU32, void*);
typedef GrProc(GLIDE_API* GetProcProc)(char*);
typedef void(GLIDE_API* ClearExtProc)(GrColor_t, GrAlpha_t, FxU32, GrStencil_t);

struct Vertex {
    float x, y, z;
    float r, g, b;
};

const uint32_t kWidth = 640, kHeight = 480;

struct Calls {
    TriangleProc triangle;
    LockProc lock;
    UnlockProc unlock;
    OneArgProc depthFunction;
};

void triangle(const Calls& c, float x0, float y0, float x1, float y1, float x2, float y2, float z, uint32_t rgb) {
    const float r = (float)(rgb >> 16 & 255), g = (float)(rgb >> 8 & 255), b = (float)(rgb & 255);
    Vertex a = {x0, y0, z, r, g, b}, d = {x1, y1, z, r, g, b}, e = {x2, y2, z, r, g, b};
    c.triangle(&a, &d, &e);
}

void rect(const Calls& c, float x0, float y0, float x1, float y1, float z, uint32_t rgb) {
    triangle(c, x0, y0, x1, y0, x1, y1, z, rgb);
    triangle(c, x0, y0, x1, y1, x0, y1, z, rgb);
}

// The depth under one pixel through an aux read lock; -1 when the lock fails.
int depthAt(const Calls& c, uint32_t x, uint32_t y) {
    GrLfbInfo_t info;
    memset(&info, 0, sizeof(info));
    info.size = sizeof(info);
    if (!c.lock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info)) {
        return -1;
    }
    const int depth = ((const uint16_t*)((const uint8_t*)info.lfbPtr + y * info.strideInBytes))[x];
    c.unlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER);
    return depth;
}

// The red of the triangle behind the wall, whatever the rounding of its last bit.
bool isRed(uint16_t p) {
    return (p >> 11) >= 24 && ((p >> 5) & 63) < 16 && (p & 31) < 8;
}

}  // namespace

void renderDepthScene(HMODULE glide, const char* outDir) {
    WinOpenProc winOpen = (WinOpenProc)GetProcAddress(glide, "_grSstWinOpen@28");
    WinCloseProc winClose = (WinCloseProc)GetProcAddress(glide, "_grSstWinClose@4");
    LayoutProc vertexLayout = (LayoutProc)GetProcAddress(glide, "_grVertexLayout@12");
    OneArgProc depthMode = (OneArgProc)GetProcAddress(glide, "_grDepthBufferMode@4");
    OneArgProc depthMask = (OneArgProc)GetProcAddress(glide, "_grDepthMask@4");
    SwapProc bufferSwap = (SwapProc)GetProcAddress(glide, "_grBufferSwap@4");
    CombineProc colorCombine = (CombineProc)GetProcAddress(glide, "_grColorCombine@20");
    ReadRegionProc readRegion = (ReadRegionProc)GetProcAddress(glide, "_grLfbReadRegion@28");
    GetProcProc getProc = (GetProcProc)GetProcAddress(glide, "_grGetProcAddress@4");
    Calls c = {(TriangleProc)GetProcAddress(glide, "_grDrawTriangle@12"), (LockProc)GetProcAddress(glide, "_grLfbLock@24"),
               (UnlockProc)GetProcAddress(glide, "_grLfbUnlock@8"),
               (OneArgProc)GetProcAddress(glide, "_grDepthBufferFunction@4")};
    if (!winOpen || !winClose || !vertexLayout || !depthMode || !depthMask || !bufferSwap || !colorCombine ||
        !readRegion || !getProc || !c.triangle || !c.lock || !c.unlock || !c.depthFunction) {
        report("depth scene: an export it needs is missing\n");
        return;
    }
    HWND window = createSceneWindow("GlideHostDepthScene", "glide host: depth", kWidth, kHeight);
    GrContext_t context = window != NULL ? winOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, GR_COLORFORMAT_ARGB,
                                                   GR_ORIGIN_UPPER_LEFT, 2, 1)
                                         : 0;
    ClearExtProc clearExt = (ClearExtProc)getProc((char*)"grBufferClearExt");
    if (context == 0 || clearExt == NULL) {
        report("depth scene: no device or no grBufferClearExt\n");
        if (window != NULL) {
            DestroyWindow(window);
        }
        return;
    }
    vertexLayout(GR_PARAM_XY, offsetof(Vertex, x), GR_PARAM_ENABLE);
    vertexLayout(GR_PARAM_Z, offsetof(Vertex, z), GR_PARAM_ENABLE);
    vertexLayout(GR_PARAM_RGB, offsetof(Vertex, r), GR_PARAM_ENABLE);
    colorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT,
                 FXFALSE);
    depthMode(GR_DEPTHBUFFER_ZBUFFER);
    depthMask(FXTRUE);
    c.depthFunction(GR_CMP_LESS);

    // The first aux read of a session makes the depth buffer readable and finds it empty.
    clearExt(0x102040, 0xFF, 0xFFFF, 0);
    triangle(c, 0, 0, 4, 0, 0, 4, 100.0f, 0x102040);
    const int first = depthAt(c, 2, 1);
    report("depth scene: first aux read gives 0x%X (an empty, far depth buffer)\n", first);

    // Lens flares: a mountain at depth 0x4000, two suns at 0xF000; a sun's flare is drawn only
    // where the depth buffer shows nothing in front of it.
    clearExt(0x102040, 0xFF, 0xFFFF, 0);
    triangle(c, 0, 480, 320, 120, 640, 480, 16384.0f, 0x306030);
    const uint32_t suns[2][2] = {{320, 200}, {560, 100}};
    for (const auto& sun : suns) {
        rect(c, (float)sun[0] - 12, (float)sun[1] - 12, (float)sun[0] + 12, (float)sun[1] + 12, 61440.0f, 0xFFE080);
    }
    for (const auto& sun : suns) {
        const int depth = depthAt(c, sun[0], sun[1]);
        const bool visible = depth >= 0xF000;
        report("depth scene: sun at %u,%u: depth 0x%X, flare %s\n", sun[0], sun[1], depth, visible ? "drawn" : "hidden");
        if (visible) {
            c.depthFunction(GR_CMP_ALWAYS);
            rect(c, (float)sun[0] - 60, (float)sun[1] - 2, (float)sun[0] + 60, (float)sun[1] + 2, 0.0f, 0xFFFFFF);
            rect(c, (float)sun[0] - 2, (float)sun[1] - 60, (float)sun[0] + 2, (float)sun[1] + 60, 0.0f, 0xFFFFFF);
            c.depthFunction(GR_CMP_LESS);
        }
    }

    // A pre-rendered background with depth: the left half of the screen is a "wall" at depth
    // 0x2000 written through the aux buffer; a red triangle drawn behind it shows only on the right.
    GrLfbInfo_t info;
    memset(&info, 0, sizeof(info));
    info.size = sizeof(info);
    if (c.lock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ZA16, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info)) {
        for (uint32_t y = 0; y < kHeight; ++y) {
            uint16_t* row = (uint16_t*)((uint8_t*)info.lfbPtr + y * info.strideInBytes);
            for (uint32_t x = 0; x < kWidth; ++x) {
                row[x] = x < kWidth / 2 ? 0x2000 : 0xFFFF;
            }
        }
        c.unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER);
    }
    triangle(c, 100, 300, 540, 300, 320, 470, 12000.0f, 0xE02020);
    bufferSwap(1);

    std::vector<uint16_t> front(kWidth * kHeight);
    if (readRegion(GR_BUFFER_FRONTBUFFER, 0, 0, kWidth, kHeight, kWidth * 2, front.data())) {
        const bool hidden = !isRed(front[320 * kWidth + 200]) && isRed(front[320 * kWidth + 440]);
        report("depth scene: the red triangle shows only right of the written wall: %s\n", hidden ? "yes" : "no");
        std::vector<uint32_t> picture(front.size());
        for (size_t i = 0; i < front.size(); ++i) {
            picture[i] = rgbFrom565(front[i]);
        }
        std::string path = std::string(outDir) + "\\scene_depth.bmp";
        report("depth scene: screenshot %s\n", writeBmp(path, picture.data(), kWidth, kHeight) ? "written" : "not written");
    } else {
        report("depth scene: the front buffer could not be read\n");
    }
    winClose(context);
    DestroyWindow(window);
}
