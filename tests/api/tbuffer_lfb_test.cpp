// Frame-buffer access inside a T-buffer frame, through the DLL as a game does: back-buffer
// writes (region and lock) reach the selected sub-buffers at their own colour, reads before the
// swap see the frame as the swap will present it, and front-buffer writes stay out of the frame.
#include "glide_dll_device.h"
#include "test_window.h"
#include <algorithm>
#include <functional>
#include <string.h>
#include <vector>

namespace {

const uint32_t kW = 640, kH = 480;
const uint16_t kGreen = 0x07E0, kBlue = 0x001F;

HWND window() {
    static HWND w = createTestWindow("ApiTBufferLfbWnd", "tbuffer lfb", DefWindowProcA, WS_POPUP | WS_VISIBLE, kW, kH);
    return w;
}

// A 4 x 4 block of the frame, named by its top-left pixel.
struct Spot {
    uint32_t x, y;
};

class ApiTBufferLfb : public GlideDllDevice {
protected:
    void SetUp() override {
        ASSERT_TRUE(lookUpGlideExports(*this));
        renderBuffer = glideProc<OneArgProc>("_grRenderBuffer@4");
        ASSERT_NE(renderBuffer, nullptr);
        ASSERT_NO_FATAL_FAILURE(openDevice(window()));
        writeMask = (OneArgProc)getProc((char*)"grTBufferWriteMaskExt");
        clearExt = (ClearExtProc)getProc((char*)"grBufferClearExt");
        ASSERT_NE(writeMask, nullptr);
        ASSERT_NE(clearExt, nullptr);
        useColourVertices();
    }

    // Clears the four sub-buffers to a colour, then selects mask.
    void startFrame(uint32_t background, uint32_t mask) {
        writeMask(0xF);
        clear(background, 0, 0);
        writeMask(mask);
    }
    void writeBlock(GrBuffer_t buffer, Spot at, uint16_t pixel) {
        uint16_t block[16];
        for (uint16_t& p : block) {
            p = pixel;
        }
        ASSERT_TRUE(writeRegion(buffer, at.x, at.y, GR_LFB_SRC_FMT_565, 4, 4, FXFALSE, 8, block));
    }
    // A 565 write lock of the back buffer filling the block; the unlock leaves it pending.
    void lockBlock(Spot at, uint16_t pixel, FxBool pipeline = FXFALSE, uint32_t x1 = 0) {
        GrLfbInfo_t info;
        ASSERT_TRUE(lockFresh(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT,
                              pipeline, &info));
        const uint32_t right = x1 != 0 ? x1 : at.x + 4;
        for (uint32_t y = at.y; y < at.y + 4; ++y) {
            uint16_t* row = (uint16_t*)((uint8_t*)info.lfbPtr + y * info.strideInBytes);
            for (uint32_t x = at.x; x < right; ++x) {
                row[x] = pixel;
            }
        }
        ASSERT_TRUE(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
    }
    void drawBlock(Spot at, float r, float g, float b) { drawColourSquare(at.x, at.y, 4, r, g, b); }
    // The pixel at the middle of a block through a region read.
    uint16_t regionAt(GrBuffer_t buffer, Spot at) { return regionPixel(buffer, at.x + 1, at.y + 1); }
    // The pixels at the middle of the blocks through one read lock.
    std::vector<uint16_t> lockedAt(GrBuffer_t buffer, const std::vector<Spot>& spots) {
        std::vector<uint16_t> pixels(spots.size(), 0xDEAD);
        GrLfbInfo_t info;
        EXPECT_TRUE(lockFresh(GR_LFB_READ_ONLY, buffer, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
        if (info.lfbPtr != NULL) {
            for (size_t i = 0; i < spots.size(); ++i) {
                pixels[i] = ((const uint16_t*)((const uint8_t*)info.lfbPtr +
                                               (spots[i].y + 1) * info.strideInBytes))[spots[i].x + 1];
            }
        }
        EXPECT_TRUE(unlock(GR_LFB_READ_ONLY, buffer));
        return pixels;
    }

    OneArgProc renderBuffer = nullptr, writeMask = nullptr;
    ClearExtProc clearExt = nullptr;
};

// Green written into a frame cleared blue, by a region write, a write lock and, for reference,
// triangles: with all four sub-buffers selected the frame shows pure green; with two of them
// the blend of two green and two blue sub-buffers (128 of green and of blue, 565 0x0410).
// Read before the swap, the back buffer shows the same as the swap then presents; the blue
// background too, which only the sub-buffers hold.
TEST_F(ApiTBufferLfb, BackBufferWritesAndReadsFollowTheSelectedSubBuffers) {
    const struct {
        uint32_t mask;
        uint16_t shown;
    } cases[] = {{0xF, kGreen}, {0x3, 0x0410}, {0x6, 0x0410}};
    const Spot region = {16, 16}, locked = {48, 16}, drawn = {80, 16}, background = {300, 200};
    const std::vector<Spot> spots = {region, locked, drawn, background};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask);
        startFrame(0x0000FF, c.mask);
        writeBlock(GR_BUFFER_BACKBUFFER, region, kGreen);
        lockBlock(locked, kGreen);
        drawBlock(drawn, 0, 255, 0);
        const uint16_t want[] = {c.shown, c.shown, c.shown, kBlue};
        for (size_t i = 0; i < spots.size(); ++i) {
            EXPECT_EQ(regionAt(GR_BUFFER_BACKBUFFER, spots[i]), want[i]) << "region read of spot " << i;
        }
        const std::vector<uint16_t> seen = lockedAt(GR_BUFFER_BACKBUFFER, spots);
        for (size_t i = 0; i < spots.size(); ++i) {
            EXPECT_EQ(seen[i], want[i]) << "read lock of spot " << i;
        }
        // The reads left the sub-buffers as they were: the swap presents the same frame.
        swap(0);
        for (size_t i = 0; i < spots.size(); ++i) {
            EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, spots[i]), want[i]) << "presented spot " << i;
        }
    }
}

// A write locked under one selection and drawn later, after the host selected other
// sub-buffers, still lands in the sub-buffers selected at its unlock.
TEST_F(ApiTBufferLfb, APendingWriteGoesWhereItsUnlockSentIt) {
    writeMask(0x3);
    clear(0x000000, 0, 0);
    writeMask(0xC);
    clear(0xFFFFFF, 0, 0);   // sub-buffers 0 and 1 black, 2 and 3 white
    writeMask(0x3);
    const Spot at = {32, 32};
    lockBlock(at, kGreen);
    writeMask(0xC);
    swap(0);
    // Green in 0 and 1, white in 2 and 3: red and blue 128, green 255.
    EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, at), 0x87F0);
}

// Front-buffer writes during a T-buffer frame reach the front buffer alone: the frame the swap
// presents next keeps its own pixels there.
TEST_F(ApiTBufferLfb, FrontBufferWritesStayOutOfTheFrame) {
    for (uint32_t mask : {0xFu, 0x2u}) {
        SCOPED_TRACE(testing::Message() << "mask " << mask);
        startFrame(0x0000FF, mask);
        const Spot region = {16, 16}, locked = {48, 16};
        writeBlock(GR_BUFFER_FRONTBUFFER, region, kGreen);
        GrLfbInfo_t info;
        ASSERT_TRUE(lockFresh(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT,
                              FXFALSE, &info));
        ((uint16_t*)((uint8_t*)info.lfbPtr + (locked.y + 1) * info.strideInBytes))[locked.x + 1] = kGreen;
        ASSERT_TRUE(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER));
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, region), kGreen);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, locked), kGreen);
        swap(0);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, region), kBlue);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, locked), kBlue);
    }
}

// Drawing into the front buffer during a T-buffer frame, whatever the selection: clears and
// triangles reach the front buffer alone, under the host's colour mask, also after a swap and a
// selection made meanwhile; the frame the swap presents next keeps its own pixels there.
TEST_F(ApiTBufferLfb, DrawingIntoTheFrontBufferStaysOutOfTheFrame) {
    const uint16_t kRed = 0xF800;
    const Spot first = {16, 16}, second = {48, 16}, masked = {80, 16}, background = {300, 200};
    for (uint32_t mask : {0xFu, 0x2u, 0x0u}) {
        SCOPED_TRACE(testing::Message() << "mask " << mask);
        startFrame(0x0000FF, mask);
        renderBuffer(GR_BUFFER_FRONTBUFFER);
        clear(0xFF0000, 0, 0);
        drawBlock(first, 0, 255, 0);
        writeMask(mask);   // a selection made meanwhile leaves drawing in the front buffer
        drawBlock(second, 0, 255, 0);
        colorMask(FXFALSE, FXFALSE);
        drawBlock(masked, 0, 255, 0);
        colorMask(FXTRUE, FXFALSE);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, first), kGreen);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, second), kGreen);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, masked), kRed);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, background), kRed);
        renderBuffer(GR_BUFFER_BACKBUFFER);
        swap(0);
        for (Spot at : {first, second, masked, background}) {
            EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, at), kBlue) << "presented spot " << at.x;
        }
    }
    // A swap, or a resolve the host asks for, while the host draws into the front buffer leaves
    // it drawing there.
    const struct {
        const char* name;
        std::function<void()> blend;
    } blends[] = {{"a swap", [this] { swap(0); }}, {"a resolve", [this] { writeMask(0xFFFFFFFF); }}};
    for (const auto& b : blends) {
        SCOPED_TRACE(b.name);
        startFrame(0x0000FF, 0xF);
        renderBuffer(GR_BUFFER_FRONTBUFFER);
        b.blend();
        drawBlock(first, 0, 255, 0);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, first), kGreen);
        renderBuffer(GR_BUFFER_BACKBUFFER);
        swap(0);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, first), kBlue);
    }
}

// grBufferClearExt while the host draws into the front buffer of a T-buffer frame, whatever the
// selection: it clears the front buffer under the host's colour mask (none with the mask off)
// and leaves the sub-buffers, which the back-buffer read and then the swap show, alone.
TEST_F(ApiTBufferLfb, AnExtendedClearOfTheFrontBufferLeavesTheFrameAlone) {
    const uint16_t kRed = 0xF800;
    const Spot at = {300, 200};
    for (uint32_t mask : {0xFu, 0x2u, 0x0u}) {
        SCOPED_TRACE(testing::Message() << "mask " << mask);
        startFrame(0x0000FF, mask);
        renderBuffer(GR_BUFFER_FRONTBUFFER);
        clearExt(0xFF0000, 0, 0, 0);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, at), kRed);
        colorMask(FXFALSE, FXFALSE);
        clearExt(0x00FF00, 0, 0, 0);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, at), kRed) << "under the host's colour mask";
        colorMask(FXTRUE, FXFALSE);
        EXPECT_EQ(regionAt(GR_BUFFER_BACKBUFFER, at), kBlue) << "the frame being drawn";
        renderBuffer(GR_BUFFER_BACKBUFFER);
        swap(0);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, at), kBlue) << "presented";
    }
}

// A back-buffer write made around a spell of drawing into the front buffer still reaches every
// sub-buffer of its selection, and only those, at its own colour: the swap presents the share of
// its green the selection gives over the blue background (half of each for two sub-buffers, 565
// 0x0410). Case one: locked before grRenderBuffer(GR_BUFFER_FRONTBUFFER) and drawn by a
// front-buffer triangle; case two: selected and locked while the host draws into the front
// buffer. A region write made while the host draws into the front buffer is drawn at once.
TEST_F(ApiTBufferLfb, BackBufferWritesAroundFrontBufferDrawingKeepTheirSelection) {
    const Spot at = {32, 32}, region = {64, 32}, front = {200, 200};
    const struct {
        uint32_t mask;
        uint16_t shown;
    } selections[] = {{0x6, 0x0410}, {0x9, 0x0410}, {0xF, kGreen}};
    for (const auto& sel : selections) {
        for (int lockedFirst = 1; lockedFirst >= 0; --lockedFirst) {
            SCOPED_TRACE(testing::Message() << "mask " << sel.mask << ", "
                                            << (lockedFirst ? "locked before" : "selected and locked while")
                                            << " drawing into the front buffer");
            startFrame(0x0000FF, 0xF);
            if (lockedFirst) {
                writeMask(sel.mask);
                lockBlock(at, kGreen);
                renderBuffer(GR_BUFFER_FRONTBUFFER);
            } else {
                renderBuffer(GR_BUFFER_FRONTBUFFER);
                writeMask(sel.mask);
                lockBlock(at, kGreen);
            }
            writeBlock(GR_BUFFER_BACKBUFFER, region, kGreen);
            drawBlock(front, 255, 0, 0);   // draws the pending write first
            renderBuffer(GR_BUFFER_BACKBUFFER);
            swap(0);
            EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, at), sel.shown) << "the locked write";
            EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, region), sel.shown) << "the region write";
        }
    }
}

// The host's colour mask holds for the frame's triangles whatever the selection: with it off
// nothing reaches any sub-buffer, and switching it on again (or a state restore doing so) adds
// no sub-buffer the selection leaves out. With sub-buffers 1 and 2 selected, a green block shows
// half green over half the blue background (565 0x0410).
TEST_F(ApiTBufferLfb, TheColourMaskHoldsForEverySubBufferAndAddsNone) {
    const Spot masked = {16, 16}, unmasked = {48, 16};
    startFrame(0x0000FF, 0x6);
    colorMask(FXFALSE, FXFALSE);
    drawBlock(masked, 0, 255, 0);
    colorMask(FXTRUE, FXFALSE);
    drawBlock(unmasked, 0, 255, 0);
    swap(0);
    EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, masked), kBlue) << "drawn under the colour mask off";
    EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, unmasked), 0x0410) << "drawn after the mask was on again";
}

// The sub-buffers share one depth buffer: depth written through the aux buffer in a T-buffer
// frame hides a pixel-pipeline colour write where it is nearer, in every sub-buffer alike.
TEST_F(ApiTBufferLfb, AuxDepthGuardsPipelineWritesInEverySubBuffer) {
    depthMode(GR_DEPTHBUFFER_ZBUFFER);
    depthMask(FXTRUE);
    depthFunction(GR_CMP_ALWAYS);
    startFrame(0x0000FF, 0xF);
    GrLfbInfo_t info;
    ASSERT_TRUE(
        lockFresh(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ZA16, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
    for (uint32_t y = 0; y < kH; ++y) {   // near on the left half, far on the right
        uint16_t* row = (uint16_t*)((uint8_t*)info.lfbPtr + y * info.strideInBytes);
        std::fill_n(row, kW / 2, (uint16_t)0x1000);
        std::fill_n(row + kW / 2, kW / 2, (uint16_t)0xFFFF);
    }
    ASSERT_TRUE(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_AUXBUFFER));
    depthFunction(GR_CMP_LESS);
    constantDepth(0x8000);
    const Spot nearSpot = {kW / 2 - 64, 100}, farSpot = {kW / 2 + 60, 100};
    lockBlock(nearSpot, kGreen, FXTRUE, farSpot.x + 4);   // one row band across both halves
    swap(0);
    EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, nearSpot), kBlue) << "behind the nearer depth";
    EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, farSpot), kGreen) << "in front of the far depth, in all four";
}

// Once the sub-buffers exist, the host's colour mask, switched off, stays off through a change of
// render buffer and a swap, whichever buffer drawing goes into afterwards: a green block drawn
// then changes neither the front buffer nor the frame.
TEST_F(ApiTBufferLfb, WithTheColourMaskOffRenderBufferChangesAndSwapsLetNoColourThrough) {
    const Spot at = {100, 60};
    const struct {
        const char* name;
        bool fromFront;   // drawing goes into the front buffer before the change
        std::function<void()> change;
        bool intoFront;   // and after it
    } cases[] = {
        {"grRenderBuffer(GR_BUFFER_FRONTBUFFER)", false, [this] { renderBuffer(GR_BUFFER_FRONTBUFFER); }, true},
        {"grRenderBuffer(GR_BUFFER_BACKBUFFER)", true, [this] { renderBuffer(GR_BUFFER_BACKBUFFER); }, false},
        {"a swap while drawing into the front buffer", true, [this] { swap(0); }, true},
        {"a swap", false, [this] { swap(0); }, false},
    };
    for (uint32_t mask : {0xFu, 0x6u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", mask " << mask);
            startFrame(0x0000FF, 0xF);
            swap(0);
            startFrame(0x0000FF, mask);   // the front buffer and the four sub-buffers blue
            if (c.fromFront) {
                renderBuffer(GR_BUFFER_FRONTBUFFER);
            }
            colorMask(FXFALSE, FXFALSE);
            c.change();
            drawBlock(at, 0, 255, 0);
            colorMask(FXTRUE, FXFALSE);
            EXPECT_EQ(regionAt(c.intoFront ? GR_BUFFER_FRONTBUFFER : GR_BUFFER_BACKBUFFER, at), kBlue);
            renderBuffer(GR_BUFFER_BACKBUFFER);
        }
    }
}

// The first selection of a device's life, made while the host draws into the front buffer,
// starts the sub-buffers from the front buffer's picture: a back-buffer read right after it,
// though the back buffer was read just before, shows their blend, as the swap then presents it.
TEST_F(ApiTBufferLfb, ABackBufferReadRightAfterTheFirstSelectionShowsTheSubBuffersBlend) {
    const uint16_t kRed = 0xF800;
    const Spot at = {120, 90};
    for (int byLock = 0; byLock < 2; ++byLock) {
        SCOPED_TRACE(byLock ? "read lock" : "region read");
        if (byLock) {   // a device without sub-buffers again
            close(context);
            context = 0;
            ASSERT_NO_FATAL_FAILURE(openDevice(window()));
        }
        clear(0xFF0000, 0, 0);
        swap(0);
        clear(0x0000FF, 0, 0);   // the front buffer red, the back buffer blue
        const auto readBack = [&] {
            return byLock ? lockedAt(GR_BUFFER_BACKBUFFER, {at})[0] : regionAt(GR_BUFFER_BACKBUFFER, at);
        };
        ASSERT_EQ(readBack(), kBlue);
        renderBuffer(GR_BUFFER_FRONTBUFFER);
        writeMask(0xF);
        EXPECT_EQ(readBack(), kRed);
        renderBuffer(GR_BUFFER_BACKBUFFER);
        swap(0);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, at), kRed) << "presented";
    }
}

// A game that asks for the resolve at the start of every frame, before any selection switched
// T-buffer rendering on: each frame, a clear and a block in colours of its own, is drawn into the
// back buffer, which the read before the swap and then the swap show. The first selection, made
// later in a frame, starts the sub-buffers from what the frame drew before it (a blue clear and a
// red block), and they blend at the swap: green drawn into two of four shows 565 0x0410.
TEST_F(ApiTBufferLfb, ResolvesBeforeAnySelectionLeaveEveryFrameToTheSwap) {
    const uint16_t kRed = 0xF800;
    const Spot block = {40, 40}, background = {300, 200};
    const struct {
        uint32_t background;
        uint16_t shownBackground;
        float r, g, b;
        uint16_t shownBlock;
    } frames[] = {
        {0xFF0000, kRed, 0, 255, 0, kGreen},
        {0x00FF00, kGreen, 0, 0, 255, kBlue},
        {0x0000FF, kBlue, 255, 0, 0, kRed},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& f : frames) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", background " << std::hex << f.background);
            writeMask(0xFFFFFFFF);
            clear(f.background, 0, 0);
            drawBlock(block, f.r, f.g, f.b);
            EXPECT_EQ(regionAt(GR_BUFFER_BACKBUFFER, block), f.shownBlock) << "read before the swap";
            EXPECT_EQ(regionAt(GR_BUFFER_BACKBUFFER, background), f.shownBackground) << "read before the swap";
            swap(0);
            EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, block), f.shownBlock) << "presented";
            EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, background), f.shownBackground) << "presented";
        }
    }
    const Spot early = {80, 40};
    writeMask(0xFFFFFFFF);
    clear(0x0000FF, 0, 0);
    drawBlock(early, 255, 0, 0);
    writeMask(0x3);
    drawBlock(block, 0, 255, 0);
    const std::vector<Spot> spots = {early, block, background};
    const uint16_t want[] = {kRed, 0x0410, kBlue};
    for (int presented = 0; presented < 2; ++presented) {
        for (size_t i = 0; i < spots.size(); ++i) {
            EXPECT_EQ(regionAt(presented ? GR_BUFFER_FRONTBUFFER : GR_BUFFER_BACKBUFFER, spots[i]), want[i])
                << (presented ? "presented" : "read before the swap") << ", spot " << i << " after the selection";
        }
        if (!presented) {
            swap(0);
        }
    }
}

// A resolve before any selection while the host draws into the front buffer, the first of the
// device's life and a later one: clears and triangles after it reach the front buffer; back in
// the back buffer, the frame drawn there is the one the swap presents.
TEST_F(ApiTBufferLfb, AResolveBeforeAnySelectionLeavesFrontBufferDrawingThere) {
    const uint16_t kRed = 0xF800;
    const Spot block = {40, 40}, background = {300, 200};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first resolve" : "a later resolve");
        renderBuffer(GR_BUFFER_FRONTBUFFER);
        writeMask(0xFFFFFFFF);
        clear(0xFF0000, 0, 0);
        drawBlock(block, 0, 255, 0);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, block), kGreen);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, background), kRed);
        renderBuffer(GR_BUFFER_BACKBUFFER);
        clear(0x0000FF, 0, 0);
        drawBlock(block, 255, 0, 0);
        swap(0);
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, block), kRed) << "presented";
        EXPECT_EQ(regionAt(GR_BUFFER_FRONTBUFFER, background), kBlue) << "presented";
    }
}

}  // namespace
