// grDrawTriangle through the DLL as a game might misuse it: before grGlideInit, before the open,
// after the close and with missing or unreadable vertex pointers. Each call must return quietly
// and leave the library able to open and draw afterwards.
#include "glide_dll.h"
#include "test_window.h"
#include <string.h>

namespace {

typedef void(GLIDE_API* SwapProc)(FxU32);

HWND window() {
    static HWND w = createTestWindow("ApiDrawWnd", "draw", DefWindowProcA, WS_POPUP | WS_VISIBLE, 640, 480);
    return w;
}

TEST(ApiDraw, MisusedCallsReturnQuietlyAndDrawingStillWorks) {
    GLIDE_PROC(draw, DrawTriangleProc, "_grDrawTriangle@12");
    GLIDE_PROC(init, VoidProc, "_grGlideInit@0");
    GLIDE_PROC(shutdown, VoidProc, "_grGlideShutdown@0");
    GLIDE_PROC(open, WinOpenProc, "_grSstWinOpen@28");
    GLIDE_PROC(close, WinCloseProc, "_grSstWinClose@4");
    GLIDE_PROC(layout, LayoutProc, "_grVertexLayout@12");
    GLIDE_PROC(swap, SwapProc, "_grBufferSwap@4");
    const float v[8] = {10, 10, 0, 1, 255, 255, 255, 255};
    const float w[8] = {20, 10, 0, 1, 255, 255, 255, 255};
    const void* unreadable = (const void*)(uintptr_t)0x10;

    draw(v, w, v);                   // before grGlideInit
    init();
    draw(v, w, v);                   // before the open
    draw(NULL, NULL, NULL);
    ASSERT_NE(window(), (HWND)NULL);
    GrContext_t context = open((FxU32)(uintptr_t)window(), 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
    ASSERT_NE(context, 0u);
    layout(GR_PARAM_XY, 0, GR_PARAM_ENABLE);
    layout(GR_PARAM_RGB, 16, GR_PARAM_ENABLE);
    draw(NULL, w, v);
    draw(v, unreadable, w);
    void* page = VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    ASSERT_NE(page, (void*)NULL);
    draw(v, w, page);                // a vertex on a page the process cannot read
    VirtualFree(page, 0, MEM_RELEASE);
    // Vertices drawn from once, then protected, then freed: each draw reads the memory afresh
    // and refuses it, where a remembered answer would fault.
    float* host = (float*)VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(host, (float*)NULL);
    memcpy(host, v, sizeof(v));
    memcpy(host + 8, w, sizeof(w));
    draw(host, host + 8, host);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(host, 4096, PAGE_NOACCESS, &old));
    draw(host, host + 8, host);
    ASSERT_TRUE(VirtualFree(host, 0, MEM_RELEASE));
    draw(host, host + 8, host);
    draw(v, w, v);
    swap(1);
    EXPECT_EQ(close(context), FXTRUE);
    draw(v, w, v);                   // after the close
    context = open((FxU32)(uintptr_t)window(), 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
    EXPECT_NE(context, 0u) << "the library opens again after the misuse";
    draw(v, w, v);
    swap(1);
    close(context);
    shutdown();
    draw(v, w, v);                   // after the shutdown
}

typedef void(GLIDE_API* PointProc)(const void*);
typedef void(GLIDE_API* LineProc)(const void*, const void*);
typedef void(GLIDE_API* ArrayProc)(FxU32, FxU32, void*);
typedef void(GLIDE_API* ContiguousProc)(FxU32, FxU32, void*, FxU32);
typedef void(GLIDE_API* AATriangleProc)(const void*, const void*, const void*, FxBool, FxBool, FxBool);
typedef void(GLIDE_API* SwitchProc)(GrEnableMode_t);

// Points, lines, vertex arrays and the AA forms with bad pointers, counts and strides, before
// the open, with a device (also in the AA modes) and after the close: quiet every time.
TEST(ApiDraw, PointsLinesAndArraysSurviveMisuse) {
    GLIDE_PROC(point, PointProc, "_grDrawPoint@4");
    GLIDE_PROC(line, LineProc, "_grDrawLine@8");
    GLIDE_PROC(array, ArrayProc, "_grDrawVertexArray@12");
    GLIDE_PROC(contiguous, ContiguousProc, "_grDrawVertexArrayContiguous@16");
    GLIDE_PROC(aaTriangle, AATriangleProc, "_grAADrawTriangle@24");
    GLIDE_PROC(enable, SwitchProc, "_grEnable@4");
    GLIDE_PROC(init, VoidProc, "_grGlideInit@0");
    GLIDE_PROC(open, WinOpenProc, "_grSstWinOpen@28");
    GLIDE_PROC(close, WinCloseProc, "_grSstWinClose@4");
    GLIDE_PROC(layout, LayoutProc, "_grVertexLayout@12");
    const float v[4][8] = {{10, 10, 0, 1, 255, 255, 255, 255}, {20, 10, 0, 1, 255, 255, 255, 255},
                           {10, 20, 0, 1, 255, 255, 255, 255}, {20, 20, 0, 1, 255, 255, 255, 255}};
    const void* good[4] = {v[0], v[1], v[2], v[3]};
    const void* bad[4] = {v[0], NULL, (const void*)(uintptr_t)0x10, (const void*)(uintptr_t)0xFFFFFFF0u};
    uint8_t* noAccess = (uint8_t*)VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    ASSERT_NE(noAccess, (uint8_t*)NULL);
    auto misuse = [&]() {
        for (const void* p : bad) {
            point(p);
            line(v[0], p);
            aaTriangle(v[0], v[1], p, FXTRUE, FXTRUE, FXTRUE);
        }
        point(noAccess);
        for (FxU32 mode = 0; mode <= 9; ++mode) {
            array(mode, 4, (void*)good);
            array(mode, 4, (void*)bad);
            array(mode, 4, NULL);
            array(mode, 4, noAccess);
            array(mode, 0x80000000u, (void*)good);
            array(mode, 0xFFFFFFFFu, (void*)good);
            contiguous(mode, 4, (void*)v, sizeof(v[0]));
            contiguous(mode, 4, (void*)v, 0);
            contiguous(mode, 4, NULL, sizeof(v[0]));
            contiguous(mode, 3, noAccess, 32);
            contiguous(mode, 0x7FFFFFFFu, (void*)v, 0xFFFFFFFFu);
            contiguous(mode, 0x10000000u, (void*)v, 64);
        }
    };
    misuse();                        // before grGlideInit
    init();
    misuse();                        // before the open
    GrContext_t context = open((FxU32)(uintptr_t)window(), 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
    ASSERT_NE(context, 0u);
    layout(GR_PARAM_XY, 0, GR_PARAM_ENABLE);
    layout(GR_PARAM_RGB, 16, GR_PARAM_ENABLE);
    layout(GR_PARAM_A, 28, GR_PARAM_ENABLE);
    misuse();
    enable(GR_AA_ORDERED);
    misuse();
    EXPECT_EQ(close(context), FXTRUE);
    misuse();                        // after the close
    VirtualFree(noAccess, 0, MEM_RELEASE);
}

}  // namespace
