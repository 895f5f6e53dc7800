// The Glide state record: layout, defaults at open, the save/restore round trip through the
// host's 624-byte block, the vertex-layout pair, the forced replay and its order, the shared
// setter front half, and the texture re-bind of a restore on a real Direct3D 9 device.
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "framebuffer/lfb.h"
#include "glide_exports.h"
#include "render/color.h"
#include "render/setter.h"
#include "render/state.h"
#include "render/vertex.h"
#include "texture/tex_record.h"
#include "texture/texture_memory.h"
#include "test_device.h"
#include <d3d9.h>
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Pins the layout of the state record at compile time, then exercises the calls that fill, save
// and restore it. Most tests put gState into a known condition, save it to a host block, disturb
// the record and restore, then compare bytes. A restore also replays the setters under
// gForceState, which a trace hook records. Everything works on shared globals such as gState,
// gForceState, gBatchTriangleCount and gLfbLocked, so tests that change the flags or the batch
// count put them back to zero. The last group repeats the replay on a real device and watches
// texture stage 1 to see whether a restore bound anything.
static_assert(offsetof(GlideState, origin) == 0, "origin at word 0");
static_assert(offsetof(GlideState, cullMode) == 1 * 4, "cull mode at word 1");
static_assert(offsetof(GlideState, clipWindow) == 6 * 4, "clip window at word 6");
static_assert(offsetof(GlideState, coordinateSpace) == 10 * 4, "coordinate space at word 10");
static_assert(offsetof(GlideState, depthFunction) == 13 * 4, "depth function at word 13");
static_assert(offsetof(GlideState, depthBufferMode) == 16 * 4, "depth mode at word 16");
static_assert(offsetof(GlideState, backBuffer) == 18 * 4 + 1, "back buffer in byte 1 of word 18");
static_assert(offsetof(GlideState, lfbBytesPerPixel) == 21 * 4, "lfb pixel size at word 21");
static_assert(offsetof(GlideState, lfbStride) == 22 * 4, "lfb stride at word 22");
static_assert(offsetof(GlideState, lfbPixelPipeline) == 23 * 4, "pixel pipeline at word 23");
static_assert(offsetof(GlideState, fogColorBytes) == 27 * 4, "fog bytes at word 27");
static_assert(offsetof(GlideState, chromakeyMode) == 28 * 4, "chroma mode at word 28");
static_assert(offsetof(GlideState, alphaCombine) == 38 * 4, "alpha combine at word 38");
static_assert(offsetof(GlideState, alphaBlendEnabled) == 43 * 4, "blend enable at word 43");
static_assert(offsetof(GlideState, alphaTestRef) == 49 * 4, "alpha reference at word 49");
static_assert(offsetof(GlideState, texSourceSet) == 63 * 4, "texture source flag at word 63");
static_assert(offsetof(GlideState, texClampS) == 64 * 4, "clamp S at word 64");
static_assert(offsetof(GlideState, texMultibase) == 74 * 4, "multibase at word 74");
// Entries take two words each and start at word 79, so the last one starts at 79 + 26 = 105 and
// the record ends after word 106, at byte 428.
static_assert(offsetof(GlideState, vertexLayout) + sizeof(VertexLayoutEntry) * LAYOUT_Q2 == 105 * 4,
              "last layout entry at words 105-106");
static_assert(GLIDE_STATE_BLOCK_BYTES == sizeof(GrState), "the host's block is grGet's size");

uint32_t word(int index) {
    uint32_t w;
    memcpy(&w, (const uint8_t*)&gState + 4 * index, 4);
    return w;
}

// Fills the record with a pattern unlike any default (the buffer indexes stay 0 or 1).
void fillPattern() {
    // The multiplier is odd, so values repeat only after 256 bytes and neighbouring bytes differ.
    // A field copied from the wrong place therefore shows up; byte 40, for example, holds 283 cut
    // to 27.
    uint8_t* bytes = (uint8_t*)&gState;
    for (int i = 0; i < GLIDE_STATE_BYTES; ++i) {
        bytes[i] = (uint8_t)(i * 7 + 3);
    }
    gState.backBuffer = 0;
    gState.renderBuffer = 1;
    // The key bytes are the key value split by the colour format, as grChromakeyValue stores them.
    ColorBytes key = splitGlideColor(gState.chromakeyValue, gColorFormat);
    // A restore replays grChromakeyValue, which derives these bytes from the value again. Pattern
    // bytes that disagreed with the value would come back different and fail the round trip.
    gState.chromakeyBytes[0] = key.r;
    gState.chromakeyBytes[1] = key.g;
    gState.chromakeyBytes[2] = key.b;
}

// The pattern goes in first, so a word that the defaults forget to write keeps a value that fails
// its row. The size is set beforehand because words 4, 5, 8 and 9 take it, and the stride in word
// 22 is 800 pixels of 2 bytes, 1600.
TEST(StateRecord, DefaultsAtOpen) {
    gGlideWidth = 800;
    gGlideHeight = 600;
    fillPattern();
    uint8_t layoutBefore[VERTEX_LAYOUT_BYTES];
    memcpy(layoutBefore, gState.vertexLayout, sizeof(layoutBefore));
    gMaxW = 7.0f;
    // The argument becomes the origin: 1 here gives word 0 the value 1, and the call with 0 at the
    // end gives 0.
    setGlideStateDefaults(1);
    struct Row { int word; uint32_t value; };
    const Row rows[] = {
        {0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 800}, {5, 600}, {6, 0}, {7, 0}, {8, 800}, {9, 600},
        {10, 0}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 0}, {16, 0}, {17, 1}, {18, 0x010101},
        {19, 0}, {20, 0}, {21, 2}, {22, 1600}, {23, 0}, {24, 2}, {25, 0}, {26, 0}, {27, 0},
        {28, 0}, {29, 0}, {30, 0}, {31, 0xFFFFFFFF}, {32, 0xFFFFFFFF},
        {33, 3}, {34, 8}, {35, 0}, {36, 0}, {37, 0}, {38, 3}, {39, 8}, {40, 1}, {41, 2}, {42, 0},
        {43, 0}, {44, 4}, {45, 0}, {46, 4}, {47, 0}, {48, 7}, {49, 0}, {50, 0},
        {51, 1}, {52, 1}, {53, 0}, {54, 0}, {55, 1}, {56, 1}, {57, 0}, {58, 0}, {59, 0}, {60, 0},
        {61, 0}, {62, 0}, {63, 0}, {64, 1}, {65, 1}, {66, 1}, {67, 1}, {68, 0}, {69, 0}, {70, 0},
        {71, 0}, {72, 0}, {73, 0}, {74, 0}, {75, 0}, {76, 0}, {77, 0}, {78, 0},
    };
    // 79 words are the 316 bytes in front of the vertex layout. The layout has no rows because the
    // defaults leave it alone, which the comparison after the loop checks.
    static_assert(sizeof(rows) / sizeof(rows[0]) == 79, "every word before the layout");
    for (const Row& r : rows) {
        EXPECT_EQ(word(r.word), r.value) << "word " << r.word;
    }
    EXPECT_EQ(memcmp(layoutBefore, gState.vertexLayout, sizeof(layoutBefore)), 0) << "layout kept";
    EXPECT_EQ(gMaxW, 1.0f);
    setGlideStateDefaults(0);
    EXPECT_EQ(gState.origin, 0u);
}

TEST(StateRecord, SaveWritesExactly428BytesOf624) {
    fillPattern();
    uint8_t block[GLIDE_STATE_BLOCK_BYTES];
    memset(block, 0xA5, sizeof(block));
    // The host's block is 196 bytes longer than the record. Those bytes belong to the host, so the
    // fill has to survive in them.
    grGlideGetState((GrState*)block);
    EXPECT_EQ(memcmp(block, &gState, GLIDE_STATE_BYTES), 0);
    for (int i = GLIDE_STATE_BYTES; i < GLIDE_STATE_BLOCK_BYTES; ++i) {
        ASSERT_EQ(block[i], 0xA5) << "byte " << i << " written";
    }
}

// Every word comes back but the two buffer indexes, which name the buffers of the frame the
// block was saved in: the back buffer stays the device's and the block's choice of front or
// back (here front) is made on it.
TEST(StateRecord, RoundTripRestoresEveryWord) {
    fillPattern();
    GlideState saved = gState;
    uint8_t block[GLIDE_STATE_BLOCK_BYTES];
    memset(block, 0xA5, sizeof(block));
    grGlideGetState((GrState*)block);
    // The defaults do not touch the vertex layout, so it is cleared separately; otherwise its
    // words would match even if the restore skipped them.
    setGlideStateDefaults(0);
    memset(gState.vertexLayout, 0, sizeof(gState.vertexLayout));
    grGlideSetState((const GrState*)block);
    EXPECT_EQ(gState.backBuffer, 1);
    EXPECT_EQ(gState.renderBuffer, 0);
    // The defaults left the device's back buffer at 1. The block says back 0 and render 1, which
    // differ, so drawing goes to the front buffer, 1 ^ 1 = 0. The expected copy is patched to
    // match before the whole record is compared.
    saved.backBuffer = 1;
    saved.renderBuffer = 0;
    EXPECT_EQ(memcmp(&saved, &gState, GLIDE_STATE_BYTES), 0);
    EXPECT_EQ(gForceState, 0);
    for (int i = GLIDE_STATE_BYTES; i < GLIDE_STATE_BLOCK_BYTES; ++i) {
        ASSERT_EQ(block[i], 0xA5) << "byte " << i << " changed";
    }
}

// The block's indexes, whatever their bytes, only say whether drawing went into the back
// buffer (equal low bits) or the front one; the device's back buffer stays where it is.
TEST(StateRecord, RestoreMapsTheRenderBufferChoiceOntoTheDevicesBuffers) {
    // The first two columns go into the block, deviceBack into the live record, and render0 is the
    // render buffer expected afterwards. For {2, 3, 1, 0} the low bits are 0 and 1, so the front
    // buffer is meant: 1 ^ 1 = 0. For {0x80, 0x42, 1, 1} both low bits are 0, so the back buffer 1
    // is kept as the target.
    struct Row { uint8_t back, render, deviceBack, render0; };
    const Row rows[] = {
        {1, 1, 1, 1}, {1, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1},
        {2, 3, 1, 0}, {0xFF, 0xFE, 0, 1}, {0x80, 0x42, 1, 1}, {0x41, 0x81, 0, 0},
    };
    for (const Row& r : rows) {
        setGlideStateDefaults(0);
        GlideState block = gState;
        block.backBuffer = r.back;
        block.renderBuffer = r.render;
        uint8_t host[GLIDE_STATE_BLOCK_BYTES] = {};
        memcpy(host, &block, sizeof(block));
        gState.backBuffer = r.deviceBack;
        // Starting on the front buffer makes the rows that expect the back buffer show a real
        // change.
        gState.renderBuffer = r.deviceBack ^ 1;
        grGlideSetState((const GrState*)host);
        EXPECT_EQ(gState.backBuffer, r.deviceBack) << (int)r.back << " " << (int)r.render;
        EXPECT_EQ(gState.renderBuffer, r.render0) << (int)r.back << " " << (int)r.render;
    }
}

// The lock words of a block (17, byte 0 of 18, 19 to 23) are restored only while no lock is
// held: a held lock keeps its own until its unlock.
TEST(StateRecord, RestoreKeepsTheRecordOfAHeldLock) {
    // The width must be set before the defaults, which derive the stride from it: 2 * 640 = 1280.
    gGlideWidth = 640;
    setGlideStateDefaults(0);
    uint8_t block[GLIDE_STATE_BLOCK_BYTES];
    grGlideGetState((GrState*)block);   // 565 write lock of the back buffer, 2 bytes a pixel
    for (int held = 0; held < 2; ++held) {
        // All seven lock fields get values unlike the block's, so each one shows whether it was
        // restored or kept.
        gState.lfbLockType = GR_LFB_WRITE_ONLY | GR_LFB_NOIDLE;
        gState.lfbLockBuffer = GR_BUFFER_FRONTBUFFER;
        gState.lfbWriteMode = GR_LFBWRITEMODE_8888;
        gState.lfbOrigin = GR_ORIGIN_LOWER_LEFT;
        gState.lfbBytesPerPixel = 4;
        gState.lfbStride = 4 * 640;
        gState.lfbPixelPipeline = 1;
        gLfbLocked = held;
        grGlideSetState((const GrState*)block);
        // The second index is the held flag: column 0 is the block's value, restored when no lock
        // is held, and column 1 is the live value that a held lock keeps.
        const uint32_t expect[7][2] = {{GR_LFB_WRITE_ONLY, GR_LFB_WRITE_ONLY | GR_LFB_NOIDLE},
                                       {GR_BUFFER_BACKBUFFER, GR_BUFFER_FRONTBUFFER},
                                       {GR_LFBWRITEMODE_565, GR_LFBWRITEMODE_8888},
                                       {GR_ORIGIN_UPPER_LEFT, GR_ORIGIN_LOWER_LEFT},
                                       {2, 4},
                                       {2 * 640, 4 * 640},
                                       {0, 1}};
        const uint32_t got[7] = {gState.lfbLockType, gState.lfbLockBuffer, gState.lfbWriteMode, gState.lfbOrigin,
                                 gState.lfbBytesPerPixel, gState.lfbStride, gState.lfbPixelPipeline};
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(got[i], expect[i][held]) << "field " << i << (held ? " held" : " not held");
        }
        EXPECT_EQ(gLfbLocked, held);
    }
    gLfbLocked = 0;
}

TEST(StateRecord, MissingBlocksAreIgnored) {
    fillPattern();
    GlideState before = gState;
    grGlideGetState(NULL);
    grGlideSetState(NULL);
    grGlideGetVertexLayout(NULL);
    grGlideSetVertexLayout(NULL);
    // The whole record is compared, layout included, so neither a cleared nor a partly written
    // record would pass. The force flag is checked too, since a replay left half done would leave
    // it set.
    EXPECT_EQ(memcmp(&before, &gState, sizeof(before)), 0);
    EXPECT_EQ(gForceState, 0);
}

TEST(VertexLayoutBlock, GetWritesExactly112Bytes) {
    fillPattern();
    uint8_t block[200];
    memset(block, 0x5A, sizeof(block));
    grGlideGetVertexLayout(block);
    // Word 79 is byte 316, and the 112 bytes from there run to the end of the 428-byte record. The
    // other 88 bytes of the buffer must keep their fill.
    EXPECT_EQ(memcmp(block, (const uint8_t*)&gState + 79 * 4, 112), 0);
    for (size_t i = 112; i < sizeof(block); ++i) {
        ASSERT_EQ(block[i], 0x5A) << "byte " << i << " written";
    }
}

TEST(VertexLayoutBlock, SetChangesOnlyTheLayoutWords) {
    fillPattern();
    GlideState before = gState;
    uint8_t block[200];
    // These bytes form no sensible modes or offsets, yet they must arrive unchanged: the call
    // stores the layout as given.
    for (size_t i = 0; i < sizeof(block); ++i) {
        block[i] = (uint8_t)(0xC0 ^ i);
    }
    int32_t savedForce = gForceState;
    // Sets a pretend batch of 5 triangles and remembers the count. A flush would drop it to 0, so
    // an unchanged count shows that the call only writes the record.
    uint32_t savedBatch = gBatchTriangleCount = 5;
    grGlideSetVertexLayout(block);
    EXPECT_EQ(memcmp(&before, &gState, 79 * 4), 0);
    EXPECT_EQ(memcmp((const uint8_t*)&gState + 79 * 4, block, 112), 0);
    EXPECT_EQ(gBatchTriangleCount, savedBatch) << "no flush";
    EXPECT_EQ(gForceState, savedForce);
    // Without this, a later flush would find triangles that no test had put in the batch.
    gBatchTriangleCount = 0;
}

TEST(SmallStateCalls, RecordTheirValues) {
    setGlideStateDefaults(0);
    // The non-default value is set first, so the refused values that follow are seen to keep the
    // last good one rather than to reset it.
    grSstOrigin(GR_ORIGIN_LOWER_LEFT);
    EXPECT_EQ(gState.origin, 1u);
    grSstOrigin(GR_ORIGIN_ANY);      // not a place the origin can be
    grSstOrigin(-1);
    EXPECT_EQ(gState.origin, 1u);
    grSstOrigin(GR_ORIGIN_UPPER_LEFT);
    EXPECT_EQ(gState.origin, 0u);

    grCoordinateSpace(GR_CLIP_COORDS);
    EXPECT_EQ(gState.coordinateSpace, 1u);
    grCoordinateSpace(2);
    EXPECT_EQ(gState.coordinateSpace, 1u);
    grCoordinateSpace(GR_WINDOW_COORDS);
    EXPECT_EQ(gState.coordinateSpace, 0u);

    // Negative positions and heights are recorded as they are, with no clamping.
    grViewport(-5, 7, 320, -240);
    EXPECT_EQ(gState.viewport[0], -5);
    EXPECT_EQ(gState.viewport[1], 7);
    EXPECT_EQ(gState.viewport[2], 320);
    EXPECT_EQ(gState.viewport[3], -240);
}

// The check returns 1 only for 2 to 4 bytes a pixel with a stride of exactly that many bytes times
// the width. {1, 640} and {5, 3200} have a matching stride but a pixel size out of range; {2,
// 1282} has a good pixel size but a stride 2 bytes too long.
TEST(StateRecord, LockRecordTrust) {
    gGlideWidth = 640;
    struct Row { uint8_t bpp; uint32_t stride; int trusted; };
    const Row rows[] = {{2, 1280, 1}, {3, 1920, 1}, {4, 2560, 1}, {0, 0, 0}, {1, 640, 0}, {5, 3200, 0},
                        {255, 255 * 640, 0}, {2, 1282, 0}, {4, 1280, 0}, {2, 0xFFFFFFFF, 0}};
    GlideState s = {};
    for (const Row& r : rows) {
        s.lfbBytesPerPixel = r.bpp;
        s.lfbStride = r.stride;
        EXPECT_EQ(lfbLockRecordTrusted(&s), r.trusted) << (int)r.bpp << " " << r.stride;
    }
}

// The replay, observed through the library's trace seam.
std::vector<std::string> gTraced;
// Runs parallel to gTraced: entry i is the force flag as it stood when setter i was reported.
std::vector<int32_t> gForceSeen;
void traceSetter(const char* setter) {
    gTraced.push_back(setter);
    gForceSeen.push_back(gForceState);
}

// Restores the state that is already set, twice: nothing changed, and still every setter
// runs, each under the force flag, in the replay's order.
void expectFullForcedReplay() {
    // The replay has 32 steps. The trace carries only the setter's name, so the texture setters
    // that run twice in a row appear as equal neighbours, and the test cannot tell which of the
    // two came first.
    const char* const expected[] = {
        "grSstOrigin", "grCullMode", "grClipWindow", "grCoordinateSpace", "grColorMask",
        "grDepthBufferFunction", "grDepthMask", "grDepthBiasLevel", "grDepthBufferMode", "grDitherMode",
        "grFogMode", "grFogColorValue", "grChromakeyValue", "grChromakeyMode", "grConstantColorValue",
        "grColorCombine", "grAlphaCombine", "grAlphaBlendFunction", "grAlphaTestFunction",
        "grAlphaTestReferenceValue", "grAlphaControlsITRGBLighting", "grTexCombine", "grTexCombine",
        "grTexClampMode", "grTexClampMode", "grTexMipMapMode", "grTexMipMapMode", "grTexFilterMode",
        "grTexFilterMode", "grTexMultibase", "grTexMultibase", "grTexNCCTable",
    };
    setGlideStateDefaults(0);
    uint8_t block[GLIDE_STATE_BLOCK_BYTES];
    grGlideGetState((GrState*)block);
    // The second pass starts from the flag that the first one cleared, so it shows that each
    // restore raises the force flag itself.
    for (int pass = 0; pass < 2; ++pass) {
        gTraced.clear();
        gForceSeen.clear();
        // The hook is set only around the restore and removed before the assertion below, which
        // can leave the function early.
        gReplayTrace = traceSetter;
        grGlideSetState((const GrState*)block);
        gReplayTrace = NULL;
        // The sizes must match before the loop, which uses the trace's length to index the
        // expected names.
        ASSERT_EQ(gTraced.size(), sizeof(expected) / sizeof(expected[0]));
        for (size_t i = 0; i < gTraced.size(); ++i) {
            EXPECT_EQ(gTraced[i], expected[i]) << "step " << i;
            EXPECT_EQ(gForceSeen[i], 1) << "step " << i;
        }
        EXPECT_EQ(gForceState, 0);
    }
}

TEST(Replay, ReissuesEverySetterInOrderUnderForce) {
    // The replay has to run in full even with no device; the fixture's test further down runs the
    // same helper with one.
    ASSERT_EQ(gDevice, nullptr);
    expectFullForcedReplay();
}

TEST(Replay, ForceIsClearedNotRestored) {
    setGlideStateDefaults(0);
    uint8_t block[GLIDE_STATE_BLOCK_BYTES];
    grGlideGetState((GrState*)block);
    // The flag is raised before the restore, so a restore that saved it and put it back would end
    // with 1.
    gForceState = 1;
    grGlideSetState((const GrState*)block);
    EXPECT_EQ(gForceState, 0);
}

// The setter front half, without a device: the triangle batch shows whether it was flushed
// (a flush without a device drops the batch).
TEST(SetterConvention, Table) {
    // The columns are the flags and inputs, then whether the setter goes on and whether the batch
    // was flushed. An unchanged value stops the setter before any flush unless force is 1. A
    // setter that needs a device stops before the flush even under force, as the last row shows.
    struct Row { uint32_t flags; int unchanged; int force; int go; int flushed; };
    const Row rows[] = {
        {0, 0, 0, 1, 0},
        {0, 1, 0, 0, 0},
        {0, 1, 1, 1, 0},
        {SETTER_FLUSH, 0, 0, 1, 1},
        {SETTER_FLUSH, 1, 0, 0, 0},
        {SETTER_FLUSH, 1, 1, 1, 1},
        {SETTER_FLUSH_LFB, 0, 0, 1, 1},
        {SETTER_FLUSH_LFB_ALL, 0, 0, 1, 1},
        {SETTER_NEEDS_DEVICE | SETTER_FLUSH, 0, 0, 0, 0},
        {SETTER_NEEDS_DEVICE | SETTER_FLUSH, 1, 1, 0, 0},
    };
    ASSERT_EQ(gDevice, nullptr);
    for (const Row& r : rows) {
        gForceState = r.force;
        // Three pretend triangles are put back for every row, so 3 afterwards means no flush and 0
        // means one.
        gBatchTriangleCount = 3;
        EXPECT_EQ(setterBegin(r.flags, r.unchanged), r.go) << r.flags << " " << r.unchanged << " " << r.force;
        EXPECT_EQ(gBatchTriangleCount, r.flushed ? 0u : 3u) << r.flags << " " << r.unchanged << " " << r.force;
    }
    gForceState = 0;
    gBatchTriangleCount = 0;
}

TEST(DisableAllEffects, RunsWithoutADevice) {
    setGlideStateDefaults(0);
    GlideState before = gState;
    grDisableAllEffects();
    // No device: every setter it calls records nothing.
    EXPECT_EQ(memcmp(&before, &gState, sizeof(before)), 0);
}

class WithDevice : public TestDevice {
protected:
    // The record table and the shared-memory flag are globals that outlive the fixture, so they
    // are reset here, before the base class releases the device.
    void TearDown() override {
        texRecordTableReset();
        gTextureUMA = 0;
        TestDevice::TearDown();
    }
    // Restores a block whose texture sources are the given addresses, with stage 1 holding
    // the test's texture beforehand; reports whether the restore re-bound stage 1.
    bool restoreRebindsStage1(int32_t tmu0Address, int32_t tmu1Address) {
        setGlideStateDefaults(0);
        gState.texSourceSet = 1;
        gState.texSourceAddress[0] = tmu0Address;
        gState.texSourceAddress[1] = tmu1Address;
        uint8_t block[GLIDE_STATE_BLOCK_BYTES];
        grGlideGetState((GrState*)block);
        // The test's texture serves as a marker. The stored records have no texture, so a restore
        // that finds one replaces the marker with NULL, and a restore that finds none leaves it in
        // place.
        device->SetTexture(1, texture);
        grGlideSetState((const GrState*)block);
        IDirect3DBaseTexture9* bound = NULL;
        device->GetTexture(1, &bound);
        // GetTexture adds a reference to what it returns, so it is given back here; afterwards
        // only the pointer's value is compared.
        if (bound != NULL) {
            bound->Release();
        }
        return bound != texture;
    }
};

// A TMU0 record without a texture: the restore binds NULL to stage 1 for it.
TexRecord gRecordTmu0;
TexRecord* const kRecord = &gRecordTmu0;

TEST_F(WithDevice, ReplayReissuesEverySetterUnderForce) {
    expectFullForcedReplay();
}

TEST_F(WithDevice, SetterGoesOnAndFlushes) {
    gBatchTriangleCount = 1;
    // With a device the flush can draw the batch, so the three vertices of the one triangle are
    // given defined contents.
    memset(gBatchVertices, 0, 3 * sizeof(DeviceVertex));
    gForceState = 1;
    EXPECT_EQ(setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH, 1), 1);
    EXPECT_EQ(gBatchTriangleCount, 0u);
    gForceState = 0;
    // The same call without force: the value counts as unchanged, so the setter stops and the
    // batch keeps its triangle.
    gBatchTriangleCount = 1;
    EXPECT_EQ(setterBegin(SETTER_NEEDS_DEVICE | SETTER_FLUSH, 1), 0);
    EXPECT_EQ(gBatchTriangleCount, 1u);
    gBatchTriangleCount = 0;
}

TEST_F(WithDevice, RestoreRebindsRecordsOfBothTmus) {
    ASSERT_EQ(texRecordStore(100, kRecord), 1);
    EXPECT_TRUE(restoreRebindsStage1(100, -5));                         // TMU0 at its own address
    // Empties the table so that the record at 100 cannot satisfy the lookups below, which are
    // about the address one span higher.
    texRecordTableReset();
    ASSERT_EQ(texRecordStore(TEX_TMU_SPAN + 100, kRecord), 1);
    EXPECT_TRUE(restoreRebindsStage1(-7, 100));                         // TMU1 past TMU0's span
    EXPECT_FALSE(restoreRebindsStage1(100, -7));                        // TMU0 does not add it
    gTextureUMA = 1;
    EXPECT_FALSE(restoreRebindsStage1(-7, 100));                        // shared space: no span
    EXPECT_TRUE(restoreRebindsStage1(-7, TEX_TMU_SPAN + 100));
}

TEST_F(WithDevice, RestoreSkipsWhatCannotBeBound) {
    // Records sit at the first and last address, so an out-of-range address that was clamped to
    // either end would find one and re-bind.
    ASSERT_EQ(texRecordStore(0, kRecord), 1);
    ASSERT_EQ(texRecordStore(TEX_ADDRESS_SPACE - 1, kRecord), 1);
    // Addresses outside the address space are skipped, however large.
    EXPECT_FALSE(restoreRebindsStage1(INT32_MIN, INT32_MAX));
    // Both addresses lie just past the end: the second becomes twice the span once TMU1's span is
    // added. The next line tries the other side, where -span - 1 plus the span gives -1.
    EXPECT_FALSE(restoreRebindsStage1(TEX_ADDRESS_SPACE, TEX_TMU_SPAN));
    EXPECT_FALSE(restoreRebindsStage1(-1, -TEX_TMU_SPAN - 1));
    EXPECT_TRUE(restoreRebindsStage1(-1, TEX_TMU_SPAN - 1));
    // No re-bind unless a texture source was set.
    setGlideStateDefaults(0);
    // A record is stored at address 0, so the lookup would succeed. Only the source flag, which
    // the defaults set to 0, keeps the marker texture bound.
    gState.texSourceAddress[0] = 0;
    uint8_t block[GLIDE_STATE_BLOCK_BYTES];
    grGlideGetState((GrState*)block);
    device->SetTexture(1, texture);
    grGlideSetState((const GrState*)block);
    IDirect3DBaseTexture9* bound = NULL;
    device->GetTexture(1, &bound);
    EXPECT_EQ(bound, texture);
    if (bound != NULL) {
        bound->Release();
    }
}

}  // namespace
