// The cache of assembled pixel shaders, keyed by the combine, fog, stipple and lighting state.
// Slots 0 to 2 hold the fixed copy, invert and modulate shaders made at the device open.
#pragma once
#include <d3d9.h>
#include <stddef.h>
#include <stdint.h>
#include "framebuffer/fb_state.h"

enum { SHADER_CACHE_SLOTS = 1000, SHADER_KEY_WORDS = 7, SHADER_FIRST_GENERATED_SLOT = 3 };

struct ShaderCacheEntry {
    uint32_t key[SHADER_KEY_WORDS];
    IDirect3DPixelShader9* shader;
};

extern ShaderCacheEntry gShaderCache[SHADER_CACHE_SLOTS];
// Slot the next generated shader goes into (3 to 999, wrapping to 3) and slot bound last.
extern uint32_t gShaderCacheNext;
extern uint32_t gShaderCacheCurrent;
// 1 when a fragment or key input changed since the last bind.
extern int32_t gShaderDirty;

// Key inputs and the fix-up fragment written by the draw path and the T-buffer.
extern uint32_t gDrawKeyBits;
extern uint32_t gLodBlendKey;
// gTBufferActive lives with the frame-buffer switches (framebuffer/fb_state.h).
extern char gFragTexAlphaFixup[100];

// Room for the longest program: the fixed lines plus every fragment buffer full.
enum { SHADER_TEXT_CHARS = 320 + 6 * 252 + 4 * 100 };
extern char gShaderText[SHADER_TEXT_CHARS];

// Packs the state that chose the fragments; every field is folded to the table row its text
// comes from and has bits of its own, so two keys are equal only when the texts are. The
// fix-up fragment enters as a number per distinct text (0 empty, 0xFF once 16 texts are known:
// such a key is never looked up).
void buildShaderKey(uint32_t key[SHADER_KEY_WORDS]);
// Joins the fixed prologue, the fragments and the outputs; returns the text's length.
size_t buildShaderText(char* out, size_t capacity);
// Slot of the first generated entry (3 up to gShaderCacheNext - 1) with this key, or -1.
int findCachedShader(const uint32_t key[SHADER_KEY_WORDS]);
// Finds or assembles the shader for the current fragments and binds it. Callers run it when
// gPixelShaderAvailable and gShaderDirty are both 1.
void bindCombineShader();
