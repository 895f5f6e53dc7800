// The save-and-restore record of the library's own drawing passes: each change reads the value
// in force once, and the end of the pass writes every remembered value back.
#include "framebuffer/pass_state.h"
#include "device/batch.h"
#include "device/device.h"
#include <string.h>

// Setters share one pattern: look for the state in the record, read and store the device's value
// if it is not there yet, then set the new one. passEnd replays what was stored, so a pass must
// run passBegin, its setters and passEnd in that order on the same record. The flush comes before
// any setter because triangles still waiting in the batch would otherwise be drawn with the pass's
// own states.
void passBegin(PassState* pass) {
    memset(pass, 0, sizeof(*pass));
    flushTriangleBatch();
}

void passRenderState(PassState* pass, D3DRENDERSTATETYPE type, DWORD value) {
    uint32_t i = 0;
    // A linear search suffices for at most 32 entries. Ending with i equal to renderCount means
    // the type is new, and i is then also the free slot.
    while (i < pass->renderCount && pass->renderType[i] != type) {
        ++i;
    }
    if (i == pass->renderCount) {
        // A full record refuses only new types: with 32 stored, a 33rd type is dropped, while one
        // already stored can still be changed.
        if (i == PASS_RENDER_STATES) {
            return;
        }
        DWORD old = 0;
        if (FAILED(gDevice->GetRenderState(type, &old))) {
            return;   // a state the device cannot report is not changed either
        }
        pass->renderType[i] = type;
        pass->renderValue[i] = old;
        // The count grows only after a successful read, so passEnd never writes back a value that
        // was not read.
        pass->renderCount = i + 1;
    }
    gDevice->SetRenderState(type, value);
}

void passRenderStates(PassState* pass, const PassStateValue* list, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        passRenderState(pass, (D3DRENDERSTATETYPE)list[i].state, list[i].value);
    }
}

void passSamplerState(PassState* pass, DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    uint32_t i = 0;
    // Sampler and type together form the key, so the same filter state on samplers 0 and 1 takes
    // two of the 16 entries.
    while (i < pass->samplerCount && !(pass->samplerIndex[i] == sampler && pass->samplerType[i] == type)) {
        ++i;
    }
    if (i == pass->samplerCount) {
        if (i == PASS_SAMPLER_STATES) {
            return;
        }
        DWORD old = 0;
        if (FAILED(gDevice->GetSamplerState(sampler, type, &old))) {
            return;
        }
        pass->samplerIndex[i] = sampler;
        pass->samplerType[i] = type;
        pass->samplerValue[i] = old;
        pass->samplerCount = i + 1;
    }
    gDevice->SetSamplerState(sampler, type, value);
}

void passStageState(PassState* pass, DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    uint32_t i = 0;
    // Keyed by stage and type. The fixed-function T-buffer resolve, for example, uses 9 of the 16
    // entries: seven on stage 0 and two on stage 1.
    while (i < pass->stageCount && !(pass->stageIndex[i] == stage && pass->stageType[i] == type)) {
        ++i;
    }
    if (i == pass->stageCount) {
        if (i == PASS_STAGE_STATES) {
            return;
        }
        DWORD old = 0;
        if (FAILED(gDevice->GetTextureStageState(stage, type, &old))) {
            return;
        }
        pass->stageIndex[i] = stage;
        pass->stageType[i] = type;
        pass->stageValue[i] = old;
        pass->stageCount = i + 1;
    }
    gDevice->SetTextureStageState(stage, type, value);
}

void passTexture(PassState* pass, DWORD stage, IDirect3DBaseTexture9* texture) {
    // Keeps the index inside texture[], which has four slots.
    if (stage >= PASS_TEXTURE_STAGES) {
        return;
    }
    // Stage 2 gives bit 4. The bit is what marks a slot as saved, since a NULL pointer can also
    // mean that no texture was bound.
    const uint32_t bit = 1u << stage;
    if ((pass->texturesSaved & bit) == 0) {
        IDirect3DBaseTexture9* old = NULL;
        if (FAILED(gDevice->GetTexture(stage, &old))) {
            return;
        }
        pass->texture[stage] = old;   // the reference GetTexture took is dropped at the end
        pass->texturesSaved |= bit;
    }
    gDevice->SetTexture(stage, texture);
}

void passRenderTarget(PassState* pass, IDirect3DSurface9* target) {
    if (!pass->targetSaved) {
        IDirect3DSurface9* old = NULL;
        if (FAILED(gDevice->GetRenderTarget(0, &old))) {
            return;
        }
        pass->target = old;
        // Both must be read before the bind below, which resets them to cover the whole new
        // target.
        gDevice->GetViewport(&pass->viewport);
        gDevice->GetScissorRect(&pass->scissor);
        pass->targetSaved = 1;
    }
    gDevice->SetRenderTarget(0, target);
}

void passExtraRenderTarget(PassState* pass, DWORD index, IDirect3DSurface9* target) {
    // Target 0 is refused here because its viewport and scissor have to be saved with it, which
    // passRenderTarget does.
    if (index == 0 || index >= PASS_RENDER_TARGETS) {
        return;
    }
    const uint32_t bit = 1u << index;
    if ((pass->extraTargetsSaved & bit) == 0) {
        IDirect3DSurface9* old = NULL;
        const HRESULT hr = gDevice->GetRenderTarget(index, &old);
        // D3DERR_NOTFOUND is an answer, not a failure: nothing is bound at this index, and passEnd
        // unbinds it again. Other errors leave the target unchanged.
        if (FAILED(hr) && hr != D3DERR_NOTFOUND) {
            return;
        }
        pass->extraTarget[index] = SUCCEEDED(hr) ? old : NULL;   // NULL when none was bound
        pass->extraTargetsSaved |= bit;
    }
    gDevice->SetRenderTarget(index, target);
}

void passDepthStencil(PassState* pass, IDirect3DSurface9* surface) {
    if (!pass->depthStencilSaved) {
        IDirect3DSurface9* old = NULL;
        HRESULT hr = gDevice->GetDepthStencilSurface(&old);
        if (FAILED(hr) && hr != D3DERR_NOTFOUND) {
            return;
        }
        pass->depthStencil = old;   // NULL when none was bound
        pass->depthStencilSaved = 1;
    }
    gDevice->SetDepthStencilSurface(surface);
}

void passPixelShader(PassState* pass, IDirect3DPixelShader9* shader) {
    if (!pass->shaderSaved) {
        IDirect3DPixelShader9* old = NULL;
        if (FAILED(gDevice->GetPixelShader(&old))) {
            return;
        }
        // NULL here means the fixed-function pipeline was in use; otherwise the record holds a
        // reference until passEnd.
        pass->shader = old;
        pass->shaderSaved = 1;
    }
    gDevice->SetPixelShader(shader);
}

void passEnd(PassState* pass) {
    if (pass->targetSaved) {
        // The bind has to come first, because it would overwrite a viewport and scissor restored
        // before it.
        gDevice->SetRenderTarget(0, pass->target);
        gDevice->SetViewport(&pass->viewport);
        gDevice->SetScissorRect(&pass->scissor);
        if (pass->target != NULL) {
            // The device keeps its own reference to what is bound, so the record's can go once the
            // surface is set again.
            pass->target->Release();
        }
    }
    for (DWORD index = 1; index < PASS_RENDER_TARGETS; ++index) {
        if ((pass->extraTargetsSaved & (1u << index)) != 0) {
            gDevice->SetRenderTarget(index, pass->extraTarget[index]);
            if (pass->extraTarget[index] != NULL) {
                pass->extraTarget[index]->Release();
            }
        }
    }
    if (pass->depthStencilSaved) {
        gDevice->SetDepthStencilSurface(pass->depthStencil);
        if (pass->depthStencil != NULL) {
            pass->depthStencil->Release();
        }
    }
    for (DWORD stage = 0; stage < PASS_TEXTURE_STAGES; ++stage) {
        if ((pass->texturesSaved & (1u << stage)) != 0) {
            gDevice->SetTexture(stage, pass->texture[stage]);
            if (pass->texture[stage] != NULL) {
                pass->texture[stage]->Release();
            }
        }
    }
    if (pass->shaderSaved) {
        gDevice->SetPixelShader(pass->shader);
        if (pass->shader != NULL) {
            pass->shader->Release();
        }
    }
    // Each type is stored once with its value from before the pass, so one write restores it
    // however often the pass changed it.
    for (uint32_t i = 0; i < pass->renderCount; ++i) {
        gDevice->SetRenderState(pass->renderType[i], pass->renderValue[i]);
    }
    for (uint32_t i = 0; i < pass->samplerCount; ++i) {
        gDevice->SetSamplerState(pass->samplerIndex[i], pass->samplerType[i], pass->samplerValue[i]);
    }
    for (uint32_t i = 0; i < pass->stageCount; ++i) {
        gDevice->SetTextureStageState(pass->stageIndex[i], pass->stageType[i], pass->stageValue[i]);
    }
    // Clears the released pointers along with the flags and counts, so a repeated passEnd would
    // restore and release nothing.
    memset(pass, 0, sizeof(*pass));
}
