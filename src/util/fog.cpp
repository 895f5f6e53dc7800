// The gu* fog-table generators, the fog-index-to-W conversion, the run-length encoder entry
// point (which encodes nothing) and the two internal byte-order swaps.
#include "device/api.h"
#include "glide_exports.h"
#include "util/endian.h"
#include "util/fmath.h"
#include <math.h>

extern "C" FxFloat GLIDE_API guFogTableIndexToW(FxI32 i) {
    apiEnter("guFogTableIndexToW()");
    apiLeave();
    return fogIndexToW(i);
}

float fogIndexToW(int32_t i) {
    // 2^(3 + (i >> 2)) / (8 - (i & 3)), the shift arithmetic on the signed index.
    return (float)(ldexp(1.0, 3 + (i >> 2)) / (double)(8 - (i & 3)));
}

static GrFog_t fogByte(double f) {
    if (!(f >= 0.0)) {      // below 0, or not a number
        f = 0.0;
    } else if (f > 1.0) {
        f = 1.0;
    }
    return (GrFog_t)truncToInt(f * 255.0);
}

extern "C" void GLIDE_API guFogGenerateLinear(GrFog_t* fogtable, FxFloat nearW, FxFloat farW) {
    apiEnter("guFogGenerateLinear()");
    float d = farW - nearW;
    for (int i = 0; i < 64; ++i) {
        double w = guFogTableIndexToW(i);
        if (w > 65535.0) {
            w = 65535.0;
        }
        fogtable[i] = fogByte((w - nearW) / (double)d);
    }
    apiLeave();
}

static void fogGenerateExponential(GrFog_t* fogtable, FxFloat density, bool squared) {
    double last = density * (double)guFogTableIndexToW(63);
    if (squared) {
        last *= last;
    }
    float s = (float)(1.0 / (1.0 - exp(-last)));
    for (int i = 0; i < 64; ++i) {
        double x = density * (double)guFogTableIndexToW(i);
        if (squared) {
            x *= x;
        }
        fogtable[i] = fogByte((1.0 - exp(-x)) * (double)s);
    }
}

extern "C" void GLIDE_API guFogGenerateExp(GrFog_t* fogtable, FxFloat density) {
    apiEnter("guFogGenerateExp()");
    fogGenerateExponential(fogtable, density, false);
    apiLeave();
}

extern "C" void GLIDE_API guFogGenerateExp2(GrFog_t* fogtable, FxFloat density) {
    apiEnter("guFogGenerateExp2()");
    fogGenerateExponential(fogtable, density, true);
    apiLeave();
}

extern "C" FxU16 GLIDE_API guEncodeRLE16(void* dst, void* src, FxU32 width, FxU32 height) {
    apiEnter("guEncodeRLE16()");
    apiLeave();
    return 0;
}

FxU32 guEndianSwapBytes(FxU32 v) {
    apiEnter("guEndianSwapBytes()");
    apiLeave();
    return (v << 8) + ((v >> 8) & 0xFF);
}

FxU32 guEndianSwapWords(FxU32 v) {
    apiEnter("guEndianSwapWords()");
    apiLeave();
    return (v >> 16) + (v << 16);
}
