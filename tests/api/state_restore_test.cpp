// State restores through the DLL, as games use them: one block saved once and restored at the
// start of every frame, across swaps, into the back or the front buffer, in T-buffer frames too;
// and a restore while a frame-buffer write lock is held.
#include "glide_dll_device.h"
#include "test_window.h"
#include <string.h>
#include <vector>

namespace {

typedef void(GLIDE_API* StateProc)(void*);

const uint32_t kW = 640, kH = 480;

HWND window() {
    static HWND w = createTestWindow("ApiStateRestoreWnd", "state restore", DefWindowProcA, WS_POPUP | WS_VISIBLE, kW, kH);
    return w;
}

// Full-intensity colours: exact in 565 and through the T-buffer's blend of four equal sub-buffers.
struct Colour {
    GrColor_t argb;
    uint16_t rgb565;
};
const Colour kColours[] = {{0xFF0000, 0xF800}, {0x00FF00, 0x07E0}, {0x0000FF, 0x001F},
                           {0xFFFF00, 0xFFE0}, {0xFF00FF, 0xF81F}, {0x00FFFF, 0x07FF}};
const int kColourCount = sizeof(kColours) / sizeof(kColours[0]);
const int kFrames = 5;   // odd and even numbers of swaps since the save

// A 4 x 4 block of the frame, named by its top-left pixel.
struct Spot {
    uint32_t x, y;
};
const Spot kBack = {40, 40}, kFront = {120, 40}, kBackground = {300, 300};

class ApiStateRestore : public GlideDllDevice {
protected:
    void SetUp() override {
        ASSERT_TRUE(lookUpGlideExports(*this));
        getState = glideProc<StateProc>("_grGlideGetState@4");
        setState = glideProc<StateProc>("_grGlideSetState@4");
        renderBuffer = glideProc<OneArgProc>("_grRenderBuffer@4");
        ASSERT_TRUE(getState && setState && renderBuffer);
        ASSERT_NO_FATAL_FAILURE(openDevice(window()));
        writeMask = (OneArgProc)getProc((char*)"grTBufferWriteMaskExt");
        ASSERT_NE(writeMask, nullptr);
        useColourVertices();
    }
    // The state as it is now, in a block of the size games allocate.
    std::vector<uint8_t> save() {
        std::vector<uint8_t> block(sizeof(GrState), 0);
        getState(block.data());
        return block;
    }
    void restore(std::vector<uint8_t>& block) { setState(block.data()); }

    void drawBlock(Spot at, const Colour& c) {
        drawColourSquare(at.x, at.y, 4, (float)(c.argb >> 16 & 0xFF), (float)(c.argb >> 8 & 0xFF), (float)(c.argb & 0xFF));
    }
    // The pixel at the middle of a block.
    uint16_t regionAt(GrBuffer_t buffer, Spot at) { return regionPixel(buffer, at.x + 1, at.y + 1); }

    StateProc getState = nullptr, setState = nullptr;
    OneArgProc renderBuffer = nullptr, writeMask = nullptr;
};

// One block saved once, drawing into the back or the front buffer, restored at the start of
// each of several frames, each frame cleared and drawn in colours of its own. Drawn into the
// back buffer, the frame is read back before the swap and is what the swap presents (the front
// buffer after it). Drawn into the front buffer, it is there at once, and the back buffer holds
// the frame before it (the front buffer the swap gave away). Without and with T-buffer frames.
TEST_F(ApiStateRestore, BlockRestoredAtEveryFrameStartDrawsReadsAndPresentsEachFrame) {
    const struct {
        bool tbuffer;
        GrBuffer_t savedInto;
    } cases[] = {{false, GR_BUFFER_BACKBUFFER}, {false, GR_BUFFER_FRONTBUFFER},
                 {true, GR_BUFFER_BACKBUFFER}, {true, GR_BUFFER_FRONTBUFFER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tbuffer ? "T-buffer, " : "") << "saved into buffer " << c.savedInto);
        if (c.tbuffer) {
            writeMask(0xF);
        }
        renderBuffer(c.savedInto);
        std::vector<uint8_t> block = save();
        renderBuffer(c.savedInto == GR_BUFFER_BACKBUFFER ? GR_BUFFER_FRONTBUFFER : GR_BUFFER_BACKBUFFER);
        for (int frame = 0; frame < kFrames; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            const Colour& background = kColours[frame % kColourCount];
            const Colour& drawn = kColours[(frame + 3) % kColourCount];
            restore(block);
            clear(background.argb, 0, 0);
            drawBlock(kBack, drawn);
            if (c.savedInto == GR_BUFFER_BACKBUFFER) {
                EXPECT_EQ(regionAt(GR_BUFFER_BACKBUFFER, kBack), drawn.rgb565);
                EXPECT_EQ(regionAt(GR_BUFFER_BACKBUFFER, kBackground), background.rgb565);
                swap(0);
                EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, kBack), drawn.rgb565);
                EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, kBackground), background.rgb565);
            } else {
                EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, kBack), drawn.rgb565);
                EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, kBackground), background.rgb565);
                if (frame > 0 && !c.tbuffer) {   // a T-buffer frame's back buffer is its sub-buffers
                    const Colour& before = kColours[(frame + 2) % kColourCount];
                    EXPECT_EQ(regionAt(GR_BUFFER_BACKBUFFER, kBack), before.rgb565);
                }
                swap(0);
            }
        }
    }
}

// Two blocks, one saved drawing into the back buffer and one into the front, restored in turn
// within each frame: each restore binds the buffer of its block (the T-buffer's sub-buffers
// for the back buffer of a T-buffer frame), so the back-buffer drawing stays out of the front
// buffer until the swap presents it, and the front-buffer drawing stays out of the frame.
TEST_F(ApiStateRestore, RestoresWithinAFrameDrawIntoTheBufferOfTheirBlock) {
    for (const bool tbuffer : {false, true}) {
        SCOPED_TRACE(tbuffer ? "T-buffer" : "colour buffers");
        if (tbuffer) {
            writeMask(0xF);
        }
        renderBuffer(GR_BUFFER_FRONTBUFFER);
        std::vector<uint8_t> intoFront = save();
        renderBuffer(GR_BUFFER_BACKBUFFER);
        std::vector<uint8_t> intoBack = save();
        for (int frame = 0; frame < kFrames; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            const Colour& background = kColours[frame % kColourCount];
            const Colour& back = kColours[(frame + 2) % kColourCount];
            const Colour& front = kColours[(frame + 4) % kColourCount];
            restore(intoBack);
            clear(background.argb, 0, 0);
            drawBlock(kBack, back);
            restore(intoFront);
            drawBlock(kFront, front);
            EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, kFront), front.rgb565);
            if (frame > 0) {   // still the frame the last swap presented
                EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, kBack), kColours[(frame + 1) % kColourCount].rgb565);
            }
            restore(intoBack);
            EXPECT_EQ(regionAt(GR_BUFFER_BACKBUFFER, kBack), back.rgb565);
            EXPECT_EQ(regionAt(GR_BUFFER_BACKBUFFER, kFront), background.rgb565);
            swap(0);
            EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, kBack), back.rgb565);
            EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, kFront), background.rgb565);
        }
    }
}

// A write lock taken with the 8888 mode, a block restored while it is held (one saved with the
// 565 write lock of the open, one saved after a read lock), pixels written before and after the
// restore: at the unlock each lands at its own coordinates in its own colour, and nothing else
// of the buffer changes. Into the back buffer (drawn at the next frame-buffer call) and the front.
TEST_F(ApiStateRestore, HeldWriteLockKeepsItsFormatStrideAndPixelsAcrossARestore) {
    std::vector<uint8_t> atOpen = save();
    GrLfbInfo_t info;
    ASSERT_TRUE(lockFresh(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE,
                          &info));
    ASSERT_TRUE(unlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER));
    std::vector<uint8_t> afterRead = save();

    struct Pixel {
        uint32_t x, y, argb;
        uint16_t rgb565;
    };
    const Pixel before[] = {{3, 1, 0xFFFF0000, 0xF800}, {5, 2, 0xFF00FF00, 0x07E0}, {6, 2, 0xFF0000FF, 0x001F}};
    const Pixel after[] = {{4, 3, 0xFFFFFF00, 0xFFE0}, {7, 3, 0xFFFF00FF, 0xF81F}, {2, 5, 0xFF00FFFF, 0x07FF}};
    const uint32_t kRegionW = 16, kRegionH = 8;
    const struct {
        const char* name;
        std::vector<uint8_t>* block;
        GrBuffer_t buffer;
    } cases[] = {{"565 block, back", &atOpen, GR_BUFFER_BACKBUFFER},
                 {"read-lock block, back", &afterRead, GR_BUFFER_BACKBUFFER},
                 {"565 block, front", &atOpen, GR_BUFFER_FRONTBUFFER},
                 {"read-lock block, front", &afterRead, GR_BUFFER_FRONTBUFFER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renderBuffer(c.buffer);
        clear(0x000000, 0, 0);
        ASSERT_TRUE(lockFresh(GR_LFB_WRITE_ONLY, c.buffer, GR_LFBWRITEMODE_8888, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
        ASSERT_EQ(info.strideInBytes, 4 * kW);
        auto put = [&info](const Pixel& p) {
            ((uint32_t*)((uint8_t*)info.lfbPtr + (size_t)p.y * info.strideInBytes))[p.x] = p.argb;
        };
        for (const Pixel& p : before) {
            put(p);
        }
        restore(*c.block);
        for (const Pixel& p : after) {
            put(p);
        }
        ASSERT_TRUE(unlock(GR_LFB_WRITE_ONLY, c.buffer));

        std::vector<uint16_t> expected(kRegionW * kRegionH, 0x0000);
        for (const Pixel* set : {before, after}) {
            for (int i = 0; i < 3; ++i) {
                expected[set[i].y * kRegionW + set[i].x] = set[i].rgb565;
            }
        }
        std::vector<uint16_t> read(kRegionW * kRegionH, 0xDEAD);
        ASSERT_TRUE(readRegion(c.buffer, 0, 0, kRegionW, kRegionH, kRegionW * 2, read.data()));
        for (uint32_t y = 0; y < kRegionH; ++y) {
            for (uint32_t x = 0; x < kRegionW; ++x) {
                EXPECT_EQ(read[y * kRegionW + x], expected[y * kRegionW + x]) << "at " << x << ", " << y;
            }
        }
    }
    renderBuffer(GR_BUFFER_BACKBUFFER);
}

}  // namespace
