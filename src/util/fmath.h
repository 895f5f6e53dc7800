// Float-to-integer conversion as the library does it everywhere: toward zero through a 64-bit
// intermediate whose low 32 bits are kept. NaN and values outside the 64-bit range give the
// 64-bit "integer indefinite" (0x8000000000000000), whose low 32 bits are 0.
#pragma once
#include <stdint.h>

static inline int32_t truncToInt(double v) {
    // Inside the 32-bit range the 64-bit result's low half is the 32-bit conversion itself,
    // which takes one instruction where the 64-bit one needs the x87 unit on this target.
    if (v > -2147483649.0 && v < 2147483648.0) {
        return (int32_t)v;
    }
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) {
        return 0;
    }
    return (int32_t)(uint32_t)(uint64_t)(int64_t)v;
}

// The same for a float argument, compared as a float: every float from -2^31 up to below 2^31
// converts in one instruction, the rest as doubles.
static inline int32_t truncToInt(float f) {
    if (f >= -2147483648.0f && f < 2147483648.0f) {
        return (int32_t)f;
    }
    return truncToInt((double)f);
}

// A float counts as not finite when its exponent bits are all set.
static inline bool floatIsFinite(float f) {
    union { float f; uint32_t u; } bits;
    bits.f = f;
    return (bits.u & 0x7F800000u) != 0x7F800000u;
}
