// The cache of assembled pixel shaders, keyed by the combine, fog, stipple and lighting state.
// Slots 0 to 2 hold the fixed copy, invert and modulate shaders made at the device open.
#pragma once
#include <d3d9.h>
#include <stdint.h>

enum { SHADER_CACHE_SLOTS = 1000, SHADER_KEY_WORDS = 7 };

struct ShaderCacheEntry {
    uint32_t key[SHADER_KEY_WORDS];
    IDirect3DPixelShader9* shader;
};

extern ShaderCacheEntry gShaderCache[SHADER_CACHE_SLOTS];
