// The exports the device-level API tests call, looked up together by decorated name, and a
// fixture that opens a 640 x 480 device through them on the test's own window and closes it after.
#pragma once
#include "glide_dll.h"
#include <stddef.h>
#include <string.h>
#include <string>
#include <type_traits>

typedef void(GLIDE_API* OneArgProc)(FxU32);
typedef void(GLIDE_API* CombineProc)(FxU32, FxU32, FxU32, FxU32, FxBool);
typedef void(GLIDE_API* ClearProc)(GrColor_t, GrAlpha_t, FxU32);
typedef void(GLIDE_API* ClearExtProc)(GrColor_t, GrAlpha_t, FxU32, GrStencil_t);
typedef FxBool(GLIDE_API* LockProc)(GrLock_t, GrBuffer_t, GrLfbWriteMode_t, GrOriginLocation_t, FxBool, GrLfbInfo_t*);
typedef FxBool(GLIDE_API* UnlockProc)(GrLock_t, GrBuffer_t);
typedef FxBool(GLIDE_API* WriteRegionProc)(GrBuffer_t, FxU32, FxU32, GrLfbSrcFmt_t, FxU32, FxU32, FxBool, FxI32, void*);
typedef GrProc(GLIDE_API* GetProcProc)(char*);
typedef void(GLIDE_API* ColorMaskProc)(FxBool, FxBool);

// The exports most device-level fixtures call; lookUpGlideExports fills them in.
struct GlideExports {
    VoidProc init = nullptr;
    WinOpenProc open = nullptr;
    WinCloseProc close = nullptr;
    LayoutProc layout = nullptr;
    DrawTriangleProc draw = nullptr;
    CombineProc colorCombine = nullptr;
    ClearProc clear = nullptr;
    OneArgProc swap = nullptr;
    LockProc lock = nullptr;
    UnlockProc unlock = nullptr;
    ReadRegionProc readRegion = nullptr;
    WriteRegionProc writeRegion = nullptr;
    OneArgProc depthMode = nullptr, depthMask = nullptr, depthFunction = nullptr;
    OneArgProc constantDepth = nullptr;
    ColorMaskProc colorMask = nullptr;
    GetProcProc getProc = nullptr;
};

// Looks every export of the set up; fails naming each one the library lacks.
inline ::testing::AssertionResult lookUpGlideExports(GlideExports& e) {
    std::string missing;
    auto find = [&missing](auto& proc, const char* name) {
        proc = glideProc<std::remove_reference_t<decltype(proc)>>(name);
        if (proc == nullptr) {
            missing += std::string(" ") + name;
        }
    };
    find(e.init, "_grGlideInit@0");
    find(e.open, "_grSstWinOpen@28");
    find(e.close, "_grSstWinClose@4");
    find(e.layout, "_grVertexLayout@12");
    find(e.draw, "_grDrawTriangle@12");
    find(e.colorCombine, "_grColorCombine@20");
    find(e.clear, "_grBufferClear@12");
    find(e.swap, "_grBufferSwap@4");
    find(e.lock, "_grLfbLock@24");
    find(e.unlock, "_grLfbUnlock@8");
    find(e.readRegion, "_grLfbReadRegion@28");
    find(e.writeRegion, "_grLfbWriteRegion@36");
    find(e.depthMode, "_grDepthBufferMode@4");
    find(e.depthMask, "_grDepthMask@4");
    find(e.depthFunction, "_grDepthBufferFunction@4");
    find(e.constantDepth, "_grLfbConstantDepth@4");
    find(e.colorMask, "_grColorMask@8");
    find(e.getProc, "_grGetProcAddress@4");
    if (!missing.empty()) {
        return ::testing::AssertionFailure() << "missing exports:" << missing;
    }
    return ::testing::AssertionSuccess();
}

class GlideDllDevice : public ::testing::Test, protected GlideExports {
protected:
    // Opens the device upper-left with ARGB colour, two colour buffers and an aux buffer, after
    // grGlideInit; run it under ASSERT_NO_FATAL_FAILURE once the exports are looked up.
    void openDevice(HWND window) {
        ASSERT_NE(window, (HWND)NULL);
        init();
        context = open((FxU32)(uintptr_t)window, 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
        ASSERT_NE(context, 0u);
    }
    void TearDown() override {
        if (close != nullptr && context != 0) {
            close(context);
        }
    }
    // Triangles take their iterated vertex colour.
    void useIteratedColour() {
        colorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                     GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    }
    // A vertex of position, depth and colour (0 to 255 a channel), as the colour squares use.
    struct ColourVertex {
        float x, y, z, r, g, b;
    };
    // Lays ColourVertex out and has triangles take its colour.
    void useColourVertices() {
        layout(GR_PARAM_XY, offsetof(ColourVertex, x), GR_PARAM_ENABLE);
        layout(GR_PARAM_Z, offsetof(ColourVertex, z), GR_PARAM_ENABLE);
        layout(GR_PARAM_RGB, offsetof(ColourVertex, r), GR_PARAM_ENABLE);
        useIteratedColour();
    }
    // A side x side square of one colour with its top-left pixel at (x, y), as two triangles.
    void drawColourSquare(uint32_t x, uint32_t y, uint32_t side, float r, float g, float b) {
        const float x0 = (float)x, y0 = (float)y, x1 = x0 + side, y1 = y0 + side;
        ColourVertex a = {x0, y0, 0, r, g, b}, c = {x1, y0, 0, r, g, b}, d = {x1, y1, 0, r, g, b},
                     e = {x0, y1, 0, r, g, b};
        draw(&a, &c, &d);
        draw(&a, &d, &e);
    }
    // One 565 pixel through a region read (0xDEAD when the read fails, which fails the test).
    uint16_t regionPixel(GrBuffer_t buffer, uint32_t x, uint32_t y) {
        uint16_t pixel = 0xDEAD;
        EXPECT_TRUE(readRegion(buffer, x, y, 1, 1, 2, &pixel));
        return pixel;
    }
    // grLfbLock into an info cleared first, its size set as a game sets it.
    FxBool lockFresh(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t mode, GrOriginLocation_t origin,
                     FxBool pipeline, GrLfbInfo_t* info) {
        memset(info, 0, sizeof(*info));
        info->size = sizeof(*info);
        return lock(type, buffer, mode, origin, pipeline, info);
    }

    GrContext_t context = 0;
};
