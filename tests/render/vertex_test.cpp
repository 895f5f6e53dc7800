// Vertex layout and vertex conversion: grVertexLayout's storage and exclusions, and one table
// of conversions (state + host vertices -> device-vertex fields) covering position, depth,
// rhw, texture coordinates, colour and fog, plus the sweep of non-finite positions.
#pragma GCC target("sse2", "fpmath=sse")
#include "device/batch.h"
#include "device/config.h"
#include "device/fog_lookup.h"
#include "device/probes.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/combine_state.h"
#include "render/fog_table.h"
#include "render/state.h"
#include "render/vertex.h"
#include "device/api.h"
#include "test_device.h"
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

namespace {

// The host's vertex as the tests lay it out.
struct Vtx {
    // Each layout entry holds one offset for a whole group, so y must follow x, g and b must
    // follow r, and each t must follow its s. The struct is seventeen four-byte fields, 68 bytes
    // with no padding, and q1 must stay last: BadCallsAreRefused reads through q1 to reach the
    // vertex's final byte.
    float x, y, z, w, q, fog, a, r, g, b;
    uint32_t pargb;
    float s0, t0, s1, t1, q0, q1;
};

// The largest depth the clamps give, 1 - 2^-16. It is exact in a float, so the cases can compare
// it bit for bit; ExactConstants pins the pattern.
const float NEAR_ONE = 65535.0f / 65536.0f;

// Copies the bits instead of converting the number, so 0x7F800000 becomes infinity and not about
// 2.1e9.
float bitsToFloat(uint32_t u) {
    float f;
    memcpy(&f, &u, 4);
    return f;
}
// Comparing the bits is stricter than comparing floats: 0.0 and -0.0 differ, and a NaN equals a
// NaN of the same pattern.
uint32_t floatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// Writes an entry directly, without the exclusions grVertexLayout applies, so a test can set up
// combinations of modes of its own choosing.
void setEntry(int entry, uint32_t mode, size_t offset) {
    gState.vertexLayout[entry].mode = mode;
    // The offset is kept in one byte, so it must be below 256 to survive the cast. The largest
    // passed in these tests is 220.
    gState.vertexLayout[entry].offset = (uint8_t)offset;
}

// Every global the conversion reads, back to a plain 640x480 window at scale 1.
void resetConversionState() {
    // Glide size, output size, scale and offsets agree with one another here, so an unmodified
    // case leaves window coordinates unscaled. A case that changes one of them has to state the
    // others it depends on.
    gGlideWidth = 640;
    gGlideHeight = 480;
    gOutputWidth = 640;
    gOutputHeight = 480;
    gScaleX = gScaleY = 1.0f;
    gOffsetX = gOffsetY = 0;
    gHostMode = 0;
    gRenderToTexture = 0;
    gDepth24 = 0;
    gDepthTextureKind = 0;
    gClipsTLVerts = 0;
    gHasD32FLockable = 0;
    // With the Ext flags off and the three Ext arrays zeroed, no combiner setting from an earlier
    // case can decide which TMU's aspect factors are used.
    gTmu0RgbExtActive = gTmu1RgbExtActive = gTmu0AlphaExtActive = gTmu1AlphaExtActive = 0;
    memset(gTexColorCombineExtA, 0, sizeof(gTexColorCombineExtA));
    memset(gTexColorCombineExtB, 0, sizeof(gTexColorCombineExtB));
    memset(gTexColorCombineExtC, 0, sizeof(gTexColorCombineExtC));
    // The defaults go in before the layout is written, so that the tests' own layout is the one
    // that stands.
    setGlideStateDefaults(0);
    // Entries not set below, such as ST2 and Q2, are left with mode 0 and offset 0.
    memset(gState.vertexLayout, 0, sizeof(gState.vertexLayout));
    setEntry(LAYOUT_XY, 1, offsetof(Vtx, x));
    setEntry(LAYOUT_Z, 1, offsetof(Vtx, z));
    setEntry(LAYOUT_W, 1, offsetof(Vtx, w));
    setEntry(LAYOUT_Q, 1, offsetof(Vtx, q));
    setEntry(LAYOUT_FOG_EXT, 1, offsetof(Vtx, fog));
    setEntry(LAYOUT_A, 1, offsetof(Vtx, a));
    setEntry(LAYOUT_RGB, 1, offsetof(Vtx, r));
    // Packed colour starts disabled, so diffuse is built from the float a, r, g and b unless a
    // case turns this entry on.
    setEntry(LAYOUT_PARGB, 0, offsetof(Vtx, pargb));
    setEntry(LAYOUT_ST0, 1, offsetof(Vtx, s0));
    setEntry(LAYOUT_ST1, 1, offsetof(Vtx, s1));
    // Q0 and Q1 start disabled, so a textured draw takes its rhw from q. A case turns them on to
    // test which source wins.
    setEntry(LAYOUT_Q0, 0, offsetof(Vtx, q0));
    setEntry(LAYOUT_Q1, 0, offsetof(Vtx, q1));
    // A fog table and lookup entries whose every index gives a different answer.
    for (int e = 0; e < 64; ++e) {
        // The largest value is 4 * 63 = 252, so nothing wraps in the byte, and neighbouring
        // entries differ by 4, which makes interpolation between them visible.
        gFogTable[e] = (uint8_t)(4 * e);
    }
    memset(gFogIndexByW, 0, sizeof(gFogIndexByW));
    memset(gFogFracByW, 0, sizeof(gFogFracByW));
    // The lookup is indexed by ten times w, with w = 1 / q. Here q = 1 gives slot 10, entry 5 and
    // fraction 0.5: halfway from 20 to 24 is 22, and the cases expect 255 - 22 in the top byte of
    // specular.
    gFogIndexByW[10] = 5;        // w = 1
    gFogFracByW[10] = 0.5f;
    // The fraction stays 0 here, so q = 0.1 gives w = 10, slot 100 and exactly entry 30, which is
    // 120.
    gFogIndexByW[100] = 30;      // w = 10
    // The highest slot the cases reach, where a tiny q ends up. Entry 60 with fraction 0.25 gives
    // 240 + 0.25 * 4 = 241.
    gFogIndexByW[655350] = 60;   // w = 65535
    gFogFracByW[655350] = 0.25f;
    // Reached with q = 0.5. The result expected is 252, the value of entry 63, so the index is
    // held to the end of the table and the fraction adds nothing there.
    gFogIndexByW[20] = 1000;     // impossible fog-table indexes
    gFogFracByW[20] = 0.5f;
    // Reached with q = 0.25. The index is held to entry 0 and the fraction still applies: halfway
    // from 0 to 4 is 2.
    gFogIndexByW[40] = -5;
    gFogFracByW[40] = 0.5f;
    // Reached with q = 0.2. Its case sets entry 63 to 100 and expects exactly 100, so a blend with
    // whatever follows the table would show.
    gFogIndexByW[50] = 63;       // the last entry has no next one
    gFogFracByW[50] = 0.5f;
}

// A textured draw: a texture bound and the colour unit scaling the texture.
void textured() {
    // The conversion reads texture coordinates and a perspective rhw only when the state uses a
    // texture; a bound texture alone is not a use. Cases call this first and then change single
    // combiner fields to test one condition at a time.
    gState.texSourceSet = 1;
    gState.colorCombine[0] = GR_COMBINE_FUNCTION_SCALE_OTHER;
    gState.colorCombine[3] = GR_COMBINE_OTHER_TEXTURE;
}

// FNONE has to stay first. Rows with fewer than four expectations leave the rest zero-initialised,
// and the checking loop stops at the first FNONE.
enum Field { FNONE, FX, FY, FZ, FRHW, FDIFFUSE, FSPECULAR, FU0, FV0, FU1, FV1, FU2, FV2 };

struct Expect {
    int index;
    Field field;
    // A double holds every float and every 32-bit colour word exactly, so one type serves both
    // kinds of field.
    double value;   // floats compare exactly; the two colour words compare as integers
};

// One row of the table. The primitive number is also the vertex count: 1 for a point, 2 for a
// line, 3 for a triangle.
struct ConversionCase {
    const char* name;
    int primitive;
    // Runs after the reset and may change the globals as well as the options. Lambdas used here
    // must capture nothing, or they would not convert to a plain function pointer.
    void (*setup)(ConvertOptions* options);
    // Receives three filled vertices whatever the primitive is, so a helper that writes all three
    // is fine for a point or a line too.
    void (*vertices)(Vtx* v);
    Expect expect[4];
};

// The values are chosen to give recognisable results: z is half of 65536 and becomes depth 0.5, q
// = 1 gives rhw 1, and the colour packs to 0xFF0A141E.
Vtx defaultVertex() {
    Vtx v = {100.0f, 200.0f, 32768.0f, 1.0f, 1.0f, 1.0f, 255.0f, 10.0f, 20.0f, 30.0f,
             0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    return v;
}

// Widens both the float fields and the integer colour words to double without loss; the caller
// picks the comparison that suits the field.
double fieldOf(const DeviceVertex& d, Field f) {
    switch (f) {
    case FX: return d.x;
    case FY: return d.y;
    case FZ: return d.z;
    case FRHW: return d.rhw;
    case FDIFFUSE: return d.diffuse;
    case FSPECULAR: return d.specular;
    case FU0: return d.u0;
    case FV0: return d.v0;
    case FU1: return d.u1;
    case FV1: return d.v1;
    case FU2: return d.u2;
    case FV2: return d.v2;
    default: return 0;
    }
}

// Places a right triangle with legs of 10 pixels at the given corner. Vertex 1 differs only in x
// and vertex 2 only in y, so a swap of the two shows in the output.
void allVertices(Vtx* v, float x, float y) {
    for (int i = 0; i < 3; ++i) {
        v[i].x = x + (i == 1 ? 10.0f : 0.0f);
        v[i].y = y + (i == 2 ? 10.0f : 0.0f);
    }
}

// prepareCase calls both function pointers without a null check, so a row with nothing to change
// needs these empty functions.
void noOptions(ConvertOptions*) {}
void keepVertices(Vtx*) {}

// Triangles lose half a pixel at the end and points and lines do not, so x = 10 gives 9.5 or 10.
// With scale 2 and offset 3 a triangle gives 10 * 2 + 3 - 0.5 = 22.5. Z-buffer depth is (z + bias)
// / 65536: (32768 + 16384) / 65536 = 0.75. W-buffer depth is (max - q) / (max * 1.8): q = 2 under
// a maximum of 5 gives 3 / 9. Texture coordinates are s or t times the aspect factor over 256.
// Expected floats are matched to the bit, so keep the arithmetic in the form written.
const ConversionCase kCases[] = {
    // Position: snap bands, origin, viewport, scale, offsets, host mode, clip coordinates.
    {"plain window position", 3, noOptions, keepVertices,
     {{0, FX, 99.5}, {0, FY, 199.5}, {1, FX, 109.5}, {2, FY, 209.5}}},
    {"band at -20480/+20480", 3, noOptions, [](Vtx* v) { allVertices(v, -20480.0f + 3.0f, 20480.0f + 5.0f); },
     {{0, FX, 2.5}, {0, FY, 4.5}, {1, FX, 12.5}, {2, FY, 14.5}}},
    {"band at 524288 rounds to whole pixels", 3, noOptions,
     [](Vtx* v) { allVertices(v, 524288.0f + 10.625f, 524288.0f - 7.25f); },
     {{0, FX, 10.5}, {0, FY, -6.5}, {1, FX, 20.5}, {2, FY, 2.5}}},
    {"band at 524288 needs every vertex", 3, noOptions,
     [](Vtx* v) { allVertices(v, 524288.0f + 10.0f, 524288.0f); v[2].y = 600000.0f; },
     {{0, FX, 524297.5}, {0, FY, 524287.5}, {2, FY, 599999.5}}},
    {"band at 524288 for a point only subtracts", 1, noOptions,
     [](Vtx* v) { v[0].x = 524288.0f + 10.25f; v[0].y = 524288.0f - 7.75f; },
     {{0, FX, 10.25}, {0, FY, -7.75}}},
    {"band at 1048576", 3, noOptions, [](Vtx* v) { allVertices(v, 1048576.0f + 100.0f, 1048576.0f - 4000.0f); },
     {{0, FX, 99.5}, {0, FY, -4000.5}}},
    {"band at 786432", 3, noOptions, [](Vtx* v) { allVertices(v, 786432.0f + 50.0f, 786432.0f + 60.0f); },
     {{0, FX, 49.5}, {0, FY, 59.5}}},
    {"band at 786432 for a point as for a triangle, less the final half pixel", 1, noOptions,
     [](Vtx* v) { v[0].x = 786432.0f + 50.0f; v[0].y = 786432.0f + 60.0f; },
     {{0, FX, 50}, {0, FY, 60}}},
    {"band bounds are inclusive", 3, noOptions, [](Vtx* v) { allVertices(v, 1044480.0f, 1044480.0f); v[1].x = 1052672.0f; },
     {{0, FX, -4096.5}, {1, FX, 4095.5}}},
    {"lower-left origin flips y and exchanges vertices 2 and 3", 3,
     [](ConvertOptions*) { gState.origin = GR_ORIGIN_LOWER_LEFT; }, [](Vtx* v) { allVertices(v, 100.0f, 0.0f); },
     {{0, FY, 479.5}, {1, FY, 469.5}, {1, FX, 99.5}, {2, FX, 109.5}}},
    {"negative viewport height flips y without exchange", 3,
     [](ConvertOptions*) { gState.viewport[3] = -480; }, [](Vtx* v) { allVertices(v, 100.0f, 0.0f); },
     {{0, FY, 479.5}, {1, FX, 109.5}, {2, FY, 469.5}}},
    {"lower-left origin for a point on a letter-boxed output flips by the Glide height", 1,
     [](ConvertOptions*) { gState.origin = 1; gOutputHeight = 1024; gScaleY = 2.0f; gOffsetY = 32; },
     [](Vtx* v) { v[0].y = 20.0f; }, {{0, FY, 952.0}, {0, FX, 100.0}}},
    {"scale 2 with offsets", 3, [](ConvertOptions*) { gScaleX = gScaleY = 2.0f; gOffsetX = 3; gOffsetY = 7; },
     [](Vtx* v) { allVertices(v, 10.0f, 20.0f); }, {{0, FX, 22.5}, {0, FY, 46.5}, {1, FX, 42.5}}},
    {"render to texture skips the scale of triangles", 3,
     [](ConvertOptions*) { gScaleX = gScaleY = 2.0f; gOffsetX = 3; gRenderToTexture = 1; },
     [](Vtx* v) { allVertices(v, 10.0f, 20.0f); }, {{0, FX, 9.5}, {0, FY, 19.5}}},
    {"render to texture skips the scale of lines", 2,
     [](ConvertOptions*) { gScaleX = gScaleY = 2.0f; gOffsetX = 3; gRenderToTexture = 1; },
     [](Vtx* v) { allVertices(v, 10.0f, 20.0f); }, {{0, FX, 10.0}, {0, FY, 20.0}}},
    {"host mode moves y by the height difference", 3,
     [](ConvertOptions*) { gHostMode = 1; gScaleY = 2.0f; gOutputHeight = 960; },
     [](Vtx* v) { allVertices(v, 10.0f, 500.0f); }, {{0, FY, 39.5}, {0, FX, 9.5}}},
    {"clip coordinates map onto the clip window", 3,
     [](ConvertOptions*) { gState.coordinateSpace = 1; gState.clipWindow[0] = 40; gState.clipWindow[2] = 680; },
     [](Vtx* v) { for (int i = 0; i < 3; ++i) { v[i].x = 1.0f; v[i].y = -1.0f; v[i].w = 2.0f; } },
     {{0, FX, 519.5}, {0, FY, 119.5}}},
    {"clip coordinates with w 0 sit at the origin", 3, [](ConvertOptions*) { gState.coordinateSpace = 1; },
     [](Vtx* v) { v[0].w = 0.0f; }, {{0, FX, -0.5}, {0, FY, -0.5}, {0, FZ, 0.0}}},
    {"stipple coordinates are the final position / 32", 3, noOptions,
     [](Vtx* v) { v[0].x = 64.5f; v[0].y = 32.5f; }, {{0, FU2, 2.0}, {0, FV2, 1.0}}},
    {"points and lines carry no stipple coordinates", 2, noOptions, keepVertices, {{0, FU2, 0.0}, {1, FV2, 0.0}}},

    // Depth.
    {"depth disabled", 3, noOptions, keepVertices, {{0, FZ, 0.0}}},
    {"Z-buffer with bias", 3, [](ConvertOptions*) { gState.depthBufferMode = 1; gState.depthBiasLevel = 16384; },
     keepVertices, {{0, FZ, 0.75}}},
    {"Z-buffer Z = 65535", 3, [](ConvertOptions*) { gState.depthBufferMode = 1; },
     [](Vtx* v) { v[0].z = 65535.0f; }, {{0, FZ, 65535.0 / 65536.0}}},
    {"Z-buffer above 1 clamps near the screen", 3, [](ConvertOptions*) { gState.depthBufferMode = 1; },
     [](Vtx* v) { v[0].z = 70000.0f; }, {{0, FZ, NEAR_ONE}}},
    {"Z-buffer above 1 far right is left alone", 3, [](ConvertOptions*) { gState.depthBufferMode = 1; },
     [](Vtx* v) { allVertices(v, 3000.0f, 10.0f); v[0].z = 70000.0f; }, {{0, FZ, 70000.0 / 65536.0}}},
    {"Z-buffer below 0 clamps to 0", 3, [](ConvertOptions*) { gState.depthBufferMode = 1; gState.depthBiasLevel = -100; },
     [](Vtx* v) { v[0].z = 10.0f; }, {{0, FZ, 0.0}, {1, FZ, 32668.0 / 65536.0}}},
    {"Z-buffer at the left clamp edge", 3, [](ConvertOptions*) { gState.depthBufferMode = 1; },
     [](Vtx* v) { allVertices(v, -2048.0f, 10.0f); v[0].z = -50.0f; v[1].z = 65536.0f; },
     {{0, FZ, 0.0}, {1, FZ, NEAR_ONE}}},
    {"Z-buffer non-finite Z gives 0", 3, [](ConvertOptions*) { gState.depthBufferMode = 1; },
     [](Vtx* v) { v[0].z = INFINITY; v[1].z = NAN; }, {{0, FZ, 0.0}, {1, FZ, 0.0}, {2, FZ, 0.5}}},
    {"Z-buffer 24-bit in host mode", 3, [](ConvertOptions*) { gState.depthBufferMode = 1; gHostMode = 1; gDepth24 = 1; },
     keepVertices, {{0, FZ, 0.5 / 256.0}}},
    {"Z-buffer host mode with the deep divisor", 3,
     [](ConvertOptions*) { gState.depthBufferMode = 1; gHostMode = 1; gDepthTextureKind = 3; },
     keepVertices, {{0, FZ, 32768.0 / 4194304.0}}},
    {"Z-buffer host mode above 65536", 3, [](ConvertOptions*) { gState.depthBufferMode = 1; gHostMode = 1; },
     [](Vtx* v) { allVertices(v, 3000.0f, 10.0f); v[0].z = 131072.0f; }, {{0, FZ, 2.0 / 256.0}, {1, FZ, 0.5}}},
    {"W-buffer", 3, [](ConvertOptions*) { gState.depthBufferMode = 2; },
     [](Vtx* v) { v[0].q = 0.5f; v[1].q = 0.25f; v[2].q = 1.0f; },
     {{0, FZ, 0.5f / 1.8f}, {1, FZ, 0.75f / 1.8f}, {2, FZ, 0.0}}},
    {"W-buffer with bias", 3, [](ConvertOptions*) { gState.depthBufferMode = 2; gState.depthBiasLevel = 100; },
     [](Vtx* v) { v[0].q = 0.5f; v[1].q = 0.25f; },
     {{0, FZ, 0.5f / 1.8f + 100.0f * (1.0f / 65535.0f) * 0.5f * 1.2f}}},
    {"W-buffer equal q above 1 gives 0", 3, [](ConvertOptions*) { gState.depthBufferMode = 2; },
     [](Vtx* v) { v[0].q = v[1].q = v[2].q = 2.0f; }, {{0, FZ, 0.0}, {1, FZ, 0.0}, {2, FZ, 0.0}}},
    {"W-buffer q 65536", 3, [](ConvertOptions*) { gState.depthBufferMode = 2; },
     [](Vtx* v) { v[0].q = 65536.0f; }, {{0, FZ, NEAR_ONE}}},
    {"W-buffer maximum follows the larger q", 3, [](ConvertOptions*) { gState.depthBufferMode = 2; gMaxW = 4.0f; },
     [](Vtx* v) { v[0].q = 2.0f; v[1].q = 5.0f; v[2].q = 1.0f; },
     {{0, FZ, 3.0f / (5.0f * 1.8f)}, {2, FZ, 4.0f / (5.0f * 1.8f)}}},
    {"W-buffer maximum above 10 falls back to 1", 3, [](ConvertOptions*) { gState.depthBufferMode = 2; },
     [](Vtx* v) { v[0].q = 12.0f; v[1].q = 0.5f; },
     {{1, FZ, 0.5f / 1.8f}, {0, FZ, 0.0}}},
    {"W-buffer NaN q leaves the maximum alone", 3, [](ConvertOptions*) { gState.depthBufferMode = 2; gMaxW = 4.0f; },
     [](Vtx* v) { v[0].q = NAN; v[1].q = 2.0f; v[2].q = INFINITY; },
     {{0, FZ, 0.0}, {1, FZ, 2.0f / (4.0f * 1.8f)}, {2, FZ, 0.0}}},
    {"W-buffer clip coordinates divide q by w", 3, [](ConvertOptions*) { gState.depthBufferMode = 2; gState.coordinateSpace = 1; },
     [](Vtx* v) { v[0].q = 1.0f; v[0].w = 2.0f; v[0].x = 0.0f; }, {{0, FZ, 0.5f / 1.8f}}},
    {"W-buffer line keeps the maximum at 1", 2, [](ConvertOptions*) { gState.depthBufferMode = 2; gMaxW = 4.0f; },
     [](Vtx* v) { v[0].q = 0.5f; v[1].q = 0.25f; }, {{0, FZ, (1.0f - 0.5f) * 0.5555556f}, {1, FZ, 0.75f * 0.5555556f}}},
    {"W-buffer line with equal q above 1", 2, [](ConvertOptions*) { gState.depthBufferMode = 2; },
     [](Vtx* v) { v[0].q = v[1].q = 3.0f; }, {{0, FZ, 0.0}, {1, FZ, 0.0}}},
    {"Z compared to bias", 3, [](ConvertOptions*) { gState.depthBufferMode = 3; }, keepVertices,
     {{0, FZ, 65535.0 / 65536.0}, {2, FZ, 65535.0 / 65536.0}}},
    {"W compared to bias", 3, [](ConvertOptions*) { gState.depthBufferMode = 4; }, keepVertices, {{1, FZ, 0.5}}},

    // rhw.
    {"untextured rhw is 1", 3, noOptions, [](Vtx* v) { v[0].q = 4.0f; }, {{0, FRHW, 1.0}}},
    {"textured rhw from q", 3, [](ConvertOptions*) { textured(); }, [](Vtx* v) { v[0].q = 0.25f; },
     {{0, FRHW, 0.25}, {1, FRHW, 1.0}}},
    {"textured rhw from q0", 3, [](ConvertOptions*) { textured(); gState.vertexLayout[LAYOUT_Q0].mode = 1; },
     [](Vtx* v) { v[0].q = 0.25f; v[0].q0 = 0.5f; }, {{0, FRHW, 0.5}}},
    {"textured rhw from q1 before q0", 3,
     [](ConvertOptions*) { textured(); gState.vertexLayout[LAYOUT_Q0].mode = 1; gState.vertexLayout[LAYOUT_Q1].mode = 1; },
     [](Vtx* v) { v[0].q0 = 0.5f; v[0].q1 = 0.125f; }, {{0, FRHW, 0.125}}},
    {"textured rhw in clip coordinates is 1 / w", 3, [](ConvertOptions*) { textured(); gState.coordinateSpace = 1; },
     [](Vtx* v) { v[0].x = 0.0f; v[0].w = 4.0f; }, {{0, FRHW, 0.25}}},
    {"rhw non-finite becomes 1", 3, [](ConvertOptions*) { textured(); },
     [](Vtx* v) { v[0].q = NAN; v[1].q = -INFINITY; v[2].q = 0.5f; }, {{0, FRHW, 1.0}, {1, FRHW, 1.0}, {2, FRHW, 0.5}}},
    {"rhw all zero becomes 1", 3, [](ConvertOptions*) { textured(); },
     [](Vtx* v) { v[0].q = v[1].q = v[2].q = 0.0f; }, {{0, FRHW, 1.0}, {2, FRHW, 1.0}}},
    {"rhw zero on a line stays 0", 2, [](ConvertOptions*) { textured(); },
     [](Vtx* v) { v[0].q = v[1].q = 0.0f; v[0].s0 = 5.0f; }, {{0, FRHW, 0.0}, {0, FU0, 0.0}}},
    {"combine function zero: no perspective for triangles", 3,
     [](ConvertOptions*) { textured(); gState.colorCombine[0] = GR_COMBINE_FUNCTION_ZERO; },
     [](Vtx* v) { v[0].q = 0.25f; }, {{0, FRHW, 1.0}}},
    {"combine function zero: lines still read q", 2,
     [](ConvertOptions*) { textured(); gState.colorCombine[0] = GR_COMBINE_FUNCTION_ZERO; },
     [](Vtx* v) { v[0].q = 0.25f; }, {{0, FRHW, 0.25}}},
    {"blended texture alpha asks for perspective", 3,
     [](ConvertOptions*) { gState.texSourceSet = 1; gState.colorCombine[0] = 1; gState.alphaBlendEnabled = 1; gState.alphaCombine[3] = 1; },
     [](Vtx* v) { v[0].q = 0.25f; }, {{0, FRHW, 0.25}}},
    {"negative rhw on a device clipping TL vertices without D32F", 3,
     [](ConvertOptions*) { textured(); gClipsTLVerts = 1; },
     [](Vtx* v) { v[0].q = -2.0f; v[1].q = 0.5f; }, {{0, FRHW, 1.0}, {1, FRHW, 1.0}}},
    {"negative rhw kept with a lockable D32F", 3,
     [](ConvertOptions*) { textured(); gClipsTLVerts = 1; gHasD32FLockable = 1; },
     [](Vtx* v) { v[0].q = -2.0f; v[1].q = 0.5f; }, {{0, FRHW, -2.0}, {1, FRHW, 0.5}}},

    // Texture coordinates and aspect factors.
    {"untextured coordinates are 0", 3, noOptions, [](Vtx* v) { v[0].s0 = 7.0f; v[0].s1 = 9.0f; },
     {{0, FU0, 0.0}, {0, FU1, 0.0}}},
    {"8:1 texture on TMU0", 3,
     [](ConvertOptions* o) { textured(); o->tmuBound[0] = 1; o->tmuAspect[0] = 3; },
     [](Vtx* v) { v[0].q = 2.0f; v[0].s0 = 512.0f; v[0].t0 = 64.0f; }, {{0, FU0, 1.0}, {0, FV0, 1.0}}},
    {"1:4 texture on TMU1", 3,
     [](ConvertOptions* o) { textured(); o->tmuBound[1] = 1; o->tmuAspect[1] = -2; },
     [](Vtx* v) { v[0].s1 = 64.0f; v[0].t1 = 256.0f; v[0].s0 = 256.0f; },
     {{0, FU1, 1.0}, {0, FV1, 1.0}, {0, FU0, 1.0}}},
    {"TMU0 passing TMU1 on takes its factors", 3,
     [](ConvertOptions* o) {
         // Function 3 with factor 8 makes TMU0 hand on TMU1's result, so the set 0 coordinates
         // must be scaled for the texture on TMU1.
         textured(); gState.texRgbFunction[0] = 3; gState.texRgbFactor[0] = 8;
         // Only TMU1 is bound. Aspect 2 gives t a factor of 4, so v0 is 64 * 4 / 256 = 1; with
         // TMU0's own factor of 1 it would be 0.25.
         o->tmuBound[1] = 1; o->tmuAspect[1] = 2; },
     [](Vtx* v) { v[0].t0 = 64.0f; }, {{0, FV0, 1.0}}},
    {"TMU0 Ext passing TMU1 on takes its factors", 3,
     [](ConvertOptions* o) {
         // The same choice made through the Ext combiner. The value sits in array B, while C keeps
         // the 0 from the reset.
         textured(); gTmu0RgbExtActive = 1; gTexColorCombineExtB[0] = 0x0E;
         // Same numbers as the case above: 64 * 4 / 256 = 1 shows that TMU1's factors were taken.
         o->tmuBound[1] = 1; o->tmuAspect[1] = 2; },
     [](Vtx* v) { v[0].t0 = 64.0f; }, {{0, FV0, 1.0}}},
    {"TMU0 Ext with c = 0x0B keeps its own factors", 3,
     [](ConvertOptions* o) {
         // Here the 0x0E is in array A and C holds 0x0B. TMU0 then keeps its own factors, although
         // TMU1 is the one that is bound.
         textured(); gTmu0RgbExtActive = 1; gTexColorCombineExtA[0] = 0x0E; gTexColorCombineExtC[0] = 0x0B;
         // TMU0 is unbound and its factors are 1, so v0 stays 64 / 256 = 0.25.
         o->tmuBound[1] = 1; o->tmuAspect[1] = 2; },
     [](Vtx* v) { v[0].t0 = 64.0f; }, {{0, FV0, 0.25}}},
    {"line: TMU0 Ext b = 0x0E takes TMU1's factors whatever c is", 2,
     [](ConvertOptions* o) {
         // The Ext flag is left at 0 and C holds 0x0B, yet the line takes TMU1's factors. Lines
         // and triangles follow different rules here, so a change to one must not be copied to the
         // other unchecked.
         textured(); gTexColorCombineExtB[0] = 0x0E; gTexColorCombineExtC[0] = 0x0B;
         // Again 64 * 4 / 256 = 1 with TMU1's factors, against 0.25 without them.
         o->tmuBound[1] = 1; o->tmuAspect[1] = 2; },
     [](Vtx* v) { v[0].t0 = 64.0f; }, {{0, FV0, 1.0}}},
    {"second set from ST0 when ST1 is off", 3,
     [](ConvertOptions*) { textured(); gState.vertexLayout[LAYOUT_ST1].mode = 0; },
     [](Vtx* v) { v[0].s0 = 128.0f; v[0].s1 = 512.0f; }, {{0, FU1, 0.5}}},
    {"second set from ST0 for a BLEND/BLEND TMU0", 3,
     [](ConvertOptions*) { textured(); gState.texRgbFunction[0] = 7; gState.texAlphaFunction[0] = 7; },
     [](Vtx* v) { v[0].s0 = 128.0f; v[0].s1 = 512.0f; }, {{0, FU1, 0.5}}},
    {"second set from ST1 for a BLEND/BLEND TMU0 on a line", 2,
     [](ConvertOptions*) { textured(); gState.texRgbFunction[0] = 7; gState.texAlphaFunction[0] = 7; },
     [](Vtx* v) { v[0].s0 = 128.0f; v[0].s1 = 512.0f; }, {{0, FU1, 2.0}}},
    {"second set from ST0 for SCALE_OTHER by LOCAL_ALPHA", 3,
     [](ConvertOptions*) { textured(); gState.texRgbFunction[0] = 3; gState.texRgbFactor[0] = 3; },
     [](Vtx* v) { v[0].t0 = 128.0f; v[0].t1 = 512.0f; }, {{0, FV1, 0.5}}},
    {"clip coordinates use s and t as given", 3, [](ConvertOptions*) { textured(); gState.coordinateSpace = 1; },
     [](Vtx* v) { v[0].x = 0.0f; v[0].w = 4.0f; v[0].s0 = 0.75f; v[0].t1 = 0.25f; }, {{0, FU0, 0.75}, {0, FV1, 0.25}}},
    {"point-sampled coordinates nudged on depth-texture kind 2", 3,
     [](ConvertOptions*) { textured(); gDepthTextureKind = 2; gState.texMinFilter[1] = 1; },
     [](Vtx* v) { v[0].s0 = 256.0f; v[0].s1 = 256.0f; v[1].s0 = -256.0f; },
     {{0, FU0, 1.0f - 0.00003f}, {0, FU1, 1.0}, {1, FU0, -1.0}}},
    {"non-finite texture coordinates become 0", 3, [](ConvertOptions*) { textured(); },
     [](Vtx* v) { v[0].s0 = NAN; v[0].t0 = INFINITY; v[1].s0 = 3.0e38f; v[1].q = 1.0e-3f; },
     {{0, FU0, 0.0}, {0, FV0, 0.0}, {1, FU0, 0.0}}},
    {"texture read by the alpha factor alone", 3,
     [](ConvertOptions*) { gState.texSourceSet = 1; gState.alphaCombine[1] = 4; },
     [](Vtx* v) { v[0].s0 = 128.0f; }, {{0, FU0, 0.5}, {0, FRHW, 1.0}}},

    // Colour.
    {"packed colour passes through", 3, [](ConvertOptions*) { gState.vertexLayout[LAYOUT_PARGB].mode = 1; },
     [](Vtx* v) { v[0].pargb = 0x80FF2010u; }, {{0, FDIFFUSE, (double)0x80FF2010u}}},
    {"float colour clamps", 3, noOptions,
     [](Vtx* v) { v[0].r = 300.0f; v[0].g = -5.0f; v[0].b = 10.7f; v[0].a = 128.0f; },
     {{0, FDIFFUSE, (double)0x80FF000Au}, {1, FDIFFUSE, (double)0xFF0A141Eu}}},
    {"float alpha above 255 clamps", 3, noOptions, [](Vtx* v) { v[0].a = 1000.0f; v[0].r = 0.0f; v[0].g = 0.0f; v[0].b = 0.0f; },
     {{0, FDIFFUSE, (double)0xFF000000u}}},
    {"float alpha has no lower clamp", 3, noOptions, [](Vtx* v) { v[0].a = -2.0f; v[0].r = 0.0f; v[0].g = 0.0f; v[0].b = 0.0f; },
     {{0, FDIFFUSE, (double)0xFE000000u}}},
    {"clip-space float colour is scaled by 255", 3, [](ConvertOptions*) { gState.coordinateSpace = 1; },
     [](Vtx* v) { v[0].x = 0.0f; v[0].r = 1.0f; v[0].g = 0.5f; v[0].b = 0.0f; v[0].a = 1.0f; },
     {{0, FDIFFUSE, (double)0xFFFF7F00u}}},
    {"NaN colour gives 0", 3, noOptions, [](Vtx* v) { v[0].r = NAN; v[0].g = NAN; v[0].b = NAN; v[0].a = NAN; },
     {{0, FDIFFUSE, 0.0}}},

    // Fog.
    {"no fog", 3, noOptions, keepVertices, {{0, FSPECULAR, 0.0}}},
    {"table fog at q = 1", 3, [](ConvertOptions*) { gState.fogMode = 2; }, keepVertices,
     {{0, FSPECULAR, (double)((255u - 22u) << 24)}}},
    {"table fog at q = 0", 3, [](ConvertOptions*) { gState.fogMode = 2; }, [](Vtx* v) { v[0].q = 0.0f; },
     {{0, FSPECULAR, (double)((255u - 22u) << 24)}}},
    {"table fog at tiny q", 3, [](ConvertOptions*) { gState.fogMode = 2; }, [](Vtx* v) { v[0].q = 0.00001f; v[1].q = 1.0e-30f; },
     {{0, FSPECULAR, (double)((255u - 241u) << 24)}, {1, FSPECULAR, (double)((255u - 241u) << 24)}}},
    {"table fog at negative and NaN q", 3, [](ConvertOptions*) { gState.fogMode = 2; },
     [](Vtx* v) { v[0].q = -0.5f; v[1].q = NAN; v[2].q = INFINITY; },
     {{0, FSPECULAR, (double)((255u - 22u) << 24)}, {1, FSPECULAR, (double)((255u - 22u) << 24)},
      {2, FSPECULAR, (double)((255u - 22u) << 24)}}},
    {"table fog at q = 0.1 reads index 100", 3, [](ConvertOptions*) { gState.fogMode = 2; }, [](Vtx* v) { v[0].q = 0.1f; },
     {{0, FSPECULAR, (double)((255u - 120u) << 24)}}},
    {"table fog with an impossible fog-table index", 3, [](ConvertOptions*) { gState.fogMode = 2; },
     [](Vtx* v) { v[0].q = 0.5f; }, {{0, FSPECULAR, (double)((255u - 252u) << 24)}}},
    {"table fog with a negative fog-table index", 3, [](ConvertOptions*) { gState.fogMode = 2; },
     [](Vtx* v) { v[0].q = 0.25f; }, {{0, FSPECULAR, (double)((255u - 2u) << 24)}}},
    {"table fog at the last fog-table entry", 3, [](ConvertOptions*) { gState.fogMode = 2; gFogTable[63] = 100; },
     [](Vtx* v) { v[0].q = 0.2f; }, {{0, FSPECULAR, (double)((255u - 100u) << 24)}}},
    {"fog coordinate source", 3, [](ConvertOptions*) { gState.fogMode = 1; }, [](Vtx* v) { v[0].q = 0.1f; v[0].fog = 1.0f; },
     {{0, FSPECULAR, (double)((255u - 22u) << 24)}}},
    {"fog in clip coordinates divides by w", 3, [](ConvertOptions*) { gState.fogMode = 2; gState.coordinateSpace = 1; },
     [](Vtx* v) { v[0].x = 0.0f; v[0].q = 1.0f; v[0].w = 10.0f; }, {{0, FSPECULAR, (double)((255u - 120u) << 24)}}},
    {"fog from iterated Z", 3, [](ConvertOptions*) { gState.fogMode = 3; }, [](Vtx* v) { v[0].z = 25600.0f; },
     {{0, FSPECULAR, (double)(155u << 24)}}},
    {"two-pass fog computes fog with fog off", 3, [](ConvertOptions* o) { o->twoPassFog = 1; }, keepVertices,
     {{0, FSPECULAR, (double)((255u - 22u) << 24)}}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ConversionCase. Without it a failure would print the row as raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

// Used by the TEST_P bodies only. The plain TESTs named Conversion derive from ::testing::Test,
// and as the table runs under the prefix Table/ the two suites do not clash.
class Conversion : public ::testing::TestWithParam<ConversionCase> {};

// A case's state, options and three vertices.
void prepareCase(const ConversionCase& c, ConvertOptions* options, Vtx* v) {
    // The reset comes first because nearly everything a case changes is global and would otherwise
    // leak into the next one.
    resetConversionState();
    options->primitive = c.primitive;
    c.setup(options);
    // The vertices start from the same defaults and are then spread by 10 pixels, so a case that
    // keeps them still has three different positions.
    v[0] = v[1] = v[2] = defaultVertex();
    v[1].x += 10.0f;
    v[2].y += 10.0f;
    // Runs last, so a case can overwrite the spread as well as the defaults.
    c.vertices(v);
}

TEST_P(Conversion, GivesTheExpectedFields) {
    const ConversionCase& c = GetParam();
    // All zero means no TMU bound, no texture hook and no second fog pass, unless the case's setup
    // says otherwise.
    ConvertOptions options = {};
    Vtx v[3];
    prepareCase(c, &options, v);
    const void* host[3] = {&v[0], &v[1], &v[2]};
    DeviceVertex out[3];
    // Filled with a pattern that is not zero, so a field the conversion forgets to write cannot
    // pass in a case that expects 0.
    memset(out, 0xCD, sizeof(out));
    // A return of 1 means the primitive was converted. Going on after 0 would compare the fill
    // pattern, hence ASSERT.
    ASSERT_EQ(convertVertices(host, c.primitive, out, &options), 1);
    int checked = 0;
    for (const Expect& e : c.expect) {
        if (e.field == FNONE) {
            break;   // the unused slots of a row
        }
        ++checked;
        // Vertices past the primitive's count are not converted, so a row naming one would be
        // checking the fill.
        ASSERT_LT(e.index, c.primitive);
        // The colour words must not go through the float path: a float has 24 significant bits, so
        // 0x80FF2010 and a near neighbour could round to the same value.
        if (e.field == FDIFFUSE || e.field == FSPECULAR) {
            EXPECT_EQ((uint32_t)fieldOf(out[e.index], e.field), (uint32_t)e.value)
                << std::hex << "vertex " << e.index << " field " << e.field;
        } else {
            // The expected value is rounded to float once, here, so a row may state it as a double
            // fraction such as 65535.0 / 65536.0.
            float expected = (float)e.value;
            float got = (float)fieldOf(out[e.index], e.field);
            EXPECT_EQ(floatBits(got), floatBits(expected))
                << "vertex " << e.index << " field " << e.field << ": " << got << " expected " << expected;
        }
    }
    // Guards against a row whose first slot is FNONE, which would otherwise pass without checking
    // anything.
    EXPECT_GT(checked, 0);
}

// Every case again with each vertex's bytes outside the read span spoiled (NaN patterns): the
// span holds every byte the conversion reads, so nothing of the result may change.
TEST_P(Conversion, ReadsNothingOutsideItsSpan) {
    const ConversionCase& c = GetParam();
    ConvertOptions options = {};
    Vtx v[3];
    prepareCase(c, &options, v);
    uint32_t begin = 0, end = 0;
    // The span depends on the layout and modes in gState, so it is asked for only after
    // prepareCase has set them.
    hostVertexReadSpan(c.primitive, options.twoPassFog, &begin, &end);
    // Needed before the fill below: with an end past the vertex, sizeof(Vtx) - end would wrap to a
    // huge length.
    ASSERT_LE(end, sizeof(Vtx));
    Vtx spoiled[3];
    memcpy(spoiled, v, sizeof(v));
    for (Vtx& s : spoiled) {
        uint8_t* bytes = (uint8_t*)&s;
        // Four 0xFF bytes form a NaN as a float and all ones as a packed colour, so a stray read
        // is likely to disturb the result.
        memset(bytes, 0xFF, begin);
        memset(bytes + end, 0xFF, sizeof(Vtx) - end);
    }
    // A W-buffer triangle can change gMaxW. It is put back before the second conversion so that
    // both runs start from the same state.
    const float maxW = gMaxW;
    const void* host[3] = {&v[0], &v[1], &v[2]};
    const void* spoiledHost[3] = {&spoiled[0], &spoiled[1], &spoiled[2]};
    DeviceVertex out[3], spoiledOut[3];
    // Both outputs start as zeros because the whole arrays are compared, including vertices a
    // point or line does not write.
    memset(out, 0, sizeof(out));
    memset(spoiledOut, 0, sizeof(spoiledOut));
    ASSERT_EQ(convertVertices(host, c.primitive, out, &options), 1);
    gMaxW = maxW;
    ASSERT_EQ(convertVertices(spoiledHost, c.primitive, spoiledOut, &options), 1);
    EXPECT_EQ(memcmp(out, spoiledOut, sizeof(out)), 0) << "read outside [" << begin << ", " << end << ")";
}

// Runs both TEST_P bodies once for each row of kCases.
INSTANTIATE_TEST_SUITE_P(Table, Conversion, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ConversionCase>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p) {
                                 // GoogleTest accepts only letters, digits and underscores in
                                 // these names and requires them to be unique, so two rows must
                                 // differ in more than punctuation. The cast matters because
                                 // isalnum is undefined for negative char values.
                                 n += isalnum((unsigned char)*p) ? *p : '_';
                             }
                             return n;
                         });

TEST(Conversion, ExactConstants) {
    // 1 - 2^-16 has fifteen leading one bits in its 23-bit fraction followed by eight zeros, which
    // gives 0x7fff00 below the exponent.
    EXPECT_EQ(floatBits(NEAR_ONE), 0x3f7fff00u);
}

TEST(Conversion, NonFinitePositionDropsThePrimitive) {
    // Both infinities, a quiet NaN, a signalling NaN and a NaN with every bit set, so a test that
    // looks for a single pattern is not enough.
    const uint32_t bad[] = {0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x7F800001u, 0xFFFFFFFFu};
    // Covers every vertex and both coordinates of each primitive, so a check that stops at the
    // first vertex or looks only at x fails.
    for (int primitive = 1; primitive <= 3; ++primitive) {
        for (uint32_t bits : bad) {
            for (int vertex = 0; vertex < primitive; ++vertex) {
                for (int coord = 0; coord < 2; ++coord) {
                    resetConversionState();
                    // W-buffering is switched on so that a conversion which goes too far before
                    // noticing the bad position also changes gMaxW.
                    gState.depthBufferMode = 2;
                    gMaxW = 3.0f;
                    Vtx v[3] = {defaultVertex(), defaultVertex(), defaultVertex()};
                    for (Vtx& x : v) {
                        x.q = 5.0f;   // would raise the W maximum if the primitive went on
                    }
                    (coord == 0 ? v[vertex].x : v[vertex].y) = bitsToFloat(bits);
                    const void* host[3] = {&v[0], &v[1], &v[2]};
                    DeviceVertex out[3];
                    // The fill makes any write visible. A refused primitive must leave the output
                    // as it was, including the vertices checked before the bad one.
                    memset(out, 0xCD, sizeof(out));
                    ConvertOptions options = {};
                    options.primitive = primitive;
                    EXPECT_EQ(convertVertices(host, primitive, out, &options), 0)
                        << "primitive " << primitive << " vertex " << vertex << " bits " << std::hex << bits;
                    // Positions have to be judged before the W maximum is updated, or a dropped
                    // primitive would alter the depth of later ones.
                    EXPECT_EQ(gMaxW, 3.0f);
                    const uint8_t* bytes = (const uint8_t*)out;
                    for (size_t i = 0; i < sizeof(out); ++i) {
                        ASSERT_EQ(bytes[i], 0xCD) << "output written at byte " << i;
                    }
                }
            }
        }
    }
    // In clip coordinates a NaN or infinite w makes the position non-finite.
    resetConversionState();
    // Clip coordinates are divided by w, so here x and y are finite in the host's vertex and
    // become bad only through the division.
    gState.coordinateSpace = 1;
    Vtx v[3] = {defaultVertex(), defaultVertex(), defaultVertex()};
    v[2].w = NAN;
    const void* host[3] = {&v[0], &v[1], &v[2]};
    DeviceVertex out[3];
    ConvertOptions options = {};
    options.primitive = 3;
    EXPECT_EQ(convertVertices(host, 3, out, &options), 0);
    // With w back at 1 the same call succeeds, which shows that w alone caused the refusal.
    v[2].w = 1.0f;
    EXPECT_EQ(convertVertices(host, 3, out, &options), 1);
}

TEST(Conversion, BadCallsAreRefused) {
    resetConversionState();
    Vtx v[3] = {defaultVertex(), defaultVertex(), defaultVertex()};
    // Two good vertices and a missing last one: the checks have to cover all the pointers, not
    // just the first.
    const void* host[3] = {&v[0], &v[1], NULL};
    DeviceVertex out[3];
    ConvertOptions options = {};
    options.primitive = 3;
    EXPECT_EQ(convertVertices(host, 3, out, &options), 0);          // missing vertex
    host[2] = (const void*)(uintptr_t)16;
    EXPECT_EQ(convertVertices(host, 3, out, &options), 0);          // small integer as pointer
    // A vertex in a page the game cannot read, or running into one. Textured with rhw from
    // Q1, its last field, the conversion reads every byte up to the vertex's end.
    textured();
    gState.vertexLayout[LAYOUT_Q1].mode = 1;
    // VirtualAlloc returns page-aligned memory, so with 4096-byte pages offset 4096 is exactly the
    // boundary between the two halves.
    uint8_t* pages = (uint8_t*)VirtualAlloc(NULL, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(pages, nullptr);
    // The copy ends on the last byte of the first page. It must be made before the second page is
    // closed and serves several of the calls below.
    memcpy(pages + 4096 - sizeof(Vtx), &v[2], sizeof(Vtx));
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
    host[2] = pages + 4096;
    EXPECT_EQ(convertVertices(host, 3, out, &options), 0);
    // Shifted by four bytes, only q1 falls into the closed page. That is enough to refuse the
    // vertex, because the layout set above makes q1 the source of rhw.
    host[2] = pages + 4096 - sizeof(Vtx) + 4;
    EXPECT_EQ(convertVertices(host, 3, out, &options), 0);
    host[2] = pages + 4096 - sizeof(Vtx);                            // ends right at the page end
    EXPECT_EQ(convertVertices(host, 3, out, &options), 1);
    // Offset 200 is beyond the 68-byte vertex and inside the closed page, so a span that included
    // ST2 would refuse the vertex.
    gState.vertexLayout[LAYOUT_ST2].offset = 200;                     // recorded only: never read
    EXPECT_EQ(convertVertices(host, 3, out, &options), 1);
    // The same bad offset on an entry whose mode is enabled: what counts is whether the current
    // state reads the field, not whether the host declared it.
    gState.vertexLayout[LAYOUT_FOG_EXT].offset = 200;
    EXPECT_EQ(convertVertices(host, 3, out, &options), 1) << "no fog: the fog coordinate is not read";
    // Fog mode 1 takes its value from the fog coordinate, so offset 200 now counts and the same
    // vertices are refused.
    gState.fogMode = 1;
    EXPECT_EQ(convertVertices(host, 3, out, &options), 0);
    gState.fogMode = 0;
    // Restored so that the remaining calls are decided only by the pointers and arguments they
    // test.
    gState.vertexLayout[LAYOUT_FOG_EXT].offset = offsetof(Vtx, fog);
    // Opening the page and repeating the shifted pointer shows that the earlier refusal came from
    // the protection, not from the address or its distance to the boundary.
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_READWRITE, &old));
    host[2] = pages + 4096 - sizeof(Vtx) + 4;
    EXPECT_EQ(convertVertices(host, 3, out, &options), 1);
    VirtualFree(pages, 0, MEM_RELEASE);
    // 0xFFFFFFF0 with a 68-byte span runs past the end of a 32-bit address space, so a range check
    // that only adds and compares would see an end below the start.
    host[2] = (const void*)(uintptr_t)(0u - 16u);
    EXPECT_EQ(convertVertices(host, 3, out, &options), 0);          // the very top of memory
    host[2] = &v[2];
    // The options still say triangle. The count must match the primitive, so three valid pointers
    // do not help.
    EXPECT_EQ(convertVertices(host, 2, out, &options), 0);          // count not the primitive's
    EXPECT_EQ(convertVertices(NULL, 3, out, &options), 0);
    EXPECT_EQ(convertVertices(host, 3, NULL, &options), 0);
    EXPECT_EQ(convertVertices(host, 3, out, NULL), 0);
    // The count and the primitive agree here, but 4 is not one of the primitives, so agreement
    // alone is not enough.
    options.primitive = 4;
    EXPECT_EQ(convertVertices(host, 4, out, &options), 0);
    options.primitive = 3;
    // The same array and options as a good call, which shows that the refusals above left nothing
    // behind.
    EXPECT_EQ(convertVertices(host, 3, out, &options), 1);
}

// Which fields the state makes the conversion read: each field at its own offset past a
// packed colour at 8, so the span's end names the furthest field read.
TEST(Conversion, ReadSpanHoldsOnlyTheFieldsTheStateReads) {
    struct Case {
        const char* name;
        int primitive;
        void (*setup)();
        // The expected end is written as offset plus size of the furthest field read: 116 + 8 is
        // ST0 with its two floats.
        uint32_t end;
    } cases[] = {
        {"position and packed colour only", 3, [] {}, 12},
        {"stale float colour after the packed one", 3, [] { gState.vertexLayout[LAYOUT_PARGB].mode = 1; }, 12},
        {"float colour", 3, [] { gState.vertexLayout[LAYOUT_PARGB].mode = 0; }, 152 + 4},
        {"clip coordinates read W", 3, [] { gState.coordinateSpace = GR_CLIP_COORDS; }, 104 + 4},
        {"Z-buffer reads Z", 3, [] { gState.depthBufferMode = 1; }, 100 + 4},
        {"W-buffer reads Q", 3, [] { gState.depthBufferMode = 2; }, 108 + 4},
        {"compare-to-bias depth reads nothing", 3, [] { gState.depthBufferMode = 3; }, 12},
        {"fog coordinate", 3, [] { gState.fogMode = 1; }, 112 + 4},
        {"fog on q", 2, [] { gState.fogMode = 2; }, 108 + 4},
        {"fog from iterated Z", 1, [] { gState.fogMode = 3; }, 100 + 4},
        {"textured: ST0 and rhw from Q", 3, [] { textured(); }, 116 + 8},
        {"textured in clip coordinates: no Q", 3,
         [] {
             // In clip coordinates rhw comes from W at 104, which lies before ST0, so ST0's end at
             // 124 is still the furthest byte.
             textured();
             gState.coordinateSpace = GR_CLIP_COORDS;
         },
         116 + 8},
        {"second set enabled", 3,
         [] {
             // With ST1 enabled the second coordinate set is read from its own entry at 124,
             // moving the end to 132.
             textured();
             gState.vertexLayout[LAYOUT_ST1].mode = 1;
         },
         124 + 8},
        {"second set falls back to ST0 for a blending TMU0", 3,
         [] {
             // ST1 stays enabled here. BLEND for both colour and alpha on TMU0 makes a triangle
             // take the second set from ST0, so ST1 drops out of the span.
             textured();
             gState.vertexLayout[LAYOUT_ST1].mode = 1;
             gState.texRgbFunction[0] = gState.texAlphaFunction[0] = GR_COMBINE_FUNCTION_BLEND;
         },
         116 + 8},
        {"the fall-back is the triangle's only", 2,
         [] {
             // The same state on a line still reads ST1, as the conversion table expects in its
             // BLEND/BLEND line case.
             textured();
             gState.vertexLayout[LAYOUT_ST1].mode = 1;
             gState.texRgbFunction[0] = gState.texAlphaFunction[0] = GR_COMBINE_FUNCTION_BLEND;
         },
         124 + 8},
        {"rhw from Q0", 3,
         [] {
             // Q0 at 132 takes over from q as the source of rhw, which puts the end at 136.
             textured();
             gState.vertexLayout[LAYOUT_Q0].mode = 1;
         },
         132 + 4},
        {"rhw from Q1 before Q0", 3,
         [] {
             // Both are enabled and Q1 wins. If Q0 were chosen the end would be 136 instead of
             // 140.
             textured();
             gState.vertexLayout[LAYOUT_Q0].mode = 1;
             gState.vertexLayout[LAYOUT_Q1].mode = 1;
         },
         136 + 4},
        {"a zero colour function needs no rhw for a triangle", 3,
         [] {
             // Q1 is enabled, but a zero colour function means the triangle needs no perspective,
             // so the span stops after ST0 at 124.
             textured();
             gState.vertexLayout[LAYOUT_Q1].mode = 1;
             gState.colorCombine[0] = GR_COMBINE_FUNCTION_ZERO;
         },
         124},
        {"but does for a point", 1,
         [] {
             // A point reads rhw even with the zero function, so Q1 at 136 is back in the span.
             textured();
             gState.vertexLayout[LAYOUT_Q1].mode = 1;
             gState.colorCombine[0] = GR_COMBINE_FUNCTION_ZERO;
         },
         136 + 4},
    };
    for (const Case& c : cases) {
        // Each row starts from the full reset, then replaces the whole layout, so Vtx's offsets
        // play no part here.
        resetConversionState();
        memset(gState.vertexLayout, 0, sizeof(gState.vertexLayout));
        // Indexed by the layout entries in order. The fields stand apart from each other so that
        // an end names one field; RGB takes 140 to 151 and A follows at 152. ST2 and Q2 are put
        // furthest out, so reading either would push the end past every expected value.
        const size_t offsets[LAYOUT_ENTRIES] = {0, 100, 104, 108, 112, 152, 140, 8, 116, 124, 200, 132, 136, 220};
        for (int e = 0; e < LAYOUT_ENTRIES; ++e) {
            setEntry(e, 0, offsets[e]);
        }
        // Packed colour is the default for the rows because float colour would reach to 156 and
        // hide the other fields under test.
        gState.vertexLayout[LAYOUT_PARGB].mode = 1;
        // Runs after the layout is written, since rows change its modes.
        c.setup();
        // Starting values that match no expectation, so a call that leaves them unwritten fails.
        uint32_t begin = 99, end = 0;
        hostVertexReadSpan(c.primitive, 0, &begin, &end);
        EXPECT_EQ(begin, 0u) << c.name;
        EXPECT_EQ(end, c.end) << c.name;
    }
    // The second pass of two-pass fog reads q even with the fog mode's sources off.
    resetConversionState();
    memset(gState.vertexLayout, 0, sizeof(gState.vertexLayout));
    setEntry(LAYOUT_PARGB, 1, 8);
    // Mode 0 is deliberate: the span must include q because the second fog pass reads it, so the
    // end is 60 + 4.
    setEntry(LAYOUT_Q, 0, 60);
    uint32_t begin = 0, end = 0;
    hostVertexReadSpan(CONVERT_TRIANGLE, 1, &begin, &end);
    EXPECT_EQ(end, 64u);
    // Without the second pass nothing reads q, and the end falls back to the packed colour's, 8 +
    // 4.
    hostVertexReadSpan(CONVERT_TRIANGLE, 0, &begin, &end);
    EXPECT_EQ(end, 12u);
    // A span that starts past the vertex's first bytes.
    setEntry(LAYOUT_XY, 1, 40);
    // XY now starts at 40 and fills 8 bytes, with the colour right behind it, so the span is the
    // 12 bytes from 40 to 52.
    setEntry(LAYOUT_PARGB, 1, 48);
    hostVertexReadSpan(CONVERT_TRIANGLE, 0, &begin, &end);
    EXPECT_EQ(begin, 40u);
    EXPECT_EQ(end, 52u);
}

// The reported case: XY at 0 and PARGB at 8 declared after RGB at 100 and A at 112. Three
// 12-byte vertices ending at an unreadable page are drawn, as only their bytes 0-11 are read;
// one byte further into the page and they are refused.
TEST(Conversion, VerticesEndingAtAnUnreadablePageAreConvertedWhenTheirReadBytesFit) {
    resetConversionState();
    memset(gState.vertexLayout, 0, sizeof(gState.vertexLayout));
    // Both float colour entries are enabled first, as a host might leave them from an earlier
    // layout.
    setEntry(LAYOUT_RGB, 1, 100);
    setEntry(LAYOUT_A, 1, 112);
    setEntry(LAYOUT_XY, 1, 0);
    // Goes through the export on purpose: enabling PARGB clears the modes of RGB and A, and
    // without that their offsets would carry the read far into the closed page.
    grVertexLayout(GR_PARAM_PARGB, 8, GR_PARAM_ENABLE);
    uint8_t* pages = (uint8_t*)VirtualAlloc(NULL, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(pages, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
    // 36 bytes are three vertices of 12, so the last colour ends exactly where the closed page
    // begins.
    uint8_t* first = pages + 4096 - 36;
    for (int i = 0; i < 3; ++i) {
        const float xy[2] = {10.0f + i, 20.0f};
        const uint32_t colour = 0x80112233u;
        // Copied with memcpy because the vertices are raw bytes with no struct: x and y in bytes 0
        // to 7, colour in 8 to 11.
        memcpy(first + 12 * i, xy, 8);
        memcpy(first + 12 * i + 8, &colour, 4);
    }
    const void* host[3] = {first, first + 12, first + 24};
    DeviceVertex out[3];
    ConvertOptions options = {};
    options.primitive = CONVERT_TRIANGLE;
    ASSERT_EQ(convertVertices(host, 3, out, &options), 1);
    // The third vertex has x = 10 + 2, and a triangle loses half a pixel.
    EXPECT_EQ(out[2].x, 12.0f - 0.5f);
    EXPECT_EQ(out[2].diffuse, 0x80112233u);
    // From 28 its position covers bytes 28 to 35 and is still readable. The colour at 36 is the
    // first byte of the closed page.
    host[2] = first + 28;   // its colour now lies in the unreadable page
    EXPECT_EQ(convertVertices(host, 3, out, &options), 0);
    // The Q entry was zeroed with the layout, so q is read from offset 0, the same bytes as x, and
    // the span does not grow.
    gState.fogMode = 2;     // fog on q, which lies at 0 as well: still bytes 0-11
    host[2] = first + 24;
    EXPECT_EQ(convertVertices(host, 3, out, &options), 1);
    // RGB and A still have their offsets 100 and 112, since enabling PARGB cleared only their
    // modes. Turning PARGB off brings those offsets back into use.
    gState.vertexLayout[LAYOUT_PARGB].mode = 0;   // the float colour at 100 and 112 is read now
    EXPECT_EQ(convertVertices(host, 3, out, &options), 0);
    VirtualFree(pages, 0, MEM_RELEASE);
}

// The readability of a vertex is decided when it is read: memory that was read once and then
// protected or freed is refused, never a fault.
TEST(Conversion, MemoryProtectedOrFreedAfterAReadIsRefused) {
    resetConversionState();
    // 0 stands for freeing the page; the other value is passed to VirtualProtect.
    for (DWORD change : {(DWORD)PAGE_NOACCESS, (DWORD)0}) {
        uint8_t* page = (uint8_t*)VirtualAlloc(NULL, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        ASSERT_NE(page, nullptr);
        Vtx* v = (Vtx*)page;
        v[0] = v[1] = v[2] = defaultVertex();
        const void* host[3] = {&v[0], &v[1], &v[2]};
        DeviceVertex out[3];
        ConvertOptions options = {};
        options.primitive = CONVERT_TRIANGLE;
        // This successful read has to come first: an implementation that remembered the page as
        // readable would then fail the checks below.
        ASSERT_EQ(convertVertices(host, 3, out, &options), 1);
        DWORD old = 0;
        if (change == PAGE_NOACCESS) {
            ASSERT_TRUE(VirtualProtect(page, 4096, PAGE_NOACCESS, &old));
            EXPECT_EQ(convertVertices(host, 3, out, &options), 0) << "protected";
            // Read-only access is enough, and the earlier refusal must not be remembered either.
            ASSERT_TRUE(VirtualProtect(page, 4096, PAGE_READONLY, &old));
            EXPECT_EQ(convertVertices(host, 3, out, &options), 1) << "readable again";
            VirtualFree(page, 0, MEM_RELEASE);
        } else {
            VirtualFree(page, 0, MEM_RELEASE);
            // The pointers now lead to released memory. The call has to return 0 without touching
            // them in a way that faults.
            EXPECT_EQ(convertVertices(host, 3, out, &options), 0) << "freed";
        }
    }
}

TEST(Conversion, OffsetsAreUnsignedBytesRoundedToWords) {
    resetConversionState();
    // Large enough for any one-byte offset plus its field, and zeroed so that the other fields
    // have defined values.
    alignas(4) uint8_t vertex[256] = {};
    const float x = 42.0f, y = 24.0f;
    memcpy(vertex + 200, &x, 4);
    memcpy(vertex + 204, &y, 4);
    // 203 is above 127, so a signed byte would read before the vertex. Dropping the two low bits
    // gives 200, where x was stored.
    gState.vertexLayout[LAYOUT_XY].offset = 200 + 3;   // the low bits do not count
    const void* host[1] = {vertex};
    DeviceVertex out[1];
    ConvertOptions options = {};
    options.primitive = 1;
    ASSERT_EQ(convertVertices(host, 1, out, &options), 1);
    // A point gets no half-pixel shift, so the stored values come back unchanged.
    EXPECT_EQ(out[0].x, 42.0f);
    EXPECT_EQ(out[0].y, 24.0f);
}

TEST(Conversion, TextureHookRunsOnlyWhenTexturesAreRead) {
    // Static so that the hook can count without capturing anything. It is set to 0 separately
    // because the value outlives one run of the test.
    static int calls;
    calls = 0;
    auto hook = [](ConvertOptions* o) {
        ++calls;
        // The hook binds a texture by writing to the options it is given, and the conversion must
        // use those values for the same primitive.
        o->tmuBound[0] = 1;
        o->tmuAspect[0] = -3;
    };
    resetConversionState();
    Vtx v[3] = {defaultVertex(), defaultVertex(), defaultVertex()};
    v[0].s0 = 32.0f;
    const void* host[3] = {&v[0], &v[1], &v[2]};
    DeviceVertex out[3];
    ConvertOptions options = {};
    options.primitive = 3;
    options.prepareTextures = hook;
    // The state is untextured at this point, so the hook is set but must not be called.
    ASSERT_EQ(convertVertices(host, 3, out, &options), 1);
    EXPECT_EQ(calls, 0);
    textured();
    ASSERT_EQ(convertVertices(host, 3, out, &options), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out[0].u0, 1.0f);       // 32 x 8 / 256 with the hook's 1:8 aspect
    // The hook set this to 1 in what it was given, so the conversion has to hand it a copy.
    // Otherwise one draw's texture setup would carry over into the next.
    EXPECT_EQ(options.tmuBound[0], 0);  // the caller's options are left as given
    // The position check has to come before the hook, or a primitive that is never drawn would
    // still prepare textures.
    v[0].x = NAN;
    EXPECT_EQ(convertVertices(host, 3, out, &options), 0);
    EXPECT_EQ(calls, 1);              // a dropped primitive touches no texture
}

TEST(AspectFactors, Table) {
    // Positive aspects stretch t and negative ones stretch s, by two to the power of the
    // magnitude: 3 gives t * 8 and -2 gives s * 4.
    struct Row { int32_t aspect; float s, t; };
    // Anything outside -3 to 3 gives 1 and 1. INT32_MIN is listed because negating it overflows,
    // so the range has to be checked before a sign is dropped.
    const Row rows[] = {{3, 1, 8}, {2, 1, 4}, {1, 1, 2}, {0, 1, 1}, {-1, 2, 1}, {-2, 4, 1}, {-3, 8, 1},
                        {4, 1, 1}, {-4, 1, 1}, {INT32_MIN, 1, 1}, {INT32_MAX, 1, 1}};
    for (const Row& r : rows) {
        // Neither factor can be 0, so an output left unwritten fails.
        float s = 0, t = 0;
        aspectScaleFactors(r.aspect, &s, &t);
        EXPECT_EQ(s, r.s) << r.aspect;
        EXPECT_EQ(t, r.t) << r.aspect;
    }
}

// grVertexLayout through its export, as the host calls it.
class VertexLayoutCall : public ::testing::Test {
protected:
    // The layout is global, so entries left by earlier tests are wiped before each of these.
    void SetUp() override { memset(gState.vertexLayout, 0, sizeof(gState.vertexLayout)); }
};

TEST_F(VertexLayoutCall, StoresModeAndLowOffsetByte) {
    // Only the low byte of the offset is kept: 0x1234 is stored as 0x34.
    grVertexLayout(GR_PARAM_ST1, 0x1234, GR_PARAM_ENABLE);
    EXPECT_EQ(gState.vertexLayout[LAYOUT_ST1].mode, 1u);
    EXPECT_EQ(gState.vertexLayout[LAYOUT_ST1].offset, 0x34);
    // A negative offset is cut to its low byte as well, so -4 becomes 0xFC, and a mode other than
    // 0 or 1 is stored as given, not reduced to 1.
    grVertexLayout(GR_PARAM_Q2, -4, 7);
    EXPECT_EQ(gState.vertexLayout[LAYOUT_Q2].mode, 7u);
    EXPECT_EQ(gState.vertexLayout[LAYOUT_Q2].offset, 0xFC);
}

TEST_F(VertexLayoutCall, UnknownParameterChangesNothing) {
    // Gives the layout some content first, so that wiping it would be noticed as well as writing a
    // new entry.
    grVertexLayout(GR_PARAM_XY, 8, 1);
    VertexLayoutEntry before[LAYOUT_ENTRIES];
    // The whole array is compared, so an unknown parameter that lands in some other entry is
    // caught.
    memcpy(before, gState.vertexLayout, sizeof(before));
    const FxU32 unknown[] = {0x00, 0x06, 0x11, 0x31, 0x43, 0x53, 0xFFFFFFFF};
    for (FxU32 p : unknown) {
        grVertexLayout(p, 12, 1);
        EXPECT_EQ(memcmp(before, gState.vertexLayout, sizeof(before)), 0) << p;
    }
}

TEST_F(VertexLayoutCall, EnablingClearsTheExcludedModes) {
    // Unused slots hold -1 because 0 is a real entry and would be taken as expected to be cleared.
    struct Row { FxU32 param; int cleared[3]; };
    // The exclusion runs both ways between Q and the per-TMU entries, and between packed and float
    // colour. Q0, Q1 and Q2 do not exclude each other, nor do A and RGB.
    const Row rows[] = {
        {GR_PARAM_Q, {LAYOUT_Q0, LAYOUT_Q1, LAYOUT_Q2}},
        {GR_PARAM_Q0, {LAYOUT_Q, -1, -1}},
        {GR_PARAM_Q1, {LAYOUT_Q, -1, -1}},
        {GR_PARAM_Q2, {LAYOUT_Q, -1, -1}},
        {GR_PARAM_A, {LAYOUT_PARGB, -1, -1}},
        {GR_PARAM_RGB, {LAYOUT_PARGB, -1, -1}},
        {GR_PARAM_PARGB, {LAYOUT_RGB, LAYOUT_A, -1}},
    };
    for (const Row& r : rows) {
        for (int e = 0; e < LAYOUT_ENTRIES; ++e) {
            // Every mode is on before each call, so one that is cleared without being listed shows
            // up. The offsets differ per entry so that the check below can tell them apart.
            gState.vertexLayout[e].mode = 1;
            gState.vertexLayout[e].offset = (uint8_t)(4 * e);
        }
        grVertexLayout(r.param, 100, GR_PARAM_ENABLE);
        for (int e = 0; e < LAYOUT_ENTRIES; ++e) {
            bool cleared = e == r.cleared[0] || e == r.cleared[1] || e == r.cleared[2];
            EXPECT_EQ(gState.vertexLayout[e].mode, cleared ? 0u : 1u) << "param " << r.param << " entry " << e;
            if (cleared) {
                EXPECT_EQ(gState.vertexLayout[e].offset, 4 * e);   // only the mode is cleared
            }
        }
    }
    // Disabling excludes nothing.
    for (int e = 0; e < LAYOUT_ENTRIES; ++e) {
        gState.vertexLayout[e].mode = 1;
    }
    // Only the entry's own mode goes to 0. If disabling PARGB also cleared RGB and A, the layout
    // would be left with no colour source enabled.
    grVertexLayout(GR_PARAM_PARGB, 0, GR_PARAM_DISABLE);
    EXPECT_EQ(gState.vertexLayout[LAYOUT_RGB].mode, 1u);
    EXPECT_EQ(gState.vertexLayout[LAYOUT_A].mode, 1u);
    EXPECT_EQ(gState.vertexLayout[LAYOUT_PARGB].mode, 0u);
}

// The two device switches of the conversion, on a real device.
class ConversionOnDevice : public TestDevice {
protected:
    // The converted vertices are thrown away: these tests look at the return value and at what the
    // conversion does to the device and its flags.
    int convertTriangle(Vtx* v) {
        const void* host[3] = {&v[0], &v[1], &v[2]};
        DeviceVertex out[3];
        ConvertOptions options = {};
        options.primitive = CONVERT_TRIANGLE;
        return convertVertices(host, 3, out, &options);
    }
};

TEST_F(ConversionOnDevice, FirstRoundedBandTriangleSwitchesToSoftwareVertexProcessing) {
    resetConversionState();
    // gSoftwareVP records what the program believes the device is set to, so each test sets it to
    // match the real device before starting.
    gSoftwareVP = 0;
    ASSERT_EQ(device->GetSoftwareVertexProcessing(), FALSE);
    Vtx v[3] = {defaultVertex(), defaultVertex(), defaultVertex()};
    allVertices(v, 524288.0f + 3.0f, 524288.0f + 4.0f);
    // The band applies only when every vertex lies in it. With one x at 100 the triangle is still
    // converted, but no switch may happen.
    v[2].x = 100.0f;                               // one vertex outside the band
    ASSERT_EQ(convertTriangle(v), 1);
    EXPECT_EQ(gSoftwareVP, 0);
    EXPECT_EQ(device->GetSoftwareVertexProcessing(), FALSE);
    // Now all three vertices are in the band. Both the flag and the device itself are checked, as
    // they have to change together.
    v[2].x = 524288.0f;
    ASSERT_EQ(convertTriangle(v), 1);
    EXPECT_EQ(gSoftwareVP, 1);
    EXPECT_EQ(device->GetSoftwareVertexProcessing(), TRUE);
    // A point in the band never switches it.
    device->SetSoftwareVertexProcessing(FALSE);
    // The flag is reset along with the device; left at 1 it could not show whether the point had
    // made a switch.
    gSoftwareVP = 0;
    const void* host[1] = {&v[0]};
    DeviceVertex out[1];
    ConvertOptions options = {};
    options.primitive = CONVERT_POINT;
    ASSERT_EQ(convertVertices(host, 1, out, &options), 1);
    EXPECT_EQ(gSoftwareVP, 0);
    EXPECT_EQ(device->GetSoftwareVertexProcessing(), FALSE);
}

// Triangles already in the batch were meant for the device state before a switch: each
// switch draws them first, and a conversion that switches nothing leaves them waiting.
TEST_F(ConversionOnDevice, SwitchesDrawTheBatchFirst) {
    // Each prepare function brings about one of the two switches: positions in the rounded band,
    // or a negative rhw.
    struct Case {
        const char* name;
        void (*prepare)(Vtx* v);
    } cases[] = {
        {"software vertex processing", [](Vtx* v) { allVertices(v, 524288.0f + 3.0f, 524288.0f + 4.0f); }},
        {"clipping off",
         [](Vtx* v) {
             // q reaches rhw only on a textured draw, so without this the negative value below
             // would have no effect.
             textured();
             v[1].q = -1.0f;
         }},
    };
    for (const Case& c : cases) {
        resetConversionState();
        // resetConversionState leaves these two flags alone, so they are set here together with
        // the device state they describe.
        gSoftwareVP = 0;
        gClippingEnabled = 1;
        device->SetSoftwareVertexProcessing(FALSE);
        device->SetRenderState(D3DRS_CLIPPING, TRUE);
        Vtx v[3] = {defaultVertex(), defaultVertex(), defaultVertex()};
        // Pretends that a triangle is waiting by setting the count alone. Drawing the batch brings
        // it back to 0, which is what the checks look for.
        gBatchTriangleCount = 1;
        ASSERT_EQ(convertTriangle(v), 1);
        EXPECT_EQ(gBatchTriangleCount, 1u) << c.name << ": nothing switched, nothing drawn";
        c.prepare(v);
        ASSERT_EQ(convertTriangle(v), 1);
        EXPECT_EQ(gBatchTriangleCount, 0u) << c.name << ": the batch is drawn before the switch";
        // Shows that the prepared vertices really caused a switch, so an emptied batch cannot come
        // from something else unnoticed.
        EXPECT_TRUE(gSoftwareVP == 1 || gClippingEnabled == 0) << c.name;
        // The same vertices again: the flag already says the switch is made, so the batch must be
        // kept. Drawing it on each such triangle would defeat batching.
        gBatchTriangleCount = 1;
        ASSERT_EQ(convertTriangle(v), 1);
        EXPECT_EQ(gBatchTriangleCount, 1u) << c.name << ": switched already, nothing drawn";
        // Removes the pretended triangle so that nothing later tries to draw it.
        gBatchTriangleCount = 0;
    }
    // Puts the device and both flags back for the tests that follow, because the flags are global
    // and are not covered by the reset.
    device->SetSoftwareVertexProcessing(FALSE);
    gSoftwareVP = 0;
    gClippingEnabled = 1;
}

TEST_F(ConversionOnDevice, NegativeRhwTurnsClippingOffOnce) {
    resetConversionState();
    // Makes rhw come from q. Untextured vertices get rhw 1, and a negative q would never be
    // noticed.
    textured();
    gClippingEnabled = 1;
    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    Vtx v[3] = {defaultVertex(), defaultVertex(), defaultVertex()};
    // All rhw values are positive here, so clipping must still be on both in the device and in the
    // flag.
    ASSERT_EQ(convertTriangle(v), 1);
    DWORD clipping = 0;
    device->GetRenderState(D3DRS_CLIPPING, &clipping);
    EXPECT_EQ(clipping, (DWORD)TRUE);
    EXPECT_EQ(gClippingEnabled, 1);
    // A single vertex with negative rhw is enough to turn clipping off for the whole triangle.
    v[1].q = -1.0f;
    ASSERT_EQ(convertTriangle(v), 1);
    device->GetRenderState(D3DRS_CLIPPING, &clipping);
    EXPECT_EQ(clipping, (DWORD)FALSE);
    EXPECT_EQ(gClippingEnabled, 0);
    // Believed off: never issued again, and nothing turns it back on.
    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    // The device was just changed without updating the flag. The conversion trusts the flag, sees
    // clipping as off already and leaves the device alone, so TRUE survives.
    ASSERT_EQ(convertTriangle(v), 1);
    device->GetRenderState(D3DRS_CLIPPING, &clipping);
    EXPECT_EQ(clipping, (DWORD)TRUE);
    // A device that clips transformed vertices itself keeps clipping.
    gClippingEnabled = 1;
    // Together with a lockable D32F the negative rhw is kept as it is, and clipping must stay on
    // although the flag would allow the switch.
    gClipsTLVerts = 1;
    gHasD32FLockable = 1;
    ASSERT_EQ(convertTriangle(v), 1);
    EXPECT_EQ(gClippingEnabled, 1);
    // Cleared by hand so that a later test which does not call the reset still finds the plain
    // device settings.
    gClipsTLVerts = 0;
    gHasD32FLockable = 0;
}

}  // namespace
