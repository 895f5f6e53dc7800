// Gamma ramps: the host's gamma (as numbers, or estimated from its table) combined with the
// configured gamma G into the device's ramp, and the ramp read back with G taken out again.
// A ramp of gamma g maps i to (i / 255)^(1 / g); G adds G - 1 to the gamma the host asks for.
#include "device/gamma.h"
#include "device/api.h"
#include "device/config.h"
#include "device/device.h"
#include "glide_exports.h"
#include <d3d9.h>
#include <math.h>

static const uint32_t GAMMA_RAMP_ENTRIES = 256;
static const uint32_t GAMMA_TABLE_SAMPLE_MAX = 127;   // the table entry the host gamma is read from
static const uint32_t GAMMA_CHANNEL_MAX = 20;

static const float kInv255 = 1.0f / 255.0f;
static const float kInv65535 = 1.0f / 65535.0f;

static int finite(double v) {
    return isfinite(v) ? 1 : 0;
}

// v truncated toward zero into 0..limit; a value that is not a number counts as 0.
static uint32_t clampTrunc(double v, uint32_t limit) {
    if (!(v > 0.0)) {
        return 0;
    }
    return v >= (double)limit ? limit : (uint32_t)v;
}

// A ramp entry from a host table: an infinite product (a zero entry raised to a negative
// power) gives 0, as its integer form would; finite values are clamped.
static uint16_t tableRampEntry(double v) {
    return isinf(v) ? 0 : (uint16_t)clampTrunc(v, 65535);
}

float gammaForChannel(float host, float configured) {
    if (!(host >= 0.0f)) {
        return configured;   // negative, or not a number
    }
    if (host > (float)GAMMA_CHANNEL_MAX) {
        return (float)GAMMA_CHANNEL_MAX;
    }
    return configured - 1.0f + host;
}

uint16_t gammaRampEntry(uint32_t i, float gamma) {
    const float x = (float)i * kInv255;
    const float exponent = 1.0f / gamma;
    return (uint16_t)clampTrunc(pow((double)x, (double)exponent) * 65535.0, 65535);
}

double gammaOfTableSample(uint32_t index, uint32_t value) {
    const double h = log((double)((float)index * kInv255)) / log((double)((float)value * kInv255));
    return finite(h) && h > 0.0 ? h : 1.0;
}

void buildRampFromTables(uint32_t n, const FxU32* const tables[3], float configured, uint16_t* const ramp[3]) {
    const uint32_t k = n <= GAMMA_TABLE_SAMPLE_MAX ? n - 1 : GAMMA_TABLE_SAMPLE_MAX;
    const double h = gammaOfTableSample(k, tables[0][k]);
    const double f = ((double)configured + h - 1.0) / h;
    const uint32_t given = n < GAMMA_RAMP_ENTRIES ? n : GAMMA_RAMP_ENTRIES;
    for (int c = 0; c < 3; ++c) {
        for (uint32_t i = 0; i < given; ++i) {
            ramp[c][i] = tableRampEntry(pow((double)tables[c][i] * (1.0 / 255.0), 1.0 / f) * 65535.0);
        }
        // Past the host's entries the ramp goes on along the curve estimated from them.
        for (uint32_t i = given; i < GAMMA_RAMP_ENTRIES; ++i) {
            ramp[c][i] = tableRampEntry(pow((double)i * (1.0 / 255.0), 1.0 / (h * f)) * 65535.0);
        }
    }
}

void tablesFromRamp(const D3DGAMMARAMP& ramp, uint32_t n, float configured, FxU32* const tables[3]) {
    double h = log(127.0 / 255.0) / log((double)((float)ramp.red[127] * kInv65535));
    if (!finite(h) || h <= 0.0) {
        h = 1.0;
    }
    const double f = (h - (double)configured + 1.0) / h;
    const WORD* const channels[3] = {ramp.red, ramp.green, ramp.blue};
    const uint32_t count = n < GAMMA_RAMP_ENTRIES ? n : GAMMA_RAMP_ENTRIES;
    for (int c = 0; c < 3; ++c) {
        for (uint32_t i = 0; i < count; ++i) {
            tables[c][i] = clampTrunc(pow((double)channels[c][i] * (1.0 / 65535.0), 1.0 / f) * 255.0, 255);
        }
    }
}

// 1 when the three host tables can be read (or written) for count entries each.
static int tablesUsable(FxU32* const tables[3], uint32_t count, int write) {
    for (int c = 0; c < 3; ++c) {
        if (tables[c] == NULL) {
            return 0;
        }
        const UINT_PTR bytes = (UINT_PTR)count * sizeof(FxU32);
        if (write ? IsBadWritePtr(tables[c], bytes) : IsBadReadPtr(tables[c], bytes)) {
            return 0;
        }
    }
    return 1;
}

extern "C" void GLIDE_API guGammaCorrectionRGB(FxFloat red, FxFloat green, FxFloat blue) {
    apiEnter("guGammaCorrectionRGB()");
    if (gDevice != NULL) {
        const float gamma[3] = {gammaForChannel(red, gGammaSetting), gammaForChannel(green, gGammaSetting),
                                gammaForChannel(blue, gGammaSetting)};
        D3DGAMMARAMP ramp;
        WORD* const channels[3] = {ramp.red, ramp.green, ramp.blue};
        for (int c = 0; c < 3; ++c) {
            for (uint32_t i = 0; i < GAMMA_RAMP_ENTRIES; ++i) {
                channels[c][i] = gammaRampEntry(i, gamma[c]);
            }
        }
        gDevice->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
    }
    apiLeave();
}

extern "C" void GLIDE_API grLoadGammaTable(FxU32 nentries, FxU32* red, FxU32* green, FxU32* blue) {
    apiEnter("grLoadGammaTable()");
    FxU32* const tables[3] = {red, green, blue};
    const uint32_t used = nentries < GAMMA_RAMP_ENTRIES ? nentries : GAMMA_RAMP_ENTRIES;
    if (gDevice != NULL && nentries != 0 && tablesUsable(tables, used, 0)) {
        D3DGAMMARAMP ramp;
        uint16_t* const channels[3] = {ramp.red, ramp.green, ramp.blue};
        buildRampFromTables(nentries, tables, gGammaSetting, channels);
        gDevice->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
    }
    apiLeave();
}

extern "C" void GLIDE_API grGetGammaTableExt(FxU32 nentries, FxU32* red, FxU32* green, FxU32* blue) {
    apiEnter("grGetGammaTableExt()");
    FxU32* const tables[3] = {red, green, blue};
    const uint32_t used = nentries < GAMMA_RAMP_ENTRIES ? nentries : GAMMA_RAMP_ENTRIES;
    if (gDevice != NULL && nentries != 0 && tablesUsable(tables, used, 1)) {
        D3DGAMMARAMP ramp;
        gDevice->GetGammaRamp(0, &ramp);
        tablesFromRamp(ramp, nentries, gGammaSetting, tables);
    }
    apiLeave();
}
