// Texel conversion throughput: output texels per second of convertTexLevel for the common
// formats at 256 x 256 and 1024 x 1024 and for FXT1, each as a ratio to memcpy of the same
// output size measured in the same run, on plain memory; then whole downloads of a 256 x 256
// RGB565 mip chain through grTexDownloadMipMap on a device, in downloads per second.
#include "device/api.h"
#include "glide_exports.h"
#include "texture/convert.h"
#include "texture/texture_state.h"
#include "glide3x.h"
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "bench_support.h"

namespace {

// Seconds per call of a and of b, each the best of seven rounds of `repeats` calls; the rounds
// alternate so that both see the same machine.
template <typename A, typename B>
void timePair(int repeats, A a, B b, double* aEach, double* bEach) {
    *aEach = *bEach = 1e30;
    for (int round = 0; round < 7; ++round) {
        double start = seconds();
        for (int i = 0; i < repeats; ++i) {
            a();
        }
        double each = (seconds() - start) / repeats;
        *aEach = each < *aEach ? each : *aEach;
        start = seconds();
        for (int i = 0; i < repeats; ++i) {
            b();
        }
        each = (seconds() - start) / repeats;
        *bEach = each < *bEach ? each : *bEach;
    }
}

struct Format {
    const char* name;
    uint32_t code;
    uint32_t texelBytes;   // in the source (FXT1: 16 bytes per 32 texels, given as 0)
};

// FXT1 blocks in every mode, repeated over the level.
void fillFxt1(std::vector<uint8_t>& src) {
    for (size_t block = 0; block * 16 < src.size(); ++block) {
        uint8_t* b = &src[block * 16];
        for (int k = 0; k < 16; ++k) {
            b[k] = (uint8_t)(rand() & 0xFF);
        }
        static const uint8_t modes[4] = {4, 0, 2, 3};   // MIXED, HI, CHROMA, ALPHA in bits 127-125
        b[15] = (uint8_t)((b[15] & 0x1F) | modes[block % 4] << 5);
    }
}

// Downloads per second of a 256 x 256 RGB565 chain: into a texture that exists (raw copy, record
// update, lock and conversion), and into a new record each time (each download starts 8 bytes
// below the last, evicting it, so a Direct3D texture is made every time).
void downloadRates() {
    HWND window = benchWindow("BenchTexturesWnd");
    grGlideInit();
    const GrContext_t context = window != NULL ? grSstWinOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, GR_COLORFORMAT_ARGB,
                                                              GR_ORIGIN_UPPER_LEFT, 2, 1)
                                               : 0;
    if (context == 0) {
        printf("download: no device\n");
        return;
    }
    std::vector<uint16_t> chain(87381);
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i] = (uint16_t)rand();
    }
    GrTexInfo info = {GR_LOD_LOG2_1, GR_LOD_LOG2_256, GR_ASPECT_LOG2_1x1, GR_TEXFMT_RGB_565, chain.data()};
    const int downloads = 200;
    grTexDownloadMipMap(0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);   // warm-up
    double start = seconds();
    for (int i = 0; i < downloads; ++i) {
        grTexDownloadMipMap(0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    }
    const double reused = downloads / (seconds() - start);
    start = seconds();
    for (int i = 0; i < downloads; ++i) {
        grTexDownloadMipMap(0, 4000000 - 8 * i, GR_MIPMAPLEVELMASK_BOTH, &info);
    }
    const double created = downloads / (seconds() - start);
    printf("download of a 256x256 RGB565 chain: %.0f/s into its texture, %.0f/s with a new texture each time\n", reused,
           created);
    grSstWinClose(context);
    grGlideShutdown();
}

} // namespace

int main() {
    libraryAttach();
    // Tables a game would have downloaded.
    for (int i = 0; i < 256; ++i) {
        gTexPalette[i] = 0xFF000000u | (uint32_t)(i * 0x010203);
    }
    for (int i = 0; i < 12; ++i) {
        gNccTable0.packed_data[i] = 0x01020304u * (uint32_t)(i + 1);
    }
    const Format formats[] = {
        {"RGB565", GR_TEXFMT_RGB_565, 2},   {"ARGB4444", GR_TEXFMT_ARGB_4444, 2}, {"P8", GR_TEXFMT_P_8, 1},
        {"YIQ422", GR_TEXFMT_YIQ_422, 1},   {"ARGB8888", GR_TEXFMT_ARGB_8888, 4}, {"FXT1", GR_TEXFMT_ARGB_CMP_FXT1, 0},
    };
    printf("%-10s %-10s %14s %14s %8s %8s\n", "format", "size", "texels/s", "memcpy tx/s", "ratio", "target");
    bool allMet = true;
    for (uint32_t side : {256u, 1024u}) {
        const size_t texels = (size_t)side * side;
        // Page-aligned levels, as a locked texture level is.
        uint32_t* dst = (uint32_t*)VirtualAlloc(NULL, texels * 4, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        uint32_t* copySource = (uint32_t*)VirtualAlloc(NULL, texels * 4, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        memset(copySource, 0x5A, texels * 4);
        memset(dst, 0, texels * 4);
        const int repeats = side == 256 ? 400 : 25;
        for (const Format& f : formats) {
            std::vector<uint8_t> src(f.texelBytes ? texels * f.texelBytes : texels / 2);
            if (f.texelBytes) {
                for (size_t i = 0; i < src.size(); ++i) {
                    src[i] = (uint8_t)(rand() & 0xFF);
                }
            } else {
                fillFxt1(src);
            }
            double copy, each;
            timePair(
                repeats, [&] { memcpy(dst, copySource, texels * 4); },
                [&] {
                    convertTexLevel(f.code, 0, side, side, src.data(), src.size(), 0, side - 1, (uint8_t*)dst,
                                    (int32_t)(side * 4), side);
                },
                &copy, &each);
            const double ratio = copy / each;
            const double target = f.code == GR_TEXFMT_ARGB_CMP_FXT1 ? 0.2 : f.texelBytes == 2 ? 0.5 : 0.0;
            char size[16];
            snprintf(size, sizeof size, "%ux%u", side, side);
            char targetText[16] = "-";
            if (target > 0) {
                snprintf(targetText, sizeof targetText, "%.1f %s", target, ratio >= target ? "met" : "MISS");
                allMet = allMet && ratio >= target;
            }
            printf("%-10s %-10s %14.0f %14.0f %8.2f %8s\n", f.name, size, texels / each, texels / copy, ratio, targetText);
        }
        VirtualFree(dst, 0, MEM_RELEASE);
        VirtualFree(copySource, 0, MEM_RELEASE);
    }
    printf("targets (16-bit formats >= 0.5 x memcpy, FXT1 >= 0.2 x memcpy): %s\n", allMet ? "met" : "missed");
    downloadRates();
    return 0;
}
