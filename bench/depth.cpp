// Depth access costs at 640 x 480: the aux read-back through the depth texture, its float
// conversion (one per 4 pixels) against converting every pixel, and the depth runs of a flat
// shadow against a shadow whose every pixel differs from its neighbour. Prints times and ratios.
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "device/present.h"
#include "framebuffer/depth.h"
#include "glide_exports.h"
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "bench_support.h"

namespace {

// Every pixel converted on its own: the cost the grouping by 4 saves.
void convertEveryPixel(const DepthRowLayout& shadow, const float* src) {
    for (uint32_t i = 0, n = shadow.width * shadow.height; i < n; ++i) {
        const uint32_t v = auxValueOfDepth(src[i], shadow.scale, 0xFFFF);
        shadow.shadow[2 * i] = (uint8_t)v;
        shadow.shadow[2 * i + 1] = (uint8_t)(v >> 8);
    }
}

double msPerRun(void (*run)(), int count) {
    run();   // warm-up
    finishDevice();
    const double start = seconds();
    for (int i = 0; i < count; ++i) {
        run();
    }
    finishDevice();
    return (seconds() - start) * 1000.0 / count;
}

std::vector<float> gFloats;
std::vector<uint8_t> gScratch;

void readBack() {
    gBufferDirty[2] = 1;
    readBackDepthBuffer();
}
void convertGrouped() {
    DepthRowLayout layout = {gScratch.data(), gGlideWidth, gGlideHeight, 2, 65536.0};
    convertDepthRows(layout, (const uint8_t*)gFloats.data(), (int32_t)(gGlideWidth * sizeof(float)));
}
void convertAll() {
    DepthRowLayout layout = {gScratch.data(), gGlideWidth, gGlideHeight, 2, 65536.0};
    convertEveryPixel(layout, gFloats.data());
}
void writeRuns() {
    writeDepthRuns();
}

// The runs alone, appended and dropped without drawing.
void buildRuns() {
    appendDepthRuns();
    gBatchTriangleCount = 0;
}

void fillShadow(bool flat) {
    uint16_t* shadow = (uint16_t*)gLfbShadow[2];
    for (uint32_t i = 0, n = gGlideWidth * gGlideHeight; i < n; ++i) {
        shadow[i] = flat ? 0xFFFF : (uint16_t)((i & 1) ? 0x2000 : 0x8000);
    }
}

}  // namespace

int main() {
    libraryAttach();
    HWND window = benchWindow("BenchDepthWnd");
    grGlideInit();
    if (window == NULL || !grSstWinOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1)) {
        fprintf(stderr, "bench: no device\n");
        return 1;
    }
    const uint32_t pixels = gGlideWidth * gGlideHeight;
    gFloats.resize(pixels);
    for (uint32_t i = 0; i < pixels; ++i) {
        gFloats[i] = (float)(i % 997) / 997.0f;
    }
    gScratch.resize(pixels * 2);

    printf("%-40s %10s\n", "640 x 480", "ms");
    const double read = msPerRun(readBack, 50);
    printf("%-40s %10.3f\n", "aux read-back (depth texture)", read);
    const double grouped = msPerRun(convertGrouped, 200), all = msPerRun(convertAll, 200);
    printf("%-40s %10.3f\n", "conversion, one per 4 pixels", grouped);
    printf("%-40s %10.3f   ratio %.2f\n", "conversion, every pixel", all, all / grouped);

    fillShadow(true);
    const double flat = msPerRun(writeRuns, 50);
    printf("%-40s %10.3f   %u triangles\n", "depth runs, flat shadow", flat, gGlideHeight);
    printf("%-40s %10.3f\n", "  of which finding the runs", msPerRun(buildRuns, 50));
    fillShadow(false);
    const double worst = msPerRun(writeRuns, 5);
    printf("%-40s %10.3f   %u triangles   ratio %.1f\n", "depth runs, every pixel its own run", worst, pixels,
           worst / flat);
    grSstWinClose(0);
    return 0;
}
