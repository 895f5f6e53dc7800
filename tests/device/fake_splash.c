/* A stand-in for the 3dfx splash plug-in 3dfxSpl3.dll. It records every call with its
   arguments and returns a small logo (16 x 8 pixels of 565 white with a black, keyed-out first
   column) unless a test sets another. Built in variants: SPLASH_INIT, SPLASH_PLUG, SPLASH_20
   and SPLASH_16 say which of the four entry points it has; the build's module-definition file
   exports them under the decorated names "_fxSplashInit@24", "_fxSplashPlug@16",
   "_fxSplash@20" and "_fxSplash@16". */
#include <windows.h>

typedef struct {
    LONG initCalls;
    DWORD initArgs[6];
    LONG plugCalls;
    LONG splash20Calls;
    float splash20Args[4];
    DWORD splash20Frame;
    LONG splash16Calls;
    DWORD splash16Args[4];
    void (*onSplash)(void);   /* called from inside either splash entry point */
    const void* logo;
    DWORD logoWidth, logoHeight;
} FakeSplashState;

static unsigned short gLogo[8][16];
static FakeSplashState gState;

__declspec(dllexport) FakeSplashState* fakeSplashState(void) {
    return &gState;
}

#ifdef SPLASH_INIT
BOOL WINAPI fakeSplashInit(DWORD hwnd, DWORD width, DWORD height, DWORD colorBuffers, DWORD auxBuffers,
                           DWORD colorFormat) {
    gState.initCalls++;
    gState.initArgs[0] = hwnd;
    gState.initArgs[1] = width;
    gState.initArgs[2] = height;
    gState.initArgs[3] = colorBuffers;
    gState.initArgs[4] = auxBuffers;
    gState.initArgs[5] = colorFormat;
    return TRUE;
}
#endif

#ifdef SPLASH_PLUG
const void* WINAPI fakeSplashPlug(DWORD* width, DWORD* height, LONG* stride, LONG* format) {
    gState.plugCalls++;
    *width = gState.logoWidth;
    *height = gState.logoHeight;
    *stride = (LONG)gState.logoWidth * 2;
    *format = 0;
    return gState.logo;
}
#endif

#ifdef SPLASH_20
void WINAPI fakeSplash20(float x, float y, float width, float height, DWORD frame) {
    gState.splash20Calls++;
    gState.splash20Args[0] = x;
    gState.splash20Args[1] = y;
    gState.splash20Args[2] = width;
    gState.splash20Args[3] = height;
    gState.splash20Frame = frame;
    if (gState.onSplash != NULL) {
        gState.onSplash();
    }
}
#endif

#ifdef SPLASH_16
void WINAPI fakeSplash16(DWORD hwnd, DWORD width, DWORD height, DWORD frame) {
    gState.splash16Calls++;
    gState.splash16Args[0] = hwnd;
    gState.splash16Args[1] = width;
    gState.splash16Args[2] = height;
    gState.splash16Args[3] = frame;
    if (gState.onSplash != NULL) {
        gState.onSplash();
    }
}
#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    int x, y;
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        for (y = 0; y < 8; ++y) {
            for (x = 0; x < 16; ++x) {
                gLogo[y][x] = x == 0 ? 0x0000 : 0xFFFF;
            }
        }
        gState.logo = gLogo;
        gState.logoWidth = 16;
        gState.logoHeight = 8;
    }
    return TRUE;
}
