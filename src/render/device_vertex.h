// The pre-transformed 48-byte vertex the triangle batch hands to Direct3D: position and rhw,
// diffuse colour, specular colour whose alpha carries 255 minus the fog factor, and three
// texture-coordinate pairs (TMU0, TMU1, stipple at screen / 32).
#pragma once
#include <stddef.h>
#include <stdint.h>

struct DeviceVertex {
    float x, y, z, rhw;
    uint32_t diffuse;    // alpha << 24 | red << 16 | green << 8 | blue
    uint32_t specular;   // (255 - fog) << 24
    float u0, v0;        // TEXCOORD0: TMU0
    float u1, v1;        // TEXCOORD1: TMU1
    float u2, v2;        // TEXCOORD2: stipple
};
static_assert(sizeof(DeviceVertex) == 48, "device vertex is 48 bytes");
static_assert(offsetof(DeviceVertex, diffuse) == 16, "diffuse at 16");
static_assert(offsetof(DeviceVertex, u0) == 24, "first texture set at 24");
static_assert(offsetof(DeviceVertex, u2) == 40, "stipple set at 40");
