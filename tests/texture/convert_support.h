// Shared fixture of the conversion tests: plain memory levels with guard texels around the
// locked area, and the keying and table globals put back to their quiet values.
#pragma once
#include "texture/convert.h"
#include "texture/convert_wide.h"
#include "texture/texture_state.h"
#include "render/raster.h"
#include "render/state.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <vector>

const uint32_t kGuard = 0xA5A5A5A5u;

inline void resetConversionGlobals() {
    gState.chromakeyMode = 0;
    memset(gState.chromakeyBytes, 0, sizeof gState.chromakeyBytes);
    gState.constantColorBytes[3] = 0;
    gState.alphaCombine[3] = 0;
    gState.nccTable = 0;
    gChromaRangeMode = 0;
    gTexChromaMode[0] = gTexChromaMode[1] = 0;
    gTexAlphaFix = 0;
    gTexRedownload = 0;
    gTexTableType = 0;
    gTexPaletteType = 0;
    gTexVectorLimit = 3;
    memset(gTexPalette, 0, sizeof gTexPalette);
    memset(&gNccTable0, 0, sizeof gNccTable0);
    memset(&gNccTable1, 0, sizeof gNccTable1);
}

// A locked level of `rows` rows at `pitchTexels` texels a row, with guard rows after it; every
// texel starts as kGuard so that untouched texels show.
struct LockedLevel {
    uint32_t pitchTexels, rows;
    std::vector<uint32_t> bits;
    LockedLevel(uint32_t pitch, uint32_t lockedRows) : pitchTexels(pitch), rows(lockedRows), bits(pitch * (lockedRows + 2), kGuard) {}
    uint8_t* dst() { return (uint8_t*)bits.data(); }
    int32_t pitch() const { return (int32_t)(pitchTexels * 4); }
    uint32_t at(uint32_t x, uint32_t y) const { return bits[y * pitchTexels + x]; }
    // 1 when everything outside the first `width` texels of the first `used` rows is still guard.
    bool outsideUntouched(uint32_t width, uint32_t used) const {
        for (uint32_t y = 0; y < rows + 2; ++y) {
            for (uint32_t x = 0; x < pitchTexels; ++x) {
                if ((y >= used || x >= width) && bits[y * pitchTexels + x] != kGuard) {
                    return false;
                }
            }
        }
        return true;
    }
};

// Converts a whole width x height level from `src` into a fresh lock as tall as the level.
inline TexConvertResult convertWhole(uint32_t format, uint32_t width, uint32_t height,
                                     const std::vector<uint8_t>& src, LockedLevel& level, int tmu = 0) {
    return convertTexLevel(format, tmu, width, height, src.data(), src.size(), 0, height - 1, level.dst(),
                           level.pitch(), level.rows);
}

inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// Bytes placed at the very end of a readable page, with an inaccessible page after them: a read
// past the last byte faults.
struct GuardedSource {
    uint8_t* base;
    uint8_t* bytes;
    explicit GuardedSource(const std::vector<uint8_t>& content) {
        base = (uint8_t*)VirtualAlloc(NULL, 0x20000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD old;
        VirtualProtect(base + 0x10000, 0x10000, PAGE_NOACCESS, &old);
        bytes = base + 0x10000 - content.size();
        memcpy(bytes, content.data(), content.size());
    }
    ~GuardedSource() { VirtualFree(base, 0, MEM_RELEASE); }
};

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override { resetConversionGlobals(); }
    void TearDown() override { resetConversionGlobals(); }
};
