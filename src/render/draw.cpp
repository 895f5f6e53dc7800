// grDrawTriangle: converts the host's vertices, checks the bound textures, applies the LOD
// blend, chroma alpha-test override and two-pass fog, binds the shader and appends to the batch.
// State it changes itself reaches the device only after the batch drawn under the old state.
#pragma GCC target("sse2")
#include "render/draw.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/device.h"
#include "device/present.h"
#include "device/probes.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/combine.h"
#include "render/combine_state.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include "render/vertex.h"
#include "texture/texture_memory.h"
#include <windows.h>
#include <d3d9.h>
#include <string.h>
#include <emmintrin.h>

int32_t gTwoPassFog;
uint32_t gLastDrawMode = 0xFF;

enum : uint32_t { FOG_MULT2_BIT = 8 };   // GR_FOG_MULT2 in the normalised fog mode

// True while the second pass of a two-pass fogged triangle runs: it never starts a third.
static bool gInSecondFogPass;

int64_t boundTextureIndex(int tmu) {
    const int64_t address = gState.texSourceAddress[tmu & 1];
    return gTextureUMA == 1 ? address : (int64_t)(tmu & 1) * TEX_TMU_SPAN + address;
}

int tmuInUse(int tmu) {
    if (tmu == 0) {
        return !(gState.texRgbFunction[0] == GR_COMBINE_FUNCTION_SCALE_OTHER &&
                 gState.texRgbFactor[0] == GR_COMBINE_FACTOR_ONE &&
                 gState.texAlphaFunction[0] == GR_COMBINE_FUNCTION_SCALE_OTHER &&
                 gState.texAlphaFactor[0] == GR_COMBINE_FACTOR_ONE && gTmu0RgbExtActive != 1 &&
                 gTmu0AlphaExtActive != 1);
    }
    return !(gState.texRgbFunction[0] == GR_COMBINE_FUNCTION_LOCAL &&
             gState.texRgbFactor[0] == GR_COMBINE_FACTOR_ZERO &&
             gState.texAlphaFunction[0] == GR_COMBINE_FUNCTION_LOCAL &&
             gState.texAlphaFactor[0] == GR_COMBINE_FACTOR_ZERO && gTmu1RgbExtActive != 1 &&
             gTmu1AlphaExtActive != 1);
}

// The per-TMU pass, run by the conversion when the combine units read textures: every bound
// record in use is checked (and re-converted when its tables or chroma state went stale) and
// gives the aspect ratio its coordinates are scaled by.
static void prepareBoundTextures(ConvertOptions* options) {
    for (int t = 0; t < 2; ++t) {
        options->tmuBound[t] = 0;
        options->tmuAspect[t] = 0;
        TexRecord* record = texRecordAt(boundTextureIndex(t));
        if (record == NULL || !tmuInUse(t)) {
            continue;
        }
        int32_t aspect = 0;
        record = texRecordRefreshForDraw(record, t, &aspect);
        if (record != NULL) {
            options->tmuBound[t] = 1;
            options->tmuAspect[t] = aspect;
        }
    }
    gTexStateDirty[0] = 0;
    gTexStateDirty[1] = 0;
}

void applyLodBlend() {
    uint32_t key = 0;
    if (gState.texRgbFunction[0] == GR_COMBINE_FUNCTION_BLEND && gState.texRgbFactor[0] == GR_COMBINE_FACTOR_LOD_FRACTION &&
        gState.texAlphaFunction[0] == GR_COMBINE_FUNCTION_BLEND && gState.texAlphaFactor[0] == GR_COMBINE_FACTOR_LOD_FRACTION) {
        // The finer level decides which TMU's texel TMU0 hands on.
        key = gTexMultibaseLod[1] < gTexMultibaseLod[0] ? 1u : 2u;
        strcpy(gFragTmu0Rgb, key == 1 ? "mov r4, r0\n" : "mov r4, r1\n");
        gFragTmu0Alpha[0] = '\0';
    }
    if (key != gLodBlendKey) {
        gLodBlendKey = key;
        gShaderDirty = 1;
    }
}

// The alpha test as the override wants it on the device. Each change first draws what the
// batch holds, which was meant for the test the device had until now.
static void alphaTestEnable() {
    if (gAlphaFuncShadow == GR_CMP_ALWAYS) {
        flushTriangleBatch();
        gDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        gAlphaFuncShadow = GR_CMP_NEVER;
    }
}

static void forceAlphaTest(uint32_t glideFunction, D3DCMPFUNC d3dFunction, uint8_t ref) {
    if (gAlphaFuncShadow != glideFunction) {
        flushTriangleBatch();
        gDevice->SetRenderState(D3DRS_ALPHAFUNC, d3dFunction);
        gAlphaFuncShadow = glideFunction;
    }
    if (gAlphaRefShadow != ref) {
        flushTriangleBatch();
        gDevice->SetRenderState(D3DRS_ALPHAREF, ref);
        gAlphaRefShadow = ref;
    }
}

static void forceNotEqualZero() {
    alphaTestEnable();
    forceAlphaTest(GR_CMP_NOTEQUAL, D3DCMP_NOTEQUAL, 0);
}

// The host's own alpha test comes back; its setters draw the batch before they change it.
void restoreAlphaTest() {
    const int32_t force = gForceState;
    if (gState.alphaTestFunction != gAlphaFuncShadow) {
        gForceState = 1;
        grAlphaTestFunction(gState.alphaTestFunction);
        gForceState = force;
    }
    if (gState.alphaTestRef != gAlphaRefShadow) {
        gForceState = 1;
        grAlphaTestReferenceValue(gState.alphaTestRef);
        gForceState = force;
    }
}

static bool byteBetween(uint8_t value, uint8_t a, uint8_t b) {
    return a <= b ? (value >= a && value <= b) : (value >= b && value <= a);
}

static bool constantColorIsKeyed() {
    if (gState.chromakeyMode == 1 && gState.chromakeyValue == gState.constantColor) {
        return true;
    }
    const uint8_t* c = gState.constantColorBytes;
    return gChromaRangeMode == 1 && byteBetween(c[0], gChromaRangeMinR, gChromaRangeMaxR) &&
           byteBetween(c[1], gChromaRangeMinG, gChromaRangeMaxG) && byteBetween(c[2], gChromaRangeMinB, gChromaRangeMaxB);
}

// Keyed texels of the bound texture the colour comes from: the fix-up's line and value by the
// blend, with the test forced to suit it. Returns the fix-up value, or -1 when nothing applies.
static int texturedChromaFixup() {
    if (gState.texSourceSet != 1 ||
        !(gState.colorCombine[3] == GR_COMBINE_OTHER_TEXTURE || gState.colorCombine[1] == GR_COMBINE_FACTOR_TEXTURE_RGB)) {
        return -1;
    }
    int source = 0;
    TexRecord* record = NULL;
    if (gState.texAlphaFunction[0] == GR_COMBINE_FUNCTION_SCALE_OTHER && gState.texAlphaFactor[0] == GR_COMBINE_FACTOR_ONE) {
        record = texRecordAt(boundTextureIndex(1));
        source = record != NULL ? 1 : 0;
    }
    if (source == 0) {
        record = texRecordAt(boundTextureIndex(0));
    }
    if (record == NULL || texRecordKeyedTexels(record) <= 0) {
        return -1;
    }
    strcpy(gFragTexAlphaFixup, source == 1 ? "mov r8, r0\n" : "mov r8, r1\n");
    alphaTestEnable();
    const uint32_t src = gState.blendFactors[0], dst = gState.blendFactors[1];
    int value;
    if (src == GR_BLEND_SRC_ALPHA && (dst == GR_BLEND_ZERO || dst == GR_BLEND_ONE_MINUS_SRC_ALPHA)) {
        forceNotEqualZero();
        value = gState.alphaCombine[3] == GR_COMBINE_OTHER_TEXTURE ? 0 : 1;
    } else if ((src == GR_BLEND_SRC_ALPHA && dst == GR_BLEND_ONE) || (src == GR_BLEND_ONE && dst == GR_BLEND_ONE_MINUS_SRC_ALPHA) ||
               (src == GR_BLEND_ONE_MINUS_SRC_ALPHA && dst == GR_BLEND_SRC_ALPHA)) {
        forceNotEqualZero();
        value = 1;
    } else if (src == GR_BLEND_ONE && (dst == GR_BLEND_ONE || dst == GR_BLEND_ONE_MINUS_SRC_COLOR)) {
        forceNotEqualZero();
        value = 2;
    } else {
        forceAlphaTest(GR_CMP_GREATER, D3DCMP_GREATER, 120);
        value = 2;
    }
    strcat(gFragTexAlphaFixup, value == 1 ? "mul r9.a, r9, r8\n" : value == 2 ? "mov r9.a, r8\n" : "");
    // The keyed texel's TMU is part of the shader's text, so it is part of its key as well.
    return value != 0 && source == 1 ? value | 4 : value;
}

void applyChromaOverride(DeviceVertex v[3]) {
    gFragTexAlphaFixup[0] = '\0';
    int value = 0;
    const bool chromaOn = gState.chromakeyMode == 1 || gChromaRangeMode == 1 || gTexChromaMode[0] == 1 || gTexChromaMode[1] == 1;
    if (!chromaOn) {
        restoreAlphaTest();
    } else if (gState.colorCombine[0] == GR_COMBINE_FUNCTION_LOCAL && gState.colorCombine[2] == GR_COMBINE_LOCAL_CONSTANT) {
        if (constantColorIsKeyed()) {
            for (int i = 0; i < 3; ++i) {
                v[i].diffuse &= 0x00FFFFFFu;
            }
            forceNotEqualZero();
        } else {
            restoreAlphaTest();
        }
    } else {
        value = texturedChromaFixup();
        if (value < 0) {
            gFragTexAlphaFixup[0] = '\0';
            value = 0;
            restoreAlphaTest();
        }
    }
    if ((uint32_t)value != gDrawKeyBits) {
        gDrawKeyBits = (uint32_t)value;
        gShaderDirty = 1;
    }
}

void appendTriangle(const DeviceVertex v[3]) {
    if (gBatchTriangleCount >= BATCH_TRIANGLES) {
        flushTriangleBatch();   // never past the end, whoever filled the batch
    }
    // Nine 16-byte moves: a string copy costs more than the copy itself at this size.
    const __m128i* from = (const __m128i*)v;
    __m128i* to = (__m128i*)&gBatchVertices[gBatchTriangleCount * 3];
    for (int i = 0; i < (int)(3 * sizeof(DeviceVertex) / 16); ++i) {
        _mm_storeu_si128(to + i, _mm_loadu_si128(from + i));
    }
    if (++gBatchTriangleCount == BATCH_TRIANGLES) {
        flushTriangleBatch();
    }
}

void twoPassFogSetUp() {
    const uint32_t* blend = gState.blendFactors;
    if (gTwoPassFog == 0) {
        if ((gState.fogMode & FOG_MULT2_BIT) != 0 && blend[1] == GR_BLEND_PREFOG_COLOR) {
            grFogMode(0);
            grAlphaBlendFunction(GR_BLEND_ZERO, GR_BLEND_PREFOG_COLOR, blend[2], blend[3]);
            gTwoPassFog = 1;
        }
    } else {
        grFogMode(GR_FOG_WITH_TABLE_ON_Q | GR_FOG_MULT2);
        grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE_MINUS_SRC_COLOR, blend[2], blend[3]);
        gTwoPassFog = 0;
    }
}

void twoPassFogRestoreBlend() {
    if ((gState.fogMode & FOG_MULT2_BIT) != 0 && gState.blendFactors[1] == GR_BLEND_ONE_MINUS_SRC_COLOR) {
        grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_PREFOG_COLOR, gState.blendFactors[2], gState.blendFactors[3]);
    }
}

// Points the two texture stages at their coordinate sets: stage 0 (TMU1) reads the second set,
// stage 1 (TMU0) the first.
void selectTexCoordSets() {
    if (gStage0TexCoordIndex != 1) {
        flushTriangleBatch();
        gDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
        gStage0TexCoordIndex = 1;
    }
    if (gStage1TexCoordIndex != 0) {
        flushTriangleBatch();
        gDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        gStage1TexCoordIndex = 0;
    }
}

extern "C" void GLIDE_API grDrawTriangle(const void* a, const void* b, const void* c) {
    apiEnter("grDrawTriangle()");
    if (gDevice == NULL) {   // before the open, after the close: nothing to draw on
        apiLeave();
        return;
    }
    flushPendingLfbWrites();

    const void* host[3] = {a, b, c};
    ConvertOptions options;
    options.primitive = CONVERT_TRIANGLE;
    options.twoPassFog = gTwoPassFog;
    options.tmuBound[0] = options.tmuBound[1] = 0;
    options.tmuAspect[0] = options.tmuAspect[1] = 0;
    options.prepareTextures = prepareBoundTextures;
    DeviceVertex v[3];
    if (!convertVertices(host, 3, v, &options)) {
        apiLeave();   // a vertex that cannot be read, or a position that is not finite
        return;
    }

    applyLodBlend();
    applyChromaOverride(v);
    twoPassFogSetUp();
    selectTexCoordSets();
    if (gPixelShaderAvailable == 1 && gShaderDirty == 1) {
        // The batch was drawn with the shader bound until now.
        flushTriangleBatch();
        bindCombineShader();
    }
    appendTriangle(v);

    if (gTwoPassFog == 1 && !gInSecondFogPass) {
        // The unfogged pass is in the batch; the fogged one follows with the same vertices.
        flushTriangleBatch();
        gInSecondFogPass = true;
        grDrawTriangle(a, b, c);
        gInSecondFogPass = false;
    } else {
        twoPassFogRestoreBlend();
    }
    markRenderBufferChanged(1, 1, 1);
    gLastDrawMode = 0xFF;
    apiLeave();
}
