// Texture buffers on a real device: rendering into a texture and sampling it back, slots kept
// per address and recycled, copy-mode sizes and refusals, the aux calls, creations that fail,
// a device-loss recovery in the middle of rendering into textures, and masked clears of a
// texture buffer and the front buffer in a T-buffer frame.
#include "../texture/texture_device.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/probes.h"
#include "framebuffer/depth.h"
#include "framebuffer/ext_buffers.h"
#include "framebuffer/fb_state.h"
#include "device_seam.h"
#include "guard_pages.h"
#include "surface_pixels.h"
#include <stdlib.h>

namespace {

struct TexVertex {
    float x, y, q;
    float r, g, b, a;
    float s0, t0;
};

const uint32_t kRgb565 = GR_TEXFMT_RGB_565;

class TexBuffer : public TextureDevice {
protected:
    void SetUp() override {
        TextureDevice::SetUp();
        grVertexLayout(GR_PARAM_XY, offsetof(TexVertex, x), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_Q, offsetof(TexVertex, q), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_RGB, offsetof(TexVertex, r), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_A, offsetof(TexVertex, a), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_ST0, offsetof(TexVertex, s0), GR_PARAM_ENABLE);
        grCullMode(GR_CULL_DISABLE);
        grTexCombine(0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL,
                     GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
        grTexFilterMode(0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
        iterated();
        installDeviceSeam(gDevice);
    }
    void TearDown() override {
        EXPECT_EQ(deviceSeam().scenesRefused, 0) << "a scene begun twice or ended outside one";
        removeDeviceSeam();
        grRenderBuffer(GR_BUFFER_BACKBUFFER);
        gDeviceLost = 0;
        TextureDevice::TearDown();
    }
    static void iterated() {
        grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_CONSTANT, FXFALSE);
        grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    }
    static void decal() {
        grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    }
    // A rectangle in one colour, texture coordinates 0 to 256 across it.
    static void rect(float x0, float y0, float x1, float y1, uint32_t rgb) {
        const float r = (float)(rgb >> 16 & 255), g = (float)(rgb >> 8 & 255), b = (float)(rgb & 255);
        const TexVertex v[4] = {{x0, y0, 1, r, g, b, 255, 0, 0},
                                {x1, y0, 1, r, g, b, 255, 256, 0},
                                {x1, y1, 1, r, g, b, 255, 256, 256},
                                {x0, y1, 1, r, g, b, 255, 0, 256}};
        grDrawTriangle(&v[0], &v[1], &v[2]);
        grDrawTriangle(&v[0], &v[2], &v[3]);
        flushTriangleBatch();
    }
    static void target(int tmu, uint32_t address, int32_t lod = 6, int32_t aspect = 0, int32_t format = kRgb565) {
        grTextureBufferExt(tmu, address, lod, lod, aspect, format, GR_MIPMAPLEVELMASK_BOTH);
    }
    static IDirect3DSurface9* boundTarget() {
        IDirect3DSurface9* s = NULL;
        if (SUCCEEDED(gDevice->GetRenderTarget(0, &s)) && s != NULL) {
            s->Release();
        }
        return s;
    }
    static uint32_t slotPixel(uint32_t slot, uint32_t x, uint32_t y) {
        Picture p = readSurface(gTexBufferSurfaces[slot]);
        return p.width > x ? p.raw(x, y) : 0xDEADBEEFu;
    }
    static uint32_t texel(int tmu, uint32_t address, uint32_t x, uint32_t y) {
        TexRecord* r = recordAt(tmu, (int32_t)address);
        if (r == NULL) {
            return 0xDEADBEEFu;
        }
        const D3DSURFACE_DESC d = levelDesc(r->texture);
        std::vector<uint32_t> t = levelTexels(r->texture);
        return x < d.Width && y < d.Height && !t.empty() ? t[(size_t)y * d.Width + x] : 0xDEADBEEFu;
    }
    // A T-buffer frame over black selecting sub-buffer 1, drawing a red texture buffer at the
    // address; false when no T-buffer could be made.
    static bool redSlotSelectingSubBuffer1(uint32_t address) {
        grTBufferWriteMaskExt(0xF);
        grBufferClear(0x000000, 0, 0);
        grTBufferWriteMaskExt(0x2);
        if (gTBufferTargets[0] == NULL) {
            return false;
        }
        grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
        target(0, address);
        rect(0, 0, 64, 64, 0xFF0000);
        return true;
    }
    uint32_t shown(uint32_t x, uint32_t y) {
        flushTriangleBatch();
        Picture p = readSurface(gBufferSurfaces[gState.renderBuffer & 1]);
        return p.width > x ? p.at(x, y) : 0xDEADBEEFu;
    }
};

TEST(TexBufferTexel, CopiedPixelsByFormat) {
    const struct {
        uint32_t pixel;
        int32_t format;
        uint32_t texel;
    } cases[] = {
        {0x00000000, GR_TEXFMT_RGB_565, 0x00000000},   // never drawn: stays transparent
        {0x00123456, GR_TEXFMT_RGB_565, 0xFF123456},   // any colour becomes opaque
        {0x80000001, GR_TEXFMT_ARGB_4444, 0xFF000001},
        {0x11223378, GR_TEXFMT_ALPHA_INTENSITY_88, 0x78787878},
        {0xFFFFFF00, GR_TEXFMT_ALPHA_INTENSITY_88, 0x00000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texBufferTexel(c.pixel, c.format), c.texel) << std::hex << c.pixel << " format " << c.format;
    }
}

TEST_F(TexBuffer, RenderToTextureRoundTrip) {
    grBufferClear(0x203040, 0, 0);
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    target(0, 0x20000);
    ASSERT_NE(gTexBufferSurfaces[1], nullptr);
    EXPECT_EQ(boundTarget(), gTexBufferSurfaces[1]);
    EXPECT_EQ(gTexBufferTags[1], (int32_t)texFlatIndex(0, 0x20000));
    rect(0, 0, 32, 64, 0xFF0000);
    rect(32, 0, 64, 32, 0x00FF00);   // the lower right quarter is never drawn
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(boundTarget(), gBufferSurfaces[gState.backBuffer]);

    TexRecord* r = recordAt(0, 0x20000);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(levelDesc(r->texture).Width, 64u);
    EXPECT_EQ(levelDesc(r->texture).Height, 64u);
    EXPECT_EQ(r->frozen, 1);
    EXPECT_EQ(r->lod, 6);
    EXPECT_EQ(r->format, (int32_t)kRgb565);
    EXPECT_EQ(texel(0, 0x20000, 40, 40), 0u);

    // Sampled back through grTexSource on a quad in the colour buffer.
    GrTexInfo info = {6, 6, 0, (GrTextureFormat_t)kRgb565, NULL};
    grTexSource(0, 0x20000, GR_MIPMAPLEVELMASK_BOTH, &info);
    decal();
    rect(100, 100, 164, 164, 0xFFFFFF);
    EXPECT_EQ(shown(110, 130), 0xFF0000u);
    EXPECT_EQ(shown(150, 110), 0x00FF00u);
    EXPECT_EQ(shown(150, 150), 0x000000u);
    EXPECT_EQ(shown(90, 90), 0x203040u);
}

TEST_F(TexBuffer, SlotsAreKeptPerAddressAndRecycledLeastRecentlyUsed) {
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    for (uint32_t i = 0; i < 9; ++i) {
        target(0, 0x1000 * (i + 1));
        EXPECT_EQ(gTexBufferCurrent, i + 1);
        EXPECT_EQ(slotPixel(i + 1, 1, 1), 0u) << "a new slot starts cleared";
        rect(0, 0, 8, 8, 0x010101 * (i + 1));
    }
    // Back to the first address: its slot, as drawn.
    target(0, 0x1000);
    EXPECT_EQ(gTexBufferCurrent, 1u);
    EXPECT_EQ(slotPixel(1, 1, 1) & 0xFFFFFF, 0x010101u);
    // A tenth address takes the slot used least recently (the second), cleared.
    target(1, 0x1000);
    EXPECT_EQ(gTexBufferCurrent, 2u);
    EXPECT_EQ(gTexBufferTags[2], (int32_t)texFlatIndex(1, 0x1000));
    EXPECT_EQ(slotPixel(2, 1, 1), 0u);
    rect(0, 0, 64, 64, 0x00FFFF);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(texel(1, 0x1000, 5, 5), 0xFF00FFFFu);
    // The recycled address has no slot any more: a new call takes the next oldest.
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    target(0, 0x2000);
    EXPECT_EQ(gTexBufferCurrent, 3u);
}

TEST_F(TexBuffer, CallsOutsideTextureBufferModeAndBadArgumentsDoNothing) {
    IDirect3DSurface9* const colour = boundTarget();
    target(0, 0x3000);   // not in texture-buffer mode
    EXPECT_EQ(gTexBufferSurfaces[1], nullptr);
    EXPECT_EQ(boundTarget(), colour);
    grAuxBufferExt(GR_BUFFER_AUXBUFFER);
    EXPECT_EQ(gTexBufferSurfaces[1], nullptr);
    grTextureAuxBufferExt(0, 0, 6, 6, 0, kRgb565, 3);   // no slot yet: nothing read
    grTextureAuxBufferExt(0, 0x3000, 6, 6, 0, kRgb565, 3);

    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    const uint32_t saved = gTexBufferStart;
    target(7, 0x3000);            // no such TMU
    target(0, 0xFFFFFFF0u);       // no such address
    EXPECT_EQ(gTexBufferSurfaces[1], nullptr);
    EXPECT_EQ(gTexBufferStart, saved);
    // Leaving the mode before any slot was selected transfers nothing.
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(recordAt(0, (int32_t)saved), nullptr);
    EXPECT_EQ(boundTarget(), gBufferSurfaces[gState.backBuffer]);
}

TEST_F(TexBuffer, CopySizesFollowLodAndAspect) {
    const struct {
        int32_t lod, aspect;
        uint32_t width, height;
    } cases[] = {{8, -2, 64, 256}, {0, 0, 1, 1}, {12, 0, 1, 1}, {5, 3, 32, 4}};
    uint32_t address = 0x40000;
    for (const auto& c : cases) {
        grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
        target(0, address, c.lod, c.aspect);
        rect(0, 0, 300, 300, 0x808080);
        grRenderBuffer(GR_BUFFER_BACKBUFFER);
        TexRecord* r = recordAt(0, (int32_t)address);
        ASSERT_NE(r, nullptr) << c.lod;
        EXPECT_EQ(levelDesc(r->texture).Width, c.width) << c.lod << " " << c.aspect;
        EXPECT_EQ(levelDesc(r->texture).Height, c.height) << c.lod << " " << c.aspect;
        EXPECT_EQ(texel(0, address, c.width - 1, c.height - 1), 0xFF808080u);
        address += 0x100000;
    }
}

TEST_F(TexBuffer, CopyNeverWritesPastTheRecordsTexture) {
    // A downloaded 32 x 32 level of a texture whose large LOD is 256: the copy of a larger
    // level with the same large LOD and aspect gets a texture of its own size.
    std::vector<uint32_t> texels(32 * 32, 0xFF0000FFu);
    grTexDownloadMipMapLevel(0, 0x50000, 5, 8, 0, GR_TEXFMT_ARGB_8888, GR_MIPMAPLEVELMASK_BOTH, texels.data());
    ASSERT_NE(recordAt(0, 0x50000), nullptr);
    ASSERT_EQ(levelDesc(recordAt(0, 0x50000)->texture).Width, 32u);
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    grTextureBufferExt(0, 0x50000, 7, 8, 0, GR_TEXFMT_ARGB_8888, 3);
    rect(0, 0, 128, 128, 0x00FF00);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    TexRecord* r = recordAt(0, 0x50000);
    EXPECT_EQ(levelDesc(r->texture).Width, 128u);
    EXPECT_EQ(texel(0, 0x50000, 127, 127), 0xFF00FF00u);
    EXPECT_EQ(r->lod, 7);

    // A record that holds a larger level keeps it.
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    grTextureBufferExt(0, 0x50000, 6, 8, 0, GR_TEXFMT_ARGB_8888, 3);
    rect(0, 0, 128, 128, 0xFF0000);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(recordAt(0, 0x50000)->lod, 7);
    EXPECT_EQ(texel(0, 0x50000, 1, 1), 0xFF00FF00u);
}

// Where a download's textures get a generated mip chain (forced anisotropy, a host mode), a
// copy's texture still takes the texture buffers' arguments: one level, no usage, managed.
TEST_F(TexBuffer, CopiesTakeTheTextureBufferArgumentsWhereDownloadsGenerateMipMaps) {
    const struct {
        const char* name;
        int32_t forcesAniso, hostMode;
    } cases[] = {{"forced anisotropy", 1, 0}, {"OpenGL driver", 0, 1}, {"pass-through", 0, 2}};
    struct Restore {
        int32_t forcesAniso = gDriverForcesAniso, hostMode = gHostMode;
        ~Restore() {
            gDriverForcesAniso = forcesAniso;
            gHostMode = hostMode;
        }
    } restore;
    uint32_t address = 0x60000;
    for (const auto& c : cases) {
        gDriverForcesAniso = c.forcesAniso;
        gHostMode = c.hostMode;
        // The download's set in this condition: what the copy must not take.
        std::vector<uint32_t> texels(64 * 64, 0xFF0000FFu);
        grTexDownloadMipMapLevel(0, address + 0x40000, 6, 6, 0, GR_TEXFMT_ARGB_8888, GR_MIPMAPLEVELMASK_BOTH,
                                 texels.data());
        ASSERT_NE(recordAt(0, (int32_t)address + 0x40000), nullptr) << c.name;
        EXPECT_EQ(levelDesc(recordAt(0, (int32_t)address + 0x40000)->texture).Usage, (DWORD)D3DUSAGE_AUTOGENMIPMAP)
            << c.name;

        grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
        target(0, address);
        rect(0, 0, 64, 64, 0x00FF00);
        grRenderBuffer(GR_BUFFER_BACKBUFFER);
        TexRecord* r = recordAt(0, (int32_t)address);
        ASSERT_NE(r, nullptr) << c.name;
        ASSERT_NE(r->texture, nullptr) << c.name;
        const D3DSURFACE_DESC d = levelDesc(r->texture);
        EXPECT_EQ(r->texture->GetLevelCount(), 1u) << c.name;
        EXPECT_EQ(d.Usage, 0u) << c.name;
        EXPECT_EQ(d.Pool, D3DPOOL_MANAGED) << c.name;
        EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8) << c.name;
        EXPECT_EQ(d.Width, 64u) << c.name;
        EXPECT_EQ(texel(0, address, 63, 63), 0xFF00FF00u) << c.name;
        address += 0x100000;
    }
}

TEST_F(TexBuffer, UmaSharesOneSlotAndOneRecordBetweenTmus) {
    grEnable(GR_TEXTURE_UMA_EXT);
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    target(0, 0x8000);
    rect(0, 0, 64, 64, 0x0000FF);
    target(1, 0x8000);
    EXPECT_EQ(gTexBufferCurrent, 1u);
    EXPECT_EQ(slotPixel(1, 2, 2) & 0xFFFFFF, 0x0000FFu);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(recordAt(0, 0x8000), recordAt(1, 0x8000));
    grDisable(GR_TEXTURE_UMA_EXT);
}

TEST_F(TexBuffer, AuxBufferBindsSlotOneAndTextureAuxWritesDepth) {
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    grAuxBufferExt(GR_BUFFER_AUXBUFFER);
    ASSERT_NE(gTexBufferSurfaces[1], nullptr);
    EXPECT_EQ(gTexBufferTags[1], 1);
    EXPECT_EQ(boundTarget(), gTexBufferSurfaces[1]);
    EXPECT_EQ(slotPixel(1, 3, 3), 0u);
    // Red 0x12 and green 0x34 everywhere: depth 0x1234 / 65536 over the whole screen.
    rect(0, 0, 640, 480, 0x123456);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    ASSERT_EQ(readBackDepthBuffer(), 1);   // the first read makes the depth buffer readable
    grTextureAuxBufferExt(0, 0, 6, 6, 0, kRgb565, 3);
    ASSERT_EQ(readBackDepthBuffer(), 1);
    const uint16_t* aux = (const uint16_t*)gLfbShadow[2];
    for (uint32_t at : {0u, 640u * 240 + 320, 640u * 480 - 1}) {
        EXPECT_NEAR(aux[at], 0x1234, 1) << at;
    }
}

TEST_F(TexBuffer, DepthRunsFromPixelsReadOnlyTheSurface) {
    // Half the Glide width and height of pixels, ending at a guard page: every row and column
    // past them is the last one again.
    const uint32_t cols = 320, rows = 240;
    uint8_t* pixels = guardedAlloc((size_t)cols * rows * 4);
    ASSERT_NE(pixels, nullptr);
    uint32_t* p = (uint32_t*)pixels;
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < cols; ++x) {
            // Row 0 falls by one per pixel, so its runs are two long; the others hold one value.
            p[y * cols + x] = (y == 0 ? 0x1234 - x : 0x1234) << 8;
        }
    }
    gBatchTriangleCount = 0;
    appendDepthRunsFromPixels(pixels, (int32_t)cols * 4, cols, rows);
    // Row 0: 160 runs, the last one going on over the columns past the surface; every other
    // output row one run.
    ASSERT_EQ(gBatchTriangleCount, 160u + (480u - 1));
    EXPECT_FLOAT_EQ(gBatchVertices[0].z, (float)(0x1234 / 65536.0));
    EXPECT_FLOAT_EQ(gBatchVertices[1].x, 2.0f);
    EXPECT_FLOAT_EQ(gBatchVertices[3 * 159].x, 318.0f);
    EXPECT_FLOAT_EQ(gBatchVertices[3 * 159 + 1].x, 640.0f);
    EXPECT_FLOAT_EQ(gBatchVertices[3 * 160 + 1].x, 640.0f);
    gBatchTriangleCount = 0;
    guardedFree(pixels);
}

TEST_F(TexBuffer, FailedCreationsLeaveDrawingInTheColourBuffer) {
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    DeviceSeam& seam = deviceSeam();
    seam.surfacesFailing = 1;   // the read-back surface
    target(0, 0x9000);
    EXPECT_EQ(gTexBufferSurfaces[0], nullptr);
    EXPECT_EQ(gTexBufferCurrent, 0u);
    EXPECT_EQ(boundTarget(), gBufferSurfaces[gState.renderBuffer]);
    seam.targetsFailing = 1;    // the slot
    target(0, 0x9000);
    EXPECT_NE(gTexBufferSurfaces[0], nullptr);
    EXPECT_EQ(gTexBufferSurfaces[1], nullptr);
    EXPECT_EQ(gTexBufferTags[1], -1);
    EXPECT_EQ(boundTarget(), gBufferSurfaces[gState.renderBuffer]);
    rect(0, 0, 10, 10, 0xFF00FF);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(recordAt(0, 0x9000), nullptr) << "no slot: nothing copied";
    EXPECT_EQ(shown(5, 5), 0xFF00FFu);

    // A texture that cannot be made: no record is left half-made.
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    target(0, 0x9000);
    ASSERT_EQ(gTexBufferCurrent, 1u);
    seam.texturesFailing = 1;
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(recordAt(0, 0x9000), nullptr);
    // Everything works again once creation does.
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    target(0, 0x9000);
    rect(0, 0, 64, 64, 0x00FF00);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(texel(0, 0x9000, 0, 0), 0xFF00FF00u);
}

TEST_F(TexBuffer, RecoveryInTheMiddleReleasesSlotsAndRenderingIntoTexturesWorksAgain) {
    grTBufferWriteMaskExt(0xF);
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    target(0, 0xA000);
    target(0, 0xB000);
    rect(0, 0, 64, 64, 0xFF0000);
    // The device is lost at a swap in the middle and reset at the next triangle.
    DeviceSeam& seam = deviceSeam();
    seam.presentsLost = 1;
    grBufferSwap(0);
    ASSERT_EQ(gDeviceLost, 1);
    rect(0, 0, 1, 1, 0);
    ASSERT_EQ(seam.resets, 1);
    ASSERT_EQ(gDeviceLost, 0);
    for (int i = 0; i < TEX_BUFFER_SURFACES; ++i) {
        EXPECT_EQ(gTexBufferSurfaces[i], nullptr) << i;
        EXPECT_EQ(gTexBufferTags[i], -1) << i;
    }
    // The recovery's swap made the T-buffer again.
    EXPECT_NE(gTBufferTargets[0], nullptr);
    EXPECT_EQ(gTBufferActive, 1);
    // Leaving the mode now has no slot to copy.
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(recordAt(0, 0xB000), nullptr);

    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    target(0, 0xB000);
    EXPECT_EQ(gTexBufferCurrent, 1u);
    rect(0, 0, 64, 64, 0x0000FF);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(texel(0, 0xB000, 10, 10), 0xFF0000FFu);
}

}  // namespace

namespace {

// Texture buffers inside a T-buffer frame: the slot, not the sub-buffers, takes the host's
// clear, and the depth drawn from a slot paints no sub-buffer.
TEST_F(TexBuffer, InsideATBufferFrameClearsAndDepthRunsKeepToTheirTargets) {
    grTBufferWriteMaskExt(0x5);
    ASSERT_NE(gTBufferTargets[0], nullptr);
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    target(0, 0xC000);
    rect(0, 0, 64, 64, 0xFF0000);
    grBufferClear(0x0000FF, 0, 0);
    EXPECT_EQ(boundTarget(), gTexBufferSurfaces[1]) << "the clear keeps the slot bound";
    EXPECT_EQ(slotPixel(1, 5, 5) & 0xFFFFFF, 0x0000FFu);
    rect(0, 0, 8, 8, 0x00FF00);
    EXPECT_EQ(slotPixel(1, 2, 2) & 0xFFFFFF, 0x00FF00u);
    rect(0, 0, 640, 480, 0x123456);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(texel(0, 0xC000, 5, 5), 0xFF123456u);

    // Back in the sub-buffers, all four black: the slot's depth goes into the depth buffer only.
    grTBufferWriteMaskExt(0xF);
    grBufferClear(0x000000, 0, 0);
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    ASSERT_EQ(readBackDepthBuffer(), 1);   // the first read makes the depth buffer readable
    grTextureAuxBufferExt(0, 0, 6, 6, 0, kRgb565, 3);
    for (int i = 0; i < 4; ++i) {
        Picture p = readSurface(gTBufferTargets[i]);
        ASSERT_EQ(p.width, 640u) << i;
        EXPECT_EQ(p.raw(100, 100) & 0xFFFFFF, 0u) << "sub-buffer " << i;
    }
    ASSERT_EQ(readBackDepthBuffer(), 1);
    EXPECT_NEAR(((const uint16_t*)gLfbShadow[2])[640 * 100 + 100], 0x1234, 1);
}

// A texture buffer drawn in a T-buffer frame takes the host's colour mask, not sub-buffer 0's
// part of the selection: under a mask leaving sub-buffer 0 out, and under the mask 0 selecting
// no sub-buffer, the slot is still drawn and cleared; a back-buffer write made meanwhile still
// reaches the selected sub-buffers alone.
TEST_F(TexBuffer, InsideATBufferFrameTheSlotTakesTheColourMaskAndBackBufferWritesTheSelection) {
    ASSERT_TRUE(redSlotSelectingSubBuffer1(0xD000));
    EXPECT_EQ(slotPixel(1, 5, 5) & 0xFFFFFF, 0xFF0000u);
    const uint16_t white = 0xFFFF;
    ASSERT_EQ(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 100, 100, GR_LFB_SRC_FMT_565, 1, 1, FXFALSE, 2, (void*)&white),
              FXTRUE);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(readSurface(gTBufferTargets[i]).raw(100, 100) & 0xFFFFFF, i == 1 ? 0xFFFFFFu : 0u) << "sub-buffer " << i;
    }
    grTBufferWriteMaskExt(0x0);
    grBufferClear(0x0000FF, 0, 0);
    EXPECT_EQ(slotPixel(1, 5, 5) & 0xFFFFFF, 0x0000FFu) << "cleared under the mask 0";
    rect(0, 0, 8, 8, 0x00FF00);
    EXPECT_EQ(slotPixel(1, 2, 2) & 0xFFFFFF, 0x00FF00u) << "drawn under the mask 0";
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
}

// Leaving texture-buffer mode for the back buffer inside a T-buffer frame draws on into the
// sub-buffers, so the swap's blend shows what was drawn after it.
TEST_F(TexBuffer, BackToTheBackBufferInATBufferFrameDrawsIntoTheSubBuffers) {
    grTBufferWriteMaskExt(0xF);
    grBufferClear(0x000000, 0, 0);
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    target(0, 0xE000);
    rect(0, 0, 64, 64, 0xFF0000);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    for (DWORD i = 0; i < 4; ++i) {
        IDirect3DSurface9* s = NULL;
        if (SUCCEEDED(gDevice->GetRenderTarget(i, &s)) && s != NULL) {
            s->Release();
        }
        EXPECT_EQ(s, gTBufferTargets[i]) << i;
    }
    rect(0, 0, 640, 480, 0x00FF00);
    const uint8_t back = gState.backBuffer;
    grBufferSwap(0);
    Picture p = readSurface(gBufferSurfaces[back]);
    ASSERT_EQ(p.width, 640u);
    EXPECT_EQ(p.at(100, 100), 0x00FF00u) << std::hex << p.at(100, 100);
    EXPECT_EQ(texel(0, 0xE000, 5, 5), 0xFFFF0000u);
}

// The T-buffer made while drawing goes into a texture buffer leaves the slot bound alone.
TEST_F(TexBuffer, ATBufferMadeWhileRenderingIntoATextureKeepsTheSlotBound) {
    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
    target(0, 0xF000);
    grTBufferWriteMaskExt(0xF);
    ASSERT_NE(gTBufferTargets[0], nullptr);
    EXPECT_EQ(boundTarget(), gTexBufferSurfaces[1]);
    IDirect3DSurface9* second = NULL;
    if (SUCCEEDED(gDevice->GetRenderTarget(1, &second)) && second != NULL) {
        second->Release();
    }
    EXPECT_EQ(second, nullptr);
    rect(0, 0, 64, 64, 0x0000FF);
    EXPECT_EQ(slotPixel(1, 5, 5) & 0xFFFFFF, 0x0000FFu);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(texel(0, 0xF000, 5, 5), 0xFF0000FFu);
}

}  // namespace

namespace {

// Under a colour mask leaving red out, a clear of a texture buffer or of the front buffer in a
// T-buffer frame changes the green and blue of that target alone; the sub-buffers keep theirs,
// and drawing afterwards goes where it went before the clear.
TEST_F(TexBuffer, MaskedClearsInATBufferFrameKeepToTheTargetDrawn) {
    ASSERT_TRUE(redSlotSelectingSubBuffer1(0x11000));
    grColorMaskExt(FXFALSE, FXTRUE, FXTRUE, FXTRUE);
    grBufferClear(0x00FFFF, 0xFF, 0);
    grColorMaskExt(FXTRUE, FXTRUE, FXTRUE, FXTRUE);
    EXPECT_EQ(boundTarget(), gTexBufferSurfaces[1]);
    EXPECT_EQ(slotPixel(1, 5, 5) & 0xFFFFFF, 0xFFFFFFu);
    rect(0, 0, 8, 8, 0x00FF00);
    EXPECT_EQ(slotPixel(1, 2, 2) & 0xFFFFFF, 0x00FF00u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(readSurface(gTBufferTargets[i]).raw(5, 5) & 0xFFFFFF, 0u) << "sub-buffer " << i;
    }
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);
    IDirect3DSurface9* const front = gBufferSurfaces[gState.renderBuffer & 1];
    EXPECT_EQ(boundTarget(), front);
    rect(0, 0, 640, 480, 0xFF0000);
    grColorMaskExt(FXFALSE, FXTRUE, FXTRUE, FXTRUE);
    grBufferClear(0x0000FF, 0xFF, 0);
    grColorMaskExt(FXTRUE, FXTRUE, FXTRUE, FXTRUE);
    EXPECT_EQ(boundTarget(), front);
    EXPECT_EQ(readSurface(front).at(300, 300), 0xFF00FFu);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(readSurface(gTBufferTargets[i]).raw(300, 300) & 0xFFFFFF, 0u) << "sub-buffer " << i;
    }
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    rect(0, 0, 640, 480, 0x0000FF);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(readSurface(gTBufferTargets[i]).raw(300, 300) & 0xFFFFFF, i == 1 ? 0x0000FFu : 0u) << "sub-buffer " << i;
    }
}

}  // namespace
