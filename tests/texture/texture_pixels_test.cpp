// Textured triangles drawn through grDrawTriangle and read back from the render target, each
// against a hand-computed colour: modulate, decal, TMU1 into TMU0, a chroma-keyed sprite, the
// clamp modes past 1.0, point against bilinear filtering, a palette change and both NCC tables.
#include "texture_device.h"
#include "device/batch.h"
#include "surface_pixels.h"
#include <stdlib.h>
#include <string>

namespace {

struct TexVertex {
    float x, y, q;
    float r, g, b, a;
    float s0, t0, s1, t1;
};

const uint32_t kBackground = 0x203040u;

class TexturePixels : public TextureDevice {
protected:
    void SetUp() override {
        TextureDevice::SetUp();
        grVertexLayout(GR_PARAM_XY, offsetof(TexVertex, x), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_Q, offsetof(TexVertex, q), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_RGB, offsetof(TexVertex, r), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_A, offsetof(TexVertex, a), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_ST0, offsetof(TexVertex, s0), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_ST1, offsetof(TexVertex, s1), GR_PARAM_ENABLE);
        grBufferClear(kBackground, 0, 0xFFFF);
        decal();
        grTexCombine(0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO,
                     FXFALSE, FXFALSE);
        grTexFilterMode(0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
        grTexFilterMode(1, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
    }
    void TearDown() override {
        grChromakeyMode(GR_CHROMAKEY_DISABLE);
        grTexNCCTable(0);
        TextureDevice::TearDown();
    }
    // The colour is the texture's, alpha too.
    static void decal() {
        grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    }
    // A 64 x 64 square at (x, y) in the iterated colour rgb, its texture coordinates running
    // from 0 to sMax along x and 0 to tMax along y (256 is once across a square texture).
    void square(float x, float y, uint32_t rgb, float sMax = 256.0f, float tMax = 256.0f) {
        const float r = (float)((rgb >> 16) & 255), g = (float)((rgb >> 8) & 255), b = (float)(rgb & 255);
        const TexVertex v[4] = {
            {x, y, 1, r, g, b, 255, 0, 0, 0, 0},
            {x + 64, y, 1, r, g, b, 255, sMax, 0, sMax, 0},
            {x + 64, y + 64, 1, r, g, b, 255, sMax, tMax, sMax, tMax},
            {x, y + 64, 1, r, g, b, 255, 0, tMax, 0, tMax},
        };
        grDrawTriangle(&v[0], &v[1], &v[2]);
        grDrawTriangle(&v[0], &v[2], &v[3]);
    }
    uint32_t pixel(uint32_t x, uint32_t y) {
        flushTriangleBatch();
        const Picture p = readSurface(gBufferSurfaces[gState.renderBuffer & 1]);
        return p.width > x && p.height > y ? p.at(x, y) : 0xDEADBEEF;
    }
    // Downloads a square level of 32-bit texels to a TMU and binds it.
    static void bind8888(int tmu, int32_t address, int32_t lod, const std::vector<uint32_t>& texels) {
        GrTexInfo info = {lod, lod, 0, GR_TEXFMT_ARGB_8888, (void*)texels.data()};
        grTexDownloadMipMap(tmu, (FxU32)address, GR_MIPMAPLEVELMASK_BOTH, &info);
        grTexSource(tmu, (FxU32)address, GR_MIPMAPLEVELMASK_BOTH, &info);
    }
};

::testing::AssertionResult closeTo(uint32_t actual, uint32_t expected, int tolerance = 2) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (abs((int)((actual >> shift) & 255) - (int)((expected >> shift) & 255)) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " instead of 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(TexturePixels, DecalAndModulate) {
    bind8888(0, 0, 1, std::vector<uint32_t>(4, 0xFFC08040u));
    square(10, 10, 0x808080);
    EXPECT_TRUE(closeTo(pixel(40, 40), 0xC08040));
    // Texture times iterated colour.
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    square(100, 10, 0x80FF40);
    EXPECT_TRUE(closeTo(pixel(130, 40), (0xC0 * 0x80 / 255) << 16 | 0x80 << 8 | (0x40 * 0x40 / 255)));
    EXPECT_TRUE(closeTo(pixel(300, 300), kBackground, 0));
}

TEST_F(TexturePixels, Tmu1IntoTmu0) {
    bind8888(1, 0, 1, std::vector<uint32_t>(4, 0xFF8080FFu));
    bind8888(0, 4096, 1, std::vector<uint32_t>(4, 0xFFFF8000u));
    // TMU0: its texel times TMU1's.
    grTexCombine(0, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_FUNCTION_SCALE_OTHER,
                 GR_COMBINE_FACTOR_LOCAL, FXFALSE, FXFALSE);
    grTexCombine(1, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO,
                 FXFALSE, FXFALSE);
    square(10, 10, 0xFFFFFF);
    EXPECT_TRUE(closeTo(pixel(40, 40), 0x804000));
    // TMU0 passing TMU1's texel on unchanged.
    grTexCombine(0, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_SCALE_OTHER,
                 GR_COMBINE_FACTOR_ONE, FXFALSE, FXFALSE);
    square(100, 10, 0xFFFFFF);
    EXPECT_TRUE(closeTo(pixel(130, 40), 0x8080FF));
}

TEST_F(TexturePixels, ChromaKeyedSpriteLeavesTheBackground) {
    // Left column the key (magenta), right column opaque yellow; no blending.
    const std::vector<uint32_t> sprite = {0xFFFF00FFu, 0xFFFFFF00u, 0xFFFF00FFu, 0xFFFFFF00u};
    grChromakeyValue(0xFF00FF);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    bind8888(0, 0, 1, sprite);
    ASSERT_GT(recordAt(0, 0)->keyedTexels, 0);
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
    square(10, 10, 0xFFFFFF);
    EXPECT_TRUE(closeTo(pixel(20, 40), kBackground, 0));
    EXPECT_TRUE(closeTo(pixel(60, 40), 0xFFFF00));
    // The key switched off: the triangle path re-converts, and magenta shows.
    grChromakeyMode(GR_CHROMAKEY_DISABLE);
    square(100, 10, 0xFFFFFF);
    EXPECT_TRUE(closeTo(pixel(110, 40), 0xFF00FF));
}

TEST_F(TexturePixels, ClampWrapAndMirrorPastOne) {
    // A 2 x 2 texture: left column red, right column green; sampled from s 0 to 2.
    const std::vector<uint32_t> halves = {0xFFFF0000u, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FF00u};
    bind8888(0, 0, 1, halves);
    const struct { GrTextureClampMode_t mode; uint32_t at125, at175; } cases[] = {
        {GR_TEXTURECLAMP_WRAP, 0xFF0000, 0x00FF00},
        {GR_TEXTURECLAMP_CLAMP, 0x00FF00, 0x00FF00},
        {GR_TEXTURECLAMP_MIRROR_EXT, 0x00FF00, 0xFF0000},
    };
    float y = 10;
    for (const auto& c : cases) {
        grTexClampMode(0, c.mode, c.mode);
        square(10, y, 0xFFFFFF, 512.0f, 256.0f);
        // u = 2 x (x - 10) / 64: pixel 50 is u 1.27, pixel 66 is u 1.77.
        EXPECT_TRUE(closeTo(pixel(50, (uint32_t)y + 32), c.at125, 0)) << c.mode;
        EXPECT_TRUE(closeTo(pixel(66, (uint32_t)y + 32), c.at175, 0)) << c.mode;
        y += 80;
    }
}

TEST_F(TexturePixels, PointAgainstBilinear) {
    const std::vector<uint32_t> checker = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
    bind8888(0, 0, 1, checker);
    grTexClampMode(0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
    square(10, 10, 0xFFFFFF);
    const uint32_t point = pixel(41, 40);
    EXPECT_TRUE(point == 0x000000 || point == 0xFFFFFF) << std::hex << point;
    EXPECT_EQ(pixel(12, 40), 0x000000u);
    EXPECT_EQ(pixel(72, 40), 0xFFFFFFu);
    grTexFilterMode(0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    square(100, 10, 0xFFFFFF);
    const uint32_t mid = pixel(132, 40) & 0xFF;   // u 0.5: halfway between the two texels
    EXPECT_GT(mid, 100u);
    EXPECT_LT(mid, 155u);
    EXPECT_EQ(pixel(102, 40), 0x000000u);         // the edges keep their texel under clamping
}

TEST_F(TexturePixels, PaletteChangeReconvertsTheBoundTexture) {
    // Both palette formats: P_8 texels are an index; AP_88 texels an index and an alpha byte.
    const struct { int32_t format; std::vector<uint8_t> texels; } cases[] = {
        {GR_TEXFMT_P_8, {0, 0, 0, 0}},
        {GR_TEXFMT_AP_88, {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF}},
    };
    for (int i = 0; i < 2; ++i) {
        const float y = 10.0f + 90.0f * (float)i;
        uint32_t palette[256] = {0xFFFF0000u};
        grTexDownloadTable(GR_TEXTABLE_PALETTE, palette);
        GrTexInfo info = {1, 1, 0, cases[i].format, (void*)cases[i].texels.data()};
        grTexDownloadMipMap(0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
        grTexSource(0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
        square(10, y, 0xFFFFFF);
        EXPECT_TRUE(closeTo(pixel(40, (uint32_t)y + 30), 0xFF0000, 0)) << cases[i].format;
        palette[0] = 0xFF0000FFu;
        grTexDownloadTable(GR_TEXTABLE_PALETTE, palette);
        square(100, y, 0xFFFFFF);
        EXPECT_TRUE(closeTo(pixel(130, (uint32_t)y + 30), 0x0000FF, 0)) << cases[i].format;
        EXPECT_TRUE(closeTo(pixel(40, (uint32_t)y + 30), 0xFF0000, 0)) << cases[i].format;   // drawn before the change
    }
}

TEST_F(TexturePixels, NccTablesZeroAndOne) {
    GuNccTable t0 = flatNcc(200), t1 = flatNcc(50);
    grTexDownloadTable(GR_TEXTABLE_NCC0, &t0);
    grTexDownloadTable(GR_TEXTABLE_NCC1, &t1);
    const std::vector<uint8_t> yiq(4, 0x5A);
    GrTexInfo info = {1, 1, 0, GR_TEXFMT_YIQ_422, (void*)yiq.data()};
    grTexNCCTable(0);
    grTexDownloadMipMap(0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    square(10, 10, 0xFFFFFF);
    EXPECT_TRUE(closeTo(pixel(40, 40), 0xC8C8C8, 0));
    // The selection alone converts nothing: the texture keeps table 0's colours.
    grTexNCCTable(1);
    square(100, 10, 0xFFFFFF);
    EXPECT_TRUE(closeTo(pixel(130, 40), 0xC8C8C8, 0));
    grTexDownloadMipMap(0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    square(190, 10, 0xFFFFFF);
    EXPECT_TRUE(closeTo(pixel(220, 40), 0x323232, 0));
}

// One table download a frame against a bound texture of each palette and NCC format. Each frame
// downloads a table, draws the texture and checks the bound texels, the pixels and whether the
// draw converted it (every conversion of such a texture adds a ring copy); the texture bound
// again and drawn once more converts nothing. A texture converts only when something it was
// converted from changed: the palette words, for P_8 also whether they are read as a 6666
// palette, or the words of the NCC table selected.
TEST_F(TexturePixels, TableDownloadsReconvertOnlyTheTexturesTheyChange) {
    uint32_t paletteW[256] = {0x40FF0000u}, paletteX[256] = {0xC00000FFu}, paletteY[256] = {0x1000FF00u};
    const GuNccTable ncc200 = flatNcc(200), ncc120 = flatNcc(120), ncc90 = flatNcc(90), ncc50 = flatNcc(50), ncc30 = flatNcc(30);
    const struct {
        const char* name;
        int32_t format;
        GrTexTable_t paletteType;   // how palette W is downloaded first
        std::vector<uint8_t> texels;
        uint32_t texel;             // W's texel, or for YIQ table 0's
    } textures[] = {
        {"P_8", GR_TEXFMT_P_8, GR_TEXTABLE_PALETTE, {0, 0, 0, 0}, 0xFFFF0000u},
        {"P_8 under a 6666 palette", GR_TEXFMT_P_8, GR_TEXTABLE_PALETTE_6666_EXT, {0, 0, 0, 0}, 0x40FF0000u},
        {"P_8_6666", GR_TEXFMT_P_8_6666_EXT, GR_TEXTABLE_PALETTE, {0, 0, 0, 0}, 0x40FF0000u},
        {"AP_88", GR_TEXFMT_AP_88, GR_TEXTABLE_PALETTE, {0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80}, 0x80FF0000u},
        {"YIQ", GR_TEXFMT_YIQ_422, GR_TEXTABLE_PALETTE, {0, 0, 0, 0}, 0xFFC8C8C8u},
    };
    enum { SAME = 0 };
    const struct {
        const char* name;
        GrTexTable_t type;
        const void* data;
        uint32_t texel[5];   // by texture; SAME: as before the download
        bool converts[5];
    } frames[] = {
        {"NCC0, same words", GR_TEXTABLE_NCC0, &ncc200, {SAME, SAME, SAME, SAME, SAME}, {0, 0, 0, 0, 0}},
        {"NCC1, other words", GR_TEXTABLE_NCC1, &ncc90, {SAME, SAME, SAME, SAME, SAME}, {0, 0, 0, 0, 0}},
        {"NCC0, other words", GR_TEXTABLE_NCC0, &ncc120, {SAME, SAME, SAME, SAME, 0xFF787878u}, {0, 0, 0, 0, 1}},
        {"palette, same words", GR_TEXTABLE_PALETTE, paletteW, {SAME, 0xFFFF0000u, 0xFFFF0000u, SAME, SAME}, {0, 1, 1, 0, 0}},
        // The copy made at the download under the 6666 palette is found again: no conversion.
        {"6666 palette, same words", GR_TEXTABLE_PALETTE_6666_EXT, paletteW, {0x40FF0000u, 0x40FF0000u, 0x40FF0000u, SAME, SAME},
         {1, 0, 0, 0, 0}},
        {"NCC1, other words again", GR_TEXTABLE_NCC1, &ncc30, {SAME, SAME, SAME, SAME, SAME}, {0, 0, 0, 0, 0}},
        {"6666 palette, other words", GR_TEXTABLE_PALETTE_6666_EXT, paletteX, {0xC00000FFu, 0xC00000FFu, 0xC00000FFu, 0x800000FFu, SAME},
         {1, 1, 1, 1, 0}},
        {"palette, other words", GR_TEXTABLE_PALETTE, paletteY, {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0x8000FF00u, SAME},
         {1, 1, 1, 1, 0}},
        {"NCC0, same words again", GR_TEXTABLE_NCC0, &ncc120, {SAME, SAME, SAME, SAME, SAME}, {0, 0, 0, 0, 0}},
    };
    for (int t = 0; t < 5; ++t) {
        const auto& tex = textures[t];
        const FxU32 address = 4096u * (FxU32)t;
        grTexDownloadTable(GR_TEXTABLE_NCC0, (void*)&ncc200);
        grTexDownloadTable(GR_TEXTABLE_NCC1, (void*)&ncc50);
        grTexNCCTable(0);
        grTexDownloadTable(tex.paletteType, paletteW);
        GrTexInfo info = {1, 1, 0, tex.format, (void*)tex.texels.data()};
        grTexDownloadMipMap(0, address, GR_MIPMAPLEVELMASK_BOTH, &info);
        grTexSource(0, address, GR_MIPMAPLEVELMASK_BOTH, &info);
        uint32_t texel = tex.texel;
        for (const auto& f : frames) {
            const std::string where = std::string(tex.name) + ", " + f.name;
            grBufferClear(kBackground, 0, 0xFFFF);
            grTexDownloadTable(f.type, (void*)f.data);
            if (f.texel[t] != SAME) {
                texel = f.texel[t];
            }
            for (int draw = 0; draw < 2; ++draw) {
                const uint32_t copies = gTexVariantRingNext;
                square(10.0f + 90.0f * (float)draw, 10, 0xFFFFFF);
                EXPECT_TRUE(closeTo(pixel(40 + 90 * draw, 40), texel & 0xFFFFFF, 0)) << where << ", draw " << draw;
                EXPECT_EQ(gTexVariantRingNext - copies, draw == 0 && f.converts[t] ? 1u : 0u) << where << ", draw " << draw;
                TexRecord* r = recordAt(0, (int32_t)address);
                ASSERT_NE(r, nullptr) << where;
                IDirect3DBaseTexture9* bound = NULL;
                gDevice->GetTexture(1, &bound);
                EXPECT_EQ(bound, (IDirect3DBaseTexture9*)r->texture) << where;
                if (bound != NULL) {
                    bound->Release();
                }
                const std::vector<uint32_t> texels = levelTexels(r->texture);
                ASSERT_EQ(texels.size(), 4u) << where;
                EXPECT_EQ(texels[0], texel) << std::hex << where << ", draw " << draw;
                grTexSource(0, address, GR_MIPMAPLEVELMASK_BOTH, &info);   // bound again: checked again
            }
            grBufferSwap(0);
        }
    }
}

}  // namespace
