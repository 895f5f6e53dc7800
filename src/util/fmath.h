// Float-to-integer conversion as the library does it everywhere: toward zero through a 64-bit
// intermediate whose low 32 bits are kept. NaN and values outside the 64-bit range give the
// 64-bit "integer indefinite" (0x8000000000000000), whose low 32 bits are 0.
#pragma once
#include <stdint.h>

static inline int32_t truncToInt(double v) {
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) {
        return 0;
    }
    return (int32_t)(uint32_t)(uint64_t)(int64_t)v;
}

// A float counts as not finite when its exponent bits are all set.
static inline bool floatIsFinite(float f) {
    union { float f; uint32_t u; } bits;
    bits.f = f;
    return (bits.u & 0x7F800000u) != 0x7F800000u;
}
