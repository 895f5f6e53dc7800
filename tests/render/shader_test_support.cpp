// Test-side set-up for the shader tests: state reset through the setters, a stand-alone
// assembler call, and a device of the test's own (the library's open is not needed here).
#include "shader_test_support.h"
#include "render/combine.h"
#include "render/combine_state.h"
#include "render/fog_stipple.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include "device/device.h"
#include "device/probes.h"
#include "glide_exports.h"
#include "bare_device.h"
#include "test_window.h"
#include <d3dx9.h>
#include <string.h>

// Puts the renderer's shader globals into a known state, checks shader text with the D3DX
// assembler, and opens and closes a small Direct3D 9 device for tests. The reset goes through the
// combine setters with gForceState raised, then writes the remaining globals directly. Opening
// fills the shared gDevice, gD3D and gHwnd and starts the shader cache; closing releases them and
// the cached shaders. The assembler check needs no device.
void resetShaderState() {
    gForceState = 1;
    grColorCombine(3, 8, 0, 0, 0);
    grAlphaCombine(3, 8, 1, 2, 0);
    grAlphaControlsITRGBLighting(0);
    grTexCombine(0, 1, 0, 1, 0, 0, 0);
    grTexCombine(1, 1, 0, 1, 0, 0, 0);
    gForceState = 0;
    gState.fogMode = 0;
    buildFogFragment(gFragFog, sizeof(gFragFog), 0);
    gStippleMode = 0;
    gFragStipple[0] = '\0';
    gFragTexAlphaFixup[0] = '\0';
    gDrawKeyBits = 0;
    gLodBlendKey = 0;
    gTBufferActive = 0;
}

bool assemblesCleanly(const std::string& text, std::string* messages) {
    ID3DXBuffer* code = NULL;
    ID3DXBuffer* errors = NULL;
    HRESULT hr = D3DXAssembleShader(text.c_str(), (UINT)text.size(), NULL, NULL, 4, &code, &errors);
    // The caller's string is cleared even on success, so text from an earlier call never lingers.
    // The result rests on hr alone, not on whether there are messages.
    if (messages != NULL) {
        messages->clear();
        if (errors != NULL) {
            messages->assign((const char*)errors->GetBufferPointer(), errors->GetBufferSize());
        }
    }
    if (code != NULL) code->Release();
    if (errors != NULL) errors->Release();
    return SUCCEEDED(hr);
}

static HWND gTestWindow;

bool openTestDevice() {
    gTestWindow = createTestWindow("ShaderTestWindow", "shader tests", DefWindowProcA, WS_OVERLAPPEDWINDOW, 64, 64);
    if (gTestWindow == NULL) return false;
    // Without D3DCREATE_FPU_PRESERVE, Direct3D 9 may switch the calling thread's x87 unit to
    // single precision, changing the tests' own arithmetic.
    gDevice = createBareDevice(gTestWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &gD3D);
    if (gDevice == NULL) return false;
    gHwnd = gTestWindow;
    gPixelShaderAvailable = 1;
    gShaderCacheNext = SHADER_FIRST_GENERATED_SLOT;
    gShaderCacheCurrent = 0;
    return true;
}

// Each release is guarded by a null check, so this also cleans up after an open that failed
// halfway, or a second call. Shaders and texture go before the device that created them, and the
// window goes last.
void closeTestDevice() {
    for (int i = 0; i < SHADER_CACHE_SLOTS; i++) {
        if (gShaderCache[i].shader != NULL) {
            gShaderCache[i].shader->Release();
            gShaderCache[i].shader = NULL;
        }
    }
    memset(gShaderCache, 0, sizeof(gShaderCache));
    gShaderCacheNext = 0;
    gShaderCacheCurrent = 0;
    if (gStippleTexture != NULL) {
        gStippleTexture->Release();
        gStippleTexture = NULL;
    }
    if (gDevice != NULL) {
        gDevice->Release();
        gDevice = NULL;
    }
    if (gD3D != NULL) {
        gD3D->Release();
        gD3D = NULL;
    }
    if (gTestWindow != NULL) {
        DestroyWindow(gTestWindow);
        gTestWindow = NULL;
    }
    gHwnd = NULL;
}
