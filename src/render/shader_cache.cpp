// The shader cache and the shader step of the draw path: the key packed from the state that
// chose the fragments, the search, the program text joined from the fragments, assembly into
// the ring of generated slots and the bind.
#include "render/shader_cache.h"
#include "framebuffer/fb_state.h"
#include "render/combine.h"
#include "render/combine_state.h"
#include "render/fog_stipple.h"
#include "render/shader_asm.h"
#include "render/state.h"
#include "device/device.h"
#include <string.h>

ShaderCacheEntry gShaderCache[SHADER_CACHE_SLOTS];
uint32_t gShaderCacheNext;
uint32_t gShaderCacheCurrent;
int32_t gShaderDirty;
uint32_t gDrawKeyBits;
uint32_t gLodBlendKey;
char gFragTexAlphaFixup[100];
char gShaderText[SHADER_TEXT_CHARS];

// ---- Folding arguments to the row of the table their text comes from ----------------------

// Combine functions 0-9 and 16 have rows of their own; every other value shares one.
static uint32_t functionRow(uint32_t function) {
    if (function <= 9) return function;
    if (function == 16) return 10;
    return 11;
}

// Factors 0-5 and 8-13 have rows of their own; 6, 7 and 14 and up share the row of 6.
static uint32_t factorRow(uint32_t factor) {
    if (factor <= 5 || (factor >= 8 && factor <= 13)) return factor;
    return 6;
}

static uint32_t localRow(uint32_t local) { return local <= 1 ? local : 2; }
static uint32_t otherRow(uint32_t other) { return other <= 2 ? other : 3; }
static uint32_t isOne(uint32_t value) { return value == 1 ? 1u : 0u; }
// Extension operands 0-17 index the operand tables; larger values read zero, as 0 does.
static uint32_t operandRow(uint32_t operand) { return operand <= 17 ? operand : 0; }
// Modes 0-3 have texts of their own; 4 and up read zero, as 0 does.
static uint32_t modeRow(uint32_t mode) { return mode <= 3 ? mode : 0; }

// Bit 0 of every unit word tells an extension word (1) from a classic one (0).
static uint32_t classicTmuWord(int tmu) {
    return functionRow(gState.texRgbFunction[tmu]) << 28 |
           factorRow(gState.texRgbFactor[tmu]) << 24 |
           functionRow(gState.texAlphaFunction[tmu]) << 20 |
           factorRow(gState.texAlphaFactor[tmu]) << 16 |
           isOne(gState.texRgbInvert[tmu]) << 15 |
           isOne(gState.texAlphaInvert[tmu]) << 14;
}

static uint32_t classicCombineWord() {
    const uint32_t* a = gState.alphaCombine;
    const uint32_t* c = gState.colorCombine;
    return functionRow(a[0]) << 28 | factorRow(a[1]) << 24 | localRow(a[2]) << 22 |
           otherRow(a[3]) << 20 | isOne(a[4]) << 19 |
           functionRow(c[0]) << 15 | factorRow(c[1]) << 11 | localRow(c[2]) << 9 |
           otherRow(c[3]) << 7 | isOne(c[4]) << 6;
}

static uint32_t extWord(uint32_t a, uint32_t aMode, uint32_t b, uint32_t bMode, uint32_t c,
                        uint32_t cInvert, uint32_t d, uint32_t dInvert, uint32_t shift, uint32_t invert) {
    return operandRow(a) << 27 | modeRow(aMode) << 25 | operandRow(b) << 20 | modeRow(bMode) << 18 |
           operandRow(c) << 13 | isOne(cInvert) << 12 | operandRow(d) << 7 | isOne(dInvert) << 6 |
           ((shift >> 1) & 1u) << 5 | isOne(invert) << 4 | 1u;
}

static uint32_t texColorExtWord(int t) {
    return extWord(gTexColorCombineExtA[t], gTexColorCombineExtAMode[t], gTexColorCombineExtB[t],
                   gTexColorCombineExtBMode[t], gTexColorCombineExtC[t], gTexColorCombineExtCInvert[t],
                   gTexColorCombineExtD[t], gTexColorCombineExtDInvert[t], gTexColorCombineExtShift[t],
                   gTexColorCombineExtInvert[t]);
}

static uint32_t texAlphaExtWord(int t) {
    return extWord(gTexAlphaCombineExtA[t], gTexAlphaCombineExtAMode[t], gTexAlphaCombineExtB[t],
                   gTexAlphaCombineExtBMode[t], gTexAlphaCombineExtC[t], gTexAlphaCombineExtCInvert[t],
                   gTexAlphaCombineExtD[t], gTexAlphaCombineExtDInvert[t], gTexAlphaCombineExtShift[t],
                   gTexAlphaCombineExtInvert[t]);
}

// The fog fragment has four texts: none, plain, ADD2 and MULT2.
static uint32_t fogRow(uint32_t mode) {
    const uint32_t m = mode & 0xFFu;
    if ((m & 3u) == 0) return 0;
    if (m & 4u) return 2;
    if (m & 8u) return 3;
    return 1;
}

// The draw path's fix-up text is not told apart by its key value alone (the same value comes
// with either TMU's texel as the source), so each distinct text gets a number of its own.
enum { FIXUP_TEXTS = 16, FIXUP_UNKNOWN = 0xFF };
static char gFixupTexts[FIXUP_TEXTS][sizeof(gFragTexAlphaFixup)];
static uint32_t gFixupTextCount;

static uint32_t fixupTextNumber() {
    char text[sizeof(gFragTexAlphaFixup)];
    const size_t n = strnlen(gFragTexAlphaFixup, sizeof(text) - 1);
    memcpy(text, gFragTexAlphaFixup, n);
    text[n] = '\0';
    if (n == 0) return 0;
    for (uint32_t i = 0; i < gFixupTextCount; i++) {
        if (strcmp(gFixupTexts[i], text) == 0) return i + 1;
    }
    if (gFixupTextCount < FIXUP_TEXTS) {
        memcpy(gFixupTexts[gFixupTextCount], text, n + 1);
        return ++gFixupTextCount;
    }
    return FIXUP_UNKNOWN;
}

void buildShaderKey(uint32_t key[SHADER_KEY_WORDS]) {
    key[0] = gTmu0RgbExtActive == 1 ? texColorExtWord(0) : classicTmuWord(0);
    key[1] = gTmu0AlphaExtActive == 1 ? texAlphaExtWord(0) : classicTmuWord(0);
    key[2] = gTmu1RgbExtActive == 1 ? texColorExtWord(1) : classicTmuWord(1);
    key[3] = gTmu1AlphaExtActive == 1 ? texAlphaExtWord(1) : classicTmuWord(1);
    key[4] = gColorCombineExtActive == 1
                 ? extWord(gColorCombineExtA, gColorCombineExtAMode, gColorCombineExtB,
                           gColorCombineExtBMode, gColorCombineExtC, gColorCombineExtCInvert,
                           gColorCombineExtD, gColorCombineExtDInvert, gColorCombineExtShift,
                           gColorCombineExtInvert)
                 : classicCombineWord();
    key[5] = gAlphaCombineExtActive == 1
                 ? extWord(gAlphaCombineExtA, gAlphaCombineExtAMode, gAlphaCombineExtB,
                           gAlphaCombineExtBMode, gAlphaCombineExtC, gAlphaCombineExtCInvert,
                           gAlphaCombineExtD, gAlphaCombineExtDInvert, gAlphaCombineExtShift,
                           gAlphaCombineExtInvert)
                 : classicCombineWord();
    key[6] = isOne(gState.alphaControlsItrgbLighting) << 31 | (gStippleMode != 0 ? 1u : 0u) << 30 |
             fogRow(gState.fogMode) << 28 | (gTBufferActive == 1 ? 1u : 0u) << 27 |
             (gDrawKeyBits & 0xFFu) << 16 | (gLodBlendKey & 0xFFu) << 8 | fixupTextNumber();
}

size_t buildShaderText(char* out, size_t capacity) {
    if (out == NULL || capacity == 0) {
        return 0;
    }
    out[0] = '\0';
    appendText(out, capacity,
               "ps_2_0\n"
               "dcl_2d s0\ndcl_2d s1\ndcl_2d s2\n"
               "dcl t0.xy\ndcl t1.xy\ndcl t2.xy\n"
               "dcl v0\ndcl v1\n"
               "def c5, 0.0, 0.0, 0.0, 0.0\ndef c6, 1.0, 1.0, 1.0, 1.0\n"
               "texld r0, t0, s0\ntexld r1, t1, s1\ntexld r11, t2, s2\n"
               "mov r10, v0\n");
    const char* const fragments[] = {
        gFragTmu1Rgb, gFragTmu1Alpha, gFragTmu0Rgb, gFragTmu0Alpha, gFragColorCombine,
        gFragAlphaCombine, gFragItrgbLighting, gFragStipple, gFragTexAlphaFixup, gFragFog,
    };
    const size_t sizes[] = {
        sizeof(gFragTmu1Rgb), sizeof(gFragTmu1Alpha), sizeof(gFragTmu0Rgb), sizeof(gFragTmu0Alpha),
        sizeof(gFragColorCombine), sizeof(gFragAlphaCombine), sizeof(gFragItrgbLighting),
        sizeof(gFragStipple), sizeof(gFragTexAlphaFixup), sizeof(gFragFog),
    };
    char bounded[FRAGMENT_UNIT_CHARS];
    for (size_t i = 0; i < sizeof(fragments) / sizeof(fragments[0]); i++) {
        // A buffer is read no further than its own size, terminated or not.
        size_t n = strnlen(fragments[i], sizes[i]);
        if (n >= sizeof(bounded)) n = sizeof(bounded) - 1;
        memcpy(bounded, fragments[i], n);
        bounded[n] = '\0';
        appendText(out, capacity, bounded);
    }
    appendText(out, capacity, "mov oC0, r10\n");
    if (gTBufferActive == 1) {
        appendText(out, capacity, "mov oC1, r10\nmov oC2, r10\nmov oC3, r10");
    }
    return strlen(out);
}

int findCachedShader(const uint32_t key[SHADER_KEY_WORDS]) {
    const uint32_t end = gShaderCacheNext <= SHADER_CACHE_SLOTS ? gShaderCacheNext : (uint32_t)SHADER_CACHE_SLOTS;
    for (uint32_t i = SHADER_FIRST_GENERATED_SLOT; i < end; i++) {
        if (memcmp(gShaderCache[i].key, key, sizeof(gShaderCache[i].key)) == 0) {
            return (int)i;
        }
    }
    return -1;
}

void bindCombineShader() {
    if (gDevice == NULL) {
        return;
    }
    uint32_t key[SHADER_KEY_WORDS];
    buildShaderKey(key);
    // A fix-up text without a number of its own is never looked up: it is assembled afresh.
    const int found = (key[6] & 0xFFu) == FIXUP_UNKNOWN ? -1 : findCachedShader(key);
    if (found >= 0 && gShaderCache[found].shader != NULL) {
        gDevice->SetPixelShader(gShaderCache[found].shader);
        gShaderCacheCurrent = (uint32_t)found;
        gShaderDirty = 0;
        return;
    }
    buildShaderText(gShaderText, sizeof(gShaderText));
    // Generated shaders never go into the fixed slots, whatever the insertion index holds.
    uint32_t slot = gShaderCacheNext;
    if (slot < SHADER_FIRST_GENERATED_SLOT || slot >= SHADER_CACHE_SLOTS) {
        slot = SHADER_FIRST_GENERATED_SLOT;
    }
    ShaderCacheEntry& entry = gShaderCache[slot];
    if (entry.shader != NULL) {
        entry.shader->Release();
        entry.shader = NULL;
    }
    assemblePixelShader(gShaderText, &entry.shader);
    gDevice->SetPixelShader(entry.shader);
    gShaderCacheCurrent = slot;
    memcpy(entry.key, key, sizeof(entry.key));
    gShaderCacheNext = slot + 1 == SHADER_CACHE_SLOTS ? (uint32_t)SHADER_FIRST_GENERATED_SLOT : slot + 1;
    gShaderDirty = 0;
}
