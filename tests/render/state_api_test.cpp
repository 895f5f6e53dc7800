// The state calls through the loaded glide3x.dll, as a game makes them: the state block and
// vertex-layout block round trips through the decorated exports, and blocks the game cannot
// actually read or write.
#include "glide_dll.h"
#include <string.h>

namespace {

// Calls the state functions of the loaded DLL through pointers looked up by decorated name. One
// test sets some values, saves the block, changes the values, restores the block and compares a
// second save with the first. The other passes memory that cannot be read or written and expects
// both the state and that memory to stay as they were. The DLL keeps its state between calls, so
// the order of the calls matters.
typedef void(__stdcall* BlockFn)(void*);
typedef void(__stdcall* ConstBlockFn)(const void*);
typedef void(__stdcall* OneFn)(FxU32);
typedef void(__stdcall* ViewportFn)(FxI32, FxI32, FxI32, FxI32);
typedef void(__stdcall* LayoutFn)(FxU32, FxI32, FxU32);
typedef void(__stdcall* NoArgFn)(void);

// The index counts 32-bit words, so index 5 reads bytes 20 to 23; memcpy avoids any alignment
// demand on the byte array.
uint32_t wordAt(const uint8_t* block, int index) {
    uint32_t w;
    memcpy(&w, block + 4 * index, 4);
    return w;
}

TEST(StateExports, BlocksRoundTripThroughTheDll) {
    GLIDE_PROC(getState, BlockFn, "_grGlideGetState@4");
    GLIDE_PROC(setState, ConstBlockFn, "_grGlideSetState@4");
    GLIDE_PROC(getLayout, BlockFn, "_grGlideGetVertexLayout@4");
    GLIDE_PROC(setLayout, ConstBlockFn, "_grGlideSetVertexLayout@4");
    GLIDE_PROC(origin, OneFn, "_grSstOrigin@4");
    GLIDE_PROC(space, OneFn, "_grCoordinateSpace@4");
    GLIDE_PROC(viewport, ViewportFn, "_grViewport@16");
    GLIDE_PROC(layout, LayoutFn, "_grVertexLayout@12");
    GLIDE_PROC(disableAll, NoArgFn, "_grDisableAllEffects@0");
    GLIDE_PROC(init, NoArgFn, "_grGlideInit@0");

    init();
    origin(GR_ORIGIN_LOWER_LEFT);
    space(GR_CLIP_COORDS);
    viewport(11, 22, 333, -444);
    layout(GR_PARAM_XY, 8, GR_PARAM_ENABLE);
    layout(GR_PARAM_PARGB, 0x10C, GR_PARAM_ENABLE);
    disableAll();

    uint8_t saved[624];
    memset(saved, 0xA5, sizeof(saved));
    getState(saved);
    EXPECT_EQ(wordAt(saved, 0), 1u);
    EXPECT_EQ(wordAt(saved, 2), 11u);
    EXPECT_EQ(wordAt(saved, 3), 22u);
    EXPECT_EQ(wordAt(saved, 4), 333u);
    EXPECT_EQ((int32_t)wordAt(saved, 5), -444);
    EXPECT_EQ(wordAt(saved, 10), 1u);
    EXPECT_EQ(wordAt(saved, 79), 1u);            // XY mode
    EXPECT_EQ(saved[80 * 4], 8);                 // XY offset
    // A layout entry is two words, mode then offset. Entry 7 therefore has its mode at word 93 and
    // its offset at word 94; of 0x10C only the low byte is compared.
    EXPECT_EQ(wordAt(saved, 79 + 2 * 7), 1u);    // PARGB mode
    EXPECT_EQ(saved[(80 + 2 * 7) * 4], 0x0C);    // PARGB offset, low byte
    for (int i = 428; i < 624; ++i) {
        ASSERT_EQ(saved[i], 0xA5) << "byte " << i;
    }

    // Change everything the block holds, then restore it.
    origin(GR_ORIGIN_UPPER_LEFT);
    space(GR_WINDOW_COORDS);
    viewport(0, 0, 1, 1);
    layout(GR_PARAM_XY, 0, GR_PARAM_DISABLE);
    setState(saved);
    uint8_t again[624];
    // A fill unlike the first buffer's 0xA5 means the comparison can pass only if the second save
    // really wrote these bytes.
    memset(again, 0x3C, sizeof(again));
    getState(again);
    EXPECT_EQ(memcmp(saved, again, 428), 0);

    uint8_t layoutBlock[160];
    memset(layoutBlock, 0x77, sizeof(layoutBlock));
    getLayout(layoutBlock);
    // The layout is the tail of the state block: 79 words are 316 bytes, and 316 + 112 = 428.
    EXPECT_EQ(memcmp(layoutBlock, saved + 79 * 4, 112), 0);
    for (size_t i = 112; i < sizeof(layoutBlock); ++i) {
        ASSERT_EQ(layoutBlock[i], 0x77) << "byte " << i;
    }
    layoutBlock[0] = 0;                          // XY mode off
    setLayout(layoutBlock);
    getState(again);
    EXPECT_EQ(wordAt(again, 79), 0u);
    EXPECT_EQ(memcmp(saved, again, 79 * 4), 0);
}

TEST(StateExports, BlocksTheGameCannotReachAreIgnored) {
    GLIDE_PROC(getState, BlockFn, "_grGlideGetState@4");
    GLIDE_PROC(setState, ConstBlockFn, "_grGlideSetState@4");
    GLIDE_PROC(getLayout, BlockFn, "_grGlideGetVertexLayout@4");
    GLIDE_PROC(setLayout, ConstBlockFn, "_grGlideSetVertexLayout@4");
    uint8_t* noAccess = (uint8_t*)VirtualAlloc(NULL, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    uint8_t* readOnly = (uint8_t*)VirtualAlloc(NULL, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(noAccess, nullptr);
    ASSERT_NE(readOnly, nullptr);
    // The fill has to come before the page is made read-only, as this write would fault
    // afterwards.
    memset(readOnly, 0x42, 4096);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(readOnly, 4096, PAGE_READONLY, &old));

    uint8_t before[624];
    getState(before);
    setState(noAccess);
    setLayout(noAccess);
    getState(readOnly);
    getLayout(readOnly);
    getState(NULL);
    setState(NULL);
    getLayout(NULL);
    setLayout(NULL);
    // A block that ends in an unreadable page is refused whole.
    uint8_t* straddle = (uint8_t*)VirtualAlloc(NULL, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(straddle, nullptr);
    memset(straddle, 0x11, 8192);
    ASSERT_TRUE(VirtualProtect(straddle + 4096, 4096, PAGE_NOACCESS, &old));
    // Only the first 200 bytes of this block are readable. Copying them before noticing the bad
    // page would leave 0x11 bytes in the state, which the comparison below would show.
    setState(straddle + 4096 - 200);

    uint8_t after[624];
    getState(after);
    // Only 428 bytes are compared because a save leaves the rest of both arrays uninitialised.
    EXPECT_EQ(memcmp(before, after, 428), 0);
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(readOnly[i], 0x42);
    }
    VirtualFree(noAccess, 0, MEM_RELEASE);
    VirtualFree(readOnly, 0, MEM_RELEASE);
    VirtualFree(straddle, 0, MEM_RELEASE);
}

}  // namespace
