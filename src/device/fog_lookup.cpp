// Builds the W-to-fog lookup tables. Entries below W = 1 and above W = 65535 stay 0; the draw
// path reads only indexes 10 to 655350.
#include "device/fog_lookup.h"
#include "util/endian.h"
#include "util/fmath.h"
#include <string.h>

int32_t gFogIndexByW[FOG_LOOKUP_ENTRIES];
float gFogFracByW[FOG_LOOKUP_ENTRIES];

void buildFogLookupTables() {
    memset(gFogIndexByW, 0, sizeof(gFogIndexByW));
    memset(gFogFracByW, 0, sizeof(gFogFracByW));
    float w[65];
    for (int i = 0; i < 64; ++i) {
        w[i] = fogIndexToW(i);
    }
    w[64] = 65535.0f;
    const double tenth = (double)0.1f;   // the 32-bit constant, widened
    for (int k = 0; k < 64; ++k) {
        int32_t lo = truncToInt(w[k] * 10.0);
        int32_t hi = truncToInt(w[k + 1] * 10.0);
        int32_t last = k == 63 ? hi : hi - 1;
        for (int32_t j = lo; j <= last; ++j) {
            if (j < 0 || j >= FOG_LOOKUP_ENTRIES) {
                continue;
            }
            gFogIndexByW[j] = k;
            double f = (j * tenth - w[k]) / ((double)w[k + 1] - w[k]);
            gFogFracByW[j] = f < 0.0 ? 0.0f : (float)f;
        }
    }
}
