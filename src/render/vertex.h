// The host's vertex layout and the conversion of host vertices, in window or clip coordinates,
// into device vertices: position, depth, rhw, texture coordinates, colour and fog. One routine
// serves triangles, lines and points; the kind of primitive selects the few steps that differ.
#pragma once
#include "render/device_vertex.h"
#include <stddef.h>
#include <stdint.h>

enum { CONVERT_POINT = 1, CONVERT_LINE = 2, CONVERT_TRIANGLE = 3 };

struct ConvertOptions {
    int32_t primitive;       // CONVERT_POINT, CONVERT_LINE or CONVERT_TRIANGLE (its vertex count)
    int32_t twoPassFog;      // 1 while a two-pass fogged primitive is drawn: fog is computed
    // By TMU (index 0 is TMU0): 1 when a texture record is bound to it (and, for triangles,
    // the TMU is in use), and that record's GrAspectRatio_t (log2 of width : height).
    int32_t tmuBound[2];
    int32_t tmuAspect[2];
    // When not NULL, called once on a copy of these options after the position, depth and rhw
    // steps, and only when the combine units read textures: it fills tmuBound and tmuAspect
    // (the triangle path checks and re-converts the bound textures there).
    void (*prepareTextures)(ConvertOptions* options);
};

// Converts count host vertices (count must equal the primitive's vertex count) into out.
// Returns 0 and leaves every state alone when a position is not finite or a pointer is
// missing: the primitive is not drawn. Triangles come out with stipple coordinates and, for a
// lower-left origin, with their second and third vertex exchanged; points and lines come out
// without the final half-pixel offset, which their quads apply themselves.
int convertVertices(const void* const* host, int count, DeviceVertex* out, const ConvertOptions* options);

// 1 when the host's rows run up the screen (the lower-left origin, or a viewport of negative
// height): the conversion then flips y by the Glide height, for every kind of primitive.
int glideRowsRunUp();

// Bytes from a host vertex's start to the end of the furthest field the layout places (ST2
// and Q2 are only recorded): the most the conversion can read under this layout.
size_t hostVertexReadBytes();
enum { HOST_VERTEX_MAX_BYTES = 252 + 12 };   // the furthest offset with the colour's 12 bytes

// The bytes of a host vertex the conversion reads for a primitive under the current state,
// from the start of the first field it reads to the end of the last ([*begin, *end)). Fields
// the state leaves unread (the stale RGB and A under PARGB, ST1 and the Q0/Q1 of mode 0, W
// outside clip coordinates, Z, Q and FOG_EXT when neither depth nor fog asks for them) are
// not in it. A vertex is converted only when all of these bytes can be read.
void hostVertexReadSpan(int primitive, int32_t twoPassFog, uint32_t* begin, uint32_t* end);

// 1 when the combine units read a texture (the texture coordinates are computed only then).
int textureReadCondition();

// The texture-coordinate scale factors of a texture of the given aspect ratio.
void aspectScaleFactors(int32_t aspect, float* sFactor, float* tFactor);

extern float gMaxW;              // largest q the W-buffer emulation has seen; 1.0 at each open
// gSoftwareVP (device/device.h): 1 once software vertex processing has been switched on
extern int32_t gClippingEnabled; // the D3DRS_CLIPPING state believed set; 1 at load
