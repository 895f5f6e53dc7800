// Committed memory kept per device open, frame and close: the library's cycle (grSstWinOpen,
// a clear and a swap, grSstWinClose) against the same Direct3D 9 objects made, used and freed
// by hand. Prints the growth of the process's private bytes per cycle for each.
#include "device/api.h"
#include "glide_exports.h"
#include "process_memory.h"
#include <d3d9.h>
#include <d3dx9.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

// Empties the thread's message queue without waiting, so messages raised by one cycle do not pile
// up into the next.
static void pump() {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Successful opens over all cycles, warm-up included; main takes the warm-up's share off before
// printing.
static int gGlideOpens;

static void glideCycle(HWND window) {
    gGlideOpens += grSstWinOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, 0, 0, 2, 1) ? 1 : 0;
    grBufferClear(0x00FF0000, 0xFF, 0);
    grBufferSwap(0);
    grSstWinClose(0);
    pump();
}

// The device and the objects the open makes, by hand.
static void bareCycle(HWND window) {
    // Direct3DCreate9 returns NULL on failure, which is tested together with CreateDevice below.
    // On either failure the cycle ends early, releasing the interface if there is one.
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice9* device = NULL;
    if (d3d == NULL || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE,
                                                &pp, &device))) {
        if (d3d) d3d->Release();
        return;
    }
    // The slots start as NULL so that the release loop can skip any surface that was not created;
    // the textures below work the same way.
    IDirect3DSurface9* surfaces[8] = {};
    device->CreateRenderTarget(640, 480, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &surfaces[0], NULL);
    device->CreateRenderTarget(640, 480, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &surfaces[1], NULL);
    device->CreateDepthStencilSurface(640, 480, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &surfaces[2], NULL);
    device->CreateOffscreenPlainSurface(640, 480, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &surfaces[3], NULL);
    device->CreateRenderTarget(640, 480, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, TRUE, &surfaces[4], NULL);
    device->CreateRenderTarget(640, 480, D3DFMT_R32F, D3DMULTISAMPLE_NONE, 0, TRUE, &surfaces[5], NULL);
    device->CreateOffscreenPlainSurface(640, 480, D3DFMT_R32F, D3DPOOL_SYSTEMMEM, &surfaces[6], NULL);
    device->CreateRenderTarget(640, 480, D3DFMT_R32F, D3DMULTISAMPLE_NONE, 0, TRUE, &surfaces[7], NULL);
    IDirect3DTexture9* textures[4] = {};
    device->CreateTexture(640, 480, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &textures[0], NULL);
    device->CreateTexture(640, 480, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &textures[1], NULL);
    device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[2], NULL);
    device->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[3], NULL);
    void* shadows[3];
    // Three blocks of 1,228,800 bytes, 4 per pixel. They are committed at once, so one left
    // unfreed would show in the committed figure.
    for (void*& s : shadows) s = VirtualAlloc(NULL, 640 * 480 * 4, MEM_COMMIT | MEM_RESERVE | MEM_WRITE_WATCH, PAGE_READWRITE);
    // One cleared and presented frame, so the cycle also covers what the system allocates on first
    // use of a device.
    device->BeginScene();
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 0.0f, 0);
    device->EndScene();
    device->Present(NULL, NULL, NULL, NULL);
    // MEM_RELEASE frees the whole reservation and demands a size of 0.
    for (void* s : shadows) VirtualFree(s, 0, MEM_RELEASE);
    for (IDirect3DTexture9* t : textures) if (t) t->Release();
    for (IDirect3DSurface9* s : surfaces) if (s) s->Release();
    // Released after its surfaces and textures, which may hold references to it, so that this call
    // can drop the last one and end the device.
    device->Release();
    d3d->Release();
    pump();
}

// Bytes in use in every heap of the process (the system's and the C runtime's), block by block.
static double heapBytes() {
    HANDLE heaps[64];
    DWORD n = GetProcessHeaps(64, heaps);
    double total = 0;
    for (DWORD i = 0; i < n && i < 64; ++i) {
        // The lock keeps other threads from changing the heap during the walk. A heap that cannot
        // be locked is left out of the total.
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY e;
        // A NULL lpData makes HeapWalk start at the heap's first entry; each call then advances e
        // to the next.
        e.lpData = NULL;
        while (HeapWalk(heaps[i], &e)) {
            // Only blocks in use count. Memory that was freed but is still kept by the heap shows
            // in the committed bytes, not here.
            if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += (double)e.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return total;
}

struct Growth {
    double committed, heap;   // bytes per cycle
};

// Runs either cycle function the same way, so the two results differ only by what the cycles do.
// Growth is the end value less the start value over the cycles: 409,600 bytes over 100 cycles is
// 4096 each, and a negative result means memory was given back.
template <class F>
static Growth growthPerCycle(F cycle, HWND window, int cycles) {
    for (int i = 0; i < 20; ++i) cycle(window);   // first-use allocations of the system libraries
    // Both baselines are taken after the warm-up, so one-time allocations do not count as growth.
    const double committed = committedPrivateBytes(), heap = heapBytes();
    for (int i = 0; i < cycles; ++i) cycle(window);
    Growth g = {(committedPrivateBytes() - committed) / cycles, (heapBytes() - heap) / cycles};
    return g;
}

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? atoi(argv[1]) : 100;
    libraryAttach();
    HWND window = CreateWindowExA(0, "STATIC", "open-close benchmark", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 520,
                                  NULL, NULL, NULL, NULL);
    grGlideInit();
    // Both cycles share one window and one process, so growth that the system causes for any
    // device shows in the bare figure too and can be set against the library's.
    const Growth bare = growthPerCycle(bareCycle, window, cycles);
    const Growth glide = growthPerCycle(glideCycle, window, cycles);
    // The 20 is the number of warm-up cycles in growthPerCycle, whose opens were counted as well;
    // the two numbers must change together.
    printf("open/frame/close, %d cycles (%d library opens succeeded), growth per cycle:\n", cycles, gGlideOpens - 20);
    printf("  library:        %8.0f bytes committed, %8.0f bytes in heaps\n", glide.committed, glide.heap);
    printf("  bare Direct3D 9: %7.0f bytes committed, %8.0f bytes in heaps\n", bare.committed, bare.heap);
    DestroyWindow(window);
    return 0;
}
