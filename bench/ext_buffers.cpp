// Extension-buffer costs at 640 x 480: a frame of triangles swapped plainly against the same
// frame drawn into the T-buffer's four sub-buffers and resolved by the swap, and a frame that
// also renders into a texture and copies it back, which allocates nothing after its first
// frame. Prints times per frame and ratios.
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "framebuffer/ext_buffers.h"
#include "glide_exports.h"
#include <windows.h>
#include <stdio.h>
#include "bench_support.h"

namespace {

struct Vertex {
    float x, y, r, g, b;
};

void triangles(int count) {
    for (int i = 0; i < count; ++i) {
        const float x = (float)(i * 37 % 560), y = (float)(i * 53 % 400), c = (float)(i % 256);
        Vertex a = {x, y, c, 255 - c, 128}, b = {x + 80, y, c, 128, 255 - c}, d = {x, y + 80, 255 - c, c, 64};
        grDrawTriangle(&a, &b, &d);
    }
}

void plainFrame() {
    grBufferClear(0x102030, 0, 0);
    triangles(200);
    grBufferSwap(0);
}

void textureFrame() {
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    grTextureBufferExt(0, 0x10000, GR_LOD_LOG2_256, GR_LOD_LOG2_256, GR_ASPECT_LOG2_1x1, GR_TEXFMT_RGB_565,
                       GR_MIPMAPLEVELMASK_BOTH);
    triangles(20);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    plainFrame();
}

double msPerFrame(void (*frame)(), int count) {
    frame();   // warm-up: first use makes the targets
    finishDevice();
    const double start = seconds();
    for (int i = 0; i < count; ++i) {
        frame();
    }
    finishDevice();
    return (seconds() - start) * 1000.0 / count;
}

}  // namespace

int main() {
    libraryAttach();
    HWND window = benchWindow("BenchExtBuffersWnd");
    grGlideInit();
    if (window == NULL || !grSstWinOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1)) {
        fprintf(stderr, "bench: no device\n");
        return 1;
    }
    grVertexLayout(GR_PARAM_XY, offsetof(Vertex, x), GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_RGB, offsetof(Vertex, r), GR_PARAM_ENABLE);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    grCullMode(GR_CULL_DISABLE);

    printf("%-44s %10s\n", "640 x 480, 200 triangles a frame", "ms/frame");
    const double plain = msPerFrame(plainFrame, 200);
    printf("%-44s %10.3f\n", "plain swap", plain);
    const double rtt = msPerFrame(textureFrame, 200);
    IDirect3DSurface9* const slot = gTexBufferSurfaces[1];
    textureFrame();
    printf("%-44s %10.3f   ratio %.2f   slot kept: %s\n", "with a 256 x 256 render-to-texture copy", rtt,
           rtt / plain, slot != NULL && slot == gTexBufferSurfaces[1] ? "yes" : "no");
    grTBufferWriteMaskExt(0xF);
    const double tbuffer = msPerFrame(plainFrame, 200);
    printf("%-44s %10.3f   ratio %.2f\n", "T-buffer, four sub-buffers resolved", tbuffer, tbuffer / plain);
    grSstWinClose(0);
    return 0;
}
