// Triangle throughput of the vertex path: the same small triangles sent through grDrawTriangle,
// grDrawVertexArrayContiguous and grDrawVertexArray (strips and fans) with a typical host
// layout, against the same device vertices, prepared once, sent straight to DrawPrimitiveUP in
// batches of 20,000; then with a state change every k triangles. Library and direct runs
// alternate and the ratio quoted is the median of the rounds' ratios. A breakdown of the CPU
// time per triangle (no drawing) shows where the library's share goes.
#include "device/api.h"
#include "device/batch.h"
#include "device/device.h"
#include "glide_exports.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include "render/vertex.h"
#include <windows.h>
#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "bench_support.h"

namespace {

struct HostVertex {
    float x, y, z, q;
    float r, g, b, a;
};

enum Form { TRIANGLES, STRIP_CONTIGUOUS, STRIP_POINTERS, FAN_CONTIGUOUS, FAN_POINTERS, FORMS };
const char* const kFormNames[FORMS] = {"grDrawTriangle", "contiguous strip", "pointer strip", "contiguous fan", "pointer fan"};

const int kDistinct = 3000;       // distinct triangles of the list form, cycled through
const int kRunVertices = 12;      // vertices per strip or fan call: 10 triangles
const int kRunTriangles = kRunVertices - 2;
const int kRuns = 300;            // distinct strips and fans
const int kTriangles = 600000;    // triangles per measurement
const int kRounds = 5;

std::vector<HostVertex> gHost, gStrips, gFans;
std::vector<const void*> gStripPointers, gFanPointers;
std::vector<DeviceVertex> gPrepared[FORMS];   // each form's triangles as the library converts them

HostVertex hostVertex(float x, float y, int i) {
    const float c = (float)(i % 256);
    HostVertex v = {x, y, 0.0f, 1.0f, c, 255.0f - c, (float)((i * 7) % 256), 255.0f};
    return v;
}

void prepare(std::vector<DeviceVertex>* out, const HostVertex* a, const HostVertex* b, const HostVertex* c) {
    const void* host[3] = {a, b, c};
    ConvertOptions options = {};
    options.primitive = CONVERT_TRIANGLE;
    DeviceVertex v[3];
    convertVertices(host, 3, v, &options);
    out->insert(out->end(), v, v + 3);
}

void makeTriangles() {
    gHost.resize(kDistinct * 3);
    for (int i = 0; i < kDistinct; ++i) {
        const float x = (float)(8 + (i * 37) % 600), y = (float)(8 + (i * 53) % 440);
        HostVertex* v = &gHost[i * 3];
        v[0] = hostVertex(x, y, i);
        v[1] = hostVertex(x + 2.0f, y, i + 1);
        v[2] = hostVertex(x, y + 2.0f, i + 2);
        prepare(&gPrepared[TRIANGLES], &v[0], &v[1], &v[2]);
    }
    // Strips: a ribbon two pixels high; fans: a centre and an arc of rim vertices.
    gStrips.resize(kRuns * kRunVertices);
    gFans.resize(kRuns * kRunVertices);
    for (int r = 0; r < kRuns; ++r) {
        const float x = (float)(8 + (r * 37) % 560), y = (float)(8 + (r * 53) % 440);
        HostVertex* s = &gStrips[r * kRunVertices];
        HostVertex* f = &gFans[r * kRunVertices];
        f[0] = hostVertex(x, y, r);
        for (int k = 0; k < kRunVertices; ++k) {
            s[k] = hostVertex(x + (float)(k / 2) * 2.0f, y + (float)(k % 2) * 2.0f, r + k);
            if (k > 0) {
                f[k] = hostVertex(x + (float)(k % 4), y + 2.0f + (float)(k / 4), r + k);
            }
        }
        for (int k = 0; k < kRunTriangles; ++k) {
            if (k % 2 == 0) {
                prepare(&gPrepared[STRIP_CONTIGUOUS], &s[k], &s[k + 1], &s[k + 2]);
            } else {
                prepare(&gPrepared[STRIP_CONTIGUOUS], &s[k + 1], &s[k], &s[k + 2]);
            }
            prepare(&gPrepared[FAN_CONTIGUOUS], &f[0], &f[k + 1], &f[k + 2]);
        }
    }
    gPrepared[STRIP_POINTERS] = gPrepared[STRIP_CONTIGUOUS];
    gPrepared[FAN_POINTERS] = gPrepared[FAN_CONTIGUOUS];
    for (const HostVertex& v : gStrips) {
        gStripPointers.push_back(&v);
    }
    for (const HostVertex& v : gFans) {
        gFanPointers.push_back(&v);
    }
}

void setCombine(int which) {
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, which == 0 ? GR_COMBINE_LOCAL_ITERATED : GR_COMBINE_LOCAL_CONSTANT,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
}

// Draws triangles i to i + n - 1 of a form through the library (n is 1 for the list form and
// one whole strip or fan otherwise).
void libraryDraw(Form form, int i) {
    const int run = (i / kRunTriangles) % kRuns;
    switch (form) {
    case TRIANGLES: {
        const HostVertex* v = &gHost[(i % kDistinct) * 3];
        grDrawTriangle(&v[0], &v[1], &v[2]);
        break;
    }
    case STRIP_CONTIGUOUS:
        grDrawVertexArrayContiguous(GR_TRIANGLE_STRIP, kRunVertices, &gStrips[run * kRunVertices], sizeof(HostVertex));
        break;
    case STRIP_POINTERS:
        grDrawVertexArray(GR_TRIANGLE_STRIP, kRunVertices, &gStripPointers[run * kRunVertices]);
        break;
    case FAN_CONTIGUOUS:
        grDrawVertexArrayContiguous(GR_TRIANGLE_FAN, kRunVertices, &gFans[run * kRunVertices], sizeof(HostVertex));
        break;
    default:
        grDrawVertexArray(GR_TRIANGLE_FAN, kRunVertices, &gFanPointers[run * kRunVertices]);
        break;
    }
}

// Library path; k = 0 means no state change. Returns seconds.
double libraryTime(Form form, int k) {
    setCombine(0);
    finishDevice();
    const int step = form == TRIANGLES ? 1 : kRunTriangles;
    const double start = seconds();
    int which = 0;
    for (int i = 0; i < kTriangles; i += step) {
        if (k > 0 && i % k == 0) {
            which ^= 1;
            setCombine(which);
        }
        libraryDraw(form, i);
    }
    flushTriangleBatch();
    finishDevice();
    return seconds() - start;
}

// Direct path: the prepared vertices in runs of up to 20,000 triangles (or k, with the shader
// switched between the same two shaders the library binds).
double directTime(Form form, int k, IDirect3DPixelShader9* const shaders[2]) {
    gDevice->SetPixelShader(shaders[0]);
    finishDevice();
    static std::vector<DeviceVertex> batch(BATCH_TRIANGLES * 3);
    const std::vector<DeviceVertex>& prepared = gPrepared[form];
    const int distinct = (int)prepared.size() / 3;
    const int run = k > 0 ? k : BATCH_TRIANGLES;
    const double start = seconds();
    int which = 0;
    int filled = 0;
    for (int i = 0; i < kTriangles; ++i) {
        memcpy(&batch[filled * 3], &prepared[(i % distinct) * 3], 3 * sizeof(DeviceVertex));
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
    return seconds() - start;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One row: library and direct alternating for kRounds rounds; returns the median ratio.
double row(Form form, int k, IDirect3DPixelShader9* const shaders[2]) {
    std::vector<double> library, direct, ratio;
    for (int r = 0; r < kRounds; ++r) {
        const double l = libraryTime(form, k), d = directTime(form, k, shaders);
        library.push_back(kTriangles / l);
        direct.push_back(kTriangles / d);
        ratio.push_back(l / d);
    }
    char label[64];
    if (k == 0) {
        snprintf(label, sizeof(label), "%s, unchanged state", kFormNames[form]);
    } else {
        snprintf(label, sizeof(label), "%s, change every %d", kFormNames[form], k);
    }
    const double m = median(ratio);
    printf("%-38s %14.0f %14.0f %8.3f  (rounds %.3f .. %.3f)\n", label, median(library), median(direct), m,
           *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()));
    return m;
}

// CPU nanoseconds per triangle of the pieces of the path, nothing drawn.
void breakdown() {
    const int n = 200000;
    static DeviceVertex sink[3 * 1024];
    ConvertOptions options = {};
    options.primitive = CONVERT_TRIANGLE;
    double t = seconds();
    for (int i = 0; i < n; ++i) {
        memcpy(&sink[(i % 1024) * 3], &gPrepared[TRIANGLES][(i % kDistinct) * 3], 3 * sizeof(DeviceVertex));
    }
    const double copy = (seconds() - t) / n * 1e9;
    t = seconds();
    for (int i = 0; i < n; ++i) {
        apiEnter("grDrawTriangle()");
        apiLeave();
    }
    const double lock = (seconds() - t) / n * 1e9;
    t = seconds();
    for (int i = 0; i < n; ++i) {
        const HostVertex* v = &gHost[(i % kDistinct) * 3];
        const void* host[3] = {&v[0], &v[1], &v[2]};
        convertVertices(host, 3, &sink[(i % 1024) * 3], &options);
    }
    const double convert = (seconds() - t) / n * 1e9;
    double whole[FORMS];
    for (int f = 0; f < FORMS; ++f) {
        const int step = f == TRIANGLES ? 1 : kRunTriangles;
        t = seconds();
        for (int i = 0; i < n; i += step) {
            if (gBatchTriangleCount > BATCH_TRIANGLES - 100) {
                gBatchTriangleCount = 0;   // never drawn: the CPU's share alone
            }
            libraryDraw((Form)f, i);
        }
        whole[f] = (seconds() - t) / n * 1e9;
    }
    gBatchTriangleCount = 0;
    printf("CPU ns per triangle, nothing drawn: copy into a batch %.1f; lock pair %.1f; conversion %.1f\n", copy, lock, convert);
    printf("  whole call:");
    for (int f = 0; f < FORMS; ++f) {
        printf(" %s %.1f%s", kFormNames[f], whole[f], f + 1 < FORMS ? ";" : "\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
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

    libraryTime(TRIANGLES, 0);   // warm-up
    if (argc > 1 && strcmp(argv[1], "--cpu") == 0) {
        // For a profiler: the library's CPU path alone, over and over, nothing drawn.
        for (int pass = 0; pass < (argc > 2 ? atoi(argv[2]) : 50); ++pass) {
            breakdown();
        }
        grSstWinClose(0);
        return 0;
    }
    breakdown();
    printf("%-38s %14s %14s %8s\n", "", "library tri/s", "direct tri/s", "ratio");
    const double unchanged = row(TRIANGLES, 0, shaders);
    double every10 = 0.0;
    const int ks[3] = {1, 10, 100};
    for (int k : ks) {
        const double r = row(TRIANGLES, k, shaders);
        every10 = k == 10 ? r : every10;
    }
    double worstArray = 0.0, worstArray10 = 0.0;
    for (int f = STRIP_CONTIGUOUS; f < FORMS; ++f) {
        const double r = row((Form)f, 0, shaders);
        const double r10 = row((Form)f, 10, shaders);
        if (f == STRIP_CONTIGUOUS) {
            worstArray = r;
            worstArray10 = r10;
        }
    }
    printf("target: grDrawTriangle and contiguous strips within 1.10 with unchanged state (%.3f, %.3f): %s\n", unchanged,
           worstArray, unchanged <= 1.10 && worstArray <= 1.10 ? "met" : "missed");
    printf("target: within 1.05 with a state change every 10 triangles (%.3f, %.3f): %s\n", every10, worstArray10,
           every10 <= 1.05 && worstArray10 <= 1.05 ? "met" : "missed");
    grSstWinClose(0);
    return 0;
}
