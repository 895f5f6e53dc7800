// The device state of the library's own drawing passes (frame-buffer overlay, region writes,
// depth copies, T-buffer resolve): every change a pass makes goes through here and remembers the
// value it replaced, and passEnd puts each one back, so the host's state is exactly as it was.
#pragma once
#include <d3d9.h>
#include <stdint.h>

enum {
    PASS_RENDER_STATES = 32,    // distinct render states one pass may change
    PASS_SAMPLER_STATES = 16,   // distinct (sampler, state) pairs
    PASS_STAGE_STATES = 16,     // distinct (stage, state) pairs
    PASS_TEXTURE_STAGES = 4,    // texture stages 0 to 3
    PASS_RENDER_TARGETS = 4,    // render targets 0 to 3
};

// What a pass replaced. Lives on the pass's stack between passBegin and passEnd.
struct PassState {
    uint32_t renderCount;
    D3DRENDERSTATETYPE renderType[PASS_RENDER_STATES];
    DWORD renderValue[PASS_RENDER_STATES];
    uint32_t samplerCount;
    DWORD samplerIndex[PASS_SAMPLER_STATES];
    D3DSAMPLERSTATETYPE samplerType[PASS_SAMPLER_STATES];
    DWORD samplerValue[PASS_SAMPLER_STATES];
    uint32_t stageCount;
    DWORD stageIndex[PASS_STAGE_STATES];
    D3DTEXTURESTAGESTATETYPE stageType[PASS_STAGE_STATES];
    DWORD stageValue[PASS_STAGE_STATES];
    uint32_t texturesSaved;                          // bit n: stage n's texture is held below
    IDirect3DBaseTexture9* texture[PASS_TEXTURE_STAGES];
    int targetSaved;                                 // render target 0, its viewport and scissor
    IDirect3DSurface9* target;
    D3DVIEWPORT9 viewport;
    RECT scissor;
    uint32_t extraTargetsSaved;                      // bit n: render target n (1 to 3) is held below
    IDirect3DSurface9* extraTarget[PASS_RENDER_TARGETS];
    int depthStencilSaved;
    IDirect3DSurface9* depthStencil;
    int shaderSaved;
    IDirect3DPixelShader9* shader;
};

// Starts a pass on gDevice: draws the triangle batch under the host's state, empties the record.
void passBegin(PassState* pass);
// Each setter remembers the value in force at its first change of that state in the pass, then
// sets the new one. A state the record has no room for is left as it is.
void passRenderState(PassState* pass, D3DRENDERSTATETYPE type, DWORD value);
// A state and the value a pass gives it, for a pass's tables of states.
struct PassStateValue {
    DWORD state;
    DWORD value;
};
// passRenderState for each of count render states of the table, in its order.
void passRenderStates(PassState* pass, const PassStateValue* list, uint32_t count);
void passSamplerState(PassState* pass, DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
void passStageState(PassState* pass, DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
void passTexture(PassState* pass, DWORD stage, IDirect3DBaseTexture9* texture);
// Binding another render target also saves the viewport and scissor rectangle that the bind resets.
void passRenderTarget(PassState* pass, IDirect3DSurface9* target);
// Render targets 1 to 3 (the T-buffer's sub-buffers), NULL to leave one unbound.
void passExtraRenderTarget(PassState* pass, DWORD index, IDirect3DSurface9* target);
void passDepthStencil(PassState* pass, IDirect3DSurface9* surface);
void passPixelShader(PassState* pass, IDirect3DPixelShader9* shader);
// Puts back everything the pass changed (render target 0 first, then its viewport and scissor,
// targets 1 to 3, the depth surface, textures, shader and states) and releases the references the record held.
void passEnd(PassState* pass);
