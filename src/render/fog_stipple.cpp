// grFogMode, grStippleMode and grStipplePattern: the fog fragment that carries the combined
// colour to the output, the stipple fragment, and the 32x32 mask drawn from the library's own
// per-thread pseudo-random sequence.
#include "render/fog_stipple.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/device.h"
#include "glide_exports.h"

// Builds the fog and stipple pixel-shader fragments as text and fills the alpha of the 32x32
// stipple mask. The mode setters rewrite their fragment and raise gShaderDirty, so that the shader
// is put together again before a later draw. Mask data runs from the calling thread's generator
// through 32 row words into the locked gStippleTexture, which is bound to stage 2. Queued
// triangles are drawn before a changed mode or a new mask takes effect.
char gFragFog[FRAGMENT_SMALL_CHARS];
char gFragStipple[FRAGMENT_SMALL_CHARS];
uint32_t gStippleMode;

// One generator state per thread, 1 until the thread seeds it.
static thread_local uint32_t tStippleRandomState = 1;

void seedStippleRandom(uint32_t seed) {
    tStippleRandomState = seed;
}

uint32_t nextStippleRandom() {
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. From state 1 the new
    // state is 2745024, and bits 16 to 30 of it give 41.
    tStippleRandomState = tStippleRandomState * 214013u + 2531011u;
    return (tStippleRandomState >> 16) & 0x7FFFu;
}

void drawStippleRows(uint32_t rows[32]) {
    for (int y = 0; y < 32; y++) {
        uint32_t r1 = nextStippleRandom();
        uint32_t r2 = nextStippleRandom();
        uint32_t r3 = nextStippleRandom();
        uint32_t r4 = nextStippleRandom();
        // r2 fills bits 31 to 17, r1 gives bit 16, r3 bits 15 to 1 and r4 bit 0. A thread still at
        // state 1 draws 41, 18467, 6334 and 26500, so its first row is 0x9047317C.
        rows[y] = (r2 << 17) | ((r1 & 1u) << 16) | (r3 << 1) | (r4 & 1u);
    }
}

void writeStippleAlpha(uint8_t* bits, int32_t pitch, const uint32_t rows[32]) {
    for (int y = 0; y < 32; y++) {
        uint8_t* row = bits + (ptrdiff_t)y * pitch;
        for (int x = 0; x < 32; x++) {
            row[4 * x + 3] = ((rows[y] >> (31 - x)) & 1u) ? 0xFF : 0x00;
        }
    }
}

uint32_t normaliseFogMode(uint32_t mode) {
    // 0x201 becomes 5 and 0x101 becomes 9. A mode that is already folded comes back unchanged, so
    // gState.fogMode can be passed in again.
    if (mode & 0x200u) {
        return mode - 0x1FCu;
    }
    if (mode & 0x100u) {
        return mode - 0xF8u;
    }
    return mode;
}

void buildFogFragment(char* out, size_t capacity, uint32_t mode) {
    if (out == NULL || capacity == 0) {
        return;
    }
    out[0] = '\0';
    const uint32_t m = mode & 0xFFu;
    if ((m & 3u) == 0) {
        appendText(out, capacity, "mov r10, r9\n");
        return;
    }
    if (m & 4u) {
        appendText(out, capacity, "mul r10.rgb, v1.a, r9\n");
    } else if (m & 8u) {
        appendText(out, capacity, "sub r10, c6, v1\nmul r10.rgb, r10.a, c7\n");
    } else {
        // v1.a is the share of the combined colour: 1 keeps r9 and 0 gives the fog colour in c7.
        appendText(out, capacity, "lrp r10.rgb, v1.a, r9, c7\n");
    }
    appendText(out, capacity, "mov r10.a, r9\n");
}

extern "C" void GLIDE_API grFogMode(GrFogMode_t mode) {
    apiEnter("grFogMode()");
    if (gDevice == NULL) {
        apiLeave();
        return;
    }
    const uint32_t normalised = normaliseFogMode(mode);
    if (normalised == gState.fogMode && gForceState != 1) {
        apiLeave();
        return;
    }
    flushTriangleBatch();
    buildFogFragment(gFragFog, sizeof(gFragFog), normalised);
    gShaderDirty = 1;
    gState.fogMode = normalised;
    apiLeave();
}

extern "C" void GLIDE_API grStippleMode(GrStippleMode_t mode) {
    apiEnter("grStippleMode()");
    if (mode != gStippleMode) {
        flushTriangleBatch();
    }
    gFragStipple[0] = '\0';
    if (mode != 0) {
        grStipplePattern(STIPPLE_CONTINUE_SEED);
        appendText(gFragStipple, sizeof(gFragStipple), "mul r9.a, r9, r11\n");
    }
    gShaderDirty = 1;
    gStippleMode = mode;
    apiLeave();
}

extern "C" void GLIDE_API grStipplePattern(GrStipplePattern_t pattern) {
    apiEnter("grStipplePattern()");
    if (gDevice == NULL) {
        apiLeave();
        return;
    }
    flushTriangleBatch();
    // A fixed seed repeats its mask, whereas the continue value takes the next 128 numbers of this
    // thread's sequence.
    if (pattern != STIPPLE_CONTINUE_SEED) {
        seedStippleRandom(pattern);
    }
    uint32_t rows[32];
    drawStippleRows(rows);
    if (gStippleTexture != NULL) {
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(gStippleTexture->LockRect(0, &locked, NULL, 0))) {
            if (locked.pBits != NULL) {
                writeStippleAlpha((uint8_t*)locked.pBits, locked.Pitch, rows);
            }
            gStippleTexture->UnlockRect(0);
        }
        gDevice->SetTexture(2, gStippleTexture);
    }
    apiLeave();
}
