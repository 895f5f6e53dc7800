// The sample host's extension-buffer scene: a motion-blurred bar drawn through the T-buffer (one
// position per sub-buffer, blended by the swap), then a picture rendered into a texture with
// grTextureBufferExt and drawn on a quad through grTexSource.
#include "glide3x.h"
#include "host_common.h"
#include <windows.h>
#include <stddef.h>
#include <string.h>
#include <vector>

namespace {

// Draws two extension features into one frame and reads the result back. renderTBufferScene
// resolves its exports, opens a window and a context and fetches the two extension calls; it then
// renders a picture into texture memory, draws a bar under four successive write masks, puts the
// picture on a quad and swaps. rect issues the triangles for all of this and relies on the vertex
// layout, target and combine state set before it. The front buffer holds the finished frame only
// after the swap, so the reading comes last.
typedef GrContext_t(GLIDE_API* WinOpenProc)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                             GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* WinCloseProc)(GrContext_t);
typedef void(GLIDE_API* LayoutProc)(FxU32, FxI32, FxU32);
typedef void(GLIDE_API* OneArgProc)(FxU32);
typedef void(GLIDE_API* TriangleProc)(const void*, const void*, const void*);
typedef void(GLIDE_API* ClearProc)(GrColor_t, GrAlpha_t, FxU32);
typedef void(GLIDE_API* CombineProc)(GrCombineFunction_t, GrCombineFactor_t, GrCombineLocal_t, GrCombineOther_t, FxBool);
typedef void(GLIDE_API* TexCombineProc)(GrChipID_t, GrCombineFunction_t, GrCombineFactor_t, GrCombineFunction_t,
                                        GrCombineFactor_t, FxBool, FxBool);
typedef void(GLIDE_API* TexSourceProc)(GrChipID_t, FxU32, FxU32, GrTexInfo*);
typedef FxBool(GLIDE_API* ReadRegionProc)(GrBuffer_t, FxU32, FxU32, FxU32, FxU32, FxU32, void*);
typedef GrProc(GLIDE_API* GetProcProc)(char*);
typedef void(GLIDE_API* TextureBufferProc)(GrChipID_t, FxU32, GrLOD_t, GrLOD_t, GrAspectRatio_t, GrTextureFormat_t, FxU32);

// Glide finds these fields through the offsets given to vertexLayout. One entry covers a whole
// group, so x and y, r to b, and s and t must each stay adjacent floats.
struct Vertex {
    float x, y, q;
    float r, g, b;
    float s, t;
};

const uint32_t kWidth = 640, kHeight = 480;

// Splits into two triangles along the diagonal from v[0] to v[2]. The colour is unpacked to floats
// from 0 to 255, 0xFF4040 giving 255, 64, 64, and the texture coordinates span the whole texture
// whatever the rectangle's size.
void rect(TriangleProc triangle, float x0, float y0, float x1, float y1, uint32_t rgb) {
    const float r = (float)(rgb >> 16 & 255), g = (float)(rgb >> 8 & 255), b = (float)(rgb & 255);
    const Vertex v[4] = {{x0, y0, 1, r, g, b, 0, 0},
                         {x1, y0, 1, r, g, b, 256, 0},
                         {x1, y1, 1, r, g, b, 256, 256},
                         {x0, y1, 1, r, g, b, 0, 256}};
    triangle(&v[0], &v[1], &v[2]);
    triangle(&v[0], &v[2], &v[3]);
}

}  // namespace

void renderTBufferScene(HMODULE glide, const char* outDir) {
    WinOpenProc winOpen = (WinOpenProc)GetProcAddress(glide, "_grSstWinOpen@28");
    WinCloseProc winClose = (WinCloseProc)GetProcAddress(glide, "_grSstWinClose@4");
    LayoutProc vertexLayout = (LayoutProc)GetProcAddress(glide, "_grVertexLayout@12");
    OneArgProc bufferSwap = (OneArgProc)GetProcAddress(glide, "_grBufferSwap@4");
    OneArgProc renderBuffer = (OneArgProc)GetProcAddress(glide, "_grRenderBuffer@4");
    TriangleProc triangle = (TriangleProc)GetProcAddress(glide, "_grDrawTriangle@12");
    ClearProc clear = (ClearProc)GetProcAddress(glide, "_grBufferClear@12");
    CombineProc colorCombine = (CombineProc)GetProcAddress(glide, "_grColorCombine@20");
    TexCombineProc texCombine = (TexCombineProc)GetProcAddress(glide, "_grTexCombine@28");
    TexSourceProc texSource = (TexSourceProc)GetProcAddress(glide, "_grTexSource@16");
    ReadRegionProc readRegion = (ReadRegionProc)GetProcAddress(glide, "_grLfbReadRegion@28");
    GetProcProc getProc = (GetProcProc)GetProcAddress(glide, "_grGetProcAddress@4");
    if (!winOpen || !winClose || !vertexLayout || !bufferSwap || !renderBuffer || !triangle || !clear ||
        !colorCombine || !texCombine || !texSource || !readRegion || !getProc) {
        report("t-buffer scene: an export it needs is missing\n");
        return;
    }
    HWND window = createSceneWindow("GlideHostTBufferScene", "glide host: t-buffer", kWidth, kHeight);
    // Without a window the open is skipped and context stays 0, so the test below covers both
    // failures. The last two arguments ask for two colour buffers and one auxiliary buffer.
    GrContext_t context = window != NULL ? winOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, GR_COLORFORMAT_ARGB,
                                                   GR_ORIGIN_UPPER_LEFT, 2, 1)
                                         : 0;
    OneArgProc writeMask = (OneArgProc)getProc((char*)"grTBufferWriteMaskExt");
    TextureBufferProc textureBuffer = (TextureBufferProc)getProc((char*)"grTextureBufferExt");
    if (context == 0 || writeMask == NULL || textureBuffer == NULL) {
        report("t-buffer scene: no device or no extension-buffer calls\n");
        if (window != NULL) {
            DestroyWindow(window);
        }
        return;
    }
    vertexLayout(GR_PARAM_XY, offsetof(Vertex, x), GR_PARAM_ENABLE);
    vertexLayout(GR_PARAM_Q, offsetof(Vertex, q), GR_PARAM_ENABLE);
    vertexLayout(GR_PARAM_RGB, offsetof(Vertex, r), GR_PARAM_ENABLE);
    vertexLayout(GR_PARAM_ST0, offsetof(Vertex, s), GR_PARAM_ENABLE);
    texCombine(0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL,
               GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
    // The output is the vertex colour alone, so the quarters and the bar appear in exactly the
    // colour passed to rect.
    colorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_CONSTANT, FXFALSE);

    // A picture rendered into a 64 x 64 texture: four coloured quarters.
    renderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    // This address, the level sizes, the aspect and the format must agree with the later texSource
    // call, which finds the picture by them alone.
    textureBuffer(0, 0x10000, GR_LOD_LOG2_64, GR_LOD_LOG2_64, GR_ASPECT_LOG2_1x1, GR_TEXFMT_RGB_565,
                  GR_MIPMAPLEVELMASK_BOTH);
    // Coordinates now count texels of the 64 x 64 target, so 32 is the middle.
    rect(triangle, 0, 0, 32, 32, 0xFF4040);
    rect(triangle, 32, 0, 64, 32, 0x40FF40);
    rect(triangle, 0, 32, 32, 64, 0x4040FF);
    rect(triangle, 32, 32, 64, 64, 0xFFFF40);
    // Without this the clear and the bar would go into the texture instead of the frame.
    renderBuffer(GR_BUFFER_BACKBUFFER);

    // The motion-blurred frame: a white bar one step further right in each sub-buffer.
    writeMask(0xF);
    clear(0x202020, 0, 0);
    // Bit i of the mask selects sub-buffer i. The bar is 40 wide and moves by 24, from x 40..80 at
    // i = 0 to 112..152 at i = 3. At x = 45 only the first sub-buffer holds it; at x = 115 the
    // last two do, so the swap gives half white there.
    for (uint32_t i = 0; i < 4; ++i) {
        writeMask(1u << i);
        rect(triangle, 40.0f + 24.0f * (float)i, 40, 80.0f + 24.0f * (float)i, 200, 0xFFFFFF);
    }
    // The loop leaves only sub-buffer 3 writable; the quad would otherwise be blended at a quarter
    // strength.
    writeMask(0xF);
    // The rendered texture on a quad, the same in all four sub-buffers.
    GrTexInfo info = {GR_LOD_LOG2_64, GR_LOD_LOG2_64, GR_ASPECT_LOG2_1x1, GR_TEXFMT_RGB_565, NULL};
    texSource(0, 0x10000, GR_MIPMAPLEVELMASK_BOTH, &info);
    // Factor one passes the texel through unchanged, so the white given to rect has no effect on
    // the quad.
    colorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    rect(triangle, 320, 240, 576, 432, 0xFFFFFF);
    bufferSwap(1);

    std::vector<uint16_t> front(kWidth * kHeight);
    // The stride is in bytes: 640 pixels of 16 bits make 1280.
    if (readRegion(GR_BUFFER_FRONTBUFFER, 0, 0, kWidth, kHeight, kWidth * 2, front.data())) {
        // Pixel (x, y) is at y * kWidth + x. The quad's centre is (448, 336), so the samples at
        // (340, 280) and (560, 400) fall in its upper left and lower right quarters, drawn as
        // 0xFF4040 and 0xFFFF40.
        std::vector<uint32_t> picture(front.size());
        for (size_t i = 0; i < front.size(); ++i) {
            picture[i] = rgbFrom565(front[i]);
        }
        // Where one sub-buffer of four held the bar, a quarter of white over the grey.
        report("t-buffer scene: bar edge 0x%06X, bar middle 0x%06X, texture quarters 0x%06X 0x%06X\n",
               picture[100 * kWidth + 45], picture[100 * kWidth + 115], picture[280 * kWidth + 340],
               picture[400 * kWidth + 560]);
        std::string path = std::string(outDir) + "\\scene_tbuffer.bmp";
        report("t-buffer scene: screenshot %s\n", writeBmp(path, picture.data(), kWidth, kHeight) ? "written" : "not written");
    } else {
        report("t-buffer scene: the front buffer could not be read\n");
    }
    // The context goes first, while the window it presents to still exists.
    winClose(context);
    DestroyWindow(window);
}
