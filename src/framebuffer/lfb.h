// Linear-frame-buffer access: the lock bookkeeping around the write-watched shadows, the
// read-back of a colour buffer, the conversion of written shadow pixels into the overlay
// texture and the overlay pass that draws them, shared by the locks and the region calls.
#pragma once
#include "glide3x.h"
#include <d3d9.h>
#include <stdint.h>

enum : uint16_t { LFB_UNTOUCHED_KEY = 0x506C };   // a colour shadow pixel the host did not write
// Writes the key over bytes bytes of a colour shadow (an even count).
void lfbFillKey(void* shadow, size_t bytes);

// Lock bookkeeping (reset by the open through resetLfbState).
extern int32_t gLfbLocked;          // 1 while a lock is held (a flag, not a count)
extern uint32_t gLfbLastLockType;   // type and buffer of the outermost lock
extern uint32_t gLfbLastLockBuffer;
extern int32_t gLfbWritesPending;   // a back-buffer write unlock waits to be drawn
extern int32_t gLfbAutoUnlocking;   // 1: back-buffer write unlocks are drawn at once
extern int32_t gLfbSkipRekey;       // 1: the next write lock keeps the shadow as it is
extern int32_t gLfbReadAgain;       // 1: the next colour read lock reads back even a clean buffer
// The colour surface index whose pixels gReadbackSurface holds, -1 when none (set to -1 whenever
// the read-back surface is made again).
extern int32_t gReadbackHolds;

// The rows of a lock. Row 0 of a lower-left lock is the bottom row of the buffer, of every other
// origin (ANY included) the top row; colour reads, colour writes and depth through the aux
// buffer all count rows so. Region calls always count from the top.
inline int lfbRowsFromBottom(uint32_t origin) {
    return origin == GR_ORIGIN_LOWER_LEFT;
}
// The buffer row, counted from the top, that row `row` of a shadow stands for, in a buffer of
// `height` rows; the same call maps a buffer row back to its shadow row.
inline uint32_t lfbBufferRow(uint32_t row, uint32_t height, int fromBottom) {
    return fromBottom ? height - 1 - row : row;
}
// The row order of the picture each shadow holds, by surface index: 0 top first, 1 bottom first
// (lfbRowsFromBottom), -1 a colour shadow holding nothing but the key and the host's writes. A
// lock that counts rows the other way never sees or draws that picture in the wrong order: a
// colour read lock reads the buffer back, an aux lock flips the rows. A colour write lock keys
// a shadow holding a picture whole, whatever its order, so the next colour read lock reads back.
extern int32_t gLfbShadowRows[3];

// The write-back's constants and pixel order (grLfbConstantAlpha, grLfbConstantDepth,
// grLfbWriteColorFormat).
extern uint8_t gLfbConstantAlpha;
extern uint16_t gLfbConstantDepth;
extern uint32_t gLfbWriteColorFormat;

// The frame-buffer state every open starts from.
void resetLfbState();

// The colour surface index of a Glide buffer: front is the back buffer's partner, every other
// number the back buffer.
uint32_t lfbSurfaceIndex(uint32_t buffer);

// The bytes one pixel of a resolved write mode takes in a shadow: 4 for 888, 8888 and the three
// _DEPTH modes, 3 for ZA16 on the aux buffer in 24-bit depth mode, else 2.
uint32_t lfbPixelBytes(uint32_t writeMode, uint32_t buffer);

// Every page of a shadow written since tracking was last re-armed, in ascending order; the list
// stays valid until the next query. Returns 0 when the query failed (no pages then).
struct WrittenPages {
    void** page;
    uint32_t count;
    uint32_t pageBytes;
};
int lfbWrittenPages(void* shadow, WrittenPages* written);

// Copies a colour render target, scaled down to Glide size, into gReadbackSurface. Returns 1
// when the surface now holds it (gReadbackHolds = s), 0 after a failure (message shown).
int readBackToSurface(uint32_t s, const char* caller);
// 565 from an A8R8G8B8 pixel, by truncation.
inline uint16_t rgb565FromArgb(uint32_t argb) {
    return (uint16_t)(((argb >> 8) & 0xF800u) | ((argb >> 5) & 0x07E0u) | ((argb >> 3) & 0x001Fu));
}

// The rules a write-back converts by, taken from the recorded lock and the state.
struct LfbConvertRules {
    uint32_t writeMode;        // recorded write mode
    uint8_t pixelPipeline;     // recorded pixel-pipeline flag
    uint8_t chroma;            // chroma keying on
    uint8_t chromaRgb[3];      // key as expanded r, g, b
    uint8_t constantAlpha;
    uint8_t rgbaOrder;         // 8888 pixels are R, G, B, A from the top byte down (colour format RGBA)
};
LfbConvertRules lfbConvertRulesNow();
// Converts count shadow pixels, step bytes apart, into A8R8G8B8 texels. A pixel that is the key,
// fails the chroma test or is skipped by its alpha bit leaves its texel as it was. Returns one
// past the last texel written (0 when none) and puts the first one's index in *first.
uint32_t convertLfbPixels(const LfbConvertRules* rules, const uint8_t* src, uint32_t step, uint32_t count,
                          uint32_t* dst, uint32_t* first);

// Expands 5- and 6-bit fields to 8 bits by repeating their top bits.
inline uint32_t expand5(uint32_t c) { return (c << 3) | (c >> 2); }
inline uint32_t expand6(uint32_t c) { return (c << 2) | (c >> 4); }

// Draws gLfbTexture over colour render target s, as the full-buffer quad would but covering only
// the band of Glide pixels that can hold texels (every other texel is 0 and fails the alpha
// test, so the picture is the same). pixelPipeline 0 draws opaque texels over everything (no
// blend of the host's, no depth test, no fog); non-zero keeps the host's blend, depth and fog
// states, at the constant depth when 1. depthWrite also keeps the depth test on, so passing
// texels write depth 0. The quad is skipped while the device is not usable.
void drawLfbOverlay(uint32_t s, uint8_t pixelPipeline, int depthWrite, const RECT* band);
// Maps gLfbTexture for a new overlay without waiting for the draws that read the last one (its
// earlier texels are dropped). Rows top to bottom - 1, and one row either side, come back as 0;
// every other row is undefined and must not be drawn. Returns the address of row top (NULL when
// the texture cannot be mapped; a refused call shows its message box first).
uint8_t* lockOverlayRows(uint32_t top, uint32_t bottom, int32_t* pitch, const char* invalidCallMessage);
void unlockOverlay();

// Draws back-buffer writes still pending now, even inside a held lock (a read or re-key of the
// shadow that would lose them comes next). gLfbLocked is left as it was.
void drawPendingLfbWrites();
// Writes the key over every page of colour shadow s the host wrote and re-arms tracking, so the
// next write-back draws only what is written after it. 0 when the query failed.
int rekeyShadow(uint32_t s);
// 1 when the device and the frame-buffer resources exist and the device can draw.
int lfbDeviceUsable();
