// The Glide state record: 107 words that grGlideGetState saves and grGlideSetState restores,
// laid out word for word as the host's opaque block, plus the flags shared by every setter.
#pragma once
#include <stddef.h>
#include <stdint.h>

// One Glide vertex parameter of the host's layout: the mode as given (GR_PARAM_ENABLE 1,
// GR_PARAM_DISABLE 0) and the low 8 bits of the byte offset (word-sized: upper bytes unused).
struct VertexLayoutEntry {
    uint32_t mode;
    uint8_t offset;
    uint8_t offsetUnused[3];
};

enum {
    LAYOUT_XY, LAYOUT_Z, LAYOUT_W, LAYOUT_Q, LAYOUT_FOG_EXT, LAYOUT_A, LAYOUT_RGB, LAYOUT_PARGB,
    LAYOUT_ST0, LAYOUT_ST1, LAYOUT_ST2, LAYOUT_Q0, LAYOUT_Q1, LAYOUT_Q2, LAYOUT_ENTRIES
};

// Byte fields sit in the low byte of their word; the rest of the word is left as it was.
struct GlideState {
    uint32_t origin;                     // 0
    uint32_t cullMode;                   // 1
    int32_t viewport[4];                 // 2-5: x, y, width, height
    uint32_t clipWindow[4];              // 6-9: minx, miny, maxx, maxy
    uint32_t coordinateSpace;            // 10
    uint32_t colorMask[2];               // 11-12: rgb, alpha
    uint32_t depthFunction;              // 13
    uint32_t depthMask;                  // 14
    int16_t depthBiasLevel;              // 15 (low 16 bits)
    uint16_t depthBiasUnused;
    uint32_t depthBufferMode;            // 16
    uint32_t lfbLockType;                // 17
    uint8_t lfbLockBuffer;               // 18, byte 0
    uint8_t backBuffer;                  // 18, byte 1
    uint8_t renderBuffer;                // 18, byte 2
    uint8_t bufferWordUnused;
    uint32_t lfbWriteMode;               // 19
    uint32_t lfbOrigin;                  // 20
    uint8_t lfbBytesPerPixel;            // 21
    uint8_t lfbBytesPerPixelUnused[3];
    uint32_t lfbStride;                  // 22
    uint8_t lfbPixelPipeline;            // 23
    uint8_t lfbPixelPipelineUnused[3];
    uint32_t ditherMode;                 // 24
    uint32_t fogMode;                    // 25
    uint32_t fogColor;                   // 26
    uint8_t fogColorBytes[3];            // 27: r, g, b
    uint8_t fogColorBytesUnused;
    uint32_t chromakeyMode;              // 28
    uint32_t chromakeyValue;             // 29
    uint8_t chromakeyBytes[3];           // 30: r, g, b
    uint8_t chromakeyBytesUnused;
    uint32_t constantColor;              // 31
    uint8_t constantColorBytes[4];       // 32: r, g, b, a
    uint32_t colorCombine[5];            // 33-37: function, factor, local, other, invert
    uint32_t alphaCombine[5];            // 38-42
    uint32_t alphaBlendEnabled;          // 43
    uint32_t blendFactors[4];            // 44-47: rgbSrc, rgbDst, alphaSrc, alphaDst
    uint32_t alphaTestFunction;          // 48
    uint8_t alphaTestRef;                // 49
    uint8_t alphaTestRefUnused[3];
    uint32_t alphaControlsItrgbLighting; // 50
    uint32_t texRgbFunction[2];          // 51-52, by TMU
    uint32_t texRgbFactor[2];            // 53-54
    uint32_t texAlphaFunction[2];        // 55-56
    uint32_t texAlphaFactor[2];          // 57-58
    uint32_t texRgbInvert[2];            // 59-60
    uint32_t texAlphaInvert[2];          // 61-62
    uint32_t texSourceSet;               // 63
    uint32_t texClampS[2];               // 64-65
    uint32_t texClampT[2];               // 66-67
    uint32_t texMipMapMode[2];           // 68-69
    uint32_t texMinFilter[2];            // 70-71
    uint32_t texMagFilter[2];            // 72-73
    uint32_t texMultibase[2];            // 74-75
    int32_t texSourceAddress[2];         // 76-77
    uint32_t nccTable;                   // 78
    VertexLayoutEntry vertexLayout[LAYOUT_ENTRIES];   // 79-106
};

enum {
    GLIDE_STATE_WORDS = 107,
    GLIDE_STATE_BYTES = GLIDE_STATE_WORDS * 4,
    GLIDE_STATE_BLOCK_BYTES = 624,       // what grGet reports hosts must allocate
    VERTEX_LAYOUT_BYTES = LAYOUT_ENTRIES * 8,
};

static_assert(sizeof(VertexLayoutEntry) == 8, "layout entry is two words");
static_assert(sizeof(GlideState) == GLIDE_STATE_BYTES, "state record is 107 words");
static_assert(offsetof(GlideState, viewport) == 2 * 4, "viewport at word 2");
static_assert(offsetof(GlideState, depthBiasLevel) == 15 * 4, "depth bias at word 15");
static_assert(offsetof(GlideState, lfbLockBuffer) == 18 * 4, "buffer indexes at word 18");
static_assert(offsetof(GlideState, renderBuffer) == 18 * 4 + 2, "render buffer in byte 2 of word 18");
static_assert(offsetof(GlideState, ditherMode) == 24 * 4, "dither at word 24");
static_assert(offsetof(GlideState, constantColorBytes) == 32 * 4, "constant bytes at word 32");
static_assert(offsetof(GlideState, colorCombine) == 33 * 4, "colour combine at word 33");
static_assert(offsetof(GlideState, blendFactors) == 44 * 4, "blend factors at word 44");
static_assert(offsetof(GlideState, texRgbFunction) == 51 * 4, "texture combine at word 51");
static_assert(offsetof(GlideState, texSourceAddress) == 76 * 4, "texture source at word 76");
static_assert(offsetof(GlideState, nccTable) == 78 * 4, "NCC table at word 78");
static_assert(offsetof(GlideState, vertexLayout) == 79 * 4, "vertex layout at word 79");
static_assert(VERTEX_LAYOUT_BYTES == 112, "vertex layout block is 112 bytes");

extern GlideState gState;

// While 1, setters skip their unchanged-value test (state replay and re-application).
extern int32_t gForceState;

// Stores the defaults the device open gives every field of the record but the vertex layout,
// which keeps its value across opens. origin is the origin argument of the open.
void setGlideStateDefaults(uint32_t origin);

// 1 when the recorded frame-buffer lock can be trusted for addressing: 2, 3 or 4 bytes per
// pixel and a stride of exactly that many bytes per Glide pixel. A block restored by the host
// may hold anything there; the frame-buffer code reads through the lock record only when this
// holds.
int lfbLockRecordTrusted(const GlideState* state);

// While not NULL, grGlideSetState reports each setter of its replay here, by name, just
// before calling it (a seam for tests; NULL in the library).
extern void (*gReplayTrace)(const char* setter);

// The Direct3D texture of a texture record, and in *tmu the TMU the record belongs to; used by
// grGlideSetState to re-bind the restored texture sources. Supplied by the texture records.
struct TexRecord;
struct IDirect3DBaseTexture9;
IDirect3DBaseTexture9* texRecordBindTexture(const TexRecord* record, int32_t* tmu);
