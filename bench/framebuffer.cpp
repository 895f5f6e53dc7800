// Frame-buffer throughput: a 300-frame "movie" of full-frame 565 back-buffer writes plus a swap,
// through a write lock and through grLfbWriteRegion, at a 640 x 480 Glide size with a 640 x 480
// and a 1600 x 1200 output, against a direct UpdateTexture plus a textured quad of the same
// frames on the same device; then the cost a 64 x 64 HUD write adds to a triangle scene (best
// of two alternated runs each).
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "glide_exports.h"
#include "render/device_vertex.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "bench_support.h"

namespace {

// Frame size in pixels. A 565 pixel takes 2 bytes, so a packed row is kW * 2 = 1280 bytes, which
// is the source stride in all three movie paths.
const uint32_t kW = 640, kH = 480;
const int kFrames = 300;
// The movies cycle through these with i % kDistinctFrames, so frame 8 shows gMovie[0] again and
// 300 frames need about 4.9 MB of pixels.
const int kDistinctFrames = 8;

std::vector<uint16_t> gMovie[kDistinctFrames];
std::vector<uint16_t> gHud;

// Fills gMovie and gHud ahead of any timing. It must run before the movie and scene functions,
// which read both without checking that they are filled.
void makeMovie() {
    for (int f = 0; f < kDistinctFrames; ++f) {
        gMovie[f].resize((size_t)kW * kH);
        for (uint32_t y = 0; y < kH; ++y) {
            for (uint32_t x = 0; x < kW; ++x) {
                // The pattern moves with f, so successive frames differ. For x = 10, y = 3, f = 1:
                // r = 18, g = 7, b = (9 + 1) & 31 = 10, packed as 0x90EA.
                const uint32_t r = (x + f * 8) & 31, g = (y + f * 4) & 63, b = ((x ^ y) + f) & 31;
                gMovie[f][(size_t)y * kW + x] = (uint16_t)(r << 11 | g << 5 | b);
            }
        }
    }
    gHud.resize(64 * 64);
    for (uint32_t i = 0; i < 64 * 64; ++i) {
        // Yellow with a blue ramp in the low five bits: i = 5 gives 0xFFE5, and the ramp restarts
        // every 32 pixels, twice in a HUD row.
        gHud[i] = (uint16_t)(0xFFE0 ^ (i & 0x1F));
    }
}

// Frames through a write lock of the back buffer: the host copies its rows at the stride given.
double lockMovie() {
    // Drains earlier work so that it is not charged to this run. The matching call after the loop
    // brings the work still queued into the measured time.
    finishDevice();
    const double start = seconds();
    for (int i = 0; i < kFrames; ++i) {
        GrLfbInfo_t info;
        // The caller fills in the size before the lock, as Glide requires of this structure.
        info.size = sizeof(info);
        if (!grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info)) {
            // A negative time marks a failed lock, since no completed run can give one.
            return -1.0;
        }
        const uint16_t* frame = gMovie[i % kDistinctFrames].data();
        for (uint32_t y = 0; y < kH; ++y) {
            // Copied row by row because the locked stride may exceed the 1280 bytes of a packed
            // source row; one large copy would then skew the picture.
            memcpy((uint8_t*)info.lfbPtr + (size_t)y * info.strideInBytes, frame + (size_t)y * kW, kW * 2);
        }
        // The lock ends before the swap, so the frame's pixels are all written when it is shown.
        grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
        grBufferSwap(0);
    }
    finishDevice();
    return (seconds() - start) * 1000.0 / kFrames;
}

// The same movie as lockMovie, with a single call in place of the lock, the row copies and the
// unlock. The timing is bracketed the same way, so the two results compare directly.
double regionMovie() {
    finishDevice();
    const double start = seconds();
    for (int i = 0; i < kFrames; ++i) {
        grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, kW, kH, FXFALSE, kW * 2,
                         (void*)gMovie[i % kDistinctFrames].data());
        grBufferSwap(0);
    }
    finishDevice();
    return (seconds() - start) * 1000.0 / kFrames;
}

// What a Direct3D 9 program would do with the same frames: copy them into a system-memory 565
// texture, UpdateTexture into a default-pool one, draw it as a quad over the back buffer, present.
double directMovie() {
    // UpdateTexture needs exactly this pair: a system-memory source and a default-pool destination
    // of the same format.
    IDirect3DTexture9 *sys = NULL, *tex = NULL;
    if (gDevice->CreateTexture(kW, kH, 1, 0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &sys, NULL) != D3D_OK ||
        gDevice->CreateTexture(kW, kH, 1, 0, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &tex, NULL) != D3D_OK) {
        return -1.0;
    }
    IDirect3DSurface9* backBuffer = NULL;
    // GetBackBuffer adds a reference, which the Release at the end gives back.
    gDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    gDevice->SetRenderTarget(0, backBuffer);
    // Earlier drawing may have left tests, blending or scissoring on, and these could reject or
    // alter parts of the quad.
    gDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    gDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    gDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    gDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    gDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    gDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    gDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    gDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    gDevice->SetPixelShader(gShaderCache[0].shader);
    gDevice->SetTexture(0, tex);
    // Direct3D 9 puts pixel centres at whole coordinates, so the quad runs from -0.5 to size -
    // 0.5. At 640 wide the right edge is 639.5 and each texel lands on one pixel; at 1600 it is
    // 1599.5 and point sampling stretches the frame.
    const float r = (float)gOutputWidth - 0.5f, b = (float)gOutputHeight - 0.5f;
    DeviceVertex quad[6];
    memset(quad, 0, sizeof(quad));
    const float corner[4][4] = {{-0.5f, -0.5f, 0, 0}, {r, -0.5f, 1, 0}, {-0.5f, b, 0, 1}, {r, b, 1, 1}};
    // Two triangles over the corners top left, top right, bottom left, bottom right, sharing the
    // edge between corners 1 and 2.
    const int order[6] = {0, 1, 2, 1, 3, 2};
    for (int i = 0; i < 6; ++i) {
        quad[i].x = corner[order[i]][0];
        quad[i].y = corner[order[i]][1];
        quad[i].rhw = 1.0f;
        quad[i].diffuse = 0xFFFFFFFFu;
        quad[i].u0 = corner[order[i]][2];
        quad[i].v0 = corner[order[i]][3];
    }
    // The clock starts after the setup, so creating the textures and setting states is not part of
    // the time per frame.
    finishDevice();
    const double start = seconds();
    for (int i = 0; i < kFrames; ++i) {
        D3DLOCKED_RECT locked;
        // Locking the whole level without flags also marks all of it dirty; UpdateTexture copies
        // only dirty areas, so each frame is uploaded in full.
        if (sys->LockRect(0, &locked, NULL, 0) == D3D_OK) {
            const uint16_t* frame = gMovie[i % kDistinctFrames].data();
            for (uint32_t y = 0; y < kH; ++y) {
                memcpy((uint8_t*)locked.pBits + (size_t)y * locked.Pitch, frame + (size_t)y * kW, kW * 2);
            }
            sys->UnlockRect(0);
        }
        gDevice->UpdateTexture(sys, tex);
        gDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(DeviceVertex));
        // The loop expects an open scene on entry and leaves one open on exit. Present has to come
        // outside a scene, hence the end before it and the new begin after it.
        gDevice->EndScene();
        gDevice->Present(NULL, NULL, NULL, NULL);
        gDevice->BeginScene();
    }
    finishDevice();
    const double ms = (seconds() - start) * 1000.0 / kFrames;
    // Gives the device back for the Glide calls that follow: the texture is unbound before its
    // release, and the library's own render target and the scissor test return.
    gDevice->SetTexture(0, NULL);
    gDevice->SetRenderTarget(0, gBufferSurfaces[gState.renderBuffer & 1]);
    gDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    backBuffer->Release();
    sys->Release();
    tex->Release();
    return ms;
}

// The field offsets must agree with the grVertexLayout calls in main: z at 8, q at 12, r at 16, a
// at 28. Moving a field means changing both.
struct HostVertex {
    float x, y, z, q;
    float r, g, b, a;
};

// A frame of 2000 small triangles, with or without a 64 x 64 HUD written through a lock.
double sceneFrames(int hud) {
    std::vector<HostVertex> v(3 * 2000);
    for (int i = 0; i < 2000; ++i) {
        // The remainders scatter the triangles yet keep them on screen: x is at most 607 and y at
        // most 447, so with the 24-pixel legs they end at 631 and 471. Triangle 100 starts at
        // (108, 28).
        const float x = (float)(8 + (i * 37) % 600), y = (float)(8 + (i * 53) % 440);
        v[i * 3] = {x, y, 0, 1, 255, 64, 0, 255};
        v[i * 3 + 1] = {x + 24, y, 0, 1, 0, 255, 64, 255};
        v[i * 3 + 2] = {x, y + 24, 0, 1, 64, 0, 255, 255};
    }
    finishDevice();
    const double start = seconds();
    for (int f = 0; f < kFrames; ++f) {
        grBufferClear(0, 0, 0);
        for (int i = 0; i < 2000; ++i) {
            grDrawTriangle(&v[i * 3], &v[i * 3 + 1], &v[i * 3 + 2]);
        }
        if (hud) {
            GrLfbInfo_t info;
            info.size = sizeof(info);
            if (grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                          &info)) {
                for (uint32_t y = 0; y < 64; ++y) {
                    // Puts the HUD's corner at (16, 16): 16 rows down and 16 * 2 = 32 bytes in.
                    // Each row is 64 pixels, or 128 bytes.
                    memcpy((uint8_t*)info.lfbPtr + (size_t)(16 + y) * info.strideInBytes + 16 * 2, &gHud[y * 64], 128);
                }
                grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
            }
        }
        grBufferSwap(0);
    }
    finishDevice();
    return (seconds() - start) * 1000.0 / kFrames;
}

}  // namespace

int main() {
    libraryAttach();
    // A swap that waited for the display would stretch frames to the refresh interval and hide the
    // differences being measured.
    _putenv("TARVIX_VSYNC=0");
    HWND window = benchWindow("BenchFbWnd");
    grGlideInit();
    grVertexLayout(GR_PARAM_XY, 0, GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_Z, 8, GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_Q, 12, GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_RGB, 16, GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_A, 28, GR_PARAM_ENABLE);
    makeMovie();
    printf("frame-buffer movie: %d frames of 640 x 480 565 pixels written to the back buffer, then a swap\n", kFrames);
    const char* outputs[2][2] = {{"TARVIX_RESOLUTION=0", "640 x 480"}, {"TARVIX_RESOLUTION=19", "1600 x 1200"}};
    for (const auto& output : outputs) {
        // Set before the open, so that each round's device is made with its own output size.
        _putenv(output[0]);
        if (window == NULL ||
            !grSstWinOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1)) {
            fprintf(stderr, "bench: no device\n");
            return 1;
        }
        // Set again after each open, since the previous round closed its window. The combine
        // passes the interpolated vertex colour through.
        grCullMode(GR_CULL_DISABLE);
        grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_CONSTANT, FXFALSE);
        lockMovie();   // warm-up
        const double lockMs = lockMovie();
        const double regionMs = regionMovie();
        const double directMs = directMovie();
        // Ratios are against the direct path, so 3.0 ms for a lock movie and 2.0 ms direct print
        // as 1.50.
        printf("output %-11s lock+swap %6.2f ms/frame, region+swap %6.2f ms/frame, direct %6.2f ms/frame: "
               "ratio lock %.2f, region %.2f (target at most 2)\n",
               output[1], lockMs, regionMs, directMs, lockMs / directMs, regionMs / directMs);
        // Alternated and the best of each kept: the machine's other load falls on both alike.
        double scene = 1e9, withHud = 1e9;
        // Both minimums start at 1e9, above any real time, so the first round replaces them. Scene
        // times of 5.0 and 4.6 ms keep 4.6.
        for (int round = 0; round < 2; ++round) {
            const double a = sceneFrames(0), b = sceneFrames(1);
            scene = a < scene ? a : scene;
            withHud = b < withHud ? b : withHud;
        }
        printf("output %-11s 2000-triangle scene %6.2f ms/frame, with a 64 x 64 HUD written through a lock "
               "%6.2f ms/frame: the HUD adds %.3f ms a frame\n",
               output[1], scene, withHud, withHud - scene);
        grSstWinClose(0);
    }
    return 0;
}
