// Committed memory and handles kept per LoadLibrary ... FreeLibrary of glide3x.dll, as a
// launcher that probes the board or switches renderers does it: with the whole sequence (open,
// frame, close, grGlideShutdown), with the device left open in the host's window, and left open
// in the library's own window, against a load and free without any call. Prints both per cycle
// for each, then the growth per cycle.
#include "glide3x.h"
#include "library_windows.h"
#include "process_memory.h"
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

typedef void(GLIDE_API* VoidProc)(void);
typedef FxBool(GLIDE_API* WinOpenProc)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                       GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* WinCloseProc)(GrContext_t);
typedef void(GLIDE_API* ClearProc)(GrColor_t, GrAlpha_t, FxU32);
typedef void(GLIDE_API* SwapProc)(FxU32);
typedef void(GLIDE_API* DownloadProc)(GrChipID_t, FxU32, FxU32, GrTexInfo*);

// Open kernel handles of the process: GetProcessHandleCount where the system keeps it, else a
// walk of the handle values (Wine answers 0 to the former).
static DWORD handleCount() {
    DWORD n = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &n) && n != 0) return n;
    DWORD flags;
    for (uintptr_t h = 4; h < 0x10000; h += 4) {
        if (GetHandleInformation((HANDLE)h, &flags)) ++n;
    }
    return n;
}

static void pump() {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

enum Variant { LOAD_ONLY, CLOSED, LEFT_OPEN, LEFT_OPEN_OWN_WINDOW, VARIANTS };
static const char* const kVariantNames[VARIANTS] = {"no call (system's part)", "closed, shut down", "left open",
                                                    "left open, own window"};

struct Sample {
    double committed;
    DWORD handles;
    size_t windows;
    int opened;
};

static int settleMs = 0;

// One load ... free of the DLL; a texture download makes the library commit its texture memory.
static int cycle(Variant variant, HWND window) {
    HMODULE glide = LoadLibraryA("glide3x.dll");
    if (glide == NULL) return 0;
    VoidProc init = (VoidProc)GetProcAddress(glide, "_grGlideInit@0");
    VoidProc shutdown = (VoidProc)GetProcAddress(glide, "_grGlideShutdown@0");
    WinOpenProc open = (WinOpenProc)GetProcAddress(glide, "_grSstWinOpen@28");
    WinCloseProc close = (WinCloseProc)GetProcAddress(glide, "_grSstWinClose@4");
    ClearProc clear = (ClearProc)GetProcAddress(glide, "_grBufferClear@12");
    SwapProc swap = (SwapProc)GetProcAddress(glide, "_grBufferSwap@4");
    DownloadProc download = (DownloadProc)GetProcAddress(glide, "_grTexDownloadMipMap@16");
    int opened = variant == LOAD_ONLY ? 1 : 0;
    if (variant != LOAD_ONLY && init && shutdown && open && close && clear && swap && download) {
        init();
        const FxU32 host = variant == LEFT_OPEN_OWN_WINDOW ? 0 : (FxU32)(uintptr_t)window;
        opened = open(host, 0x80000007u, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1) ? 1 : 0;
        static uint16_t texels[64 * 64];
        GrTexInfo info = {GR_LOD_LOG2_64, GR_LOD_LOG2_64, GR_ASPECT_LOG2_1x1, GR_TEXFMT_RGB_565, texels};
        download(0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
        clear(0x00FF0000, 0xFF, 0);
        swap(0);
        if (variant == CLOSED) {
            close(0);
            shutdown();
        }
    }
    FreeLibrary(glide);
    pump();
    Sleep(settleMs);   // Direct3D's worker thread of a released device ends on its own
    return opened;
}

int main(int argc, char** argv) {
    const int cycles = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 100;
    settleMs = argc > 2 ? atoi(argv[2]) : 100;
    HWND window = CreateWindowExA(0, "STATIC", "load-free benchmark", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                                  520, NULL, NULL, NULL, NULL);
    Sample* samples = (Sample*)calloc((size_t)cycles * VARIANTS, sizeof(Sample));
    Sample start[VARIANTS];
    for (int v = 0; v < VARIANTS; ++v) {
        cycle((Variant)v, window);   // first-use allocations of the system libraries
        start[v] = {committedPrivateBytes(), handleCount(), libraryWindowsOfThisProcess().size(), 0};
        for (int i = 0; i < cycles; ++i) {
            Sample& s = samples[i * VARIANTS + v];
            s.opened = cycle((Variant)v, window);
            s.committed = committedPrivateBytes();
            s.handles = handleCount();
            s.windows = libraryWindowsOfThisProcess().size();
        }
    }
    printf("LoadLibrary ... FreeLibrary of glide3x.dll, %d cycles each: committed MB, handles, library windows\n",
           cycles);
    printf("cycle");
    for (int v = 0; v < VARIANTS; ++v) printf(" | %-23s", kVariantNames[v]);
    printf("\n");
    for (int i = 0; i < cycles; ++i) {
        printf("%5d", i + 1);
        for (int v = 0; v < VARIANTS; ++v) {
            const Sample& s = samples[i * VARIANTS + v];
            printf(" | %6.2f MB %4lu h %u w %s", s.committed / 1048576.0, (unsigned long)s.handles,
                   (unsigned)s.windows, s.opened ? "  " : "!o");
        }
        printf("\n");
    }
    printf("growth per cycle (\"!o\" above: that open failed):\n");
    for (int v = 0; v < VARIANTS; ++v) {
        const Sample& last = samples[(cycles - 1) * VARIANTS + v];
        printf("  %-24s %10.0f bytes committed, %6.2f handles\n", kVariantNames[v],
               (last.committed - start[v].committed) / cycles,
               ((double)last.handles - (double)start[v].handles) / cycles);
    }
    free(samples);
    DestroyWindow(window);
    return 0;
}
