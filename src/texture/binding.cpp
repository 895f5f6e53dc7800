// Texture binding, tables and sampler state: grTexSource with its re-download and other-TMU
// rules, the palette and NCC table downloads, the multibase calls, the clamp, filter and
// mip-map setters, the detail control, and the draw path's re-check of bound records.
#include "device/api.h"
#include "device/batch.h"
#include "device/device.h"
#include "device/probes.h"
#include "glide_exports.h"
#include "render/draw.h"
#include "render/raster.h"
#include "render/state.h"
#include "texture/address_space.h"
#include "texture/binding.h"
#include "texture/tex_record.h"
#include "texture/texture_memory.h"
#include "texture/texture_state.h"
#include <windows.h>
#include <d3d9.h>
#include <string.h>

// Set to 1 for a TMU by each bind and for both by a table download. It tells
// texRecordRefreshForDraw to compare the bound record with the current tables and keying.
int32_t gTexStateDirty[2];
uint32_t gTexMultibaseBound[2];
// The level recorded with the last multibase range, or -1 after texSource has run with multibase
// at 1. grTexMultibaseAddress takes a further range only if its smallest LOD is above this value.
int32_t gTexMultibaseLod[2];

enum { DETAIL_REGISTER_TMU0 = 4, DETAIL_REGISTER_TMU1 = 3 };

// The per-TMU arrays here have two entries, so this test must come before any of them is indexed.
static int validTmu(GrChipID_t tmu) {
    return tmu == 0 || tmu == 1;
}

// Glide TMU n samples on Direct3D stage 1 - n.
static DWORD stageOf(int tmu) {
    return (DWORD)(1 - tmu);
}

// Needs a device, a valid TMU and an already flushed batch. The recorded address is passed apart
// from the texture because a texture borrowed from the other TMU is recorded under address 0. A
// NULL texture empties the stage.
static void bindTexture(int tmu, int32_t recordedAddress, IDirect3DTexture9* texture) {
    gDevice->SetTexture(stageOf(tmu), texture);
    gState.texSourceSet = 1;
    gState.texSourceAddress[tmu] = recordedAddress;
    gTexStateDirty[tmu] = 1;
}

// grTexSource's body. mayDownload is 0 for the call that follows a download made for the same
// binding (and for the download's own re-bind): that call binds what it finds, a missing record
// as no texture, so the pair ends after one download whatever the download could make.
static void texSource(int tmu, int32_t start, uint32_t evenOdd, GrTexInfo* info, int mayDownload) {
    // A refused call returns before the flush and leaves the earlier binding in place.
    if (gDevice == NULL || !validTmu(tmu) || !texSourceAddressValid(tmu, start)) {
        return;
    }
    // Batched triangles belong to the old binding and must be drawn before the stage or a record
    // changes.
    flushTriangleBatch();
    int32_t format = info->format;
    // Without this change the comparison with the record's format below would fail on every bind
    // of such a texture. The host's own structure is updated too when it can be written.
    if (format == GR_TEXFMT_P_8_6666_EXT) {
        format = GR_TEXFMT_P_8;   // the download records such textures as P8
        if (!IsBadWritePtr(&info->format, sizeof(info->format))) {
            info->format = format;
        }
    }
    const int multibase = gState.texMultibase[tmu] != 0;
    TexRecord* r = texRecordAt(texFlatIndex(tmu, start));
    if (r != NULL) {
        // A record of another format is normally made again from the host's data. It is bound as
        // it stands when it is already marked stale, when the requested format is FXT1, or when
        // this call may not download.
        if (r->format == format || r->stale == 1 || format == GR_TEXFMT_ARGB_CMP_FXT1 || !mayDownload) {
            bindTexture(tmu, start, r->texture);
        } else {
            // The mark is set before the download, so a record that keeps it is bound at the next
            // call instead of being downloaded again. With multibase on, marking is all that
            // happens and the earlier binding stays.
            r->stale = 1;
            if (!multibase) {
                // Both level arguments are the largest LOD, so one level is requested, not the
                // whole chain.
                texDownload(tmu, start, info->largeLodLog2, info->largeLodLog2, info->aspectRatioLog2, format, evenOdd,
                            info->data, 0, -1);
                texSource(tmu, start, evenOdd, info, 0);
            }
        }
    } else {
        // The same start address of the other TMU: TMU1's records sit 25,000,000 above TMU0's.
        const int64_t otherFlat = gTextureUMA == 1 ? start : tmu == 0 ? (int64_t)TEX_TMU_SPAN + start : start;
        // With separate spaces, TMU1 address 1000 has index 25,001,000 of its own, and the record
        // tried here is TMU0's at index 1000. Address 0 and negative addresses are never looked up
        // this way.
        TexRecord* other = start > 0 ? texRecordAt(otherFlat) : NULL;
        if (other != NULL) {
            bindTexture(tmu, 0, other->texture);
        } else if (multibase) {
            // With multibase on, a missing record only has its address noted. The stage keeps its
            // texture and the dirty flag is not raised.
            gState.texSourceAddress[tmu] = start;
        } else if (mayDownload) {
            texDownload(tmu, start, info->largeLodLog2, info->largeLodLog2, info->aspectRatioLog2, format, evenOdd, info->data,
                        0, -1);
            texSource(tmu, start, evenOdd, info, 0);
        } else {
            bindTexture(tmu, start, NULL);   // nothing could be made: the stage samples nothing
        }
    }
    // This forgets the last multibase range, so the next grTexMultibaseAddress call binds whatever
    // its level. It also runs within that function's own call to texSource.
    if (gState.texMultibase[tmu] == 1) {
        gTexMultibaseBound[tmu] = 0;
        gTexMultibaseLod[tmu] = -1;
    }
}

void texSourceRebind(int tmu, int32_t startAddress, uint32_t evenOdd, int32_t smallLod, int32_t largeLod, int32_t aspect,
                     int32_t format) {
    // The data pointer can be NULL because texSource reads it only for a download, which the final
    // 0 rules out.
    GrTexInfo info = {smallLod, largeLod, aspect, format, NULL};
    texSource(tmu, startAddress, evenOdd, &info, 0);
}

extern "C" void GLIDE_API grTexSource(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info) {
    apiEnter("grTexSource()");
    if (info != NULL && !IsBadReadPtr(info, sizeof(GrTexInfo))) {
        // The cast to signed brings TMU1's negative addresses through the unsigned parameter:
        // 0xFFFFFFFF becomes -1.
        texSource(tmu, (int32_t)startAddress, evenOdd, info, 1);
    }
    apiLeave();
}

// The texture is handed out without an added reference, so it still belongs to the record.
IDirect3DBaseTexture9* texRecordBindTexture(const TexRecord* record, int32_t* tmu) {
    *tmu = record->tmu;
    return record->texture;
}

int32_t texRecordKeyedTexels(const TexRecord* record) {
    return record->keyedTexels;
}

// 1 when the record was converted under other tables or chroma state than the current ones.
static int conversionOutdated(const TexRecord* r, int tmu) {
    if (!texRecordTableCurrent(r) || !texRecordKeyingCurrent(r, tmu)) {
        return 1;
    }
    // For this one alpha combine, a record whose alphaFix is 2 also depends on the constant
    // colour's fourth byte. If it was made with 255 and the byte is now 128, it is outdated.
    return gState.alphaCombine[0] == GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL && gState.alphaCombine[1] == GR_COMBINE_FACTOR_LOCAL &&
           r->alphaFix == 2 && r->constantAlpha != gState.constantColorBytes[3];
}

TexRecord* texRecordRefreshForDraw(TexRecord* record, int tmu, int32_t* aspect) {
    // A record that is still current leaves the dirty flag at 1, so the comparison is repeated at
    // the next draw. The flag drops only after a conversion.
    if (record != NULL && validTmu(tmu) && gTexStateDirty[tmu] == 1 && conversionOutdated(record, tmu)) {
        gTexRedownload = 1;
        texRecordConvertAgain(record);
        gTexRedownload = 0;
        // Cleared after the conversion, not before, because any bind made during it would raise
        // the flag again through bindTexture.
        gTexStateDirty[tmu] = 0;
        // The record is looked up again since the pointer from before the conversion may no longer
        // be the one in use. The result can be NULL, which gives aspect 0.
        record = texRecordAt(boundTextureIndex(tmu));
    }
    *aspect = record != NULL ? record->aspect : 0;
    return record;
}

static void downloadTable(GrTexTable_t type, const void* data, int start, int end) {
    if (data == NULL) {
        return;
    }
    // The range is cut to the 256 palette entries, so -5 to 300 becomes 0 to 255.
    start = start < 0 ? 0 : start;
    end = end > 255 ? 255 : end;
    if (type == GR_TEXTABLE_PALETTE || type == GR_TEXTABLE_PALETTE_6666_EXT) {
        // An empty range copies nothing, yet the table type and the dirty flags below are still
        // set.
        if (start <= end) {
            // Only the entries named are read from the host.
            const uint32_t* entries = (const uint32_t*)data + start;
            // The host pointer stands for entry 0 of a whole table, not for the first entry sent.
            // A range of 16 to 31 reads 64 bytes starting 64 bytes into the data.
            const size_t bytes = (size_t)(end - start + 1) * sizeof(uint32_t);
            if (IsBadReadPtr(entries, bytes)) {
                return;
            }
            memcpy(&gTexPalette[start], entries, bytes);
        }
    } else {
        // NCC tables are copied whole and the range is ignored. Every type other than the palettes
        // and NCC0 goes to gNccTable1.
        if (IsBadReadPtr(data, sizeof(GuNccTable))) {
            return;
        }
        memcpy(type == GR_TEXTABLE_NCC0 ? &gNccTable0 : &gNccTable1, data, sizeof(GuNccTable));
    }
    gTexTableType = type;
    // Kept apart from gTexTableType so that an NCC download does not change how P8 textures
    // convert: convertTexLevel keeps the palette's alpha for the 6666 type and otherwise forces it
    // to 255.
    if (type == GR_TEXTABLE_PALETTE || type == GR_TEXTABLE_PALETTE_6666_EXT) {
        gTexPaletteType = type;
    }
    // Both TMUs convert through the same tables, so both bindings have to be checked again.
    gTexStateDirty[0] = 1;
    gTexStateDirty[1] = 1;
}

extern "C" void GLIDE_API grTexDownloadTablePartial(GrTexTable_t type, void* data, int start, int end) {
    apiEnter("grTexDownloadTablePartial()");
    downloadTable(type, data, start, end);
    apiLeave();
}

extern "C" void GLIDE_API grTexDownloadTable(GrTexTable_t type, void* data) {
    apiEnter("grTexDownloadTable()");
    downloadTable(type, data, 0, 255);
    apiLeave();
}

extern "C" void GLIDE_API grTexNCCTable(GrNCCTable_t table) {
    apiEnter("grTexNCCTable()");
    // buildNccRgb reads this when it builds its table: 0 selects gNccTable0, any other value
    // gNccTable1.
    gState.nccTable = table;
    apiLeave();
}

extern "C" void GLIDE_API grTexMultibase(GrChipID_t tmu, FxBool enable) {
    apiEnter("grTexMultibase()");
    if (validTmu(tmu)) {
        gState.texMultibase[tmu] = (uint32_t)enable;
    }
    apiLeave();
}

extern "C" void GLIDE_API grTexMultibaseAddress(GrChipID_t tmu, GrTexBaseRange_t range, FxU32 startAddress, FxU32 evenOdd,
                                                GrTexInfo* info) {
    apiEnter("grTexMultibaseAddress()");
    // Only the value 1 counts as enabled here, while texSource treats any non-zero value as
    // multibase when it looks for a record.
    if (validTmu(tmu) && gState.texMultibase[tmu] == 1 && info != NULL && !IsBadReadPtr(info, sizeof(GrTexInfo)) &&
        (gTexMultibaseBound[tmu] == 0 || info->smallLodLog2 > gTexMultibaseLod[tmu])) {
        texSource(tmu, (int32_t)startAddress, evenOdd, info, 1);
        // These two must follow texSource, which resets both on its way out. A range value of 3
        // records level 8, so a later call replaces the binding only if its smallest LOD is 9 or
        // more.
        gTexMultibaseBound[tmu] = 1;
        gTexMultibaseLod[tmu] = (int32_t)(range + 5u);
    }
    apiLeave();
}

static DWORD addressModeOf(uint32_t mode) {
    switch (mode) {
    case GR_TEXTURECLAMP_WRAP: return D3DTADDRESS_WRAP;
    case GR_TEXTURECLAMP_MIRROR_EXT: return D3DTADDRESS_MIRROR;
    default: return D3DTADDRESS_CLAMP;
    }
}

static DWORD filterOf(uint32_t mode) {
    // Point sampling stays point sampling even when the driver forces anisotropic filtering. Every
    // other mode becomes linear or anisotropic.
    if (mode == GR_TEXTUREFILTER_POINT_SAMPLED) {
        return D3DTEXF_POINT;
    }
    return gDriverForcesAniso != 0 ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
}

// The two sampler states of a pair setter (clamp S and T, min and mag filter): the batch is
// drawn once when either changes, and each state is set only when it changes (or is forced).
static void setSamplerPair(int tmu, D3DSAMPLERSTATETYPE firstState, uint32_t* firstRecorded, uint32_t first,
                           D3DSAMPLERSTATETYPE secondState, uint32_t* secondRecorded, uint32_t second,
                           DWORD (*map)(uint32_t)) {
    const int force = gForceState == 1;
    // The batch was built under the old sampler states, so it is drawn before the first of them
    // changes.
    if (first != *firstRecorded || second != *secondRecorded || force) {
        flushTriangleBatch();
    }
    if (first != *firstRecorded || force) {
        // The Glide value is recorded, not the mapped one, because the next call compares Glide
        // values.
        gDevice->SetSamplerState(stageOf(tmu), firstState, map(first));
        *firstRecorded = first;
    }
    if (second != *secondRecorded || force) {
        gDevice->SetSamplerState(stageOf(tmu), secondState, map(second));
        *secondRecorded = second;
    }
}

extern "C" void GLIDE_API grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t sClampMode, GrTextureClampMode_t tClampMode) {
    apiEnter("grTexClampMode()");
    if (gDevice != NULL && validTmu(tmu)) {
        setSamplerPair(tmu, D3DSAMP_ADDRESSU, &gState.texClampS[tmu], sClampMode, D3DSAMP_ADDRESSV, &gState.texClampT[tmu],
                       tClampMode, addressModeOf);
    }
    apiLeave();
}

extern "C" void GLIDE_API grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minFilterMode, GrTextureFilterMode_t magFilterMode) {
    apiEnter("grTexFilterMode()");
    if (gDevice != NULL && validTmu(tmu)) {
        setSamplerPair(tmu, D3DSAMP_MINFILTER, &gState.texMinFilter[tmu], minFilterMode, D3DSAMP_MAGFILTER,
                       &gState.texMagFilter[tmu], magFilterMode, filterOf);
    }
    apiLeave();
}

extern "C" void GLIDE_API grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lodBlend) {
    apiEnter("grTexMipMapMode()");
    if (gDevice != NULL && validTmu(tmu) && ((uint32_t)mode != gState.texMipMapMode[tmu] || gForceState == 1)) {
        flushTriangleBatch();
        // In host mode, forced anisotropic filtering keeps mip-mapping on even for
        // GR_MIPMAP_DISABLE.
        if (gHostMode == 0 || (mode == GR_MIPMAP_DISABLE && gDriverForcesAniso == 0)) {
            // Outside host mode textures hold one level.
            gDevice->SetSamplerState(stageOf(tmu), D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        } else {
            gDevice->SetSamplerState(stageOf(tmu), D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
            if (gDriverForcesAniso == 0) {
                const float bias = -1.0f;
                DWORD bits;
                // Direct3D 9 takes the bias as the bit pattern of a float in a DWORD, so a numeric
                // cast would be wrong. A bias of -1 selects a level one step more detailed.
                memcpy(&bits, &bias, sizeof(bits));
                gDevice->SetSamplerState(stageOf(tmu), D3DSAMP_MIPMAPLODBIAS, bits);
            }
        }
        gState.texMipMapMode[tmu] = (uint32_t)mode;
    }
    apiLeave();
}

float texDetailFactor(int lodBias, FxU8 detailScale, float detailMax) {
    // With lodBias 8 and detailScale 3 the shift is 2, giving 32 / 255, about 0.125, unless
    // detailMax is lower. A detailScale of 0 wraps to a shift of 31. Shifting as unsigned keeps a
    // negative lodBias well defined: -8 becomes -32.
    const uint32_t shift = ((uint32_t)detailScale - 1u) & 31u;
    const float value = (float)(int32_t)((uint32_t)lodBias << shift) * (1.0f / 255.0f);
    return detailMax < value ? detailMax : value;
}

extern "C" void GLIDE_API grTexDetailControl(GrChipID_t tmu, int lodBias, FxU8 detailScale, FxFloat detailMax) {
    apiEnter("grTexDetailControl()");
    if (gDevice != NULL && validTmu(tmu)) {
        // The constant applies to every later draw, so triangles batched under the old factor go
        // out first.
        flushTriangleBatch();
        const float factor = texDetailFactor(lodBias, detailScale, detailMax);
        const float constant[4] = {factor, factor, factor, factor};
        gDevice->SetPixelShaderConstantF(tmu == 0 ? DETAIL_REGISTER_TMU0 : DETAIL_REGISTER_TMU1, constant, 1);
    }
    apiLeave();
}

extern "C" void GLIDE_API grTexLodBiasValue(GrChipID_t tmu, FxFloat bias) {
    apiEnter("grTexLodBiasValue()");
    apiLeave();
}
