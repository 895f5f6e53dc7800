// The write-back on a real device: a deferred back-buffer write drawn below the next triangle,
// a front-buffer write presented by the timer without a swap, the key and empty writes, the
// pixel pipeline's chroma, alpha and depth, the lower-left origin, pending writes drawn before
// a lock that would lose them, the constant alpha and the host state the overlay leaves alone.
#include "lfb_fixture.h"

namespace {

// Fills a square with one 16-bit colour. Rows are stepped by strideInBytes, since a row may be
// longer than its pixels. The far edges are excluded: (50, 50) with size 40 covers 50 to 89.
// Nothing is bounds-checked, so the block has to fit inside the locked buffer.
void fillBlock(const GrLfbInfo_t& info, uint32_t x0, uint32_t y0, uint32_t size, uint16_t colour) {
    for (uint32_t y = y0; y < y0 + size; ++y) {
        for (uint32_t x = x0; x < x0 + size; ++x) {
            *(uint16_t*)((uint8_t*)info.lfbPtr + (size_t)y * info.strideInBytes + x * 2) = colour;
        }
    }
}

TEST_F(LfbTest, DeferredBackWriteLandsBelowTheNextTriangleAndReadsBackAfterTheSwap) {
    GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    fillBlock(info, 50, 50, 40, kGreen565);
    EXPECT_EQ(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER), FXTRUE);
    EXPECT_EQ(gLfbWritesPending, 1);
    EXPECT_EQ(buffer(GR_BUFFER_BACKBUFFER).at(60, 60), 0u) << "nothing drawn at the unlock";

    // The block has to reach the target ahead of the triangle, or its green would cover the red.
    // Of the probes, 52 lies in the block alone, 70 in both, 95 past the block's last pixel at 89
    // and 49 just before its first.
    redTriangle(60, 60, 100);
    flushTriangleBatch();
    Picture back = buffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(back.at(52, 52), kGreen);
    EXPECT_EQ(back.at(70, 70), kRed) << "the triangle is drawn over the earlier write";
    EXPECT_EQ(back.at(95, 95), kRed);
    EXPECT_EQ(back.at(49, 49), 0u);
    EXPECT_EQ(gLfbWritesPending, 0);

    grBufferSwap(0);
    info = lock(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(pixel16(info, 52, 52), kGreen565);
    EXPECT_EQ(pixel16(info, 70, 70), kRed565);
    EXPECT_EQ(pixel16(info, 200, 200), 0u);
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_FRONTBUFFER);
}

TEST_F(LfbTest, FrontWriteIsDrawnAtOnceAndPresentedByTheTimer) {
    GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    fillBlock(info, 8, 8, 16, kWhite565);
    apiEnter("test()");   // keeps the timer out until the flags are seen
    EXPECT_EQ(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER), FXTRUE);
    // A front-buffer write has no swap to wait for, so the unlock itself leaves a frame pending.
    // The flags are read before apiLeave because the timer may clear gFramePending as soon as it
    // gets in.
    EXPECT_EQ(gFramePending, 1);
    EXPECT_EQ(gBufferDirty[0], 1);
    apiLeave();
    EXPECT_EQ(buffer(GR_BUFFER_FRONTBUFFER).at(10, 10), kWhite);
    // Polls for up to 100 sleeps of 10 ms, about a second, and stops early once the flag drops. If
    // the timer never presents, the loop runs out and the check below fails instead of hanging.
    for (int i = 0; i < 100 && gFramePending == 1; ++i) {
        Sleep(10);
    }
    EXPECT_EQ(gFramePending, 0) << "the timer presented the front buffer without a swap";
}

TEST_F(LfbTest, TheKeyAndEmptyWritesDrawNothing) {
    gBufferDirty[0] = 0;
    lock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER), FXTRUE);
    EXPECT_EQ(gBufferDirty[0], 0) << "no page written";
    EXPECT_EQ(gFramePending, 0);

    // A white background tells a skipped pixel from a drawn one: the key at (3, 3) leaves white,
    // its neighbour at (4, 3) turns blue and (5, 3), which is not written, stays white.
    grBufferClear(0x00FFFFFF, 0, 0);
    GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    pixel16(info, 3, 3) = LFB_UNTOUCHED_KEY;   // R 10, G 3, B 12: taken for untouched
    pixel16(info, 4, 3) = kBlue565;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    grBufferSwap(0);
    Picture p = buffer(GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(p.at(3, 3), kWhite);
    EXPECT_EQ(p.at(4, 3), kBlue);
    EXPECT_EQ(p.at(5, 3), kWhite);
}

TEST_F(LfbTest, ThePixelPipelineKeysChromaAndKeepsEightBitAlpha) {
    // The key is pure red. The same red is then written three ways, and only the 565 write through
    // the pipeline may vanish.
    grChromakeyValue(0x00FF0000);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXTRUE);
    pixel16(info, 1, 1) = kRed565;     // the key colour: not drawn
    pixel16(info, 2, 1) = kGreen565;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_8888, GR_ORIGIN_UPPER_LEFT, FXTRUE);
    // This is opaque red, the key colour itself, so seeing it drawn shows the key was not applied.
    // The next pixel is blue with alpha 0, and would show as blue if its alpha byte were ignored.
    pixel32(info, 1, 2) = 0xFFFF0000u;   // 8888 has no chroma test
    pixel32(info, 2, 2) = 0x000000FFu;   // alpha 0 fails the alpha test
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    // Without the pipeline the same red is drawn.
    info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    // The chroma key is still enabled here; what differs from the first write is the lock's
    // pipeline argument.
    pixel16(info, 1, 3) = kRed565;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    Picture p = buffer(GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(p.at(1, 1), 0u);
    EXPECT_EQ(p.at(2, 1), kGreen);
    EXPECT_EQ(p.at(1, 2), kRed);
    EXPECT_EQ(p.at(2, 2), 0u);
    EXPECT_EQ(p.at(1, 3), kRed);
}

TEST_F(LfbTest, WithoutThePipelinePixelsIgnoreDepthWithItTheHostsDepthTestApplies) {
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    // GR_CMP_NEVER rejects whatever is depth-tested, so a pixel that shows up must have been drawn
    // without the test, whatever the depth buffer holds.
    grDepthBufferFunction(GR_CMP_NEVER);
    for (FxBool pipeline : {FXFALSE, FXTRUE}) {
        GrLfbInfo_t info =
            lock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, pipeline);
        // FXFALSE is 0 and FXTRUE is 1, so the loop writes column 10 without the pipeline and
        // column 11 with it; one picture then shows both results.
        pixel16(info, 10 + pipeline, 10) = kWhite565;
        grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    }
    Picture p = buffer(GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(p.at(10, 10), kWhite);
    EXPECT_EQ(p.at(11, 10), 0u);
    EXPECT_EQ(deviceState(D3DRS_ZFUNC), (DWORD)D3DCMP_NEVER) << "the host's depth state is left as it was";
    EXPECT_EQ(deviceState(D3DRS_ZENABLE), (DWORD)D3DZB_TRUE);
}

TEST_F(LfbTest, LowerLeftOriginPutsShadowRowZeroAtTheBottom) {
    GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_LOWER_LEFT);
    // With 480 rows, shadow row y lands on picture row 479 - y: row 0 goes to 479 and row 479 to
    // 0. The last check, at (5, 0), catches a write that was left unflipped.
    pixel16(info, 5, 0) = kWhite565;
    pixel16(info, 6, 479) = kBlue565;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    Picture p = buffer(GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(p.at(5, 479), kWhite);
    EXPECT_EQ(p.at(6, 0), kBlue);
    EXPECT_EQ(p.at(5, 0), 0u);
}

TEST_F(LfbTest, PendingWritesJoinALikeLockAndAreDrawnBeforeADifferentOne) {
    // Taken before the swap below, so the final read goes to the surface these pixels were drawn
    // into, even if the swap makes another one the back buffer.
    const uint32_t s = lfbSurfaceIndex(GR_BUFFER_BACKBUFFER);
    // A like lock keeps the pending pixels: one draw shows both.
    GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    pixel16(info, 1, 1) = kRed565;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    pixel16(info, 2, 1) = kGreen565;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(readSurface(gBufferSurfaces[s]).at(1, 1), 0u);
    // Another mode, and another type: the pending 565 pixels are drawn as 565 first (read as 555
    // the red would come out 0xF70000), then the shadow is re-keyed.
    info = lock(GR_LFB_WRITE_ONLY | GR_LFB_NOIDLE, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_555);
    // The lock itself drew the pending pixels, before any unlock or swap, because changing the
    // mode changes how the shadow's 16 bits are read.
    EXPECT_EQ(gLfbWritesPending, 0);
    Picture p = readSurface(gBufferSurfaces[s]);
    EXPECT_EQ(p.at(1, 1), kRed);
    EXPECT_EQ(p.at(2, 1), kGreen);
    // A 565 value left here would be taken for a 555 pixel at the next draw and put a wrong colour
    // over the red.
    EXPECT_EQ(pixel16(info, 1, 1), LFB_UNTOUCHED_KEY);
    pixel16(info, 3, 1) = 0x001F;   // blue in 555
    grLfbUnlock(GR_LFB_WRITE_ONLY | GR_LFB_NOIDLE, GR_BUFFER_BACKBUFFER);
    grBufferSwap(0);
    p = readSurface(gBufferSurfaces[s]);
    EXPECT_EQ(p.at(1, 1), kRed);
    EXPECT_EQ(p.at(3, 1), kBlue);
}

TEST_F(LfbTest, AReadOfACleanBufferDrawsThePendingWritesInsteadOfDroppingThem) {
    // This read leaves the back buffer's flag, gBufferDirty[1], at 0. A later read that looked at
    // the flag alone would find nothing to fetch and miss the deferred write.
    lock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    ASSERT_EQ(gBufferDirty[1], 0);
    GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    pixel16(info, 7, 7) = kGreen565;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    ASSERT_EQ(gLfbWritesPending, 1);
    info = lock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(gLfbWritesPending, 0);
    EXPECT_EQ(pixel16(info, 7, 7), kGreen565);
    EXPECT_EQ(pixel16(info, 8, 7), 0u) << "read back from the target, not the keyed shadow";
    EXPECT_EQ(buffer(GR_BUFFER_BACKBUFFER).at(7, 7), kGreen);
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
}

TEST_F(LfbTest, ANewConstantAlphaDrawsPendingWritesWithTheOldOne) {
    grBufferClear(0x000000FF, 0, 0);
    // Blending over the blue background makes the alpha visible: 0xFF gives red * 1 + blue * 0 =
    // red, while 0 would leave pure blue. Red at the end means the pixel was drawn before the new
    // constant took hold.
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
    GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXTRUE);
    pixel16(info, 4, 4) = kRed565;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    grLfbConstantAlpha(0xFF);
    EXPECT_EQ(gLfbWritesPending, 1) << "the same value draws nothing";
    grLfbConstantAlpha(0x00);
    EXPECT_EQ(gLfbWritesPending, 0);
    EXPECT_EQ(buffer(GR_BUFFER_BACKBUFFER).at(4, 4), kRed) << "drawn with alpha 0xFF";
    EXPECT_EQ(gLfbConstantAlpha, 0);
}

TEST_F(LfbTest, TheOverlayLeavesTheHostsTexturesTargetClipAndStatesAsTheyWere) {
    IDirect3DTexture9 *a = NULL, *b = NULL;
    ASSERT_EQ(gDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a, NULL), D3D_OK);
    ASSERT_EQ(gDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b, NULL), D3D_OK);
    gDevice->SetTexture(0, a);
    gDevice->SetTexture(1, b);
    grClipWindow(10, 20, 300, 200);
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO);
    const DWORD blend = deviceState(D3DRS_DESTBLEND), alphaTest = deviceState(D3DRS_ALPHATESTENABLE);
    const RECT clip = deviceScissor();
    GrLfbInfo_t info = lock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    pixel16(info, 0, 0) = kWhite565;
    // The clip window spans x 10 to 300 and y 20 to 200, so (0, 0) lies before it and (400, 300)
    // past it.
    pixel16(info, 400, 300) = kWhite565;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER);
    Picture p = buffer(GR_BUFFER_FRONTBUFFER);
    EXPECT_EQ(p.at(0, 0), kWhite) << "frame-buffer writes are not clipped";
    EXPECT_EQ(p.at(400, 300), kWhite);
    IDirect3DBaseTexture9 *t0 = NULL, *t1 = NULL;
    gDevice->GetTexture(0, &t0);
    gDevice->GetTexture(1, &t1);
    EXPECT_EQ(t0, (IDirect3DBaseTexture9*)a);
    EXPECT_EQ(t1, (IDirect3DBaseTexture9*)b);
    IDirect3DSurface9* target = NULL;
    gDevice->GetRenderTarget(0, &target);
    EXPECT_EQ(target, gBufferSurfaces[gState.renderBuffer & 1]);
    EXPECT_TRUE(scissorIs(clip.left, clip.top, clip.right, clip.bottom));
    EXPECT_EQ(deviceState(D3DRS_DESTBLEND), blend);
    EXPECT_EQ(deviceState(D3DRS_ALPHATESTENABLE), alphaTest);
    for (IUnknown* u : {(IUnknown*)t0, (IUnknown*)t1, (IUnknown*)target}) {
        if (u != NULL) u->Release();
    }
    // Unbound before the test's own references go, so the device does not keep the textures alive.
    gDevice->SetTexture(0, NULL);
    gDevice->SetTexture(1, NULL);
    a->Release();
    b->Release();
}

}  // namespace
