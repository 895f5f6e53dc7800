// Texture binding on a real device: grTexSource's stale and other-TMU rules as a table, its
// refusals, multibase, the table downloads' ranges and host reads, the sampler setters, the
// detail constant, the state restore's re-bind and the draw path's re-check of bound records.
#include "texture_device.h"
#include "device/batch.h"
#include "device/probes.h"
#include "render/draw.h"
#include "texture/binding.h"
#include <windows.h>

namespace {

// GetTexture hands back an added reference, so it is given up again before returning. The result
// is a borrowed pointer for comparing with a record's texture; it must not be released by the
// caller, and it is NULL when the stage is empty.
IDirect3DBaseTexture9* stageTexture(DWORD stage) {
    IDirect3DBaseTexture9* t = NULL;
    gDevice->GetTexture(stage, &t);
    if (t != NULL) {
        t->Release();   // the stage keeps its own reference
    }
    return t;
}

DWORD samplerState(DWORD stage, D3DSAMPLERSTATETYPE type) {
    // The starting value matches none of the states the tests expect, so a failed read shows up as
    // a mismatch.
    DWORD v = 0xDEADBEEF;
    gDevice->GetSamplerState(stage, type, &v);
    return v;
}

// Downloads a single 4 x 4 level (LOD 2 as both this level and the largest, aspect 0), so data
// must hold 16 texels of the format: 32 bytes for the 16-bit ones. The signed address passes
// through the unsigned parameter unchanged in its bits.
void download(int tmu, int32_t address, int32_t format, const void* data) {
    grTexDownloadMipMapLevel(tmu, (FxU32)address, 2, 2, 0, format, GR_MIPMAPLEVELMASK_BOTH, (void*)data);
}

using Binding = TextureDevice;

TEST_F(Binding, SourceStaleAndFallbackRules) {
    // Records present before the call (TMU, address, format), the call, and what it must do:
    // the stage bound to which record's texture (or the blank texture), the address recorded,
    // whether the host's texels were downloaded (texture memory at the address takes them).
    struct Made { int tmu; int32_t address; int32_t format; };
    struct Case {
        const char* name;
        std::vector<Made> made;
        int tmu;
        int32_t address, format;
        int boundTmu;   // TMU of the record whose texture the stage holds; -1: none
        int32_t boundAddress;
        int32_t recorded;
        uint16_t memory;   // first texel in texture memory at the call's address afterwards
    };
    const int32_t rgb = GR_TEXFMT_RGB_565, argb = GR_TEXFMT_ARGB_4444;
    // The third row traced: a record of TMU1 sits at 5000 and TMU0 asks for 5000. TMU1's texture
    // is bound, the recorded address becomes 0 rather than 5000, and TMU0's own memory at 5000
    // stays 0 because nothing was downloaded there. In the fifth row the address is 0, so TMU1's
    // record is passed over and TMU0 gets a record of its own from the host's texels.
    const Case cases[] = {
        {"TMU1 at 0, same format", {{1, 0, rgb}}, 1, 0, rgb, 1, 0, 0, 0x1111},
        {"TMU0 at 0, same format", {{0, 0, rgb}}, 0, 0, rgb, 0, 0, 0, 0x1111},
        {"other TMU at 5000", {{1, 5000, rgb}}, 0, 5000, rgb, 1, 5000, 0, 0},
        {"TMU1 falls back on TMU0", {{0, 5000, rgb}}, 1, 5000, rgb, 0, 5000, 0, 0},
        {"at 0 the other TMU is not asked", {{1, 0, rgb}}, 0, 0, rgb, 0, 0, 0, 0x2222},
        {"nothing there: downloaded", {}, 0, 300, rgb, 0, 300, 300, 0x2222},
        {"another format: stale, re-downloaded", {{0, 300, rgb}}, 0, 300, argb, 0, 300, 300, 0x2222},
        {"FXT1 binds whatever is there", {{0, 300, rgb}}, 0, 300, GR_TEXFMT_ARGB_CMP_FXT1, 0, 300, 300, 0x1111},
    };
    // Two different fills let the first texel in memory tell who wrote it: 0x1111 is the earlier
    // download, 0x2222 the one made by grTexSource, and 0 means neither touched that TMU's memory.
    const std::vector<uint16_t> before = texels16(16, 0x1111), host = texels16(16, 0x2222);
    for (const Case& c : cases) {
        for (const Made& m : c.made) {
            download(m.tmu, m.address, m.format, before.data());
        }
        // A marker no row expects. Without it, the rows that expect a recorded 0 would also pass
        // if grTexSource left the field alone.
        gState.texSourceAddress[c.tmu] = -12345;
        GrTexInfo info = {2, 2, 0, c.format, (void*)host.data()};
        grTexSource(c.tmu, (FxU32)c.address, GR_MIPMAPLEVELMASK_BOTH, &info);
        TexRecord* r = recordAt(c.boundTmu, c.boundAddress);
        ASSERT_NE(r, nullptr) << c.name;
        // The stages are crossed: TMU0 draws through stage 1 and TMU1 through stage 0. The stage
        // follows the TMU of the call, even when the texture comes from the other TMU's record.
        EXPECT_EQ(stageTexture(1 - c.tmu), (IDirect3DBaseTexture9*)r->texture) << c.name;
        EXPECT_EQ(gState.texSourceAddress[c.tmu], c.recorded) << c.name;
        EXPECT_EQ(gState.texSourceSet, 1u) << c.name;
        EXPECT_EQ(gTexStateDirty[c.tmu], 1) << c.name;
        const uint16_t* memory = (const uint16_t*)(texMemory() + texFlatIndex(c.tmu, c.address));
        EXPECT_EQ(memory[0], c.memory) << c.name;
        // Rows share the records and the texture memory, so both are emptied before the next one.
        // 8192 bytes from each TMU's start cover the highest address used, 5000 plus 32 bytes; a
        // leftover 0x1111 would break the rows that expect 0.
        texRecordsDeleteAll();
        memset(texMemory(), 0, 8192);
        memset(texMemory() + TEX_TMU_SPAN, 0, 8192);
    }
}

TEST_F(Binding, AStaleRecordBindsWithoutAnotherDownload) {
    const std::vector<uint16_t> first = texels16(16, 0x1111), second = texels16(16, 0x2222), third = texels16(16, 0x3333);
    download(0, 300, GR_TEXFMT_RGB_565, first.data());
    GrTexInfo info = {2, 2, 0, GR_TEXFMT_ARGB_4444, (void*)second.data()};
    // The format differs from the record's, so this call downloads the second texels, gives the
    // record the new format and marks it stale.
    grTexSource(0, 300, GR_MIPMAPLEVELMASK_BOTH, &info);
    TexRecord* r = recordAt(0, 300);
    EXPECT_EQ(r->stale, 1);
    EXPECT_EQ(r->format, GR_TEXFMT_ARGB_4444);
    info.format = GR_TEXFMT_ARGB_1555;
    info.data = (void*)third.data();
    // A third format meets a record that is already stale. It is bound as it stands: memory keeps
    // 0x2222 instead of taking 0x3333, and the record keeps the 4444 format of the call before.
    grTexSource(0, 300, GR_MIPMAPLEVELMASK_BOTH, &info);
    EXPECT_EQ(((const uint16_t*)(texMemory() + 300))[0], 0x2222);
    EXPECT_EQ(r->format, GR_TEXFMT_ARGB_4444);
    EXPECT_EQ(stageTexture(1), (IDirect3DBaseTexture9*)r->texture);
}

TEST_F(Binding, SourceRefusesAndRewritesThe6666Format) {
    const std::vector<uint8_t> indexes(16, 3);
    GrTexInfo info = {2, 2, 0, GR_TEXFMT_P_8_6666_EXT, (void*)indexes.data()};
    // The caller's own structure is rewritten to P_8 here, and the record is made under that
    // format too.
    grTexSource(0, 64, GR_MIPMAPLEVELMASK_BOTH, &info);
    EXPECT_EQ(info.format, GR_TEXFMT_P_8);
    ASSERT_NE(recordAt(0, 64), nullptr);
    EXPECT_EQ(recordAt(0, 64)->format, GR_TEXFMT_P_8);

    // With separate spaces the flat index must fall in 0 to 49,999,999 and TMU1 starts at
    // 25,000,000: 30,000,000 would land at 55,000,000 and -25,000,001 at -1. With the shared space
    // the address itself must lie in that range, whichever TMU asks.
    const struct { int tmu; int32_t address; int32_t uma; } refused[] = {
        {0, 50000000, 0}, {0, -1, 0}, {1, 30000000, 0}, {1, -25000001, 0}, {2, 0, 0}, {-1, 0, 0}, {1, 50000000, 1}, {1, -5, 1},
    };
    for (const auto& c : refused) {
        gTextureUMA = c.uma;
        // Both TMUs get the marker, so a refused call that writes to the wrong TMU is noticed as
        // well.
        gState.texSourceAddress[0] = gState.texSourceAddress[1] = 77;
        info.format = GR_TEXFMT_RGB_565;
        grTexSource(c.tmu, (FxU32)c.address, GR_MIPMAPLEVELMASK_BOTH, &info);
        EXPECT_EQ(gState.texSourceAddress[0], 77) << c.tmu << " " << c.address;
        EXPECT_EQ(gState.texSourceAddress[1], 77) << c.tmu << " " << c.address;
    }
    gTextureUMA = 1;
    grTexSource(1, 30000000, GR_MIPMAPLEVELMASK_BOTH, &info);   // the shared space reaches it
    EXPECT_EQ(gState.texSourceAddress[1], 30000000);
    EXPECT_NE(texRecordAt(30000000), nullptr);
    gTextureUMA = 0;
    grTexSource(0, 0, GR_MIPMAPLEVELMASK_BOTH, NULL);
    grTexSource(0, 0, GR_MIPMAPLEVELMASK_BOTH, (GrTexInfo*)16);
    EXPECT_EQ(texRecordAt(0), nullptr);
}

TEST_F(Binding, MultibaseBindsOneRange) {
    const std::vector<uint16_t> host = texels16(256 * 256, 0x1234);
    grTexMultibase(0, FXTRUE);
    GrTexInfo info = {0, 8, 0, GR_TEXFMT_RGB_565, (void*)host.data()};
    grTexSource(0, 4096, GR_MIPMAPLEVELMASK_BOTH, &info);   // no record: only the address
    EXPECT_EQ(gState.texSourceAddress[0], 4096);
    EXPECT_EQ(recordAt(0, 4096), nullptr);
    // A plain grTexSource in multibase mode leaves no range bound, which -1 stands for.
    EXPECT_EQ(gTexMultibaseLod[0], -1);

    const FxU32 addresses[] = {0, 200000, 300000, 400000};
    const GrTexBaseRange_t ranges[] = {GR_TEXBASE_256, GR_TEXBASE_128, GR_TEXBASE_64, GR_TEXBASE_32_TO_1};
    for (int i = 0; i < 4; ++i) {
        // The first call binds the 256 range, LOD 8. The info's small LOD of 0 is not above 8, so
        // the three smaller ranges that follow leave that binding and its address in place.
        grTexMultibaseAddress(0, ranges[i], addresses[i], GR_MIPMAPLEVELMASK_BOTH, &info);
    }
    EXPECT_EQ(gState.texSourceAddress[0], 0);   // only the first range
    EXPECT_EQ(gTexMultibaseLod[0], 8);
    EXPECT_EQ(gTexMultibaseBound[0], 1u);
    // A range with a larger small LOD than the bound range's size is bound instead.
    info.smallLodLog2 = 9;
    // Now the small LOD is 9, above the bound range's 8, so the 64 range takes over and the bound
    // LOD becomes 6.
    grTexMultibaseAddress(0, GR_TEXBASE_64, 500000, GR_MIPMAPLEVELMASK_BOTH, &info);
    EXPECT_EQ(gState.texSourceAddress[0], 500000);
    EXPECT_EQ(gTexMultibaseLod[0], 6);
    // Outside multibase mode and for TMUs outside 0..1 nothing happens.
    grTexMultibase(0, FXFALSE);
    grTexMultibaseAddress(0, GR_TEXBASE_256, 600000, GR_MIPMAPLEVELMASK_BOTH, &info);
    EXPECT_EQ(gState.texSourceAddress[0], 500000);
    grTexMultibase(5, FXTRUE);
    grTexMultibase(-1, FXTRUE);
    // TMU0's mode was switched off above, so both mode fields must still read 0: a TMU of 5 or -1
    // must not spill into either of them.
    grTexMultibaseAddress(-1, GR_TEXBASE_256, 600000, GR_MIPMAPLEVELMASK_BOTH, &info);
    EXPECT_EQ(gState.texMultibase[0], 0u);
    EXPECT_EQ(gState.texMultibase[1], 0u);
}

TEST_F(Binding, TableDownloadRangesAndHostReads) {
    uint32_t data[256];
    for (int i = 0; i < 256; ++i) {
        // Each entry is distinct and not 0, so a copied entry can be told from a cleared one and
        // from one copied to the wrong place.
        data[i] = 0xA0000000u + (uint32_t)i;
    }
    // The last two columns are the entries that must change, after clamping to 0..255: 250..300
    // writes 250 to 255. A first of 1 with a last of 0 is an empty range, for a reversed request
    // or one wholly outside the table.
    const struct { int start, end, first, last; } ranges[] = {
        {250, 300, 250, 255}, {-5, 3, 0, 3}, {10, 5, 1, 0}, {0, 255, 0, 255}, {300, 400, 1, 0}, {-9, -1, 1, 0},
    };
    for (const auto& c : ranges) {
        memset(gTexPalette, 0, sizeof(gTexPalette));
        gTexStateDirty[0] = gTexStateDirty[1] = 0;
        grTexDownloadTablePartial(GR_TEXTABLE_PALETTE, data, c.start, c.end);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(gTexPalette[i], (i >= c.first && i <= c.last) ? data[i] : 0u) << c.start << ".." << c.end << " entry " << i;
        }
        // Both TMUs are marked dirty and the table types are set even when the range comes out
        // empty.
        EXPECT_EQ(gTexStateDirty[0] + gTexStateDirty[1], 2);
        EXPECT_EQ(gTexTableType, (uint32_t)GR_TEXTABLE_PALETTE);
        EXPECT_EQ(gTexPaletteType, (uint32_t)GR_TEXTABLE_PALETTE);
    }
    // Only the entries named are read: entries 250 to 255 sit at the start of a readable page
    // whose predecessor cannot be read.
    uint8_t* pages = (uint8_t*)VirtualAlloc(NULL, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(pages, nullptr);
    DWORD old = 0;
    VirtualProtect(pages, 4096, PAGE_NOACCESS, &old);
    uint32_t* tail = (uint32_t*)(pages + 4096);
    for (int i = 0; i < 6; ++i) {
        tail[i] = 0xC0000000u + (uint32_t)i;
    }
    // The download takes a pointer to entry 0 of the host's table, not to the first entry copied.
    // Moving back 250 entries (1000 bytes) puts entry 250 at tail[0] and leaves entries 0 to 249
    // in the unreadable page.
    const uint32_t* shifted = tail - 250;
    grTexDownloadTablePartial(GR_TEXTABLE_PALETTE_6666_EXT, (void*)shifted, 250, 255);
    EXPECT_EQ(gTexPalette[250], 0xC0000000u);
    EXPECT_EQ(gTexPalette[255], 0xC0000005u);
    EXPECT_EQ(gTexTableType, (uint32_t)GR_TEXTABLE_PALETTE_6666_EXT);
    // Entry 249 is the last word of the unreadable page. One unreadable entry refuses the whole
    // call: the table type stays 6666 and the readable entries are not taken either.
    grTexDownloadTablePartial(GR_TEXTABLE_PALETTE, (void*)shifted, 249, 255);   // entry 249 unreadable
    EXPECT_EQ(gTexTableType, (uint32_t)GR_TEXTABLE_PALETTE_6666_EXT);
    EXPECT_EQ(gTexPalette[250], 0xC0000000u);
    grTexDownloadTable(GR_TEXTABLE_NCC0, pages);   // unreadable: nothing
    grTexDownloadTable(GR_TEXTABLE_PALETTE, NULL);
    EXPECT_EQ(gTexTableType, (uint32_t)GR_TEXTABLE_PALETTE_6666_EXT);
    VirtualFree(pages, 0, MEM_RELEASE);

    // NCC tables: type 0 loads table 0, every other type table 1.
    GuNccTable ncc;
    for (int i = 0; i < 12; ++i) {
        ncc.packed_data[i] = 0x01010101u * (uint32_t)i;
    }
    memset(ncc.yRGB, 7, sizeof(ncc.yRGB));
    memset(ncc.iRGB, 1, sizeof(ncc.iRGB));
    memset(ncc.qRGB, 2, sizeof(ncc.qRGB));
    grTexDownloadTable(GR_TEXTABLE_NCC0, &ncc);
    EXPECT_EQ(memcmp(&gNccTable0, &ncc, sizeof(ncc)), 0);
    // One word is changed so that the two tables differ; the check on gNccTable0 then proves that
    // type 5 went to table 1 alone.
    ncc.packed_data[0] = 0xFFFFFFFFu;
    grTexDownloadTable(5, &ncc);
    EXPECT_EQ(memcmp(&gNccTable1, &ncc, sizeof(ncc)), 0);
    EXPECT_NE(memcmp(&gNccTable0, &ncc, sizeof(ncc)), 0);
    EXPECT_EQ(gTexTableType, 5u);
    EXPECT_EQ(gTexPaletteType, (uint32_t)GR_TEXTABLE_PALETTE_6666_EXT);   // NCC tables leave the palette's reading
    grTexNCCTable(1);
    EXPECT_EQ(gState.nccTable, 1u);
    grTexNCCTable(0);
}

TEST_F(Binding, SamplerSettersMapTheirValues) {
    grTexClampMode(0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_MIRROR_EXT);
    EXPECT_EQ(samplerState(1, D3DSAMP_ADDRESSU), (DWORD)D3DTADDRESS_WRAP);
    EXPECT_EQ(samplerState(1, D3DSAMP_ADDRESSV), (DWORD)D3DTADDRESS_MIRROR);
    // A clamp mode without a meaning, here 7, falls back to clamping.
    grTexClampMode(1, 7, GR_TEXTURECLAMP_CLAMP);
    EXPECT_EQ(samplerState(0, D3DSAMP_ADDRESSU), (DWORD)D3DTADDRESS_CLAMP);
    EXPECT_EQ(samplerState(0, D3DSAMP_ADDRESSV), (DWORD)D3DTADDRESS_CLAMP);
    // An unchanged call sets nothing and draws nothing.
    gDevice->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    // Pretends that a triangle is waiting in the batch. A setter that draws the batch first brings
    // the count to 0, so the count shows whether it did. The BORDER mode set directly on the
    // device likewise survives only if the setter skips the device call.
    gBatchTriangleCount = 1;
    grTexClampMode(0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_MIRROR_EXT);
    EXPECT_EQ(gBatchTriangleCount, 1u);
    EXPECT_EQ(samplerState(1, D3DSAMP_ADDRESSU), (DWORD)D3DTADDRESS_BORDER);
    grTexClampMode(0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_MIRROR_EXT);   // a change draws first
    EXPECT_EQ(gBatchTriangleCount, 0u);
    EXPECT_EQ(samplerState(1, D3DSAMP_ADDRESSU), (DWORD)D3DTADDRESS_CLAMP);

    grTexFilterMode(1, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_POINT_SAMPLED);
    EXPECT_EQ(samplerState(0, D3DSAMP_MINFILTER), (DWORD)D3DTEXF_LINEAR);
    EXPECT_EQ(samplerState(0, D3DSAMP_MAGFILTER), (DWORD)D3DTEXF_POINT);
    const int32_t aniso = gDriverForcesAniso;
    gDriverForcesAniso = 1;
    grTexFilterMode(1, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
    // With anisotropy forced, point sampling and the unknown value 9 are both passed as the
    // minifying filter; the check after them sees the state left by this second call. The
    // magnifying filter stays as asked.
    grTexFilterMode(1, 9, GR_TEXTUREFILTER_POINT_SAMPLED);
    EXPECT_EQ(samplerState(0, D3DSAMP_MINFILTER), (DWORD)D3DTEXF_ANISOTROPIC);
    EXPECT_EQ(samplerState(0, D3DSAMP_MAGFILTER), (DWORD)D3DTEXF_POINT);
    gDriverForcesAniso = aniso;

    // Mip-mapping: none outside host mode; in host mode linear with a bias of -1.
    gDevice->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    grTexMipMapMode(0, 1, FXFALSE);
    EXPECT_EQ(samplerState(1, D3DSAMP_MIPFILTER), (DWORD)D3DTEXF_NONE);
    gHostMode = 1;
    grTexMipMapMode(0, 2, FXFALSE);
    EXPECT_EQ(samplerState(1, D3DSAMP_MIPFILTER), (DWORD)D3DTEXF_LINEAR);
    // Sampler states are DWORDs, so the bias is held as the bits of the float -1.0, which are
    // 0xBF800000.
    EXPECT_EQ(samplerState(1, D3DSAMP_MIPMAPLODBIAS), 0xBF800000u);
    grTexMipMapMode(0, GR_MIPMAP_DISABLE, FXFALSE);
    EXPECT_EQ(samplerState(1, D3DSAMP_MIPFILTER), (DWORD)D3DTEXF_NONE);
    gHostMode = 0;

    // TMUs outside 0..1 change nothing.
    const DWORD u0 = samplerState(0, D3DSAMP_ADDRESSU), u1 = samplerState(1, D3DSAMP_ADDRESSU);
    grTexClampMode(2, GR_TEXTURECLAMP_MIRROR_EXT, GR_TEXTURECLAMP_MIRROR_EXT);
    grTexClampMode(-1, GR_TEXTURECLAMP_MIRROR_EXT, GR_TEXTURECLAMP_MIRROR_EXT);
    grTexFilterMode(-1, 0, 0);
    grTexMipMapMode(-1, 1, 0);
    EXPECT_EQ(samplerState(0, D3DSAMP_ADDRESSU), u0);
    EXPECT_EQ(samplerState(1, D3DSAMP_ADDRESSU), u1);
}

TEST_F(Binding, DetailControlWritesTheFactorConstant) {
    EXPECT_EQ(texDetailFactor(4, 2, 1.0f), 8.0f * (1.0f / 255.0f));   // 4 << 1
    uint32_t bits;
    const float oneOver255 = 1.0f / 255.0f;
    memcpy(&bits, &oneOver255, 4);
    EXPECT_EQ(bits, 0x3B808081u);
    // The last argument is an upper limit: 8 / 255 is about 0.031, so a limit of 0.01 wins, while
    // the limit of 1.0 above left the value alone.
    EXPECT_EQ(texDetailFactor(4, 2, 0.01f), 0.01f);
    // 1 shifted by 31 sets only the sign bit, which makes the product negative and so below any
    // positive limit.
    EXPECT_EQ(texDetailFactor(1, 0, 1.0e9f), (float)INT32_MIN * (1.0f / 255.0f));   // scale 0 shifts by 31
    EXPECT_EQ(texDetailFactor(-1, 1, 1.0f), -1.0f / 255.0f);
    grTexDetailControl(0, 4, 2, 1.0f);
    float c4[4] = {0}, c3[4] = {0};
    gDevice->GetPixelShaderConstantF(4, c4, 1);
    EXPECT_EQ(c4[0], 8.0f / 255.0f);
    EXPECT_EQ(c4[3], 8.0f / 255.0f);
    grTexDetailControl(1, 4, 2, 0.01f);
    gDevice->GetPixelShaderConstantF(3, c3, 1);
    EXPECT_EQ(c3[1], 0.01f);
    // If this were taken for TMU0, c4 would become 200 / 255, clearly different from the 8 / 255
    // checked below.
    grTexDetailControl(2, 100, 2, 1.0f);
    grTexDetailControl(-1, 100, 2, 1.0f);
    gDevice->GetPixelShaderConstantF(4, c4, 1);
    EXPECT_EQ(c4[0], 8.0f / 255.0f);
}

TEST_F(Binding, RestoreRebindsEachRecordToItsOwnTmusStage) {
    const std::vector<uint16_t> host = texels16(16, 0x1234);
    download(0, 128, GR_TEXFMT_RGB_565, host.data());
    download(1, 256, GR_TEXFMT_RGB_565, host.data());
    // No texels are needed: both addresses already hold records of this format, so the calls only
    // bind them.
    GrTexInfo info = {2, 2, 0, GR_TEXFMT_RGB_565, NULL};
    grTexSource(0, 128, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(1, 256, GR_MIPMAPLEVELMASK_BOTH, &info);
    uint8_t block[GLIDE_STATE_BLOCK_BYTES];
    grGlideGetState((GrState*)block);
    // Both stages are emptied behind the library's back, so the textures found afterwards can only
    // come from the restore.
    gDevice->SetTexture(0, NULL);
    gDevice->SetTexture(1, NULL);
    grGlideSetState((const GrState*)block);
    EXPECT_EQ(stageTexture(1), (IDirect3DBaseTexture9*)recordAt(0, 128)->texture);
    EXPECT_EQ(stageTexture(0), (IDirect3DBaseTexture9*)recordAt(1, 256)->texture);
}

// Loads a plain palette and binds a 4 x 4 P_8 texture of index 0 at TMU0 address 0.
void bindPaletteTexture(const uint32_t* palette) {
    const std::vector<uint8_t> indexes(16, 0);
    // The palette goes in before the texture is sourced, because the conversion that grTexSource
    // triggers reads its colours. It must hold all 256 entries.
    grTexDownloadTable(GR_TEXTABLE_PALETTE, (void*)palette);
    GrTexInfo info = {2, 2, 0, GR_TEXFMT_P_8, (void*)indexes.data()};
    grTexSource(0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
}

TEST_F(Binding, DrawRecheckReconvertsOnlyAfterAChange) {
    uint32_t palette[256] = {0xFFFF0000u};
    bindPaletteTexture(palette);
    // An impossible aspect, so that the 0 read back shows the re-check filled it in.
    int32_t aspect = 7;
    EXPECT_NE(texRecordRefreshForDraw(recordAt(0, 0), 0, &aspect), nullptr);
    EXPECT_EQ(aspect, 0);
    const uint32_t copies = gTexVariantRingNext;   // every conversion of a palette texture copies it

    gTexStateDirty[0] = 0;
    palette[0] = 0xFF00FF00u;
    memcpy(gTexPalette, palette, sizeof(palette));   // a change the flag does not announce
    // With the flag down the re-check does not compare palettes, so the altered one goes unnoticed
    // and no new copy is made. Code that changes a table must therefore raise the flag, as
    // grTexDownloadTable does.
    texRecordRefreshForDraw(recordAt(0, 0), 0, &aspect);
    EXPECT_EQ(gTexVariantRingNext, copies);
    grTexDownloadTable(GR_TEXTABLE_PALETTE, palette);
    TexRecord* r = texRecordRefreshForDraw(recordAt(0, 0), 0, &aspect);
    EXPECT_EQ(gTexVariantRingNext, copies + 1);
    EXPECT_EQ(r->palette[0], 0xFF00FF00u);
    EXPECT_EQ(gTexStateDirty[0], 0);
    gTexStateDirty[0] = 1;   // raised again with nothing changed: no conversion
    texRecordRefreshForDraw(recordAt(0, 0), 0, &aspect);
    EXPECT_EQ(gTexVariantRingNext, copies + 1);
    // NCC records compare the table gState.nccTable selects: any value but 0 is table 1.
    const std::vector<uint8_t> yiq(16, 0);
    GrTexInfo yiqInfo = {2, 2, 0, GR_TEXFMT_YIQ_422, (void*)yiq.data()};
    grTexSource(0, 1000, GR_MIPMAPLEVELMASK_BOTH, &yiqInfo);
    TexRecord* n = recordAt(0, 1000);
    ASSERT_NE(n, nullptr);
    GuNccTable table;
    memset(&table, 0, sizeof(table));
    table.packed_data[0] = 0x80;
    grTexDownloadTable(GR_TEXTABLE_NCC1, &table);
    grTexNCCTable(0);
    // The download raised the flag, but table 0 is selected and has not changed, so the record
    // keeps its old copy and does not pick up table 1.
    n = texRecordRefreshForDraw(n, 0, &aspect);
    EXPECT_NE(memcmp(&n->ncc1, &gNccTable1, sizeof(table)), 0);   // table 0 unchanged: kept
    // Raised by hand so that the next re-check compares again, this time against table 1, which
    // the selector 7 picks.
    gTexStateDirty[0] = 1;
    grTexNCCTable(7);
    n = texRecordRefreshForDraw(n, 0, &aspect);
    EXPECT_EQ(memcmp(&n->ncc1, &gNccTable1, sizeof(table)), 0);
    grTexNCCTable(0);
}

// The same palette words read as a 6666 palette give a P_8 texture another alpha: the re-check
// converts it again, and back under the plain palette the copy made under it is found.
TEST_F(Binding, DrawRecheckSeesThePaletteReadAs6666) {
    uint32_t palette[256] = {0x40FF0000u};
    bindPaletteTexture(palette);
    ASSERT_NE(recordAt(0, 0), nullptr);
    EXPECT_EQ(levelTexels(recordAt(0, 0)->texture)[0], 0xFFFF0000u);
    // The copy made by the first conversion, kept here to be recognised when the plain palette
    // returns.
    TexRecord* plain = gTexVariantRing[0];
    int32_t aspect = 0;
    grTexDownloadTable(GR_TEXTABLE_PALETTE_6666_EXT, palette);
    // The palette words are identical, so only the way they are read has changed: the alpha goes
    // from 0xFF to the 0x40 stored in the entry.
    TexRecord* r = texRecordRefreshForDraw(recordAt(0, 0), 0, &aspect);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(levelTexels(r->texture)[0], 0x40FF0000u);
    grTexDownloadTable(GR_TEXTABLE_PALETTE, palette);
    r = texRecordRefreshForDraw(recordAt(0, 0), 0, &aspect);
    // The same record pointer comes back, so the earlier copy is reused and not merely rebuilt
    // with equal texels.
    EXPECT_EQ(r, plain);
    EXPECT_EQ(levelTexels(r->texture)[0], 0xFFFF0000u);
}

}  // namespace
