// Triangle throughput: the same small triangles sent through grDrawTriangle with a typical host
// layout and, prepared once as device vertices, straight to DrawPrimitiveUP in batches of
// 20,000; then both again with a state change every k triangles. Prints triangles per second.
#include "device/api.h"
#include "device/batch.h"
#include "device/device.h"
#include "glide_exports.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include "render/vertex.h"
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "bench_support.h"

namespace {

struct HostVertex {
    float x, y, z, q;
    float r, g, b, a;
};

const int kDistinct = 3000;       // distinct triangles, cycled through
const int kTriangles = 600000;    // triangles per measurement

std::vector<HostVertex> gHost;
std::vector<DeviceVertex> gPrepared;

// Waits until the device has drawn everything it was given.
void finishDevice() {
    IDirect3DQuery9* query = NULL;
    if (gDevice->CreateQuery(D3DQUERYTYPE_EVENT, &query) == D3D_OK) {
        query->Issue(D3DISSUE_END);
        while (query->GetData(NULL, 0, D3DGETDATA_FLUSH) == S_FALSE) {
        }
        query->Release();
    }
}

void makeTriangles() {
    gHost.resize(kDistinct * 3);
    for (int i = 0; i < kDistinct; ++i) {
        const float x = (float)(8 + (i * 37) % 600), y = (float)(8 + (i * 53) % 440);
        const float c = (float)(i % 256);
        HostVertex* v = &gHost[i * 3];
        v[0] = {x, y, 0.0f, 1.0f, c, 255.0f - c, 128.0f, 255.0f};
        v[1] = {x + 2.0f, y, 0.0f, 1.0f, 255.0f, c, 0.0f, 255.0f};
        v[2] = {x, y + 2.0f, 0.0f, 1.0f, 0.0f, 128.0f, c, 255.0f};
    }
    gPrepared.resize(kDistinct * 3);
    ConvertOptions options = {};
    options.primitive = CONVERT_TRIANGLE;
    for (int i = 0; i < kDistinct; ++i) {
        const void* host[3] = {&gHost[i * 3], &gHost[i * 3 + 1], &gHost[i * 3 + 2]};
        convertVertices(host, 3, &gPrepared[i * 3], &options);
    }
}

void setCombine(int which) {
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, which == 0 ? GR_COMBINE_LOCAL_ITERATED : GR_COMBINE_LOCAL_CONSTANT,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
}

// Library path; k = 0 means no state change.
double libraryRate(int k) {
    setCombine(0);
    finishDevice();
    const double start = seconds();
    int which = 0;
    for (int i = 0; i < kTriangles; ++i) {
        if (k > 0 && i % k == 0) {
            which ^= 1;
            setCombine(which);
        }
        const HostVertex* v = &gHost[(i % kDistinct) * 3];
        grDrawTriangle(&v[0], &v[1], &v[2]);
    }
    flushTriangleBatch();
    finishDevice();
    return kTriangles / (seconds() - start);
}

// Direct path: the prepared vertices in runs of up to 20,000 triangles (or k, with the shader
// switched between the same two shaders the library binds).
double directRate(int k, IDirect3DPixelShader9* const shaders[2]) {
    gDevice->SetPixelShader(shaders[0]);
    finishDevice();
    static std::vector<DeviceVertex> batch(BATCH_TRIANGLES * 3);
    const int run = k > 0 ? k : BATCH_TRIANGLES;
    const double start = seconds();
    int which = 0;
    int filled = 0;
    for (int i = 0; i < kTriangles; ++i) {
        memcpy(&batch[filled * 3], &gPrepared[(i % kDistinct) * 3], 3 * sizeof(DeviceVertex));
        if (++filled == run || i + 1 == kTriangles) {
            gDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, filled, batch.data(), sizeof(DeviceVertex));
            filled = 0;
            if (k > 0) {
                which ^= 1;
                gDevice->SetPixelShader(shaders[which]);
            }
        }
    }
    finishDevice();
    return kTriangles / (seconds() - start);
}

}  // namespace

int main() {
    libraryAttach();
    HWND window = benchWindow("BenchWnd");
    grGlideInit();
    grVertexLayout(GR_PARAM_XY, 0, GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_Z, 8, GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_Q, 12, GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_RGB, 16, GR_PARAM_ENABLE);
    grVertexLayout(GR_PARAM_A, 28, GR_PARAM_ENABLE);
    if (window == NULL || !grSstWinOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1)) {
        fprintf(stderr, "bench: no device\n");
        return 1;
    }
    gDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    makeTriangles();

    // The two shaders the state changes alternate between, made by drawing once with each.
    IDirect3DPixelShader9* shaders[2] = {NULL, NULL};
    for (int which = 0; which < 2; ++which) {
        setCombine(which);
        grDrawTriangle(&gHost[0], &gHost[1], &gHost[2]);
        flushTriangleBatch();
        shaders[which] = gShaderCache[gShaderCacheCurrent].shader;
    }

    libraryRate(0);   // warm-up
    const double library = libraryRate(0), direct = directRate(0, shaders);
    printf("%-26s %14s %14s %8s\n", "", "library tri/s", "direct tri/s", "ratio");
    printf("%-26s %14.0f %14.0f %8.2f\n", "unchanged state", library, direct, direct / library);
    const int ks[3] = {1, 10, 100};
    for (int k : ks) {
        const double l = libraryRate(k), d = directRate(k, shaders);
        char label[40];
        snprintf(label, sizeof(label), "state change every %d", k);
        printf("%-26s %14.0f %14.0f %8.2f\n", label, l, d, d / l);
    }
    printf("target: ratio within 1.5 for unchanged state: %s\n", direct / library <= 1.5 ? "met" : "missed");
    grSstWinClose(0);
    return 0;
}
