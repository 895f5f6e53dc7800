// Device-loss recovery. Once Present has reported the device lost, the first triangle or
// frame-buffer call that finds it ready for a Reset releases the default-pool objects, resets
// the device, makes the base objects again, puts the render state back and starts a frame.
// While the device is healthy the hook costs one flag test per call.
#include "device/recovery.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/device.h"
#include "device/open.h"
#include "device/probes.h"
#include "glide_exports.h"
#include "render/depth_blend.h"
#include "render/fog_stipple.h"
#include "render/raster.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include <d3d9.h>
#include <string.h>

// The device state kept across a Reset, read just before the first release. It holds what
// every shadow of the library describes (stencil, colour mask, blend operations, alpha test,
// clipping, texture coordinates, the pixel-shader constants, the sampler states), whoever
// set it; the state replay then has the last word on everything the Glide state records.
struct DeviceStateCopy {
    DWORD renderStates[256];
    DWORD samplerStates[RECOVERY_SAMPLERS][D3DSAMP_DMAPOFFSET + 1];
    DWORD stageStates[RECOVERY_SAMPLERS][D3DTSS_CONSTANT + 1];
    float shaderConstants[RECOVERY_SHADER_CONSTANTS][4];
};

static DeviceStateCopy gKeptState;
static int32_t gKeptStateValid;   // 1 from the first release until a Reset goes through

// The defined render states, as runs of consecutive values.
static const uint8_t kRenderStateRuns[][2] = {
    {7, 9},     {14, 16},   {19, 20},   {22, 29},   {34, 38},   {48, 48},   {52, 60},   {128, 137},
    {139, 143}, {145, 148}, {151, 152}, {154, 163}, {165, 168}, {170, 176}, {178, 195}, {198, 209},
};
// The defined texture-stage states.
static const uint8_t kStageStates[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 22, 23, 24, 26, 27, 28, 32};

static void keepDeviceState() {
    DeviceStateCopy& k = gKeptState;
    for (const auto& run : kRenderStateRuns) {
        for (int s = run[0]; s <= run[1]; ++s) {
            gDevice->GetRenderState((D3DRENDERSTATETYPE)s, &k.renderStates[s]);
        }
    }
    for (int i = 0; i < RECOVERY_SAMPLERS; ++i) {
        for (int s = D3DSAMP_ADDRESSU; s <= D3DSAMP_DMAPOFFSET; ++s) {
            gDevice->GetSamplerState(i, (D3DSAMPLERSTATETYPE)s, &k.samplerStates[i][s]);
        }
        for (uint8_t s : kStageStates) {
            gDevice->GetTextureStageState(i, (D3DTEXTURESTAGESTATETYPE)s, &k.stageStates[i][s]);
        }
    }
    gDevice->GetPixelShaderConstantF(0, &k.shaderConstants[0][0], RECOVERY_SHADER_CONSTANTS);
}

static void restoreDeviceState() {
    const DeviceStateCopy& k = gKeptState;
    for (const auto& run : kRenderStateRuns) {
        for (int s = run[0]; s <= run[1]; ++s) {
            gDevice->SetRenderState((D3DRENDERSTATETYPE)s, k.renderStates[s]);
        }
    }
    for (int i = 0; i < RECOVERY_SAMPLERS; ++i) {
        for (int s = D3DSAMP_ADDRESSU; s <= D3DSAMP_DMAPOFFSET; ++s) {
            gDevice->SetSamplerState(i, (D3DSAMPLERSTATETYPE)s, k.samplerStates[i][s]);
        }
        for (uint8_t s : kStageStates) {
            gDevice->SetTextureStageState(i, (D3DTEXTURESTAGESTATETYPE)s, k.stageStates[i][s]);
        }
    }
    gDevice->SetPixelShaderConstantF(0, &k.shaderConstants[0][0], RECOVERY_SHADER_CONSTANTS);
}

static int isRecoveryCall(const char* name) {
    return name != NULL && (strcmp(name, "grDrawTriangle()") == 0 || strcmp(name, "grLfbLock()") == 0 ||
                            strcmp(name, "grLfbWriteRegion()") == 0);
}

// The Glide state through grGlideSetState, in a block of the size hosts allocate. The extension
// forms of the colour mask and blend operations are not in that state: they are put back as
// the device held them.
static void replayGlideState() {
    const uint32_t colorMask = gColorWriteMask;
    const uint32_t blendOp = gBlendOpShadow, blendOpAlpha = gBlendOpAlphaShadow;
    GrState block;
    memset(&block, 0, sizeof(block));
    memcpy(&block, &gState, sizeof(gState));
    grGlideSetState(&block);
    gDevice->SetRenderState(D3DRS_COLORWRITEENABLE, colorMask);
    gColorWriteMask = colorMask;
    gDevice->SetRenderState(D3DRS_BLENDOP, blendOp);
    gDevice->SetRenderState(D3DRS_BLENDOPALPHA, blendOpAlpha);
    gBlendOpShadow = blendOp;
    gBlendOpAlphaShadow = blendOpAlpha;
}

void deviceRecoveryHook(const char* name) {
    if (gDeviceLost != 1 || !isRecoveryCall(name) || gDevice == NULL) {
        return;
    }
    // Only a device that can be reset goes on; one still lost waits for a later call.
    if (gDevice->TestCooperativeLevel() != D3DERR_DEVICENOTRESET) {
        return;
    }
    // After a failed Reset the device state is the one kept at the first try; a device opened
    // since then (its colour buffers made again) has its own.
    if (!gKeptStateValid || gBufferSurfaces[0] != NULL) {
        keepDeviceState();
        gKeptStateValid = 1;
    }
    gBatchTriangleCount = 0;   // meant for the frame that was lost
    releaseDefaultPoolResources();
    if (FAILED(gDevice->Reset(&gPresentParams))) {
        return;   // still lost, everything released: a later call tries again
    }
    gKeptStateValid = 0;
    // A switch made before the loss (by the open or by the conversion) holds for the reset
    // device too: a Reset may leave hardware processing while the flag still says "switched".
    if (gSoftwareVP == 1 || (gClipsTLVerts == 0 && gTextureUMA == 0)) {
        gDevice->SetSoftwareVertexProcessing(TRUE);
        gSoftwareVP = 1;
    }
    createFrameBufferTextures();
    createBaseSurfaces();
    gDevice->SetVertexDeclaration(gVertexDecl);
    restoreDeviceState();
    if (gStippleMode != 0 && gStippleTexture != NULL) {
        gDevice->SetTexture(2, gStippleTexture);
    }
    if (gShaderCacheCurrent < SHADER_CACHE_SLOTS) {
        gDevice->SetPixelShader(gShaderCache[gShaderCacheCurrent].shader);
    }
    gDeviceLost = 0;

    replayGlideState();
    gDevice->BeginScene();
    clearColorBuffers();
    grBufferSwap(0);
    for (int i = 0; i < 1000 && ShowCursor(FALSE) >= 0; ++i) {
    }
}
