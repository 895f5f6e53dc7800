// What Wine never produces by itself, for tests: a lost device, failed creations, a display
// that keeps the gamma ramp it was given (under Xvfb a windowed device reads none back), and an
// adapter with a fixed list of display modes (at the end). The
// real device is given a copy of its method table in which Present, TestCooperativeLevel,
// Reset, SetRenderState, the gamma calls and the texture and surface creations follow a
// script, then call through to the real methods; scenes begun inside a scene or ended outside
// one are counted. Everything else is the real device.
#pragma once
#include <d3d9.h>
#include <string.h>

struct DeviceSeam {
    IDirect3DDevice9* device = nullptr;
    void** realTable = nullptr;
    void* table[119];

    // The script.
    int presentsLost = 0;      // Presents that report D3DERR_DEVICELOST (and present nothing)
    int checksStillLost = 0;   // then TestCooperativeLevel answers D3DERR_DEVICELOST this often,
                               // and D3DERR_DEVICENOTRESET until a Reset goes through
    int resetsFailing = 0;     // Resets that fail before one is passed on
    int texturesFailing = 0;   // CreateTexture calls that fail (D3DX's included) before one goes through
    int targetsFailing = 0;    // CreateRenderTarget calls, likewise
    int surfacesFailing = 0;   // CreateOffscreenPlainSurface calls, likewise
    bool resetDropsSoftwareVP = false;   // a Reset leaves hardware vertex processing, as some
                                         // drivers do (Wine keeps the switch)

    // What happened.
    bool lost = false;
    int resetCalls = 0;        // Resets asked for, failed ones included
    int resets = 0;            // Resets passed on that succeeded
    int stencilEnableSets = 0; // SetRenderState(D3DRS_STENCILENABLE, ...) calls
    int gammaRampsSet = 0;     // SetGammaRamp calls; the last ramp is what GetGammaRamp gives
    D3DGAMMARAMP gammaRamp;
    int scenesRefused = 0;     // BeginScene or EndScene calls the device refused (nested or unbalanced)
};

inline DeviceSeam& deviceSeam() {
    static DeviceSeam seam;
    return seam;
}

// Slots of the IDirect3DDevice9 method table.
enum {
    SEAM_TEST_COOPERATIVE_LEVEL = 3,
    SEAM_RESET = 16,
    SEAM_PRESENT = 17,
    SEAM_SET_GAMMA_RAMP = 21,
    SEAM_GET_GAMMA_RAMP = 22,
    SEAM_CREATE_TEXTURE = 23,
    SEAM_CREATE_RENDER_TARGET = 28,
    SEAM_CREATE_OFFSCREEN_PLAIN_SURFACE = 36,
    SEAM_BEGIN_SCENE = 41,
    SEAM_END_SCENE = 42,
    SEAM_SET_RENDER_STATE = 57,
};

typedef HRESULT(WINAPI* SeamTestCooperativeLevelFn)(IDirect3DDevice9*);
typedef HRESULT(WINAPI* SeamResetFn)(IDirect3DDevice9*, D3DPRESENT_PARAMETERS*);
typedef HRESULT(WINAPI* SeamPresentFn)(IDirect3DDevice9*, const RECT*, const RECT*, HWND, const RGNDATA*);
typedef HRESULT(WINAPI* SeamSetRenderStateFn)(IDirect3DDevice9*, D3DRENDERSTATETYPE, DWORD);
typedef void(WINAPI* SeamSetGammaRampFn)(IDirect3DDevice9*, UINT, DWORD, const D3DGAMMARAMP*);
typedef void(WINAPI* SeamGetGammaRampFn)(IDirect3DDevice9*, UINT, D3DGAMMARAMP*);
typedef HRESULT(WINAPI* SeamCreateTextureFn)(IDirect3DDevice9*, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                             IDirect3DTexture9**, HANDLE*);
typedef HRESULT(WINAPI* SeamCreateRenderTargetFn)(IDirect3DDevice9*, UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD,
                                                  BOOL, IDirect3DSurface9**, HANDLE*);
typedef HRESULT(WINAPI* SeamCreateOffscreenPlainSurfaceFn)(IDirect3DDevice9*, UINT, UINT, D3DFORMAT, D3DPOOL,
                                                           IDirect3DSurface9**, HANDLE*);
typedef HRESULT(WINAPI* SeamSceneFn)(IDirect3DDevice9*);

// One scripted failure of a creation: the call fails as an exhausted video memory would.
inline bool seamFails(int& failing) {
    if (failing > 0) {
        --failing;
        return true;
    }
    return false;
}

inline HRESULT WINAPI seamCreateTexture(IDirect3DDevice9* self, UINT w, UINT h, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) {
    DeviceSeam& s = deviceSeam();
    if (seamFails(s.texturesFailing)) {
        if (texture != nullptr) *texture = nullptr;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return ((SeamCreateTextureFn)s.realTable[SEAM_CREATE_TEXTURE])(self, w, h, levels, usage, format, pool, texture,
                                                                    shared);
}

inline HRESULT WINAPI seamCreateRenderTarget(IDirect3DDevice9* self, UINT w, UINT h, D3DFORMAT format,
                                             D3DMULTISAMPLE_TYPE ms, DWORD quality, BOOL lockable,
                                             IDirect3DSurface9** surface, HANDLE* shared) {
    DeviceSeam& s = deviceSeam();
    if (seamFails(s.targetsFailing)) {
        if (surface != nullptr) *surface = nullptr;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return ((SeamCreateRenderTargetFn)s.realTable[SEAM_CREATE_RENDER_TARGET])(self, w, h, format, ms, quality,
                                                                              lockable, surface, shared);
}

inline HRESULT WINAPI seamCreateOffscreenPlainSurface(IDirect3DDevice9* self, UINT w, UINT h, D3DFORMAT format,
                                                      D3DPOOL pool, IDirect3DSurface9** surface, HANDLE* shared) {
    DeviceSeam& s = deviceSeam();
    if (seamFails(s.surfacesFailing)) {
        if (surface != nullptr) *surface = nullptr;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return ((SeamCreateOffscreenPlainSurfaceFn)s.realTable[SEAM_CREATE_OFFSCREEN_PLAIN_SURFACE])(self, w, h, format,
                                                                                                 pool, surface, shared);
}

inline HRESULT WINAPI seamBeginScene(IDirect3DDevice9* self) {
    DeviceSeam& s = deviceSeam();
    const HRESULT hr = ((SeamSceneFn)s.realTable[SEAM_BEGIN_SCENE])(self);
    if (FAILED(hr)) ++s.scenesRefused;
    return hr;
}

inline HRESULT WINAPI seamEndScene(IDirect3DDevice9* self) {
    DeviceSeam& s = deviceSeam();
    const HRESULT hr = ((SeamSceneFn)s.realTable[SEAM_END_SCENE])(self);
    if (FAILED(hr)) ++s.scenesRefused;
    return hr;
}

inline void WINAPI seamSetGammaRamp(IDirect3DDevice9* self, UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) {
    DeviceSeam& s = deviceSeam();
    if (swapChain == 0 && ramp != nullptr) {
        ++s.gammaRampsSet;
        s.gammaRamp = *ramp;
    }
    ((SeamSetGammaRampFn)s.realTable[SEAM_SET_GAMMA_RAMP])(self, swapChain, flags, ramp);
}

inline void WINAPI seamGetGammaRamp(IDirect3DDevice9* self, UINT swapChain, D3DGAMMARAMP* ramp) {
    DeviceSeam& s = deviceSeam();
    if (swapChain == 0 && ramp != nullptr && s.gammaRampsSet > 0) {
        *ramp = s.gammaRamp;
        return;
    }
    ((SeamGetGammaRampFn)s.realTable[SEAM_GET_GAMMA_RAMP])(self, swapChain, ramp);
}

inline HRESULT WINAPI seamTestCooperativeLevel(IDirect3DDevice9* self) {
    DeviceSeam& s = deviceSeam();
    if (s.lost) {
        if (s.checksStillLost > 0) {
            --s.checksStillLost;
            return D3DERR_DEVICELOST;
        }
        return D3DERR_DEVICENOTRESET;
    }
    return ((SeamTestCooperativeLevelFn)s.realTable[SEAM_TEST_COOPERATIVE_LEVEL])(self);
}

inline HRESULT WINAPI seamReset(IDirect3DDevice9* self, D3DPRESENT_PARAMETERS* pp) {
    DeviceSeam& s = deviceSeam();
    ++s.resetCalls;
    if (s.resetsFailing > 0) {
        --s.resetsFailing;
        return D3DERR_DEVICELOST;
    }
    const HRESULT hr = ((SeamResetFn)s.realTable[SEAM_RESET])(self, pp);
    if (SUCCEEDED(hr)) {
        s.lost = false;
        ++s.resets;
        if (s.resetDropsSoftwareVP) {
            self->SetSoftwareVertexProcessing(FALSE);
        }
    }
    return hr;
}

inline HRESULT WINAPI seamPresent(IDirect3DDevice9* self, const RECT* src, const RECT* dst, HWND window,
                                  const RGNDATA* dirty) {
    DeviceSeam& s = deviceSeam();
    if (s.presentsLost > 0) {
        --s.presentsLost;
        s.lost = true;
        return D3DERR_DEVICELOST;
    }
    if (s.lost) {
        return D3DERR_DEVICELOST;
    }
    return ((SeamPresentFn)s.realTable[SEAM_PRESENT])(self, src, dst, window, dirty);
}

inline HRESULT WINAPI seamSetRenderState(IDirect3DDevice9* self, D3DRENDERSTATETYPE state, DWORD value) {
    DeviceSeam& s = deviceSeam();
    if (state == D3DRS_STENCILENABLE) {
        ++s.stencilEnableSets;
    }
    return ((SeamSetRenderStateFn)s.realTable[SEAM_SET_RENDER_STATE])(self, state, value);
}

// Puts the scripted table on the device, with an empty script.
inline void installDeviceSeam(IDirect3DDevice9* device) {
    DeviceSeam& s = deviceSeam();
    s = DeviceSeam();
    s.device = device;
    s.realTable = *(void***)device;
    memcpy(s.table, s.realTable, sizeof(s.table));
    s.table[SEAM_TEST_COOPERATIVE_LEVEL] = (void*)seamTestCooperativeLevel;
    s.table[SEAM_RESET] = (void*)seamReset;
    s.table[SEAM_PRESENT] = (void*)seamPresent;
    s.table[SEAM_SET_RENDER_STATE] = (void*)seamSetRenderState;
    s.table[SEAM_SET_GAMMA_RAMP] = (void*)seamSetGammaRamp;
    s.table[SEAM_GET_GAMMA_RAMP] = (void*)seamGetGammaRamp;
    s.table[SEAM_CREATE_TEXTURE] = (void*)seamCreateTexture;
    s.table[SEAM_CREATE_RENDER_TARGET] = (void*)seamCreateRenderTarget;
    s.table[SEAM_CREATE_OFFSCREEN_PLAIN_SURFACE] = (void*)seamCreateOffscreenPlainSurface;
    s.table[SEAM_BEGIN_SCENE] = (void*)seamBeginScene;
    s.table[SEAM_END_SCENE] = (void*)seamEndScene;
    *(void***)device = s.table;
}

// Gives the device its own table back.
inline void removeDeviceSeam() {
    DeviceSeam& s = deviceSeam();
    if (s.device != nullptr) {
        *(void***)s.device = s.realTable;
        s.device = nullptr;
    }
}

// An IDirect3D9 object whose primary adapter lists a fixed set of modes in every format:
// GetAdapterModeCount and EnumAdapterModes answer from the list, everything else is the real
// object's.
struct AdapterModesSeam {
    IDirect3D9* d3d = nullptr;
    void** realTable = nullptr;
    void* table[17];
    const D3DDISPLAYMODE* modes = nullptr;
    UINT count = 0;
};

inline AdapterModesSeam& adapterModesSeam() {
    static AdapterModesSeam seam;
    return seam;
}

enum { SEAM_GET_ADAPTER_MODE_COUNT = 6, SEAM_ENUM_ADAPTER_MODES = 7 };

inline UINT WINAPI seamGetAdapterModeCount(IDirect3D9*, UINT adapter, D3DFORMAT) {
    return adapter == 0 ? adapterModesSeam().count : 0;
}

inline HRESULT WINAPI seamEnumAdapterModes(IDirect3D9*, UINT adapter, D3DFORMAT format, UINT index,
                                           D3DDISPLAYMODE* mode) {
    const AdapterModesSeam& s = adapterModesSeam();
    if (adapter != 0 || index >= s.count || mode == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *mode = s.modes[index];
    mode->Format = format;
    return D3D_OK;
}

// Gives d3d the fixed mode list (kept by the caller until removeAdapterModesSeam).
inline void installAdapterModesSeam(IDirect3D9* d3d, const D3DDISPLAYMODE* modes, UINT count) {
    AdapterModesSeam& s = adapterModesSeam();
    s = AdapterModesSeam();
    s.d3d = d3d;
    s.realTable = *(void***)d3d;
    memcpy(s.table, s.realTable, sizeof(s.table));
    s.table[SEAM_GET_ADAPTER_MODE_COUNT] = (void*)seamGetAdapterModeCount;
    s.table[SEAM_ENUM_ADAPTER_MODES] = (void*)seamEnumAdapterModes;
    s.modes = modes;
    s.count = count;
    *(void***)d3d = s.table;
}

inline void removeAdapterModesSeam() {
    AdapterModesSeam& s = adapterModesSeam();
    if (s.d3d != nullptr) {
        *(void***)s.d3d = s.realTable;
        s.d3d = nullptr;
    }
}
