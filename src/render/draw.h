// Triangle drawing: grDrawTriangle's per-draw work around the vertex conversion (texture checks,
// LOD blend, the chroma alpha-test override, two-pass fog) and the append to the triangle batch.
// The steps are kept apart here so that the tests can drive each on its own.
#pragma once
// The alpha-test shadows (gAlphaFuncShadow, gAlphaRefShadow) and the chroma-range and
// texture-chroma state the draw path reads are kept by the setters of these two headers.
#include "render/depth_blend.h"
#include "render/device_vertex.h"
#include "render/raster.h"
#include <stddef.h>
#include <stdint.h>

struct TexRecord;

extern int32_t gTwoPassFog;      // 1 between the two passes of a two-pass fogged triangle
extern uint32_t gLastDrawMode;   // mode of the last vertex-array call; 0xFF after every primitive

// Kept by the texture binding: 1 when a TMU's binding, tables or chroma state changed since the
// last textured draw (raised by the chroma setters too), and the multibase LODs the LOD blend
// compares.
extern int32_t gTexStateDirty[2];
extern int32_t gTexMultibaseLod[2];

// Supplied by the texture records. texRecordRefreshForDraw re-converts a bound record whose
// palette, NCC table or chroma state no longer matches (only while gTexStateDirty[tmu] is 1,
// clearing it when it does), and gives the record bound afterwards (NULL when it went away)
// with its aspect ratio in *aspect. texRecordKeyedTexels is the record's count of texels the
// chroma key made transparent.
TexRecord* texRecordRefreshForDraw(TexRecord* record, int tmu, int32_t* aspect);
int32_t texRecordKeyedTexels(const TexRecord* record);

// The flat texture-table index of the texture bound to a TMU.
int64_t boundTextureIndex(int tmu);
// 1 when the combine units read the TMU's result (a TMU that only passes on, or whose result
// TMU0 ignores, is not in use).
int tmuInUse(int tmu);

// Chooses TMU0's LOD-blend fragment and key; raises gShaderDirty when the key changes.
void applyLodBlend();
// The chroma alpha-test override for one converted triangle: may zero the vertices' diffuse
// alpha, forces or restores the device's alpha test (drawing the batch first) and sets the
// fix-up fragment and gDrawKeyBits.
void applyChromaOverride(DeviceVertex v[3]);

// The host's alpha test back on the device where an override changed it (forced setters).
void restoreAlphaTest();

// Two-pass fog of a MULT2 fog with a PREFOG_COLOR blend, shared by every primitive. The set-up
// starts the first pass (fog off, blend ZERO, PREFOG_COLOR, gTwoPassFog 1) or, when the flag
// is set, the second (fog on q with MULT2, blend ONE, ONE_MINUS_SRC_COLOR, gTwoPassFog 0);
// after the second pass the blend goes back to ONE, PREFOG_COLOR.
void twoPassFogSetUp();
void twoPassFogRestoreBlend();
// Points stage 0 (TMU1) at the second coordinate set and stage 1 (TMU0) at the first.
void selectTexCoordSets();

// Appends one converted triangle to the batch; the 20,000th triangle draws the batch at once.
void appendTriangle(const DeviceVertex v[3]);
