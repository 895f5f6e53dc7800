// The sample host's textured scene: a modulated checkerboard, a decal, TMU1 into TMU0
// multitexturing, a chroma-keyed sprite over the others and a P8 texture drawn before and after
// a palette swap, with textures laid out in texture memory as a game does it. Saves its picture
// beside the other scenes.
#include "glide3x.h"
#include "host_common.h"
#include <windows.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Generates five small textures, draws seven quads with them through a table of resolved exports
// and saves a capture of the window. renderTexturedScene fills the table, opens window and context
// and calls drawTexturedScene, which places the textures in each TMU's memory and changes combine,
// source, palette and key state between quads. That state stays set inside Glide, so a quad
// depends on the calls before it, and moving one can change those after it. The capture has to
// come after the swap and before the context is closed.
struct TexturedVertex {
    float x, y, z, q;
    float r, g, b, a;
    float s0, t0, s1, t1;
};

typedef GrContext_t(GLIDE_API* WinOpenProc)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                             GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* WinCloseProc)(GrContext_t);
typedef void(GLIDE_API* LayoutProc)(FxU32, FxI32, FxU32);
typedef void(GLIDE_API* ClearProc)(GrColor_t, GrAlpha_t, FxU32);
typedef void(GLIDE_API* U32Proc)(FxU32);
typedef void(GLIDE_API* TriangleProc)(const void*, const void*, const void*);
typedef void(GLIDE_API* CombineProc)(GrCombineFunction_t, GrCombineFactor_t, GrCombineLocal_t, GrCombineOther_t, FxBool);
typedef void(GLIDE_API* DownloadProc)(GrChipID_t, FxU32, FxU32, GrTexInfo*);
typedef FxU32(GLIDE_API* MemRequiredProc)(FxU32, GrTexInfo*);
typedef FxU32(GLIDE_API* MinAddressProc)(GrChipID_t);
typedef void(GLIDE_API* TexCombineProc)(GrChipID_t, GrCombineFunction_t, GrCombineFactor_t, GrCombineFunction_t,
                                        GrCombineFactor_t, FxBool, FxBool);
typedef void(GLIDE_API* TableProc)(GrTexTable_t, void*);
typedef void(GLIDE_API* TmuPairProc)(GrChipID_t, FxU32, FxU32);

// The pointers lead into the Glide DLL and hold only while it stays loaded. Members share a type
// where the exports take the same arguments, as download and source do.
struct TextureCalls {
    WinOpenProc winOpen;
    WinCloseProc winClose;
    LayoutProc vertexLayout;
    ClearProc bufferClear;
    U32Proc bufferSwap;
    TriangleProc drawTriangle;
    CombineProc colorCombine, alphaCombine;
    DownloadProc download, source;
    MemRequiredProc memRequired;
    MinAddressProc minAddress;
    TexCombineProc texCombine;
    TableProc downloadTable;
    TmuPairProc filterMode, clampMode;
    U32Proc chromakeyMode, chromakeyValue;
};

// Fills every member before testing any, so after a false return the table may be partly NULL and
// must not be used. A new call needs a line in both places. The number after @ is the byte size of
// the stdcall arguments, 16 for four 32-bit ones, and the typedef has to agree with it or the
// stack is left unbalanced.
bool lookUpTextureCalls(HMODULE glide, TextureCalls* c) {
    c->winOpen = (WinOpenProc)GetProcAddress(glide, "_grSstWinOpen@28");
    c->winClose = (WinCloseProc)GetProcAddress(glide, "_grSstWinClose@4");
    c->vertexLayout = (LayoutProc)GetProcAddress(glide, "_grVertexLayout@12");
    c->bufferClear = (ClearProc)GetProcAddress(glide, "_grBufferClear@12");
    c->bufferSwap = (U32Proc)GetProcAddress(glide, "_grBufferSwap@4");
    c->drawTriangle = (TriangleProc)GetProcAddress(glide, "_grDrawTriangle@12");
    c->colorCombine = (CombineProc)GetProcAddress(glide, "_grColorCombine@20");
    c->alphaCombine = (CombineProc)GetProcAddress(glide, "_grAlphaCombine@20");
    c->download = (DownloadProc)GetProcAddress(glide, "_grTexDownloadMipMap@16");
    c->source = (DownloadProc)GetProcAddress(glide, "_grTexSource@16");
    c->memRequired = (MemRequiredProc)GetProcAddress(glide, "_grTexTextureMemRequired@8");
    c->minAddress = (MinAddressProc)GetProcAddress(glide, "_grTexMinAddress@4");
    c->texCombine = (TexCombineProc)GetProcAddress(glide, "_grTexCombine@28");
    c->downloadTable = (TableProc)GetProcAddress(glide, "_grTexDownloadTable@8");
    c->filterMode = (TmuPairProc)GetProcAddress(glide, "_grTexFilterMode@12");
    c->clampMode = (TmuPairProc)GetProcAddress(glide, "_grTexClampMode@12");
    c->chromakeyMode = (U32Proc)GetProcAddress(glide, "_grChromakeyMode@4");
    c->chromakeyValue = (U32Proc)GetProcAddress(glide, "_grChromakeyValue@4");
    return c->winOpen && c->winClose && c->vertexLayout && c->bufferClear && c->bufferSwap && c->drawTriangle &&
           c->colorCombine && c->alphaCombine && c->download && c->source && c->memRequired && c->minAddress && c->texCombine && c->downloadTable &&
           c->filterMode && c->clampMode && c->chromakeyMode && c->chromakeyValue;
}

// Textures of the scene, each a 64 x 64 level (LOD 6) whose texels a function of (x, y) gives.
struct Texture {
    // info points into texels, so the vector must not be resized afterwards, and a copied Texture
    // would still point at the original's buffer.
    GrTexInfo info;
    std::vector<uint8_t> texels;
};

Texture makeTexture(int32_t format, uint32_t (*texel)(int x, int y)) {
    // Relies on Glide numbering its formats by texel size: P_8 is 5 and takes one byte, RGB_565 is
    // 10 and takes two, ARGB_8888 is 18 and takes four. The level is then 4096, 8192 or 16384
    // bytes.
    const uint32_t bytes = format < 8 ? 1 : format < 16 ? 2 : 4;
    Texture t;
    t.texels.resize(64 * 64 * bytes);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint32_t v = texel(x, y);
            memcpy(&t.texels[(size_t)(y * 64 + x) * bytes], &v, bytes);   // little-endian: the low bytes
        }
    }
    // Both level fields are log2 sizes, 6 for 64, so there is a single level; aspect 0 is 1:1.
    t.info = {6, 6, 0, format, t.texels.data()};
    return t;
}

// Runs from 0 at texel (32, 32) to 2048 at (0, 0). The texel functions compare against the square
// and need no root.
int distanceSquared(int x, int y) {
    return (x - 32) * (x - 32) + (y - 32) * (y - 32);
}

// RGB565: white and dark grey squares.
uint32_t checkerTexel(int x, int y) {
    // Squares are 8 texels wide: (0, 0) sums to 0 and is grey, (8, 0) sums to 1 and is white, (8,
    // 8) sums to 2 and is grey again.
    return ((x / 8 + y / 8) & 1) != 0 ? 0xFFFF : 0x4208;
}

// ARGB8888: four bands of colour.
uint32_t stripeTexel(int x, int) {
    const uint32_t colours[4] = {0xE04020, 0xF0C040, 0x40A0E0, 0x60E060};
    // x / 16 stays within 0 to 3 only because x is below 64.
    return 0xFF000000u | colours[x / 16];
}

// ARGB4444 light map for TMU1: bright in the middle, dark at the corners.
uint32_t lightTexel(int x, int y) {
    int v = 15 - distanceSquared(x, y) / 70;
    // The corner gives 15 - 2048 / 70 = -14. Unclamped, its sign bits would spill over the other
    // channels; clamped to 2 it becomes 0xF222, while the centre is 0xFFFF.
    v = v < 2 ? 2 : v;
    return (uint32_t)(0xF000 | v << 8 | v << 4 | v);
}

// ARGB1555 sprite: a yellow core in a green rim on the magenta key.
uint32_t spriteTexel(int x, int y) {
    const int d = distanceSquared(x, y);
    // The limits are squared radii: 30 texels for the rim and about 17 for the core. All three
    // values have the alpha bit set, so colour alone tells the key from the sprite.
    return d >= 900 ? 0xFC1F : d < 300 ? 0xFFE0 : 0x83E0;
}

// P8: concentric rings of palette indexes 0 to 7.
uint32_t ringTexel(int x, int y) {
    // The mask makes the indexes repeat outwards: a squared distance of 448 gives 7 and 512 gives
    // 0 again.
    return (uint32_t)((distanceSquared(x, y) / 64) & 7);
}

void fillPalette(uint32_t* palette, bool warm) {
    for (int i = 0; i < 256; ++i) {
        // k runs from 0 to 224 and repeats every eight entries. Entry 7 has k = 224 and 255 - 112
        // = 143, giving 0xFF8FE020 when warm and 0xFF20E08F when not: red and blue change places.
        const uint32_t k = (uint32_t)(i & 7) * 32;
        palette[i] = 0xFF000000u | (warm ? (255 - k / 2) << 16 | k << 8 | 0x20 : 0x20 << 16 | k << 8 | (255 - k / 2));
    }
}

// Both coordinate sets get the same s and t, so the two TMUs sample matching points. With q at 1
// on every vertex there is no perspective.
TexturedVertex vertexAt(float x, float y, float s, float t, uint32_t rgb) {
    TexturedVertex v = {x, y, 100.0f, 1.0f, (float)((rgb >> 16) & 255), (float)((rgb >> 8) & 255), (float)(rgb & 255), 255.0f,
                        s, t, s, t};
    return v;
}

// A textured quad of side 150 at (x, y), the iterated colour shading from white to rgb.
void quad(const TextureCalls& c, float x, float y, uint32_t rgb) {
    // The left corners are white and the right ones rgb. A coordinate of 256 is the full texture
    // width, so the texture appears exactly once across the quad.
    const TexturedVertex v[4] = {vertexAt(x, y, 0, 0, 0xFFFFFF), vertexAt(x + 150, y, 256, 0, rgb),
                                 vertexAt(x + 150, y + 150, 256, 256, rgb), vertexAt(x, y + 150, 0, 256, 0xFFFFFF)};
    c.drawTriangle(&v[0], &v[1], &v[2]);
    c.drawTriangle(&v[0], &v[2], &v[3]);
}

// Needs an open context and a completely filled table; b and c are the same table. The texel
// vectors are locals, which is enough because all downloads happen before the function returns.
void drawTexturedScene(const TextureCalls& c) {
    const TextureCalls& b = c;
    // Offsets are in bytes from the start of a vertex. An entry for XY, RGB or ST covers adjacent
    // floats, so those members must stay together.
    b.vertexLayout(GR_PARAM_XY, offsetof(TexturedVertex, x), GR_PARAM_ENABLE);
    b.vertexLayout(GR_PARAM_Z, offsetof(TexturedVertex, z), GR_PARAM_ENABLE);
    b.vertexLayout(GR_PARAM_Q, offsetof(TexturedVertex, q), GR_PARAM_ENABLE);
    b.vertexLayout(GR_PARAM_RGB, offsetof(TexturedVertex, r), GR_PARAM_ENABLE);
    b.vertexLayout(GR_PARAM_A, offsetof(TexturedVertex, a), GR_PARAM_ENABLE);
    b.vertexLayout(GR_PARAM_ST0, offsetof(TexturedVertex, s0), GR_PARAM_ENABLE);
    b.vertexLayout(GR_PARAM_ST1, offsetof(TexturedVertex, s1), GR_PARAM_ENABLE);
    b.bufferClear(0xFF182028u, 255, 0xFFFF);   // ARGB
    for (int tmu = 0; tmu < 2; ++tmu) {
        c.filterMode(tmu, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
        c.clampMode(tmu, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
    }

    // Texture memory laid out as a game does: each texture after the last, from the TMU's base.
    Texture checker = makeTexture(GR_TEXFMT_RGB_565, checkerTexel), stripes = makeTexture(GR_TEXFMT_ARGB_8888, stripeTexel),
            light = makeTexture(GR_TEXFMT_ARGB_4444, lightTexel), sprite = makeTexture(GR_TEXFMT_ARGB_1555, spriteTexel),
            rings = makeTexture(GR_TEXFMT_P_8, ringTexel);
    // next is the first free address in TMU 0. Glide is asked for each size instead of using the
    // vector's, since it accounts for the board's alignment. rings comes last and so does not
    // advance it.
    FxU32 next = c.minAddress(0);
    const FxU32 checkerAt = next;
    next += c.memRequired(GR_MIPMAPLEVELMASK_BOTH, &checker.info);
    const FxU32 stripesAt = next;
    next += c.memRequired(GR_MIPMAPLEVELMASK_BOTH, &stripes.info);
    const FxU32 spriteAt = next;
    next += c.memRequired(GR_MIPMAPLEVELMASK_BOTH, &sprite.info);
    const FxU32 ringsAt = next;
    // The light map is the only texture in TMU 1 and starts at that TMU's own base.
    const FxU32 lightAt = c.minAddress(1);
    c.download(0, checkerAt, GR_MIPMAPLEVELMASK_BOTH, &checker.info);
    c.download(0, stripesAt, GR_MIPMAPLEVELMASK_BOTH, &stripes.info);
    c.download(0, spriteAt, GR_MIPMAPLEVELMASK_BOTH, &sprite.info);
    c.download(1, lightAt, GR_MIPMAPLEVELMASK_BOTH, &light.info);

    // Modulated: the checkerboard times the iterated colour.
    c.texCombine(0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE,
                 FXFALSE);
    // Factor local multiplies the texel by the vertex colour: white squares show the shading from
    // white to 0x2060FF, grey ones a darker form of it.
    b.colorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE,
                   FXFALSE);
    // Alpha comes from the texture unscaled, and this setting serves all the later quads too.
    b.alphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE,
                   FXFALSE);
    c.source(0, checkerAt, GR_MIPMAPLEVELMASK_BOTH, &checker.info);
    quad(c, 20, 20, 0x2060FF);

    // Decal: the stripes as they are.
    b.colorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE,
                   FXFALSE);
    c.source(0, stripesAt, GR_MIPMAPLEVELMASK_BOTH, &stripes.info);
    // The colour has no influence here, as the combine above ignores the iterated value.
    quad(c, 190, 20, 0xFFFFFF);

    // Multitexture: TMU1's light map into TMU0, which multiplies the checkerboard by it.
    c.texCombine(1, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE,
                 FXFALSE);
    // For TMU 0 the other input is TMU 1's output and the local one its own texel, hence the
    // product. The colour combine is still the decal's, so that product reaches the screen
    // unshaded.
    c.texCombine(0, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_FUNCTION_SCALE_OTHER,
                 GR_COMBINE_FACTOR_LOCAL, FXFALSE, FXFALSE);
    c.source(1, lightAt, GR_MIPMAPLEVELMASK_BOTH, &light.info);
    c.source(0, checkerAt, GR_MIPMAPLEVELMASK_BOTH, &checker.info);
    quad(c, 360, 20, 0xFFFFFF);
    // Returns TMU 0 to its own texel; otherwise the light map would darken every quad that
    // follows.
    c.texCombine(0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE,
                 FXFALSE);

    // Palette texture: the rings under a warm palette, then the same texture after a swap.
    uint32_t palette[256];
    fillPalette(palette, true);
    // The texels hold only indexes, so the colours must be in the table before the quad is drawn.
    c.downloadTable(GR_TEXTABLE_PALETTE, palette);
    c.download(0, ringsAt, GR_MIPMAPLEVELMASK_BOTH, &rings.info);
    c.source(0, ringsAt, GR_MIPMAPLEVELMASK_BOTH, &rings.info);
    quad(c, 20, 230, 0xFFFFFF);
    fillPalette(palette, false);
    // Only the table changes. The rings are neither downloaded nor selected again, so a difference
    // between the two quads comes from the palette alone.
    c.downloadTable(GR_TEXTABLE_PALETTE, palette);
    quad(c, 190, 230, 0xFFFFFF);

    // Chroma-keyed sprite over the decal and the palette quads: the magenta texels vanish.
    c.chromakeyValue(0x00FF00FFu);
    // The key 0xFF00FF is the sprite's 0xFC1F with its 5-bit channels widened: 31 becomes 255 and
    // 0 stays 0.
    c.chromakeyMode(GR_CHROMAKEY_ENABLE);
    c.source(0, spriteAt, GR_MIPMAPLEVELMASK_BOTH, &sprite.info);
    // This quad spans x 270..420 and y 150..300, so its keyed corners lie over the stripes, the
    // light-mapped quad and the second rings. The next one lies on the clear colour only.
    quad(c, 270, 150, 0xFFFFFF);
    quad(c, 460, 260, 0xFFFFFF);
    c.chromakeyMode(GR_CHROMAKEY_DISABLE);
    // An interval of 0 swaps without waiting for the vertical retrace.
    b.bufferSwap(0);
}

}  // namespace

// Each early return reports its reason and releases what was obtained so far: nothing before the
// window exists, the window once the open has failed.
void renderTexturedScene(HMODULE glide, const char* outDir) {
    TextureCalls c;
    if (!lookUpTextureCalls(glide, &c)) {
        report("textured scene: an export it needs is missing\n");
        return;
    }
    const int width = 640, height = 480;
    HWND window = createSceneWindow("GlideHostTextures", "glide host: textures", width, height);
    if (window == NULL) {
        report("textured scene: no window\n");
        return;
    }
    GrContext_t context = c.winOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
    if (context == 0) {
        report("textured scene: grSstWinOpen failed\n");
        DestroyWindow(window);
        return;
    }
    drawTexturedScene(c);
    pumpMessages();
    // Gives the desktop time to show the swapped frame before the window is captured.
    Sleep(100);
    std::vector<uint32_t> picture;
    const bool captured = captureWindow(window, &picture, width, height);
    // Closing waits until the capture is done, since the picture is taken from the window and not
    // from a Glide buffer.
    c.winClose(context);
    report("textured scene: drawn, window captured %s\n", captured ? "yes" : "no");
    if (captured) {
        const std::string path = std::string(outDir) + "\\scene_textures.bmp";
        report("textured scene: screenshot %s\n",
                   writeBmp(path, picture.data(), width, height) ? "written" : "not written");
    }
    DestroyWindow(window);
}
