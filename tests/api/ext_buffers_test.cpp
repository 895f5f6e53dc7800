// The T-buffer, texture-buffer and aux-buffer extensions through the DLL, as a game reaches
// them through grGetProcAddress: quiet without a device and after the close, unharmed by
// out-of-range arguments, and a frame drawn through both still reaches the screen.
#include "glide_dll.h"
#include "test_window.h"
#include <string.h>
#include <vector>

namespace {

typedef void(GLIDE_API* OneArgProc)(FxU32);
typedef void(GLIDE_API* CombineProc)(FxU32, FxU32, FxU32, FxU32, FxBool);
typedef void(GLIDE_API* ClearProc)(GrColor_t, GrAlpha_t, FxU32);
typedef GrProc(GLIDE_API* GetProcProc)(char*);
typedef void(GLIDE_API* TextureBufferProc)(GrChipID_t, FxU32, GrLOD_t, GrLOD_t, GrAspectRatio_t, GrTextureFormat_t, FxU32);

struct Vertex {
    float x, y, r, g, b;
};

HWND window() {
    static HWND w = createTestWindow("ApiExtBuffersWnd", "ext buffers", DefWindowProcA, WS_POPUP | WS_VISIBLE, 640, 480);
    return w;
}

class ApiExtBuffers : public ::testing::Test {
protected:
    void SetUp() override {
        GetProcProc getProc = glideProc<GetProcProc>("_grGetProcAddress@4");
        ASSERT_NE(getProc, nullptr);
        writeMask = (OneArgProc)getProc((char*)"grTBufferWriteMaskExt");
        auxBuffer = (OneArgProc)getProc((char*)"grAuxBufferExt");
        textureBuffer = (TextureBufferProc)getProc((char*)"grTextureBufferExt");
        textureAux = (TextureBufferProc)getProc((char*)"grTextureAuxBufferExt");
        ASSERT_TRUE(writeMask && auxBuffer && textureBuffer && textureAux);
    }
    // Every extension call, with arguments a game should not pass.
    void misuse() {
        writeMask(0);
        writeMask(0xFFFFFFFF);
        auxBuffer(0xFFFFFFFF);
        textureBuffer(99, 0xFFFFFFFF, 0x7FFFFFFF, -5, 100, 0x7FFFFFFF, 0xFFFFFFFF);
        textureBuffer(0, 0, -1, -1, -100, -1, 0);
        textureAux(0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF);
        textureAux(-3, 0xFFFFFFFF, 0, 0, 0, 0, 0);
    }
    OneArgProc writeMask = nullptr, auxBuffer = nullptr;
    TextureBufferProc textureBuffer = nullptr, textureAux = nullptr;
};

TEST_F(ApiExtBuffers, QuietWithoutADeviceAndUnharmedByBadArguments) {
    GLIDE_PROC(init, VoidProc, "_grGlideInit@0");
    GLIDE_PROC(open, WinOpenProc, "_grSstWinOpen@28");
    GLIDE_PROC(close, WinCloseProc, "_grSstWinClose@4");
    GLIDE_PROC(renderBuffer, OneArgProc, "_grRenderBuffer@4");
    GLIDE_PROC(layout, LayoutProc, "_grVertexLayout@12");
    GLIDE_PROC(draw, DrawTriangleProc, "_grDrawTriangle@12");
    GLIDE_PROC(colorCombine, CombineProc, "_grColorCombine@20");
    GLIDE_PROC(clear, ClearProc, "_grBufferClear@12");
    GLIDE_PROC(swap, OneArgProc, "_grBufferSwap@4");
    GLIDE_PROC(readRegion, ReadRegionProc, "_grLfbReadRegion@28");

    misuse();   // before grGlideInit
    init();
    misuse();   // before any open
    GrContext_t context = open((FxU32)(uintptr_t)window(), 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
    ASSERT_NE(context, 0u);
    layout(GR_PARAM_XY, offsetof(Vertex, x), GR_PARAM_ENABLE);
    layout(GR_PARAM_RGB, offsetof(Vertex, r), GR_PARAM_ENABLE);
    colorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT,
                 FXFALSE);
    misuse();
    renderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    misuse();   // in texture-buffer mode now
    renderBuffer(GR_BUFFER_BACKBUFFER);

    // A frame through the T-buffer still reaches the front buffer after the swap.
    writeMask(0xF);
    clear(0x000000, 0, 0);
    Vertex a = {0, 0, 0, 255, 0}, b = {640, 0, 0, 255, 0}, c = {0, 480, 0, 255, 0};
    draw(&a, &b, &c);
    swap(0);
    std::vector<uint16_t> pixels(16 * 16);
    ASSERT_TRUE(readRegion(GR_BUFFER_FRONTBUFFER, 8, 8, 16, 16, 32, pixels.data()));
    EXPECT_EQ(pixels[0], 0x07E0) << "green, averaged over four equal sub-buffers";
    close(context);
    misuse();   // after the close
}

}  // namespace
