// grVertexLayout and the conversion of host vertices into device vertices: snap bands and
// output scaling, Z and emulated W depth, rhw, aspect-scaled texture coordinates, colour, fog.

// Every step rounds to single precision, as the conversion is defined: SSE, not x87 registers.
#pragma GCC target("sse2", "fpmath=sse")
#include "render/vertex.h"
#include "util/host_memory.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "device/fog_lookup.h"
#include "device/probes.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/combine_state.h"
#include "render/fog_table.h"
#include "render/state.h"
#include "util/fmath.h"
#include <d3d9.h>
#include <string.h>
#include <windows.h>

// Largest finite q met by W-buffer triangles, kept between calls so that successive triangles
// share one depth scale. computeDepth raises it and puts it back to 1 once it passes 10.
float gMaxW = 1.0f;
// Mirrors D3DRS_CLIPPING. computeRhw clears both together, and its test of this flag keeps the
// flush and the device call from repeating for each later triangle.
int32_t gClippingEnabled = 1;

// Equals 1 - 2^-16, about 0.99998, which a float holds exactly. It stands for the far end of a
// depth range that must stay below 1.
static const float DEPTH_NEAR_ONE = 65535.0f / 65536.0f;   // 0x3f7fff00

// The entry of a Glide vertex parameter code, or -1 for a code the layout does not know.
static int layoutEntryOf(FxU32 param) {
    switch (param) {
    case GR_PARAM_XY: return LAYOUT_XY;
    case GR_PARAM_Z: return LAYOUT_Z;
    case GR_PARAM_W: return LAYOUT_W;
    case GR_PARAM_Q: return LAYOUT_Q;
    case GR_PARAM_FOG_EXT: return LAYOUT_FOG_EXT;
    case GR_PARAM_A: return LAYOUT_A;
    case GR_PARAM_RGB: return LAYOUT_RGB;
    case GR_PARAM_PARGB: return LAYOUT_PARGB;
    case GR_PARAM_ST0: return LAYOUT_ST0;
    case GR_PARAM_ST1: return LAYOUT_ST1;
    case GR_PARAM_ST2: return LAYOUT_ST2;
    case GR_PARAM_Q0: return LAYOUT_Q0;
    case GR_PARAM_Q1: return LAYOUT_Q1;
    case GR_PARAM_Q2: return LAYOUT_Q2;
    default: return -1;
    }
}

// Records one parameter's mode and offset for the readers below; an unknown code leaves the record
// untouched. Parameters that exclude each other are switched off only on enable, and disabling one
// does not bring its rival back.
extern "C" void GLIDE_API grVertexLayout(FxU32 param, FxI32 offset, FxU32 mode) {
    apiEnter("grVertexLayout()");
    int entry = layoutEntryOf(param);
    if (entry >= 0) {
        VertexLayoutEntry* layout = gState.vertexLayout;
        layout[entry].mode = mode;
        // Only the low 8 bits survive: an offset of 260 is stored as 4.
        layout[entry].offset = (uint8_t)offset;
        // The readers pick by priority, so a stale rival would win. rhwSource prefers Q1 and Q0
        // over Q, and diffuseColor prefers PARGB over RGB and A; enabling the lower choice must
        // therefore clear the higher one.
        if (mode == GR_PARAM_ENABLE) {
            switch (entry) {
            case LAYOUT_Q:
                layout[LAYOUT_Q0].mode = layout[LAYOUT_Q1].mode = layout[LAYOUT_Q2].mode = 0;
                break;
            case LAYOUT_Q0: case LAYOUT_Q1: case LAYOUT_Q2:
                layout[LAYOUT_Q].mode = 0;
                break;
            case LAYOUT_A: case LAYOUT_RGB:
                layout[LAYOUT_PARGB].mode = 0;
                break;
            case LAYOUT_PARGB:
                layout[LAYOUT_RGB].mode = layout[LAYOUT_A].mode = 0;
                break;
            default:
                break;
            }
        }
    }
    apiLeave();
}

// A parameter's value: the stored offset is read as an unsigned byte with its two low bits
// cleared, so every field lies within the first 256 bytes of the host's vertex, never before it.
static inline const uint8_t* paramAt(const void* vertex, int entry) {
    return (const uint8_t*)vertex + (gState.vertexLayout[entry].offset & 0xFCu);
}

// The mode is not consulted, so a disabled parameter is still read at its recorded offset.
// extraBytes reaches the later components: 4 for y, t or green, 8 for blue. The memcpy makes no
// demand on alignment or on the type behind the pointer.
static inline float readFloat(const void* vertex, int entry, int extraBytes = 0) {
    float f;
    memcpy(&f, paramAt(vertex, entry) + extraBytes, sizeof(f));
    return f;
}

static inline uint32_t readWord(const void* vertex, int entry) {
    uint32_t w;
    memcpy(&w, paramAt(vertex, entry), sizeof(w));
    return w;
}

// Bytes each parameter occupies from its offset (ST2 and Q2 are recorded only).
static const uint8_t PARAM_BYTES[LAYOUT_ENTRIES] = {8, 4, 4, 4, 4, 4, 12, 4, 8, 8, 0, 4, 4, 0};

// The largest host vertex the layout describes: the end of its furthest readable parameter.
size_t hostVertexReadBytes() {
    // Counts entries whatever their mode, because the readers do not look at it either. The
    // largest possible result is 264: an RGB entry at offset 252 plus its 12 bytes.
    uintptr_t extent = 0;
    for (int e = 0; e < LAYOUT_ENTRIES; ++e) {
        uintptr_t end = (gState.vertexLayout[e].offset & 0xFCu) + PARAM_BYTES[e];
        // Entries of zero bytes are recorded but not read, so their offsets must not stretch the
        // extent.
        if (PARAM_BYTES[e] != 0 && end > extent) {
            extent = end;
        }
    }
    return extent;
}

// Both limits are inclusive. The negated test also makes a NaN fail, which a plain "below lo or
// above hi" test would let through.
static bool allWithin(const float* v, int n, float lo, float hi) {
    for (int i = 0; i < n; ++i) {
        if (!(v[i] >= lo && v[i] <= hi)) {
            return false;
        }
    }
    return true;
}

static void addAll(float* v, int n, float add) {
    for (int i = 0; i < n; ++i) {
        v[i] += add;
    }
}

// Glide hosts add large constants to snap vertices to the board's sub-pixel grid; a band
// applies only when every coordinate of the primitive lies in it.
static void applySnapBands(float* x, float* y, int n, int primitive) {
    // Centred on -20480 for x and +20480 for y: (-20380, 20580) becomes (100, 100). The bands are
    // tested in turn on the adjusted values, but each one leaves results within 4096 of zero,
    // outside all the others, so at most one applies to a primitive.
    if (allWithin(x, n, -24576.0f, -16384.0f) && allWithin(y, n, 16384.0f, 24576.0f)) {
        addAll(x, n, 20480.0f);
        addAll(y, n, -20480.0f);
    }
    // Centred on 2^19. Points and lines only lose the constant, while triangles are also moved to
    // whole pixels: 524388.75 gives 100.75, plus 0.5 is 101.25, stored as 101.
    if (allWithin(x, n, 520192.0f, 528384.0f) && allWithin(y, n, 520192.0f, 528384.0f)) {
        if (primitive == CONVERT_TRIANGLE) {
            for (int i = 0; i < n; ++i) {
                x[i] = (float)truncToInt((x[i] - 524288.0f) + 0.5f);
                y[i] = (float)truncToInt((y[i] - 524288.0f) + 0.5f);
            }
            // gSoftwareVP remembers the switch, so later triangles of this band skip both the
            // flush and the device call.
            if (gSoftwareVP == 0 && gDevice != NULL) {
                flushTriangleBatch();   // the batch was meant for hardware vertex processing
                gDevice->SetSoftwareVertexProcessing(TRUE);
                gSoftwareVP = 1;
            }
        } else {
            addAll(x, n, -524288.0f);
            addAll(y, n, -524288.0f);
        }
    }
    if (allWithin(x, n, 1044480.0f, 1052672.0f) && allWithin(y, n, 1044480.0f, 1052672.0f)) {
        addAll(x, n, -1048576.0f);
        addAll(y, n, -1048576.0f);
    }
    // Centred on 786432, which is 3 * 2^18; 786532.25 becomes 100.25, fraction kept.
    if (allWithin(x, n, 782336.0f, 790528.0f) && allWithin(y, n, 782336.0f, 790528.0f)) {
        addAll(x, n, -786432.0f);
        addAll(y, n, -786432.0f);
    }
}

// Depth of the Z and W modes near the visible x range stays inside [0, 1).
static float clampDepth(float z, float glideX) {
    // Vertices outside this range keep their depth as computed. A NaN fails both comparisons and
    // passes through, so computeDepth has to remove it itself.
    if (glideX >= -2048.0f && glideX <= 2047.0f) {
        if (z >= 1.0f) {
            z = DEPTH_NEAR_ONE;
        }
        if (z < 0.0f) {
            z = 0.0f;
        }
    }
    return z;
}

// Fills z[0..n-1] according to the depth buffer mode. glideX is x before output scaling, the unit
// clampDepth's range is in, and w matters only when clip is set. Triangles in W mode also update
// gMaxW, so their depth depends on the triangles converted before them.
static void computeDepth(const void* const* host, int n, int primitive, bool clip, const float* w,
                         const float* glideX, float* z) {
    const float bias = (float)gState.depthBiasLevel;
    switch (gState.depthBufferMode) {
    case GR_DEPTHBUFFER_DISABLE:
        for (int i = 0; i < n; ++i) {
            z[i] = 0.0f;
        }
        break;
    case 1: {   // Z-buffer
        // With the usual divisor and no bias, a Z of 32768 gives 0.5. The other divisor is 64
        // times larger.
        const float divisor = (gHostMode == 1 && gDepthTextureKind == 3) ? 4194304.0f : 65536.0f;
        for (int i = 0; i < n; ++i) {
            float zIn = readFloat(host[i], LAYOUT_Z);
            float d = (bias + zIn) / divisor;
            // Scales wider Z values down by a further 256: with divisor 65536, a Z of 8388608
            // gives 128 and then 0.5.
            if (gHostMode == 1 && (zIn > 65536.0f || gDepth24 == 1)) {
                d = d / 256.0f;
            }
            d = clampDepth(d, glideX[i]);
            // The test is on the input, not on d: clampDepth would already have turned an infinite
            // Z into DEPTH_NEAR_ONE, hiding it from the last loop.
            z[i] = floatIsFinite(zIn) ? d : 0.0f;
        }
        break;
    }
    case 2: {   // W-buffer, emulated on the Z-buffer
        float q[3];
        for (int i = 0; i < n; ++i) {
            q[i] = readFloat(host[i], LAYOUT_Q);
            // A w of 0 makes q infinite or NaN here; the maximum ignores such a value and the
            // final pass gives the vertex depth 0.
            if (clip) {
                q[i] = q[i] / w[i];
            }
        }
        const float biasScale = (bias * (1.0f / 65535.0f));
        if (primitive == CONVERT_TRIANGLE) {
            for (int i = 0; i < n; ++i) {
                // Only a finite larger q raises the maximum: a NaN never reaches it.
                if (floatIsFinite(q[i]) && q[i] > gMaxW) {
                    gMaxW = q[i];
                }
            }
            // Restarts the scale so that one huge q does not squeeze the depths of later triangles
            // together. The current triangle then uses 1 as well, and its larger q values give
            // negative depths that clampDepth lifts to 0.
            if (gMaxW > 10.0f) {
                gMaxW = 1.0f;
            }
            for (int i = 0; i < n; ++i) {
                // A larger q is nearer and gets a smaller depth. Without bias, q equal to gMaxW
                // gives 0 and q of 0 gives 1 / 1.8, about 0.556; with gMaxW 1, q of 0.5 gives
                // about 0.278. The bias term grows with q.
                z[i] = (gMaxW - q[i]) / (gMaxW * 1.8f) + biasScale * q[i] * 1.2f;
            }
        } else {
            for (int i = 0; i < n; ++i) {
                // The triangle formula with the maximum fixed at 1, since 0.5555556 is 1 / 1.8.
                // Points and lines neither read nor change gMaxW.
                z[i] = biasScale * q[i] * 1.2f + (1.0f - q[i]) * 0.5555556f;
            }
        }
        // A line or triangle with one constant q above 1 is put at the very front. Single points
        // are left out by n >= 2.
        if (n >= 2 && q[0] > 1.0f) {
            bool same = true;
            for (int i = 1; i < n; ++i) {
                same = same && q[i] == q[0];
            }
            if (same) {
                for (int i = 0; i < n; ++i) {
                    z[i] = 0.0f;
                }
            }
        }
        for (int i = 0; i < n; ++i) {
            // Must follow the equal-q test: a primitive with q of 65536 at every vertex was just
            // set to 0 and belongs at the far end instead.
            if (q[i] == 65536.0f) {
                z[i] = DEPTH_NEAR_ONE;
            }
            z[i] = clampDepth(z[i], glideX[i]);
            if (!floatIsFinite(q[i])) {
                z[i] = 0.0f;
            }
        }
        break;
    }
    case 3:     // Z compared with the bias alone
        for (int i = 0; i < n; ++i) {
            z[i] = DEPTH_NEAR_ONE;
        }
        break;
    default:    // W compared with the bias alone
        for (int i = 0; i < n; ++i) {
            z[i] = 0.5f;
        }
        break;
    }
    for (int i = 0; i < n; ++i) {
        if (!floatIsFinite(z[i])) {
            z[i] = 0.0f;
        }
    }
}

static inline bool readsTextureFactor(uint32_t factor) {
    return factor == 4 || factor == 5;   // TEXTURE_ALPHA, TEXTURE_RGB
}

static inline bool anyTmuExtActive() {
    return gTmu0RgbExtActive == 1 || gTmu1RgbExtActive == 1 || gTmu0AlphaExtActive == 1 ||
           gTmu1AlphaExtActive == 1;
}

// Returns 1 when a texture source is set and some combine unit reads it. hostVertexReadSpan and
// convertVertices both ask this, so the ST bytes are copied exactly when computeTexCoords will
// read them.
int textureReadCondition() {
    if (gState.texSourceSet != 1) {
        return 0;
    }
    return (gState.colorCombine[3] == GR_COMBINE_OTHER_TEXTURE || readsTextureFactor(gState.colorCombine[1]) ||
            gState.alphaCombine[3] == GR_COMBINE_OTHER_TEXTURE || readsTextureFactor(gState.alphaCombine[1]) ||
            anyTmuExtActive()) ? 1 : 0;
}

// Whether texture coordinates need a true rhw (perspective-correct texturing).
static bool perspectiveCondition(int primitive) {
    if (gState.texSourceSet != 1) {
        return false;
    }
    // Narrower than textureReadCondition: a triangle whose colour function is zero does not
    // qualify, and alpha taken from the texture as "other" counts only while blending is on. When
    // this returns false, rhw is 1 and the coordinates are used undivided.
    if (primitive == CONVERT_TRIANGLE && gState.colorCombine[0] == GR_COMBINE_FUNCTION_ZERO) {
        return false;
    }
    return gState.colorCombine[3] == GR_COMBINE_OTHER_TEXTURE || readsTextureFactor(gState.colorCombine[1]) ||
           (gState.alphaBlendEnabled == 1 && gState.alphaCombine[3] == GR_COMBINE_OTHER_TEXTURE) ||
           readsTextureFactor(gState.alphaCombine[1]) || anyTmuExtActive();
}

// The parameter a window-coordinate rhw comes from.
static int rhwSource() {
    // Q1 wins over Q0, and Q is the fallback even when its own mode is off.
    const VertexLayoutEntry* layout = gState.vertexLayout;
    return layout[LAYOUT_Q1].mode == 1 ? LAYOUT_Q1 : layout[LAYOUT_Q0].mode == 1 ? LAYOUT_Q0 : LAYOUT_Q;
}

// Yields 1 / w in clip coordinates and the host's own value in window coordinates.
// computeTexCoords divides by the result, so it has to run afterwards. Points and lines keep zero
// and negative values; only triangles get the corrections further down.
static void computeRhw(const void* const* host, int n, int primitive, bool clip, const float* w, float* rhw) {
    if (!perspectiveCondition(primitive)) {
        for (int i = 0; i < n; ++i) {
            rhw[i] = 1.0f;
        }
        return;
    }
    const int source = rhwSource();
    bool anyNegative = false;
    for (int i = 0; i < n; ++i) {
        rhw[i] = clip ? 1.0f / w[i] : readFloat(host[i], source);
        // Catches 1 / 0 in clip coordinates as well as a bad host value.
        if (!floatIsFinite(rhw[i])) {
            rhw[i] = 1.0f;
        }
        anyNegative = anyNegative || rhw[i] < 0.0f;
    }
    if (primitive != CONVERT_TRIANGLE) {
        return;
    }
    if (anyNegative) {
        if (gClipsTLVerts == 0 && gClippingEnabled == 1 && gDevice != NULL) {
            flushTriangleBatch();   // the batch was meant for clipping on
            gDevice->SetRenderState(D3DRS_CLIPPING, FALSE);
            gClippingEnabled = 0;
        }
        // Here one negative value flattens all three vertices, so the triangle never mixes
        // replaced and original values.
        if (gClipsTLVerts == 1 && gHasD32FLockable == 0) {
            for (int i = 0; i < n; ++i) {
                rhw[i] = 1.0f;
            }
            return;
        }
    }
    // A triangle with zero everywhere is treated as having no perspective. If only some values are
    // zero they stay, and computeTexCoords gives those vertices coordinates of 0.
    bool allZero = true;
    for (int i = 0; i < n; ++i) {
        allZero = allZero && rhw[i] == 0.0f;
    }
    if (allZero) {
        for (int i = 0; i < n; ++i) {
            rhw[i] = 1.0f;
        }
    }
}

// Stretches the short side of a texture to the 256-unit scale of the long one. Aspect 3 gives t a
// factor of 8, so t of 32 becomes 32 * 8 / 256 = 1; aspect -2 gives s a factor of 4. Values
// outside -3..3 leave both factors at 1.
void aspectScaleFactors(int32_t aspect, float* sFactor, float* tFactor) {
    *sFactor = 1.0f;
    *tFactor = 1.0f;
    if (aspect >= 1 && aspect <= 3) {
        *tFactor = (float)(1 << aspect);
    } else if (aspect >= -3 && aspect <= -1) {
        *sFactor = (float)(1 << -aspect);
    }
}

// Whether TMU0 only passes TMU1's texel on, so that its coordinates follow TMU1's texture.
static bool tmu0PassesTmu1(int primitive) {
    const uint32_t a = gTexColorCombineExtA[0], b = gTexColorCombineExtB[0], c = gTexColorCombineExtC[0];
    const bool classicPass = gTmu0RgbExtActive == 0 && gState.texRgbFunction[0] == GR_COMBINE_FUNCTION_SCALE_OTHER &&
                             gState.texRgbFactor[0] == GR_COMBINE_FACTOR_ONE;
    if (primitive == CONVERT_TRIANGLE) {
        return classicPass || (gTmu0RgbExtActive == 1 && c != 0x0B && c != 0x07 && (a == 0x0E || b == 0x0E || c == 0x0E));
    }
    return classicPass || (gTmu0RgbExtActive == 1 && a == 0x0E) || b == 0x0E || c == 0x0E;
}

// The parameter the second texture-coordinate set is read from.
static int secondTexCoordSet(int primitive) {
    // Without ST1 both sets come from ST0.
    if (gState.vertexLayout[LAYOUT_ST1].mode != 1) {
        return LAYOUT_ST0;
    }
    // Under these TMU0 combines a triangle uses ST0 for both sets even though ST1 is enabled.
    if (primitive == CONVERT_TRIANGLE &&
        ((gState.texRgbFunction[0] == GR_COMBINE_FUNCTION_BLEND && gState.texAlphaFunction[0] == GR_COMBINE_FUNCTION_BLEND) ||
         (gState.texRgbFunction[0] == GR_COMBINE_FUNCTION_SCALE_OTHER && gState.texRgbFactor[0] == GR_COMBINE_FACTOR_LOCAL_ALPHA))) {
        return LAYOUT_ST0;
    }
    return LAYOUT_ST1;
}

// Window coordinates arrive multiplied by rhw, so they are divided by it, scaled for aspect and
// brought from 256 units to 1: s of 64 with rhw 0.5 and factor 1 gives 0.5. Clip coordinates are
// passed on unscaled.
static void computeTexCoords(const void* const* host, int n, int primitive, bool clip, const float* rhw,
                             const ConvertOptions& o, DeviceVertex* out) {
    float sFactor[2] = {1.0f, 1.0f}, tFactor[2] = {1.0f, 1.0f};
    for (int t = 0; t < 2; ++t) {
        if (o.tmuBound[t] == 1) {
            aspectScaleFactors(o.tmuAspect[t], &sFactor[t], &tFactor[t]);
        }
    }
    // Set 0 then addresses TMU1's texture, so it needs that texture's aspect factors.
    if (o.tmuBound[1] == 1 && tmu0PassesTmu1(primitive)) {
        sFactor[0] = sFactor[1];
        tFactor[0] = tFactor[1];
    }
    const int sources[2] = {LAYOUT_ST0, secondTexCoordSet(primitive)};
    for (int i = 0; i < n; ++i) {
        float uv[4];
        for (int t = 0; t < 2; ++t) {
            float s = readFloat(host[i], sources[t]);
            float tc = readFloat(host[i], sources[t], 4);
            if (clip) {
                uv[2 * t] = s;
                uv[2 * t + 1] = tc;
            } else if (rhw[i] == 0.0f) {
                uv[2 * t] = uv[2 * t + 1] = 0.0f;
            } else {
                uv[2 * t] = (s / rhw[i]) * sFactor[t] / 256.0f;
                uv[2 * t + 1] = (tc / rhw[i]) * tFactor[t] / 256.0f;
            }
        }
        if (primitive == CONVERT_TRIANGLE && gDepthTextureKind == 2) {
            // Point-sampled textures on these devices pick the next texel at exact borders.
            for (int t = 0; t < 2; ++t) {
                // Only u is moved, and only when positive: 0.5 becomes 0.49997.
                if (gState.texMinFilter[t] == GR_TEXTUREFILTER_POINT_SAMPLED &&
                    gState.texMagFilter[t] == GR_TEXTUREFILTER_POINT_SAMPLED && uv[2 * t] > 0.0f) {
                    uv[2 * t] = uv[2 * t] - 0.00003f;
                }
            }
        }
        for (int k = 0; k < 4; ++k) {
            if (!floatIsFinite(uv[k])) {
                uv[k] = 0.0f;
            }
        }
        out[i].u0 = uv[0];
        out[i].v0 = uv[1];
        out[i].u1 = uv[2];
        out[i].v1 = uv[3];
    }
}

// A colour component limited to 0..255 (a NaN passes through, as the comparisons leave it).
static inline float clampColor(float c) {
    if (c < 0.0f) {
        c = 0.0f;
    }
    if (c > 255.0f) {
        c = 255.0f;
    }
    return c;
}

// Builds the device colour word with alpha on top, then red, green and blue: 255, 128, 0 with
// alpha 255 gives 0xFFFF8000. A packed colour takes precedence over separate components.
static uint32_t diffuseColor(const void* vertex, bool clip) {
    if (gState.vertexLayout[LAYOUT_PARGB].mode != 0) {
        // Bytes blue, green, red, alpha in memory order: already the device's colour word.
        return readWord(vertex, LAYOUT_PARGB);
    }
    float r = readFloat(vertex, LAYOUT_RGB), g = readFloat(vertex, LAYOUT_RGB, 4);
    float b = readFloat(vertex, LAYOUT_RGB, 8), a = readFloat(vertex, LAYOUT_A);
    // Clip-coordinate hosts give components in 0..1; 0.5 becomes 127.5 and is stored as 127.
    if (clip) {
        r *= 255.0f;
        g *= 255.0f;
        b *= 255.0f;
        a *= 255.0f;
    }
    r = clampColor(r);
    g = clampColor(g);
    b = clampColor(b);
    if (a > 255.0f) {
        a = 255.0f;
    }
    return ((uint32_t)truncToInt(a) << 24) | (((uint32_t)truncToInt(r) & 255u) << 16) |
           (((uint32_t)truncToInt(g) & 255u) << 8) | ((uint32_t)truncToInt(b) & 255u);
}

// The fog factor of the fog table at w = 1 / v, through the W-to-fog lookup tables.
static uint32_t tableFog(float v) {
    // The lookup index is w times 10: v of 0.5 means w of 2 and index 20. Index 10, w of 1, also
    // serves a v of zero.
    int32_t i = 10;
    if (v != 0.0f) {
        // Limited while still a float: no value of v can index outside the lookup tables.
        float r = 10.0f / v;
        // Written as a negation so that a NaN and negative values take this branch too.
        if (!(r >= 10.0f)) {
            i = 10;
        } else if (r > 655350.0f) {
            i = 655350;
        } else {
            i = truncToInt(r);
        }
    }
    int32_t e = gFogIndexByW[i];
    if (e < 0) {
        e = 0;
    } else if (e > 63) {
        e = 63;
    }
    // The last entry interpolates with itself, which keeps the read inside the 64 entries.
    int32_t e1 = e < 63 ? e + 1 : e;
    // Entries 100 and 120 with fraction 0.25 give 105. The device wants the opposite sense, 255
    // for no fog, so 150 goes into the top byte.
    int32_t fog = (int32_t)gFogTable[e] + truncToInt((float)((int32_t)gFogTable[e1] - (int32_t)gFogTable[e]) * gFogFracByW[i]);
    return ((uint32_t)(255 - fog) & 255u) << 24;
}

// The low two bits of the fog mode choose the source: both set means Z, bit 0 alone the fog
// coordinate, and otherwise Q. With neither set, fog is computed only for two-pass fog.
static uint32_t fogSpecular(const void* vertex, bool clip, float w, int twoPassFog) {
    const uint32_t sources = gState.fogMode & 3u;
    if (sources == 3) {
        // Fog from the iterated Z.
        float zIn = readFloat(vertex, LAYOUT_Z);
        // A Z of 16384 gives 64, stored as 191 in the top byte.
        return ((uint32_t)(255 - truncToInt(zIn / 256.0f)) & 255u) << 24;
    }
    if (sources == 0 && twoPassFog != 1) {
        return 0;
    }
    float v = readFloat(vertex, (gState.fogMode & 1u) != 0 ? LAYOUT_FOG_EXT : LAYOUT_Q);
    // A w of 0 is harmless here: tableFog sends an infinite or NaN v to index 10.
    if (clip) {
        v = v / w;
    }
    return tableFog(v);
}

// Widens [*first, *last) by one parameter's bytes.
static inline void spanAdd(int entry, uint32_t* first, uint32_t* last) {
    const uint32_t at = gState.vertexLayout[entry].offset & 0xFCu, end = at + PARAM_BYTES[entry];
    *first = at < *first ? at : *first;
    *last = end > *last ? end : *last;
}

// Must name every parameter the conversion will read under the current state, by the same
// conditions. convertVertices copies only this span, so a read added there without its spanAdd
// here would see uninitialised bytes.
void hostVertexReadSpan(int primitive, int32_t twoPassFog, uint32_t* begin, uint32_t* end) {
    const bool clip = gState.coordinateSpace == GR_CLIP_COORDS;
    // An empty span, which XY always widens: XY at 0 and a packed colour at 16 give [0, 20) if
    // nothing else is read.
    uint32_t first = 0xFFFFFFFFu, last = 0;
    spanAdd(LAYOUT_XY, &first, &last);
    if (clip) {
        spanAdd(LAYOUT_W, &first, &last);
    }
    if (gState.depthBufferMode == 1) {
        spanAdd(LAYOUT_Z, &first, &last);
    } else if (gState.depthBufferMode == 2) {
        spanAdd(LAYOUT_Q, &first, &last);
    }
    // In clip coordinates rhw comes from W, already included above.
    if (!clip && perspectiveCondition(primitive)) {
        spanAdd(rhwSource(), &first, &last);
    }
    if (textureReadCondition()) {
        spanAdd(LAYOUT_ST0, &first, &last);
        spanAdd(secondTexCoordSet(primitive), &first, &last);
    }
    if (gState.vertexLayout[LAYOUT_PARGB].mode != 0) {
        spanAdd(LAYOUT_PARGB, &first, &last);
    } else {
        spanAdd(LAYOUT_RGB, &first, &last);
        spanAdd(LAYOUT_A, &first, &last);
    }
    const uint32_t sources = gState.fogMode & 3u;
    if (sources == 3) {
        spanAdd(LAYOUT_Z, &first, &last);
    } else if (sources != 0 || twoPassFog == 1) {
        spanAdd((gState.fogMode & 1u) != 0 ? LAYOUT_FOG_EXT : LAYOUT_Q, &first, &last);
    }
    *begin = first;
    *end = last;
}

// Tells convertVertices to mirror y. A lower-left origin together with a negative viewport height
// still means a single flip.
int glideRowsRunUp() {
    return gState.origin == GR_ORIGIN_LOWER_LEFT || gState.viewport[3] < 0 ? 1 : 0;
}

// Turns one point, line or triangle into device vertices and returns 1, or returns 0 if it
// refuses. Every refusal comes before the first write to out and before any device state changes,
// so a refused primitive leaves no trace.
int convertVertices(const void* const* host, int count, DeviceVertex* out, const ConvertOptions* options) {
    if (host == NULL || out == NULL || options == NULL) {
        return 0;
    }
    // prepareTextures is handed this copy and computeTexCoords reads the same copy after it, so
    // that call has to come first; the caller's options are not the ones passed on.
    ConvertOptions o = *options;
    const int primitive = o.primitive;
    // The primitive code doubles as its vertex count. This check is what keeps the three-element
    // arrays below in bounds.
    if (primitive < CONVERT_POINT || primitive > CONVERT_TRIANGLE || count != primitive) {
        return 0;
    }
    // The bytes the conversion reads are copied first, each vertex through the guarded copy:
    // a vertex the process cannot read at this moment is refused, and the conversion reads
    // only the copies.
    uint32_t begin, end;
    hostVertexReadSpan(primitive, o.twoPassFog, &begin, &end);
    alignas(16) uint8_t copies[3][HOST_VERTEX_MAX_BYTES];
    const void* local[3];
    for (int i = 0; i < count; ++i) {
        const uintptr_t at = (uintptr_t)host[i];
        // Refuses null and other pointers in the first 64 KB, and addresses whose end would wrap
        // around. The bytes land at the same offset in the copy as in the host's vertex, so
        // paramAt works on both.
        if (at < 0x10000u || at + end < at || !hostMemoryCopy(copies[i] + begin, (const uint8_t*)host[i] + begin, end - begin)) {
            return 0;
        }
        local[i] = copies[i];
    }
    host = local;
    const bool clip = gState.coordinateSpace == GR_CLIP_COORDS;
    float x[3], y[3], w[3] = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < count; ++i) {
        x[i] = readFloat(host[i], LAYOUT_XY);
        y[i] = readFloat(host[i], LAYOUT_XY, 4);
        if (clip) {
            w[i] = readFloat(host[i], LAYOUT_W);
            if (w[i] == 0.0f) {
                x[i] = y[i] = 0.0f;
            } else {
                const uint32_t* c = gState.clipWindow;
                // Maps -1..1 after the divide onto the clip window: x / w of 0.5 in a window from
                // 0 to 640 gives 1.5 * 640 * 0.5 = 480. A w of zero skips the divide and puts the
                // vertex at 0, 0.
                x[i] = ((x[i] / w[i] + 1.0f) * (float)(int32_t)(c[2] - c[0])) * 0.5f + (float)(int32_t)c[0];
                y[i] = ((y[i] / w[i] + 1.0f) * (float)(int32_t)(c[3] - c[1])) * 0.5f + (float)(int32_t)c[1];
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        // Has to precede applySnapBands, which can already flush the batch and switch the device.
        if (!floatIsFinite(x[i]) || !floatIsFinite(y[i])) {
            return 0;
        }
    }

    // The bands recognise the host's raw values, so they come before any shift, flip or scaling.
    applySnapBands(x, y, count, primitive);
    // The state these steps read, once: the stores below may alias any global.
    float glideX[3];
    const float scaleX = gScaleX, scaleY = gScaleY, offsetX = (float)gOffsetX, offsetY = (float)gOffsetY;
    const bool hostShift = gHostMode == 1 && scaleY != 1.0f;
    const float shift = (float)(int32_t)(gOutputHeight - gGlideHeight);
    const bool flip = glideRowsRunUp() != 0;
    const float flipBase = (float)gGlideHeight;   // every primitive: the output may be letter-boxed
    const bool scale = gRenderToTexture != 1;   // a texture buffer is drawn at the host's coordinates
    // The order matters, since the flip works in Glide rows and the scale in output pixels. With a
    // Glide height of 480, scale 2 and no offset, y of 100 flips to 380, scales to 760 and, for a
    // triangle, ends at 759.5.
    for (int i = 0; i < count; ++i) {
        if (hostShift) {
            y[i] -= shift;
        }
        if (flip) {
            y[i] = flipBase - y[i];
        }
        glideX[i] = x[i];
        if (scale) {
            x[i] = scaleX * x[i] + offsetX;
            y[i] = scaleY * y[i] + offsetY;
        }
        if (primitive == CONVERT_TRIANGLE) {
            // Direct3D 9 puts pixel centres at whole coordinates, half a pixel away from the
            // host's convention.
            x[i] -= 0.5f;
            y[i] -= 0.5f;
        }
    }

    float z[3], rhw[3];
    computeDepth(host, count, primitive, clip, w, glideX, z);
    computeRhw(host, count, primitive, clip, w, rhw);

    if (textureReadCondition()) {
        if (o.prepareTextures != NULL) {
            o.prepareTextures(&o);
        }
        computeTexCoords(host, count, primitive, clip, rhw, o, out);
    } else {
        for (int i = 0; i < count; ++i) {
            // Untextured vertices get defined coordinates, not whatever out held before.
            out[i].u0 = out[i].v0 = out[i].u1 = out[i].v1 = 0.0f;
        }
    }

    for (int i = 0; i < count; ++i) {
        out[i].x = x[i];
        out[i].y = y[i];
        out[i].z = z[i];
        out[i].rhw = rhw[i];
        out[i].diffuse = diffuseColor(host[i], clip);
        out[i].specular = fogSpecular(host[i], clip, w[i], o.twoPassFog);
        if (primitive == CONVERT_TRIANGLE) {
            // Derived from the final device position, so the third set advances by 1 every 32
            // output pixels, whatever the host supplied.
            out[i].u2 = x[i] / 32.0f;
            out[i].v2 = y[i] / 32.0f;
        } else {
            out[i].u2 = out[i].v2 = 0.0f;
        }
    }
    // Mirroring y reverses the winding; exchanging two finished vertices restores it. It comes
    // last so that every per-vertex array above keeps the host's order.
    if (primitive == CONVERT_TRIANGLE && gState.origin == GR_ORIGIN_LOWER_LEFT) {
        DeviceVertex swap = out[1];
        out[1] = out[2];
        out[2] = swap;
    }
    return 1;
}
