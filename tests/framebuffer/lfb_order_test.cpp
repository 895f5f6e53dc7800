// The order of frame-buffer writes against clears and later settings, through the DLL as a game
// sees it: a back-buffer write lock drawn after its unlock must look as it would have at the
// unlock, a clear after it wins, and a region write is seen by the reads that follow it.
#include "glide_dll_device.h"
#include "test_window.h"
#include <string.h>
#include <functional>
#include <vector>

namespace {

typedef void(GLIDE_API* FourArgProc)(FxU32, FxU32, FxU32, FxU32);
typedef void(GLIDE_API* BlendExtProc)(FxU32, FxU32, FxU32, FxU32, FxU32, FxU32);
typedef void(GLIDE_API* StencilFuncProc)(FxU32, GrStencil_t, GrStencil_t);
typedef void(GLIDE_API* StencilOpProc)(FxU32, FxU32, FxU32);
typedef void(GLIDE_API* StateProc)(void*);

const uint32_t kW = 640, kH = 480;
// The block every test writes, and what the cleared buffer holds around it.
const uint32_t kX = 200, kY = 120, kSide = 8;
const uint16_t kBlue565 = 0x001F, kRed565 = 0xF800, kGreen565 = 0x07E0;
const GrColor_t kBlue = 0x0000FF;

struct Vertex {
    float x, y, r, g, b;
};

HWND window() {
    static HWND w = createTestWindow("ApiLfbOrderWnd", "lfb order", DefWindowProcA, WS_POPUP | WS_VISIBLE, kW, kH);
    return w;
}

class ApiLfbOrder : public GlideDllDevice {
protected:
    void SetUp() override {
        ASSERT_TRUE(lookUpGlideExports(*this));
        writeColorFormat = glideProc<OneArgProc>("_grLfbWriteColorFormat@4");
        constantAlpha = glideProc<OneArgProc>("_grLfbConstantAlpha@4");
        chromakeyMode = glideProc<OneArgProc>("_grChromakeyMode@4");
        chromakeyValue = glideProc<OneArgProc>("_grChromakeyValue@4");
        blend = glideProc<FourArgProc>("_grAlphaBlendFunction@16");
        enable = glideProc<OneArgProc>("_grEnable@4");
        disable = glideProc<OneArgProc>("_grDisable@4");
        ASSERT_TRUE(writeColorFormat && constantAlpha && chromakeyMode && chromakeyValue && blend && enable && disable);
        clearExt = (ClearExtProc)getProc((char*)"grBufferClearExt");
        colorMaskExt = (FourArgProc)getProc((char*)"grColorMaskExt");
        blendExt = (BlendExtProc)getProc((char*)"grAlphaBlendFunctionExt");
        stencilFunc = (StencilFuncProc)getProc((char*)"grStencilFuncExt");
        stencilMask = (OneArgProc)getProc((char*)"grStencilMaskExt");
        stencilOp = (StencilOpProc)getProc((char*)"grStencilOpExt");
        ASSERT_TRUE(clearExt && colorMaskExt && blendExt && stencilFunc && stencilMask && stencilOp);
        getState = glideProc<StateProc>("_grGlideGetState@4");
        setState = glideProc<StateProc>("_grGlideSetState@4");
        ASSERT_TRUE(getState && setState);
        ASSERT_NO_FATAL_FAILURE(openDevice(window()));
        layout(GR_PARAM_XY, offsetof(Vertex, x), GR_PARAM_ENABLE);
        layout(GR_PARAM_RGB, offsetof(Vertex, r), GR_PARAM_ENABLE);
    }
    // The settings the tests change back to those of the open, and the back buffer cleared to blue.
    void startOver() {
        chromakeyMode(GR_CHROMAKEY_DISABLE);
        useIteratedColour();
        colorMask(FXTRUE, FXFALSE);
        colorMaskExt(FXTRUE, FXTRUE, FXTRUE, FXTRUE);
        blend(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
        depthMode(GR_DEPTHBUFFER_DISABLE);
        depthFunction(GR_CMP_ALWAYS);
        depthMask(FXFALSE);
        disable(GR_STENCIL_MODE_EXT);
        stencilFunc(GR_CMP_ALWAYS, 0, 0xFF);
        stencilOp(GR_STENCILOP_KEEP, GR_STENCILOP_KEEP, GR_STENCILOP_KEEP);
        stencilMask(0xFF);
        writeColorFormat(GR_COLORFORMAT_ARGB);
        constantAlpha(0xFF);
        constantDepth(0xFFFF);
        clear(kBlue, 0, 0);
    }
    // A back-buffer write lock over the block, every pixel the given 16- or 32-bit value, unlocked.
    void writeBlock(GrLfbWriteMode_t mode, FxBool pipeline, uint32_t value) {
        GrLfbInfo_t info;
        ASSERT_EQ(lockFresh(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, mode, GR_ORIGIN_UPPER_LEFT, pipeline, &info),
                  FXTRUE);
        fillBlock(info, mode, value, kY);
        ASSERT_EQ(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER), FXTRUE);
    }
    // Fills the block whose top row is top through a held write lock.
    void fillBlock(const GrLfbInfo_t& info, GrLfbWriteMode_t mode, uint32_t value, uint32_t top) {
        const int wide = mode == GR_LFBWRITEMODE_8888;
        ASSERT_EQ(info.strideInBytes, (wide ? 4 : 2) * kW);
        for (uint32_t y = top; y < top + kSide; ++y) {
            uint8_t* row = (uint8_t*)info.lfbPtr + (size_t)y * info.strideInBytes;
            for (uint32_t x = kX; x < kX + kSide; ++x) {
                if (wide) {
                    ((uint32_t*)row)[x] = value;
                } else {
                    ((uint16_t*)row)[x] = (uint16_t)value;
                }
            }
        }
    }
    // Green triangles over the block, under the settings in force.
    void drawGreenOverBlock() {
        const float x0 = (float)kX, y0 = (float)kY, x1 = x0 + kSide, y1 = y0 + kSide;
        Vertex a = {x0, y0, 0, 255, 0}, b = {x1, y0, 0, 255, 0}, c = {x1, y1, 0, 255, 0}, d = {x0, y1, 0, 255, 0};
        draw(&a, &b, &c);
        draw(&a, &c, &d);
    }
    // Every pixel of the block (whose top row is top) in a buffer is the given 565 colour.
    ::testing::AssertionResult blockIs(GrBuffer_t buffer, uint16_t want, uint32_t top = kY) {
        std::vector<uint16_t> pixels(kSide * kSide, 0xDEAD);
        if (!readRegion(buffer, kX, top, kSide, kSide, kSide * 2, pixels.data())) {
            return ::testing::AssertionFailure() << "the region read failed";
        }
        int wrong = 0;
        for (uint16_t p : pixels) {
            wrong += p != want;
        }
        if (wrong != 0) {
            return ::testing::AssertionFailure() << wrong << " pixels are not " << std::hex << want << ", the first "
                                                 << pixels[0];
        }
        return ::testing::AssertionSuccess();
    }

    ClearExtProc clearExt = nullptr;
    OneArgProc writeColorFormat = nullptr, constantAlpha = nullptr;
    OneArgProc chromakeyMode = nullptr, chromakeyValue = nullptr;
    FourArgProc colorMaskExt = nullptr, blend = nullptr;
    BlendExtProc blendExt = nullptr;
    OneArgProc enable = nullptr, disable = nullptr;
    StencilFuncProc stencilFunc = nullptr;
    OneArgProc stencilMask = nullptr;
    StencilOpProc stencilOp = nullptr;
    StateProc getState = nullptr, setState = nullptr;
    std::vector<uint8_t> keyedState = std::vector<uint8_t>(sizeof(GrState), 0);   // a block a case saves
};

// A back-buffer write still waiting to be drawn when the buffer is cleared is covered by the
// clear: neither the next read nor the presented frame shows it.
TEST_F(ApiLfbOrder, AClearAfterABackBufferWriteWins) {
    const struct {
        const char* name;
        std::function<void()> clearIt;
        uint16_t want;
    } cases[] = {
        {"no clear", [] {}, kRed565},
        {"grBufferClear", [this] { clear(0x00FF00, 0, 0); }, kGreen565},
        {"grBufferClearExt", [this] { clearExt(0x00FF00, 0, 0, 0); }, kGreen565},
    };
    for (const auto& c : cases) {
        startOver();
        writeBlock(GR_LFBWRITEMODE_565, FXFALSE, kRed565);
        c.clearIt();
        EXPECT_TRUE(blockIs(GR_BUFFER_BACKBUFFER, c.want)) << c.name << ": the back buffer read after it";
        swap(0);
        EXPECT_TRUE(blockIs(GR_BUFFER_FRONTBUFFER, c.want)) << c.name << ": the presented frame";
    }
}

// Whatever a game changes after the unlock, the pending write is drawn as it would have been at
// the unlock: each case sets a state, writes the block, changes that state and then reads.
TEST_F(ApiLfbOrder, SettingsChangedAfterTheUnlockLeaveThePendingWriteAsWritten) {
    const uint32_t red8888 = 0xFFFF0000u;   // bytes B 0, G 0, R FF, A FF
    const uint32_t redRgba = 0xFF0000FFu;   // R FF, G 0, B 0 from the top byte, A FF in the low byte
    const struct {
        const char* name;
        std::function<void()> before;
        GrLfbWriteMode_t mode;
        FxBool pipeline;
        uint32_t value;
        std::function<void()> after;
        uint16_t want;
    } cases[] = {
        {"chroma key switched off: the keyed pixels stay out",
         [this] { chromakeyValue(0xFF0000); chromakeyMode(GR_CHROMAKEY_ENABLE); }, GR_LFBWRITEMODE_565, FXTRUE,
         kRed565, [this] { chromakeyMode(GR_CHROMAKEY_DISABLE); }, kBlue565},
        {"chroma key value changed: the keyed pixels stay out",
         [this] { chromakeyValue(0xFF0000); chromakeyMode(GR_CHROMAKEY_ENABLE); }, GR_LFBWRITEMODE_565, FXTRUE,
         kRed565, [this] { chromakeyValue(0x00FF00); }, kBlue565},
        {"chroma key value changed in the green byte only: the keyed pixels stay out",
         [this] { chromakeyValue(0xFF0000); chromakeyMode(GR_CHROMAKEY_ENABLE); }, GR_LFBWRITEMODE_565, FXTRUE,
         kRed565, [this] { chromakeyValue(0xFFFF00); }, kBlue565},
        {"chroma key value changed in the blue byte only: the keyed pixels stay out",
         [this] { chromakeyValue(0xFF0000); chromakeyMode(GR_CHROMAKEY_ENABLE); }, GR_LFBWRITEMODE_565, FXTRUE,
         kRed565, [this] { chromakeyValue(0xFF00FF); }, kBlue565},
        {"chroma key value changed to the pixels: they stay in",
         [this] { chromakeyValue(0x00FF00); chromakeyMode(GR_CHROMAKEY_ENABLE); }, GR_LFBWRITEMODE_565, FXTRUE,
         kRed565, [this] { chromakeyValue(0xFF0000); }, kRed565},
        {"8888 written as ARGB, then the RGBA order", [] {}, GR_LFBWRITEMODE_8888, FXFALSE, red8888,
         [this] { writeColorFormat(GR_COLORFORMAT_RGBA); }, kRed565},
        {"8888 written as RGBA, then the ARGB order", [this] { writeColorFormat(GR_COLORFORMAT_RGBA); },
         GR_LFBWRITEMODE_8888, FXFALSE, redRgba, [this] { writeColorFormat(GR_COLORFORMAT_ARGB); }, kRed565},
        {"colour combine inverted after a pixel-pipeline write",
         [this] { colorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                               GR_COMBINE_OTHER_CONSTANT, FXFALSE); },
         GR_LFBWRITEMODE_565, FXTRUE, kRed565,
         [this] { colorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                               GR_COMBINE_OTHER_CONSTANT, FXTRUE); },
         kRed565},
        {"colour writes masked", [] {}, GR_LFBWRITEMODE_565, FXFALSE, kRed565, [this] { colorMask(FXFALSE, FXFALSE); },
         kRed565},
        {"colour writes masked through the extension", [] {}, GR_LFBWRITEMODE_565, FXFALSE, kRed565,
         [this] { colorMaskExt(FXFALSE, FXFALSE, FXFALSE, FXFALSE); }, kRed565},
        {"blend keeping the buffer, through the extension", [] {}, GR_LFBWRITEMODE_565, FXTRUE, kRed565,
         [this] { blendExt(GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_OP_ADD, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_OP_ADD); },
         kRed565},
        {"blend keeping the buffer", [] {}, GR_LFBWRITEMODE_565, FXTRUE, kRed565,
         [this] { blend(GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE); }, kRed565},
        {"stencil test made to fail (W-buffering brings a stencil buffer)",
         [this] { depthMode(GR_DEPTHBUFFER_WBUFFER); }, GR_LFBWRITEMODE_565, FXTRUE, kRed565,
         [this] {
             enable(GR_STENCIL_MODE_EXT);
             stencilFunc(GR_CMP_NEVER, 0, 0xFF);
         },
         kRed565},
        {"stencil test switched on under a failing stencil function",
         [this] {
             depthMode(GR_DEPTHBUFFER_WBUFFER);
             stencilFunc(GR_CMP_NEVER, 0, 0xFF);
         },
         GR_LFBWRITEMODE_565, FXTRUE, kRed565, [this] { enable(GR_STENCIL_MODE_EXT); }, kRed565},
        {"stencil test switched off under a failing stencil function: the pixels stay out",
         [this] {
             depthMode(GR_DEPTHBUFFER_WBUFFER);
             enable(GR_STENCIL_MODE_EXT);
             stencilFunc(GR_CMP_NEVER, 0, 0xFF);
         },
         GR_LFBWRITEMODE_565, FXTRUE, kRed565, [this] { disable(GR_STENCIL_MODE_EXT); }, kBlue565},
        // Written with the stencil write mask 0, the block leaves the stencil buffer 0 there, so
        // green drawn where the stencil is 1 does not show over it.
        {"stencil write mask opened after a write made with it closed: the stencil stays unmarked",
         [this] {
             depthMode(GR_DEPTHBUFFER_WBUFFER);
             clearExt(kBlue, 0, 0, 0);
             enable(GR_STENCIL_MODE_EXT);
             stencilFunc(GR_CMP_ALWAYS, 1, 0xFF);
             stencilOp(GR_STENCILOP_KEEP, GR_STENCILOP_KEEP, GR_STENCILOP_REPLACE);
             stencilMask(0);
         },
         GR_LFBWRITEMODE_565, FXTRUE, kRed565,
         [this] {
             stencilMask(0xFF);
             stencilFunc(GR_CMP_EQUAL, 1, 0xFF);
             stencilOp(GR_STENCILOP_KEEP, GR_STENCILOP_KEEP, GR_STENCILOP_KEEP);
             drawGreenOverBlock();
         },
         kRed565},
        {"constant alpha dropped to 0 under an alpha blend",
         [this] { blend(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO); },
         GR_LFBWRITEMODE_565, FXTRUE, kRed565, [this] { constantAlpha(0); }, kRed565},
        {"constant depth moved behind the depth buffer",
         [this] {
             depthMode(GR_DEPTHBUFFER_ZBUFFER);
             depthMask(FXTRUE);
             clear(kBlue, 0, 0x8000);
             depthFunction(GR_CMP_LESS);
             constantDepth(0x1000);
         },
         GR_LFBWRITEMODE_565, FXTRUE, kRed565, [this] { constantDepth(0xFFFF); }, kRed565},
    };
    for (const auto& c : cases) {
        startOver();
        c.before();
        writeBlock(c.mode, c.pipeline, c.value);
        c.after();
        EXPECT_TRUE(blockIs(GR_BUFFER_BACKBUFFER, c.want)) << c.name;
    }
}

// A setting changed while a write lock is held (by its setter or by a state restore) leaves the
// pixels written before the change as they were: when the lock was taken while an earlier lock's
// writes still waited (they share the shadow), those are drawn at once as written, and the held
// lock's pixels written after the change take it; when nothing waited, what the held lock wrote
// before the change is kept and drawn with the rest at its unlock. The two blocks lie on pages
// of their own.
TEST_F(ApiLfbOrder, SettingsChangedUnderALaterLockLeaveTheEarlierWritesAsWritten) {
    const uint32_t red8888 = 0xFFFF0000u, redRgba = 0xFF0000FFu;
    const uint32_t secondTop = kY + 4 * kSide;
    const auto keyRed = [this] { chromakeyValue(0xFF0000); chromakeyMode(GR_CHROMAKEY_ENABLE); };
    const auto keyGreen = [this] { chromakeyValue(0x00FF00); chromakeyMode(GR_CHROMAKEY_ENABLE); };
    const struct {
        const char* name;
        bool firstPending;   // the first block by an earlier lock, still waiting; else by the held one
        std::function<void()> before;
        GrLfbWriteMode_t mode;
        FxBool pipeline;
        uint32_t first;
        std::function<void()> change;
        uint32_t second;
        uint16_t wantFirst, wantSecond;
    } cases[] = {
        {"8888 written as ARGB, then the RGBA order", true, [] {}, GR_LFBWRITEMODE_8888, FXFALSE, red8888,
         [this] { writeColorFormat(GR_COLORFORMAT_RGBA); }, redRgba, kRed565, kRed565},
        {"chroma key switched off", true, keyRed, GR_LFBWRITEMODE_565, FXTRUE, kRed565,
         [this] { chromakeyMode(GR_CHROMAKEY_DISABLE); }, kRed565, kBlue565, kRed565},
        {"nothing waiting, chroma key moved to another colour", false, keyGreen, GR_LFBWRITEMODE_565, FXTRUE,
         kRed565, [this] { chromakeyValue(0x0000FF); }, kRed565, kRed565, kRed565},
        {"nothing waiting, constant alpha changed", false, [] {}, GR_LFBWRITEMODE_565, FXFALSE, kRed565,
         [this] { constantAlpha(0x40); }, kRed565, kRed565, kRed565},
        {"nothing waiting, colour mask switched off and on", false, [] {}, GR_LFBWRITEMODE_565, FXFALSE, kRed565,
         [this] { colorMask(FXFALSE, FXFALSE); colorMask(FXTRUE, FXFALSE); }, kRed565, kRed565, kRed565},
        {"chroma key switched on by a state restore", true,
         [this, keyRed] {
             keyRed();
             getState(keyedState.data());
             chromakeyMode(GR_CHROMAKEY_DISABLE);
         },
         GR_LFBWRITEMODE_565, FXTRUE, kRed565, [this] { setState(keyedState.data()); }, kRed565, kRed565, kBlue565},
    };
    for (const auto& c : cases) {
        startOver();
        c.before();
        if (c.firstPending) {
            writeBlock(c.mode, c.pipeline, c.first);
        }
        GrLfbInfo_t info;
        ASSERT_EQ(lockFresh(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, c.mode, GR_ORIGIN_UPPER_LEFT, c.pipeline, &info),
                  FXTRUE);
        if (!c.firstPending) {
            fillBlock(info, c.mode, c.first, kY);
        }
        c.change();
        fillBlock(info, c.mode, c.second, secondTop);
        ASSERT_EQ(unlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER), FXTRUE);
        EXPECT_TRUE(blockIs(GR_BUFFER_BACKBUFFER, c.wantFirst)) << c.name << ": the first block";
        EXPECT_TRUE(blockIs(GR_BUFFER_BACKBUFFER, c.wantSecond, secondTop)) << c.name << ": the second block";
    }
}

// A region write marks the buffer it wrote, so the read that follows it fetches the buffer again
// instead of answering from what an earlier read left: by region read and by read lock, for
// both colour buffers.
TEST_F(ApiLfbOrder, AReadRightAfterARegionWriteSeesIt) {
    std::vector<uint16_t> green(kSide * kSide, kGreen565);
    for (GrBuffer_t buffer : {GR_BUFFER_BACKBUFFER, GR_BUFFER_FRONTBUFFER}) {
        for (int byLock = 0; byLock < 2; ++byLock) {
            startOver();
            swap(0);
            startOver();   // both buffers blue
            // A read of each kind leaves the buffer clean, its pixels held by the library.
            ASSERT_TRUE(blockIs(buffer, kBlue565));
            GrLfbInfo_t info;
            ASSERT_EQ(lockFresh(GR_LFB_READ_ONLY, buffer, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info),
                      FXTRUE);
            ASSERT_EQ(unlock(GR_LFB_READ_ONLY, buffer), FXTRUE);
            if (!byLock) {
                ASSERT_TRUE(blockIs(buffer, kBlue565));
            }

            ASSERT_EQ(writeRegion(buffer, kX, kY, GR_LFB_SRC_FMT_565, kSide, kSide, FXFALSE, kSide * 2, green.data()),
                      FXTRUE);
            const char* how = byLock ? "read lock" : "region read";
            if (byLock) {
                ASSERT_EQ(lockFresh(GR_LFB_READ_ONLY, buffer, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info),
                          FXTRUE);
                int wrong = 0;
                for (uint32_t y = kY; y < kY + kSide; ++y) {
                    const uint16_t* row = (const uint16_t*)((const uint8_t*)info.lfbPtr + (size_t)y * info.strideInBytes);
                    for (uint32_t x = kX; x < kX + kSide; ++x) {
                        wrong += row[x] != kGreen565;
                    }
                }
                EXPECT_EQ(wrong, 0) << "buffer " << buffer << ", " << how;
                ASSERT_EQ(unlock(GR_LFB_READ_ONLY, buffer), FXTRUE);
            } else {
                EXPECT_TRUE(blockIs(buffer, kGreen565)) << "buffer " << buffer << ", " << how;
            }
        }
    }
}

}  // namespace
