// The gu* fog-table generators, the fog-index-to-W conversion, the run-length encoder entry
// point (which encodes nothing) and the two internal byte-order swaps.
#include "device/api.h"
#include "glide_exports.h"
#include "util/endian.h"
#include "util/fmath.h"
#include <math.h>
#include <string.h>
#include <windows.h>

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

enum { FOG_TABLE_BYTES = 64 };

// 1 when every byte of the host's table lies in committed memory the process may write, asked
// afresh each time (the host may have freed or protected it since the last call).
static bool tableWritable(const void* table) {
    const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    uintptr_t at = (uintptr_t)table;
    const uintptr_t end = at + FOG_TABLE_BYTES;
    if (table == NULL || end < at) {
        return false;
    }
    while (at < end) {
        MEMORY_BASIC_INFORMATION m;
        if (VirtualQuery((const void*)at, &m, sizeof(m)) != sizeof(m) || m.State != MEM_COMMIT ||
            (m.Protect & writable) == 0 || (m.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
            return false;
        }
        const uintptr_t next = (uintptr_t)m.BaseAddress + m.RegionSize;
        if (next <= at) {
            break;   // the region reaches the top of the address space
        }
        at = next;
    }
    return true;
}

// The generators compute into a table of their own and hand it over whole, or not at all.
static void storeFogTable(GrFog_t* fogtable, const GrFog_t* computed) {
    if (tableWritable(fogtable)) {
        memcpy(fogtable, computed, FOG_TABLE_BYTES);
    }
}

extern "C" void GLIDE_API guFogGenerateLinear(GrFog_t* fogtable, FxFloat nearW, FxFloat farW) {
    apiEnter("guFogGenerateLinear()");
    GrFog_t table[FOG_TABLE_BYTES];
    float d = farW - nearW;
    for (int i = 0; i < FOG_TABLE_BYTES; ++i) {
        double w = guFogTableIndexToW(i);
        if (w > 65535.0) {
            w = 65535.0;
        }
        table[i] = fogByte((w - nearW) / (double)d);
    }
    storeFogTable(fogtable, table);
    apiLeave();
}

static void fogGenerateExponential(GrFog_t* fogtable, FxFloat density, bool squared) {
    GrFog_t table[FOG_TABLE_BYTES];
    double last = density * (double)guFogTableIndexToW(63);
    if (squared) {
        last *= last;
    }
    float s = (float)(1.0 / (1.0 - exp(-last)));
    for (int i = 0; i < FOG_TABLE_BYTES; ++i) {
        double x = density * (double)guFogTableIndexToW(i);
        if (squared) {
            x *= x;
        }
        table[i] = fogByte((1.0 - exp(-x)) * (double)s);
    }
    storeFogTable(fogtable, table);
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
