// Texture records on a real device: what a download makes, the smaller-level and even/odd rules,
// eviction at its exact boundaries, the freeze rule, the variant ring, hostile arguments, failed
// texture creation, and the records across close, open and shutdown.
#include "texture_device.h"
#include "device/batch.h"
#include "render/draw.h"
#include <windows.h>

namespace {

const uint16_t kRed565 = 0xF800, kGreen565 = 0x07E0;

void download565(int tmu, int32_t address, int32_t lod, const std::vector<uint16_t>& texels, int32_t largeLod = -100) {
    grTexDownloadMipMapLevel(tmu, (FxU32)address, lod, largeLod == -100 ? lod : largeLod, 0, GR_TEXFMT_RGB_565,
                             GR_MIPMAPLEVELMASK_BOTH, (void*)texels.data());
}

// A 4 x 4 RGB565 record (32 bytes of texture memory).
void smallRecord(int32_t address) {
    download565(0, address, 2, texels16(16, kGreen565));
}

using Download = TextureDevice;

TEST_F(Download, MakesOneRecordWithTheLevelAndReusesItsTexture) {
    std::vector<uint16_t> level = texels16(256 * 256, kRed565);
    level[1] = kGreen565;
    download565(0, 0, 8, level);
    TexRecord* r = recordAt(0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, 256u);
    EXPECT_EQ(r->height, 256u);
    EXPECT_EQ(r->byteSize, 262144u);
    EXPECT_EQ(r->lod, 8);
    EXPECT_EQ(r->format, GR_TEXFMT_RGB_565);
    EXPECT_EQ(memcmp(texMemory(), level.data(), 131072), 0);
    const D3DSURFACE_DESC d = levelDesc(r->texture);
    EXPECT_EQ(d.Width, 256u);
    EXPECT_EQ(d.Height, 256u);
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
    ASSERT_NE(r->texture, nullptr);
    EXPECT_EQ(r->texture->GetLevelCount(), 1u);
    const std::vector<uint32_t> texels = levelTexels(r->texture);
    ASSERT_EQ(texels.size(), 65536u);
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[1], 0xFF00FF00u);

    IDirect3DTexture9* first = r->texture;
    download565(0, 0, 8, texels16(256 * 256, kGreen565));
    EXPECT_EQ(recordAt(0, 0), r);
    EXPECT_EQ(r->texture, first);
    EXPECT_EQ(levelTexels(r->texture)[0], 0xFF00FF00u);
}

TEST_F(Download, SmallerLevelIsIgnoredAndLargerReplaces) {
    download565(0, 0, 8, texels16(256 * 256, kRed565));
    TexRecord* r = recordAt(0, 0);
    ASSERT_NE(r, nullptr);
    download565(0, 0, 7, texels16(128 * 128, kGreen565), 8);
    EXPECT_EQ(r->lod, 8);
    EXPECT_EQ(levelTexels(r->texture)[0], 0xFFFF0000u);
    // Another aspect or large LOD lets the smaller level in.
    download565(0, 0, 7, texels16(128 * 128, kGreen565), 7);
    EXPECT_EQ(r->lod, 7);
    EXPECT_EQ(levelDesc(r->texture).Width, 128u);
    download565(0, 0, 8, texels16(256 * 256, kRed565), 7);
    EXPECT_EQ(r->lod, 8);
    EXPECT_EQ(levelDesc(r->texture).Width, 256u);
    // So does another aspect with the same large LOD: 128 x 64 replaces 256 x 256.
    const std::vector<uint16_t> wide = texels16(128 * 64, kGreen565);
    grTexDownloadMipMapLevel(0, 0, 7, 7, 1, GR_TEXFMT_RGB_565, GR_MIPMAPLEVELMASK_BOTH, (void*)wide.data());
    EXPECT_EQ(r->lod, 7);
    EXPECT_EQ(r->aspect, 1);
    EXPECT_EQ(levelDesc(r->texture).Width, 128u);
    EXPECT_EQ(levelDesc(r->texture).Height, 64u);
    EXPECT_EQ(levelTexels(r->texture)[0], 0xFF00FF00u);
}

// A mip-map chain whose bytes differ per level and per byte: no skip but the right one reads
// the same bytes.
std::vector<uint8_t> distinctBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    uint32_t x = 12345;
    for (size_t i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = (uint8_t)(x >> 16);
    }
    return bytes;
}

TEST_F(Download, MipMapTakesTheLargestLevelAndEvenOddSkipsOne) {
    const std::vector<uint8_t> chain = distinctBytes(87384);
    GrTexInfo info = {0, 8, 0, GR_TEXFMT_RGB_332, (void*)chain.data()};
    grTexDownloadMipMap(0, 1000, GR_MIPMAPLEVELMASK_BOTH, &info);
    TexRecord* r = recordAt(0, 1000);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->lod, 8);
    EXPECT_EQ(r->width, 256u);
    EXPECT_EQ(memcmp(texMemory() + 1000, chain.data(), 65536), 0);
    // A level the mask leaves out holds the next smaller one, whose texels start after the
    // named level's bytes.
    const struct {
        int32_t lod, aspect, format;
        FxU32 mask;
        int32_t heldLod;
        uint32_t skip, width, height;
    } cases[] = {
        {8, 0, GR_TEXFMT_RGB_332, GR_MIPMAPLEVELMASK_ODD, 7, 65536, 128, 128},
        {7, 0, GR_TEXFMT_RGB_332, GR_MIPMAPLEVELMASK_EVEN, 6, 16384, 64, 64},
        {8, 1, GR_TEXFMT_RGB_332, GR_MIPMAPLEVELMASK_ODD, 7, 32768, 128, 64},
        {6, 0, GR_TEXFMT_RGB_565, GR_MIPMAPLEVELMASK_ODD, 5, 8192, 32, 32},
        {8, 0, GR_TEXFMT_RGB_332, GR_MIPMAPLEVELMASK_EVEN, 8, 0, 256, 256},   // kept: no skip
        {7, 0, GR_TEXFMT_RGB_332, GR_MIPMAPLEVELMASK_ODD, 7, 0, 128, 128},
    };
    int32_t address = 200000;
    for (const auto& c : cases) {
        grTexDownloadMipMapLevel(0, (FxU32)address, c.lod, 8, c.aspect, c.format, c.mask, (void*)chain.data());
        r = recordAt(0, address);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->lod, c.heldLod) << c.lod << " " << c.mask;
        EXPECT_EQ(r->width, c.width) << c.lod << " " << c.mask;
        EXPECT_EQ(r->height, c.height) << c.lod << " " << c.mask;
        EXPECT_EQ(r->evenOdd, c.mask);
        const size_t bytes = (size_t)c.width * c.height * texBytesPerTexel(c.format);
        EXPECT_EQ(memcmp(texMemory() + address, chain.data() + c.skip, bytes), 0) << c.lod << " " << c.mask;
        address += 200000;
    }
    // 6666 palettes are recorded as P8 and switch the table type.
    grTexDownloadMipMapLevel(0, 3000000, 2, 2, 0, GR_TEXFMT_P_8_6666_EXT, GR_MIPMAPLEVELMASK_BOTH, (void*)chain.data());
    ASSERT_NE(recordAt(0, 3000000), nullptr);
    EXPECT_EQ(recordAt(0, 3000000)->format, GR_TEXFMT_P_8);
    EXPECT_EQ(gTexTableType, (uint32_t)GR_TEXTABLE_PALETTE_6666_EXT);
    EXPECT_EQ(gTexPaletteType, (uint32_t)GR_TEXTABLE_PALETTE_6666_EXT);
}

TEST_F(Download, EvictionStopsAtExactBoundaries) {
    // Cases: records made (in order; a negative address is made stale), then a 256 x 256 RGB565
    // download at 0 covering addresses 1 to 131,071; which records survive.
    struct Case {
        const char* name;
        std::vector<int32_t> made;
        std::vector<int32_t> survivors;
        std::vector<int32_t> removed;
    };
    const Case cases[] = {
        {"inside and on the last byte", {100, 131071, 131072}, {131072}, {100, 131071}},
        {"a stale record stops the scan", {-50, 100}, {50, 100}, {}},
        {"a large record is jumped over", {-1, 131071}, {131071}, {100}},   // -1: 256 x 256 at 100
        {"a record where the range ends", {131072}, {131072}, {}},
    };
    for (const Case& c : cases) {
        for (int32_t a : c.made) {
            if (a == -1) {
                download565(0, 100, 8, texels16(256 * 256, kGreen565));
            } else {
                smallRecord(a < 0 ? -a : a);
                if (a < 0) {
                    recordAt(0, -a)->stale = 1;
                }
            }
        }
        download565(0, 0, 8, texels16(256 * 256, kRed565));
        for (int32_t a : c.survivors) {
            EXPECT_NE(recordAt(0, a), nullptr) << c.name << ": " << a;
        }
        for (int32_t a : c.removed) {
            EXPECT_EQ(recordAt(0, a), nullptr) << c.name << ": " << a;
        }
        EXPECT_NE(recordAt(0, 0), nullptr) << c.name;
        texRecordsDeleteAll();
    }
}

TEST_F(Download, EvictingTheCurrentSourceMovesItToTheNewTexture) {
    smallRecord(100);
    GrTexInfo info = {2, 2, 0, GR_TEXFMT_RGB_565, NULL};
    grTexSource(0, 100, GR_MIPMAPLEVELMASK_BOTH, &info);
    EXPECT_EQ(gState.texSourceAddress[0], 100);
    download565(0, 0, 8, texels16(256 * 256, kRed565));
    EXPECT_EQ(recordAt(0, 100), nullptr);
    EXPECT_EQ(gState.texSourceAddress[0], 0);
    IDirect3DBaseTexture9* bound = NULL;
    gDevice->GetTexture(1, &bound);
    EXPECT_EQ(bound, (IDirect3DBaseTexture9*)recordAt(0, 0)->texture);
    if (bound != NULL) {
        bound->Release();
    }
}

// Re-converts the record at a TMU's address (TMU0 address 0 by default) as the draw path does
// when its state changed, and returns the record there afterwards.
TexRecord* reconvert(int tmu = 0, int32_t address = 0) {
    gTexStateDirty[tmu] = 1;
    int32_t aspect = 0;
    texRecordRefreshForDraw(recordAt(tmu, address), tmu, &aspect);
    return recordAt(tmu, address);
}

TEST_F(Download, KeyOffOnOffFreezesAKeyed1555Texture) {
    std::vector<uint16_t> level = texels16(16, 0xFFFF);   // opaque white
    level[0] = 0x801F;                                    // opaque blue, the key
    grChromakeyValue(0x0000FF);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    grTexDownloadMipMapLevel(0, 0, 2, 2, 0, GR_TEXFMT_ARGB_1555, GR_MIPMAPLEVELMASK_BOTH, level.data());
    TexRecord* r = recordAt(0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(levelTexels(r->texture)[0] >> 24, 0u);   // keyed
    grChromakeyMode(GR_CHROMAKEY_DISABLE);
    r = reconvert();
    EXPECT_EQ(r->chromakeyMode, 0u);
    EXPECT_EQ(levelTexels(r->texture)[0] >> 24, 0xFFu);
    EXPECT_EQ(r->frozen, 0);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    r = reconvert();
    EXPECT_EQ(levelTexels(r->texture)[0] >> 24, 0u);
    grChromakeyMode(GR_CHROMAKEY_DISABLE);
    r = reconvert();
    EXPECT_EQ(r->frozen, 1);
    EXPECT_EQ(r->redownloadCount, 2u);
    EXPECT_EQ(levelTexels(r->texture)[0] >> 24, 0u);   // keeps its keyed texels
    EXPECT_EQ(r->chromakeyMode, 1u);
    // New texels unfreeze it.
    grTexDownloadMipMapLevel(0, 0, 2, 2, 0, GR_TEXFMT_ARGB_1555, GR_MIPMAPLEVELMASK_BOTH, level.data());
    EXPECT_EQ(r->frozen, 0);
    EXPECT_EQ(r->redownloadCount, 0u);
    EXPECT_EQ(levelTexels(r->texture)[0] >> 24, 0xFFu);
}

// A palette whose entry i is opaque 0x0000ii, but for entry 0.
void setPalette(uint32_t entry0, GrTexTable_t type = GR_TEXTABLE_PALETTE) {
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = 0xFF000000u | (uint32_t)i;
    }
    palette[0] = entry0;
    grTexDownloadTable(type, palette);
}

TEST_F(Download, PaletteRingGoesABABAWithoutConvertingAfterTheFirstTwo) {
    const std::vector<uint8_t> indexes(16, 0);
    setPalette(0xFFFF0000u);   // A
    grTexDownloadMipMapLevel(0, 0, 2, 2, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH, (void*)indexes.data());
    ASSERT_NE(recordAt(0, 0), nullptr);
    TexRecord* copyA = gTexVariantRing[0];
    ASSERT_NE(copyA, nullptr);
    EXPECT_EQ(copyA->ringCopy, 1);
    EXPECT_EQ(levelTexels(copyA->texture)[0], 0xFFFF0000u);

    setPalette(0xFF0000FFu);   // B: converted in place, copied into the next slot
    TexRecord* r = reconvert();
    EXPECT_EQ(levelTexels(r->texture)[0], 0xFF0000FFu);
    ASSERT_NE(gTexVariantRing[1], nullptr);
    EXPECT_EQ(gTexVariantRingNext, 2u);

    setPalette(0xFFFF0000u);   // A again: the first copy is found and nothing converts
    r = reconvert();
    EXPECT_EQ(r, copyA);
    EXPECT_EQ(gTexVariantRingNext, 2u);
    EXPECT_EQ(levelTexels(r->texture)[0], 0xFFFF0000u);
    // A second check without a change converts nothing either.
    EXPECT_EQ(reconvert(), copyA);
    // B and A once more: each is found in the ring, which keeps both copies.
    TexRecord* copyB = gTexVariantRing[1];
    const struct { uint32_t entry; TexRecord* copy; } again[] = {{0xFF0000FFu, copyB}, {0xFFFF0000u, copyA}};
    for (const auto& step : again) {
        setPalette(step.entry);
        r = reconvert();
        EXPECT_EQ(r, step.copy) << std::hex << step.entry;
        EXPECT_EQ(levelTexels(r->texture)[0], step.entry);
        EXPECT_EQ(gTexVariantRingNext, 2u);
        EXPECT_EQ(gTexVariantRing[0], copyA);
        EXPECT_EQ(gTexVariantRing[1], copyB);
        EXPECT_EQ(copyA->format, GR_TEXFMT_P_8);
        EXPECT_EQ(copyB->format, GR_TEXFMT_P_8);
    }

    // New texels for the address: every copy of it dies and the table gets its own record (the
    // copy it held leaves the ring).
    grTexDownloadMipMapLevel(0, 0, 2, 2, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH, (void*)indexes.data());
    EXPECT_EQ(recordAt(0, 0)->ringCopy, 0);
    EXPECT_EQ(gTexVariantRing[0], nullptr);
    EXPECT_EQ(gTexVariantRing[1]->format, TEX_FORMAT_INVALIDATED);
    setPalette(0xFF0000FFu);
    EXPECT_NE(reconvert(), gTexVariantRing[1]);   // a dead copy is never found
}

// State a conversion reads besides the texels and the palette words, each case set before a
// P_8 texture is converted under palette A and changed as A comes back after palette B: the
// copy made under A is found only when nothing it was converted with changed.
void noChange() {}
void keyBlue() {
    grChromakeyValue(0x0000FF);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
}
void keyRed() {
    grChromakeyValue(0xFF0000);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
}
void rangeBlue() {
    grChromaRangeExt(0x0000F0, 0x0000FF, 0);
    grChromaRangeModeExt(GR_CHROMAKEY_ENABLE);
}
void rangeRed() {
    grChromaRangeExt(0xF00000, 0xFF0000, 0);
    grChromaRangeModeExt(GR_CHROMAKEY_ENABLE);
}
void texRangeBlue() {
    grTexChromaRangeExt(0, 0x0000F0, 0x0000FF, 0);
    grTexChromaModeExt(0, GR_CHROMAKEY_ENABLE);
}
void texRangeRed() {
    grTexChromaRangeExt(0, 0xF00000, 0xFF0000, 0);
    grTexChromaModeExt(0, GR_CHROMAKEY_ENABLE);
}
const uint32_t kPaletteA = 0x40FF0000u;   // red; its alpha byte is read only from a 6666 palette
void paletteA6666() {
    setPalette(kPaletteA, GR_TEXTABLE_PALETTE_6666_EXT);
}

TEST_F(Download, VariantSearchComparesEverythingTheConversionRead) {
    const struct {
        const char* name;
        void (*before)();
        void (*after)();
        uint32_t texel;
    } cases[] = {
        {"nothing changed: the copy is found", noChange, noChange, 0xFFFF0000u},
        {"the key colour changed", keyBlue, keyRed, 0x00FF0000u},
        {"the chroma range came on", noChange, rangeRed, 0x00FF0000u},
        {"the chroma range moved", rangeBlue, rangeRed, 0x00FF0000u},
        {"the texture chroma range came on", noChange, texRangeRed, 0x00FF0000u},
        {"the texture chroma range moved", texRangeBlue, texRangeRed, 0x00FF0000u},
        {"the same words came as a 6666 palette", noChange, paletteA6666, 0x40FF0000u},
    };
    const std::vector<uint8_t> indexes(16, 0);
    for (const auto& c : cases) {
        c.before();
        setPalette(kPaletteA);
        grTexDownloadMipMapLevel(0, 0, 2, 2, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH, (void*)indexes.data());
        TexRecord* copyA = gTexVariantRing[0];
        ASSERT_NE(copyA, nullptr) << c.name;
        setPalette(0xFF0000FFu);   // B: converted in place
        reconvert();
        setPalette(kPaletteA);
        c.after();
        TexRecord* r = reconvert();
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(levelTexels(r->texture)[0], c.texel) << c.name;
        EXPECT_EQ(r == copyA, c.texel == 0xFFFF0000u) << c.name;

        grChromakeyMode(GR_CHROMAKEY_DISABLE);
        grChromaRangeModeExt(GR_CHROMAKEY_DISABLE);
        grTexChromaModeExt(0, GR_CHROMAKEY_DISABLE);
        setPalette(kPaletteA);
        texRecordsDeleteAll();
    }
}

// An NCC texture converted with table 1 is not what a conversion with table 0 makes, even when
// table 0 holds the words it held then.
TEST_F(Download, VariantSearchComparesTheNccTableSelected) {
    const GuNccTable t0 = flatNcc(200), other = flatNcc(120), t1 = flatNcc(50);
    grTexDownloadTable(GR_TEXTABLE_NCC0, (void*)&t0);
    grTexDownloadTable(GR_TEXTABLE_NCC1, (void*)&t1);
    grTexNCCTable(1);
    const std::vector<uint8_t> yiq(16, 0x5A);
    grTexDownloadMipMapLevel(0, 0, 2, 2, 0, GR_TEXFMT_YIQ_422, GR_MIPMAPLEVELMASK_BOTH, (void*)yiq.data());
    ASSERT_NE(recordAt(0, 0), nullptr);
    EXPECT_EQ(levelTexels(recordAt(0, 0)->texture)[0], 0xFF323232u);
    grTexNCCTable(0);
    grTexDownloadTable(GR_TEXTABLE_NCC0, (void*)&other);
    EXPECT_EQ(levelTexels(reconvert()->texture)[0], 0xFF787878u);
    grTexDownloadTable(GR_TEXTABLE_NCC0, (void*)&t0);
    EXPECT_EQ(levelTexels(reconvert()->texture)[0], 0xFFC8C8C8u);
    grTexNCCTable(0);
}

// An 8 x 8 P_8 texture of index 0 downloaded to a TMU0 address under a red palette, whose ring
// copy is handed back in copyRed, then converted again under blue.
void copyRedThenConvertBlue(int32_t address, TexRecord** copyRed) {
    const std::vector<uint8_t> indexes(64, 0);
    setPalette(0xFFFF0000u);
    grTexDownloadMipMapLevel(0, address, 3, 3, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH, (void*)indexes.data());
    *copyRed = gTexVariantRing[0];
    ASSERT_NE(*copyRed, nullptr);
    setPalette(0xFF0000FFu);
    reconvert(0, address);
}

// New texels written over part of a palette texture by a download to another address: the
// copies converted from the old bytes are dead, and the texture converts again.
TEST_F(Download, NewTexelsUnderACopyKillIt) {
    TexRecord* copyA = nullptr;
    ASSERT_NO_FATAL_FAILURE(copyRedThenConvertBlue(1000, &copyA));
    download565(0, 1008, 2, texels16(16, 0x0101));   // bytes 1008 to 1039: index 1
    ASSERT_NE(recordAt(0, 1000), nullptr);           // it starts before them: not evicted
    EXPECT_EQ(copyA->format, TEX_FORMAT_INVALIDATED);
    setPalette(0xFFFF0000u);
    TexRecord* r = reconvert(0, 1000);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, copyA);
    const std::vector<uint32_t> texels = levelTexels(r->texture);
    ASSERT_EQ(texels.size(), 64u);
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[7], 0xFFFF0000u);
    EXPECT_EQ(texels[8], 0xFF000001u);   // rows 1 to 4 lie on the new bytes
    EXPECT_EQ(texels[39], 0xFF000001u);
    EXPECT_EQ(texels[40], 0xFFFF0000u);
}

// One byte downloaded at each edge of the 64 bytes of an 8 x 8 P_8 texture at 1000, after its
// copy under red was made and it was converted under blue: a byte over its last texel retires
// the copy (red converts again and shows the new byte there); the byte before or after its
// texels leaves the copy to be found.
TEST_F(Download, AByteOverTheLastTexelOfACopyRetiresIt) {
    const struct {
        const char* name;
        int32_t address;
        bool retires;
    } cases[] = {
        {"the byte before the texels", 999, false},
        {"the last texel's byte", 1063, true},
        {"the byte after the texels", 1064, false},
    };
    for (const auto& c : cases) {
        TexRecord* copyRed = nullptr;
        ASSERT_NO_FATAL_FAILURE(copyRedThenConvertBlue(1000, &copyRed));
        const uint8_t index1 = 1;
        grTexDownloadMipMapLevel(0, (FxU32)c.address, 0, 0, 0, GR_TEXFMT_RGB_332, GR_MIPMAPLEVELMASK_BOTH, (void*)&index1);
        ASSERT_NE(recordAt(0, 1000), nullptr) << c.name;
        EXPECT_EQ(copyRed->format == TEX_FORMAT_INVALIDATED, c.retires) << c.name;
        setPalette(0xFFFF0000u);
        const uint32_t copies = gTexVariantRingNext;
        TexRecord* r = reconvert(0, 1000);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r == copyRed, !c.retires) << c.name;
        EXPECT_EQ(gTexVariantRingNext - copies, c.retires ? 1u : 0u) << c.name;
        const std::vector<uint32_t> texels = levelTexels(r->texture);
        ASSERT_EQ(texels.size(), 64u) << c.name;
        EXPECT_EQ(texels[0], 0xFFFF0000u) << c.name;
        EXPECT_EQ(texels[63], c.retires ? 0xFF000001u : 0xFFFF0000u) << c.name;
        texRecordsDeleteAll();
    }
}

// The same, with the table holding the copy made under palette A (A, B, A again): the texture it
// shows stays a palette texture, bound without a download and converted again when the palette
// changes, as a texture of the table's own would be.
TEST_F(Download, NewTexelsUnderAHeldCopyLeaveItAPaletteTexture) {
    const std::vector<uint8_t> indexes(64, 0);
    setPalette(0xFFFF0000u);
    GrTexInfo info = {3, 3, 0, GR_TEXFMT_P_8, (void*)indexes.data()};
    grTexSource(0, 1000, GR_MIPMAPLEVELMASK_BOTH, &info);
    TexRecord* copyA = gTexVariantRing[0];
    ASSERT_NE(copyA, nullptr);
    setPalette(0xFF0000FFu);
    reconvert(0, 1000);
    setPalette(0xFFFF0000u);
    ASSERT_EQ(reconvert(0, 1000), copyA);
    download565(0, 1008, 2, texels16(16, 0x0101));   // bytes 1008 to 1039: index 1
    TexRecord* held = recordAt(0, 1000);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->format, GR_TEXFMT_P_8);
    const std::vector<uint8_t> gone(64, 7);   // what a download would bring: not the bytes in memory
    GrTexInfo bind = {3, 3, 0, GR_TEXFMT_P_8, (void*)gone.data()};
    grTexSource(0, 1000, GR_MIPMAPLEVELMASK_BOTH, &bind);
    EXPECT_EQ(texMemory()[1000], 0);   // bound as it is, nothing downloaded
    EXPECT_EQ(texMemory()[1008], 1);
    setPalette(0xFF0000FFu);
    TexRecord* r = reconvert(0, 1000);
    ASSERT_NE(r, nullptr);
    const std::vector<uint32_t> texels = levelTexels(r->texture);
    ASSERT_EQ(texels.size(), 64u);
    EXPECT_EQ(texels[0], 0xFF0000FFu);
    EXPECT_EQ(texels[8], 0xFF000001u);
    EXPECT_EQ(texels[40], 0xFF0000FFu);
    // No copy there shows the old bytes.
    for (uint32_t i = 0; i < TEX_VARIANT_RING_SLOTS; ++i) {
        TexRecord* c = gTexVariantRing[i];
        if (c != NULL && c->flatIndex == 1000 && c->format != TEX_FORMAT_INVALIDATED) {
            EXPECT_EQ(levelTexels(c->texture)[8], 0xFF000001u) << i;
        }
    }
}

// A download to an entry that holds a ring copy treats it as the texture there: a smaller level
// of it changes nothing, as for a texture converted in place, and a level of the same size is
// converted into it.
TEST_F(Download, ADownloadToAHeldCopyKeepsTheLargerLevel) {
    TexRecord* copyA = nullptr;
    ASSERT_NO_FATAL_FAILURE(copyRedThenConvertBlue(2000, &copyA));
    setPalette(0xFFFF0000u);
    ASSERT_EQ(reconvert(0, 2000), copyA);
    const std::vector<uint8_t> ones(16, 1);
    grTexDownloadMipMapLevel(0, 2000, 2, 3, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH, (void*)ones.data());
    TexRecord* r = recordAt(0, 2000);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->lod, 3);
    EXPECT_EQ(r->width, 8u);
    EXPECT_EQ(levelDesc(r->texture).Width, 8u);
    EXPECT_EQ(texMemory()[2000], 0);
    EXPECT_EQ(levelTexels(r->texture)[0], 0xFFFF0000u);
    IDirect3DTexture9* texture = r->texture;
    grTexDownloadMipMapLevel(0, 2000, 3, 3, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH, (void*)std::vector<uint8_t>(64, 1).data());
    ASSERT_EQ(recordAt(0, 2000), r);
    EXPECT_EQ(r->texture, texture);
    EXPECT_EQ(levelTexels(r->texture)[0], 0xFF000001u);
}

// A TMU1 palette texture at address 64 (flat index 25,000,064) whose table entry holds the ring
// copy made under palette red, as a variant hit leaves it; the palette is blue afterwards.
TexRecord* holdTmu1CopyOfRed() {
    const std::vector<uint8_t> zeros(16, 0);
    setPalette(0xFFFF0000u);
    GrTexInfo info = {2, 2, 0, GR_TEXFMT_P_8, (void*)zeros.data()};
    grTexSource(1, 64, GR_MIPMAPLEVELMASK_BOTH, &info);
    TexRecord* copyRed = gTexVariantRing[0];
    setPalette(0xFF0000FFu);
    reconvert(1, 64);
    setPalette(0xFFFF0000u);
    EXPECT_EQ(reconvert(1, 64), copyRed);
    setPalette(0xFF0000FFu);
    return copyRed;
}

const int64_t kTmu1Flat64 = TEX_TMU_SPAN + 64;

TEST_F(Download, AfterTheSpaceSwitchARecordKeepsOneTableEntry) {
    TexRecord* copyRed = holdTmu1CopyOfRed();
    ASSERT_NE(copyRed, nullptr);
    ASSERT_EQ(texRecordAt(kTmu1Flat64), copyRed);
    // In the shared space TMU1 address 64 is flat index 64: a texture of its own is made there
    // from other texels (index 1), and converted again when red comes back.
    grEnable(GR_TEXTURE_UMA_EXT);
    const std::vector<uint8_t> ones(16, 1);
    GrTexInfo info = {2, 2, 0, GR_TEXFMT_P_8, (void*)ones.data()};
    grTexSource(1, 64, GR_MIPMAPLEVELMASK_BOTH, &info);
    ASSERT_NE(texRecordAt(64), nullptr);
    setPalette(0xFFFF0000u);
    TexRecord* r = reconvert(1, 64);
    const bool shared = texRecordAt(64) == texRecordAt(kTmu1Flat64);
    if (shared) {
        texRecordStore(64, NULL);   // one owner, so that the shutdown frees it once
    }
    ASSERT_FALSE(shared);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r, texRecordAt(64));
    EXPECT_EQ(levelTexels(r->texture)[0], 0xFF000001u);         // its own texels
    EXPECT_EQ(levelTexels(copyRed->texture)[0], 0xFFFF0000u);   // the old entry keeps its own
    // A close and an open leave each entry its own record with a texture; the shutdown in
    // TearDown deletes each once.
    grSstWinClose(0);
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)textureTestWindow(), 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1),
              FXTRUE);
    ASSERT_NE(texRecordAt(64), nullptr);
    ASSERT_NE(texRecordAt(kTmu1Flat64), nullptr);
    EXPECT_NE(texRecordAt(64), texRecordAt(kTmu1Flat64));
    EXPECT_EQ(levelTexels(texRecordAt(64)->texture)[0], 0xFF000001u);
    EXPECT_EQ(levelTexels(texRecordAt(kTmu1Flat64)->texture)[0], 0xFFFF0000u);
    grDisable(GR_TEXTURE_UMA_EXT);
}

TEST_F(Download, ARingSlotHeldAtItsOldIndexStaysLive) {
    TexRecord* copyRed = holdTmu1CopyOfRed();
    ASSERT_NE(copyRed, nullptr);
    ASSERT_EQ(gTexVariantRing[0], copyRed);
    grEnable(GR_TEXTURE_UMA_EXT);
    gTexVariantRingNext = 0;   // the ring has come round to the slot
    const std::vector<uint8_t> ones(16, 1);
    grTexDownloadMipMapLevel(0, 5000, 2, 2, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH, (void*)ones.data());
    EXPECT_EQ(gTexVariantRing[0], copyRed);
    EXPECT_EQ(texRecordAt(kTmu1Flat64), copyRed);
    EXPECT_EQ(copyRed->tmu, 1);
    EXPECT_EQ(copyRed->startAddress, 64);
    EXPECT_EQ(levelTexels(copyRed->texture)[0], 0xFFFF0000u);
    ASSERT_NE(gTexVariantRing[1], nullptr);   // the copy went to the next slot
    EXPECT_EQ(gTexVariantRing[1]->startAddress, 5000);
    grDisable(GR_TEXTURE_UMA_EXT);
}

TEST_F(Download, RingWrapsAndNeverTakesALiveSlot) {
    const std::vector<uint8_t> indexes(16, 0);
    setPalette(0xFF00FF00u);
    grTexDownloadMipMapLevel(0, 5000, 2, 2, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH, (void*)indexes.data());
    TexRecord* live = recordAt(0, 5000);
    ASSERT_NE(live, nullptr);
    TexRecord* firstCopy = gTexVariantRing[0];
    gTexVariantRing[0] = NULL;
    texRecordDelete(firstCopy);

    // Slot 999 and then slot 0 hold a record the table points at: the copy goes to slot 1.
    gTexVariantRing[999] = live;
    gTexVariantRing[0] = live;
    gTexVariantRingNext = 999;
    grTexDownloadMipMapLevel(0, 0, 2, 2, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH, (void*)indexes.data());
    EXPECT_EQ(gTexVariantRing[999], live);   // the live slot was skipped, up to the end: no copy
    EXPECT_EQ(gTexVariantRingNext, 1000u);
    grTexDownloadMipMapLevel(0, 0, 2, 2, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH, (void*)indexes.data());
    EXPECT_EQ(gTexVariantRing[0], live);
    ASSERT_NE(gTexVariantRing[1], nullptr);
    EXPECT_EQ(gTexVariantRing[1]->startAddress, 0);
    EXPECT_EQ(gTexVariantRingNext, 2u);
    gTexVariantRing[0] = gTexVariantRing[999] = NULL;   // the table owns that record
}

TEST_F(Download, HostileArgumentsStayInsideTheArrays) {
    const std::vector<uint32_t> big(2048 * 2048, 0xFF123456u);
    const struct {
        const char* name;
        int tmu;
        int32_t address, lod, start, end;
        int made;
        int64_t flat;
    } cases[] = {
        {"LOD 11 at the last address", 0, 49999999, 11, 0, -1, 1, 49999999},
        {"address past the space", 0, 60000000, 3, 0, -1, 1, 49999999},
        {"TMU1 past its space", 1, 30000000, 3, 0, -1, 1, 49999999},
        {"huge end row", 0, 4096, 3, 0, 100000, 1, 4096},
        {"start row below 0", 0, 8192, 3, -5, 3, 0, 8192},
        {"start row above the end row", 0, 8192, 3, 5, 3, 0, 8192},
        {"start row past the level", 0, 8192, 3, 9, -1, 0, 8192},
        {"end row below -1", 0, 8192, 3, 0, -7, 0, 8192},
        {"TMU 2", 2, 0, 3, 0, -1, 0, 0},
        {"TMU -1", -1, 0, 3, 0, -1, 0, 0},
    };
    for (const auto& c : cases) {
        grTexDownloadMipMapLevelPartial(c.tmu, (FxU32)c.address, c.lod, c.lod, 0, GR_TEXFMT_ARGB_8888, GR_MIPMAPLEVELMASK_BOTH,
                                        (void*)big.data(), c.start, c.end);
        EXPECT_EQ(texRecordAt(c.flat) != NULL, c.made != 0) << c.name;
    }
    EXPECT_EQ(texMemory()[49999999], 0x56);   // the one byte of the level that fits
    TexRecord* r = texRecordAt(49999999);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(levelDesc(r->texture).Width, 8u);   // the last download there was LOD 3
    // In the shared space a TMU1 address outside it is ignored.
    gTextureUMA = 1;
    grTexDownloadMipMapLevel(1, 50000000, 3, 3, 0, GR_TEXFMT_ARGB_8888, GR_MIPMAPLEVELMASK_BOTH, (void*)big.data());
    grTexDownloadMipMapLevel(1, (FxU32)-1, 3, 3, 0, GR_TEXFMT_ARGB_8888, GR_MIPMAPLEVELMASK_BOTH, (void*)big.data());
    gTextureUMA = 0;
    EXPECT_EQ(texRecordAt(0), nullptr);
    // A NULL info does nothing.
    grTexDownloadMipMap(0, 0, GR_MIPMAPLEVELMASK_BOTH, NULL);
    EXPECT_EQ(texRecordAt(0), nullptr);
}

TEST_F(Download, PartialRowsCopyOnlyThoseRows) {
    std::vector<uint16_t> level = texels16(64 * 64, kRed565);
    download565(0, 0, 6, level);
    const std::vector<uint16_t> rows = texels16(64 * 16, kGreen565);
    grTexDownloadMipMapLevelPartial(0, 0, 6, 6, 0, GR_TEXFMT_RGB_565, GR_MIPMAPLEVELMASK_BOTH, (void*)rows.data(), 16, 31);
    const uint16_t* memory = (const uint16_t*)texMemory();
    EXPECT_EQ(memory[15 * 64], kRed565);
    EXPECT_EQ(memory[16 * 64], kGreen565);
    EXPECT_EQ(memory[31 * 64 + 63], kGreen565);
    EXPECT_EQ(memory[32 * 64], kRed565);
    const std::vector<uint32_t> texels = levelTexels(recordAt(0, 0)->texture);
    EXPECT_EQ(texels[15 * 64], 0xFFFF0000u);
    EXPECT_EQ(texels[16 * 64], 0xFF00FF00u);
    EXPECT_EQ(texels[32 * 64], 0xFFFF0000u);
    // A compressed level takes whole block rows: rows 5 to 6 of a DXT1 level copy block row 1.
    std::vector<uint8_t> blocks(16 * 16 / 2, 0x11);
    grTexDownloadMipMapLevel(0, 100000, 4, 4, 0, GR_TEXFMT_ARGB_CMP_DXT1, GR_MIPMAPLEVELMASK_BOTH, blocks.data());
    std::vector<uint8_t> row(64, 0x22);
    grTexDownloadMipMapLevelPartial(0, 100000, 4, 4, 0, GR_TEXFMT_ARGB_CMP_DXT1, GR_MIPMAPLEVELMASK_BOTH, row.data(), 5, 6);
    const uint8_t* bytes = texMemory() + 100000;
    EXPECT_EQ(bytes[31], 0x11);
    EXPECT_EQ(bytes[32], 0x22);
    EXPECT_EQ(bytes[63], 0x22);
    EXPECT_EQ(bytes[64], 0x11);
    EXPECT_EQ(levelDesc(recordAt(0, 100000)->texture).Format, D3DFMT_DXT1);
}

TEST_F(Download, AlphaRepairConvertsOnceMore) {
    // ARGB1555 with the key on: one keyed texel, the others with their alpha bit clear (ratio
    // above 0.99 on 256 texels): mode 1 makes them opaque. Half of them clear: mode 2 gives them
    // the constant colour's alpha. A few clear (5 %): no repair.
    const struct { int clear; int32_t alphaFix; uint32_t alpha; } cases[] = {
        {255, 1, 0xFF}, {128, 2, 0x40}, {13, 0, 0x00},
    };
    grChromakeyValue(0x0000FF);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    grConstantColorValue(0x40000000);
    for (const auto& c : cases) {
        std::vector<uint16_t> level = texels16(256, 0xFFFF);
        for (int i = 1; i <= c.clear; ++i) {
            level[i] = 0x7FE0;   // yellow, alpha bit clear
        }
        level[0] = 0x801F;       // the key
        grTexDownloadMipMapLevel(0, 0, 4, 4, 0, GR_TEXFMT_ARGB_1555, GR_MIPMAPLEVELMASK_BOTH, level.data());
        TexRecord* r = recordAt(0, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->alphaFix, c.alphaFix) << c.clear;
        const std::vector<uint32_t> texels = levelTexels(r->texture);
        EXPECT_EQ(texels[0] >> 24, 0u) << c.clear;
        EXPECT_EQ(texels[1] >> 24, c.alpha) << c.clear;
        EXPECT_EQ(texels[255] >> 24, 0xFFu) << c.clear;   // cleared and repaired, or opaque white
        EXPECT_EQ(gTexAlphaFix, 0);
        EXPECT_EQ(gTexRedownload, 0);
    }
}

TEST_F(Download, CompressedLevelsUnderABlockGetATexture) {
    const std::vector<uint8_t> blocks(64, 0);
    for (int32_t lod = 0; lod <= 3; ++lod) {
        grTexDownloadMipMapLevel(0, 1000 * (lod + 1), lod, lod, 0, GR_TEXFMT_ARGB_CMP_DXT1, GR_MIPMAPLEVELMASK_BOTH,
                                 (void*)blocks.data());
        TexRecord* r = recordAt(0, 1000 * (lod + 1));
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->texture, nullptr) << lod;
        const D3DSURFACE_DESC d = levelDesc(r->texture);
        EXPECT_EQ(d.Format, D3DFMT_DXT1) << lod;
        EXPECT_GE(d.Width, r->width) << lod;
    }
}

TEST_F(Download, HostModeConvertsOnlyTheRowsNamed) {
    // Texture memory changes under every row; a partial download of rows 16 to 31 then converts
    // those rows only in host mode 1, and the whole level otherwise.
    for (int32_t hostMode : {1, 0}) {
        gHostMode = hostMode;
        download565(0, 0, 6, texels16(64 * 64, kRed565));
        uint16_t* memory = (uint16_t*)texMemory();
        for (int i = 0; i < 64 * 64; ++i) {
            memory[i] = kGreen565;
        }
        const std::vector<uint16_t> rows = texels16(64 * 16, kGreen565);
        grTexDownloadMipMapLevelPartial(0, 0, 6, 6, 0, GR_TEXFMT_RGB_565, GR_MIPMAPLEVELMASK_BOTH, (void*)rows.data(), 16, 31);
        const std::vector<uint32_t> texels = levelTexels(recordAt(0, 0)->texture);
        ASSERT_EQ(texels.size(), 64u * 64u);
        EXPECT_EQ(texels[16 * 64], 0xFF00FF00u) << hostMode;
        EXPECT_EQ(texels[0], hostMode == 1 ? 0xFFFF0000u : 0xFF00FF00u) << hostMode;
        EXPECT_EQ(texels[32 * 64], hostMode == 1 ? 0xFFFF0000u : 0xFF00FF00u) << hostMode;
        texRecordsDeleteAll();
    }
    gHostMode = 0;
}

TEST_F(Download, TheCurrentSourceIsBoundAgainAfterItsDownload) {
    download565(1, 0, 2, texels16(16, kRed565));
    GrTexInfo info = {2, 2, 0, GR_TEXFMT_RGB_565, NULL};
    grTexSource(1, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    IDirect3DTexture9* before = recordAt(1, 0)->texture;
    download565(1, 0, 3, texels16(64, kGreen565));   // a larger level: a new texture
    IDirect3DTexture9* after = recordAt(1, 0)->texture;
    EXPECT_NE(after, before);
    IDirect3DBaseTexture9* bound = NULL;
    gDevice->GetTexture(0, &bound);
    EXPECT_EQ(bound, (IDirect3DBaseTexture9*)after);
    if (bound != NULL) {
        bound->Release();
    }
}

TEST_F(Download, MissingHostTexelsConvertFromTextureMemory) {
    uint16_t* memory = (uint16_t*)(texMemory() + 40000);
    for (int i = 0; i < 16; ++i) {
        memory[i] = kGreen565;
    }
    void* const unreadable[] = {NULL, (void*)16};
    int32_t address = 40000;
    for (void* data : unreadable) {
        grTexDownloadMipMapLevel(0, (FxU32)address, 2, 2, 0, GR_TEXFMT_RGB_565, GR_MIPMAPLEVELMASK_BOTH, data);
        TexRecord* r = recordAt(0, address);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(levelTexels(r->texture)[15], 0xFF00FF00u);
        EXPECT_EQ(memory[0], kGreen565);
    }
}

int gCreateCalls;
IDirect3DTexture9* failingCreate(uint32_t, uint32_t, int32_t) {
    ++gCreateCalls;
    return NULL;
}
// A texture of another size than asked for.
IDirect3DTexture9* wrongSizeCreate(uint32_t width, uint32_t height, int32_t format) {
    ++gCreateCalls;
    return texCreateRecordTexture(width * 2, height, format);
}

TEST_F(Download, AFailedCreateLeavesARecordWithoutTextureAndOneAttemptPerSource) {
    IDirect3DTexture9* (*const seams[])(uint32_t, uint32_t, int32_t) = {failingCreate, wrongSizeCreate};
    for (auto seam : seams) {
        gCreateCalls = 0;
        gTexCreateTexture = seam;
        std::vector<uint16_t> data = texels16(16, kRed565);
        GrTexInfo info = {2, 2, 0, GR_TEXFMT_RGB_565, data.data()};
        grTexSource(0, 700, GR_MIPMAPLEVELMASK_BOTH, &info);   // no record: one download, bound as none
        EXPECT_EQ(gCreateCalls, 1);
        TexRecord* r = recordAt(0, 700);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->texture, nullptr);
        EXPECT_EQ(gState.texSourceAddress[0], 700);
        IDirect3DBaseTexture9* bound = (IDirect3DBaseTexture9*)1;
        gDevice->GetTexture(1, &bound);
        EXPECT_EQ(bound, nullptr);
        grTexSource(0, 700, GR_MIPMAPLEVELMASK_BOTH, &info);   // the record is there: no new download
        EXPECT_EQ(gCreateCalls, 1);
        // The next open makes the texture.
        gTexCreateTexture = texCreateRecordTexture;
        grSstWinClose(0);
        ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)textureTestWindow(), 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1),
                  FXTRUE);
        r = recordAt(0, 700);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(levelTexels(r->texture)[0], 0xFFFF0000u);
        texRecordsDeleteAll();
    }
}

// The bound texture loses its level: a new size whose texture cannot be made leaves the stage
// sampling nothing, never the old texels the record no longer holds.
TEST_F(Download, ABoundRecordWhoseNewTextureFailsIsBoundAsNone) {
    IDirect3DTexture9* (*const seams[])(uint32_t, uint32_t, int32_t) = {failingCreate, wrongSizeCreate};
    for (auto seam : seams) {
        std::vector<uint16_t> data = texels16(16, kRed565);
        GrTexInfo info = {2, 2, 0, GR_TEXFMT_RGB_565, data.data()};
        grTexSource(0, 900, GR_MIPMAPLEVELMASK_BOTH, &info);
        IDirect3DBaseTexture9* bound = NULL;
        gDevice->GetTexture(1, &bound);
        ASSERT_NE(bound, nullptr);
        bound->Release();
        gTexCreateTexture = seam;
        download565(0, 900, 3, texels16(64, kGreen565));
        TexRecord* r = recordAt(0, 900);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->texture, nullptr);
        EXPECT_EQ(gState.texSourceAddress[0], 900);
        bound = (IDirect3DBaseTexture9*)1;
        gDevice->GetTexture(1, &bound);
        EXPECT_EQ(bound, nullptr);
        if (bound != NULL && bound != (IDirect3DBaseTexture9*)1) {
            bound->Release();
        }
        gTexCreateTexture = texCreateRecordTexture;
        texRecordsDeleteAll();
    }
}

TEST_F(Download, CloseReleasesTexturesOpenRemakesThemShutdownDeletes) {
    download565(0, 0, 3, texels16(64, kRed565));
    download565(1, 64, 3, texels16(64, kGreen565));
    const std::vector<uint8_t> indexes(16, 0);
    setPalette(0xFFFF0000u);
    grTexDownloadMipMapLevel(0, 1000, 2, 2, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH, (void*)indexes.data());
    setPalette(0xFF0000FFu);
    grTexDownloadMipMapLevel(0, 2000, 2, 2, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH, (void*)indexes.data());
    // Point address 1000 at its ring copy, as a variant hit does.
    TexRecord* copy = gTexVariantRing[0];
    ASSERT_NE(copy, nullptr);
    TexRecord* own = recordAt(0, 1000);
    texRecordStore(texFlatIndex(0, 1000), copy);
    texRecordDelete(own);

    grSstWinClose(0);
    EXPECT_EQ(recordAt(0, 0)->texture, nullptr);
    EXPECT_EQ(recordAt(1, 64)->texture, nullptr);
    EXPECT_EQ(copy->texture, nullptr);
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)textureTestWindow(), 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1),
              FXTRUE);
    EXPECT_EQ(levelTexels(recordAt(0, 0)->texture)[0], 0xFFFF0000u);
    EXPECT_EQ(levelTexels(recordAt(1, 64)->texture)[0], 0xFF00FF00u);
    EXPECT_EQ(recordAt(0, 1000), copy);   // the ring copy became the table's own record
    EXPECT_EQ(copy->ringCopy, 0);
    EXPECT_NE(copy->texture, nullptr);
    EXPECT_NE(recordAt(0, 2000)->texture, nullptr);
    // The old copies are gone; the two palette textures were copied again as they converted.
    ASSERT_NE(gTexVariantRing[0], nullptr);
    ASSERT_NE(gTexVariantRing[1], nullptr);
    EXPECT_NE(gTexVariantRing[0], copy);
    EXPECT_EQ(gTexVariantRing[0]->startAddress, 1000);
    EXPECT_EQ(gTexVariantRing[1]->startAddress, 2000);
    EXPECT_EQ(gTexVariantRing[2], nullptr);
    EXPECT_EQ(gTexVariantRingNext, 2u);

    grGlideShutdown();
    EXPECT_EQ(gDevice, nullptr);
    EXPECT_EQ(texRecordNextIndex(0), -1);
    grGlideInit();
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)textureTestWindow(), 0x80000007u, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1),
              FXTRUE);
}

// Bytes in use in every heap of the process.
size_t heapBytesInUse() {
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    size_t total = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        if (!HeapLock(heaps[i])) {
            continue;
        }
        PROCESS_HEAP_ENTRY e;
        e.lpData = NULL;
        while (HeapWalk(heaps[i], &e)) {
            if ((e.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
                total += e.cbData;
            }
        }
        HeapUnlock(heaps[i]);
    }
    return total;
}

// A host that closes and starts again with grGlideInit, never calling grGlideShutdown: the
// records the table and the ring held are freed, not dropped.
TEST_F(Download, GlideInitFreesTheRecordsItClears) {
    const std::vector<uint8_t> indexes(16, 0);
    auto cycle = [&] {
        for (int32_t i = 0; i < 60; ++i) {
            smallRecord(100000 + i * 64);
            setPalette(0xFF000000u | (uint32_t)i);
            grTexDownloadMipMapLevel(0, (FxU32)(500000 + i * 64), 2, 2, 0, GR_TEXFMT_P_8, GR_MIPMAPLEVELMASK_BOTH,
                                     (void*)indexes.data());
        }
        grSstWinClose(0);
        grGlideInit();
        EXPECT_EQ(texRecordNextIndex(0), -1);
        EXPECT_EQ(gTexVariantRing[0], nullptr);
        ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)textureTestWindow(), 0x80000007u, 0, GR_COLORFORMAT_ARGB,
                               GR_ORIGIN_UPPER_LEFT, 2, 1),
                  FXTRUE);
    };
    cycle();
    const size_t before = heapBytesInUse();
    cycle();
    cycle();
    const size_t grown = heapBytesInUse() - before;
    // 180 records a cycle (60 of each kind and 60 ring copies) would be 490 KB over two.
    EXPECT_LT(grown, 2u * 180u * sizeof(TexRecord) / 4) << grown;
}

}  // namespace
