// The byte order of every GrColor_t a host passes, chosen by the colour format of the open:
// splits a colour into red, green, blue and alpha bytes, and builds a D3DCOLOR from them.
#pragma once
#include <stdint.h>

struct ColorBytes {
    uint8_t r, g, b, a;
};

// b3 is the most significant byte: ARGB (0) gives r b2 g b1 b b0 a b3; ABGR (1) r b0 g b1 b b2
// a b3; BGRA (3) r b1 g b2 b b3 a b0; RGBA (2) and any other format r b3 g b2 b b1 a b0.
static inline ColorBytes splitGlideColor(uint32_t color, uint32_t format) {
    uint8_t b0 = (uint8_t)color, b1 = (uint8_t)(color >> 8), b2 = (uint8_t)(color >> 16), b3 = (uint8_t)(color >> 24);
    switch (format) {
    case 0: return ColorBytes{b2, b1, b0, b3};
    case 1: return ColorBytes{b0, b1, b2, b3};
    case 3: return ColorBytes{b1, b2, b3, b0};
    default: return ColorBytes{b3, b2, b1, b0};
    }
}

static inline uint32_t d3dColorFromBytes(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return ((uint32_t)a << 24) | ((uint32_t)r << 16) | ((uint32_t)g << 8) | b;
}
