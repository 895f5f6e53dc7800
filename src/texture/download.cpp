// Texture download: grTexDownloadMipMap, grTexDownloadMipMapLevel and
// grTexDownloadMipMapLevelPartial, with the record table's eviction, the freeze and
// smaller-level rules, the variant ring of table textures, and the passes of the device close,
// open and shutdown over every record.
#include "texture/tex_record.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/dds_image.h"
#include "device/device.h"
#include "device/open.h"
#include "glide_exports.h"
#include "render/raster.h"
#include "render/state.h"
#include "texture/address_space.h"
#include "texture/convert.h"
#include "texture/texture_memory.h"
#include "texture/texture_state.h"
#include <windows.h>
#include <d3dx9.h>
#include <stdlib.h>
#include <string.h>

static int isTableFormat(int32_t format) {
    return format == GR_TEXFMT_YIQ_422 || format == GR_TEXFMT_AYIQ_8422 || format == GR_TEXFMT_P_8 ||
           format == GR_TEXFMT_AP_88;
}

// The Direct3D format a record of a Glide format holds.
static D3DFORMAT textureFormatFor(int32_t format) {
    static const D3DFORMAT dxt[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
    return texCompressedKind(format) == 1 ? dxt[format - GR_TEXFMT_ARGB_CMP_DXT1] : D3DFMT_A8R8G8B8;
}

// 1 when the texture's level 0 can take a width x height level of the format: its format, and
// its size (exact, or for DXTn up to the next whole block).
static int levelFits(IDirect3DTexture9* texture, uint32_t width, uint32_t height, int32_t format, D3DSURFACE_DESC* d) {
    if (texture == NULL || FAILED(texture->GetLevelDesc(0, d)) || d->Format != textureFormatFor(format)) {
        return 0;
    }
    if (texCompressedKind(format) == 1) {
        return d->Width >= width && d->Height >= height && d->Width <= ((width + 3) & ~3u) &&
               d->Height <= ((height + 3) & ~3u);
    }
    return d->Width == width && d->Height == height;
}

IDirect3DTexture9* texCreateRecordTexture(uint32_t width, uint32_t height, int32_t format) {
    if (texCompressedKind(format) == 1) {
        // Direct3D makes no DXTn texture under a block: such levels get one block.
        width = (width + 3) & ~3u;
        height = (height + 3) & ~3u;
    }
    return ddsCreateZeroedTexture(width, height, format, DDS_USE_TEXTURE);
}

IDirect3DTexture9* (*gTexCreateTexture)(uint32_t width, uint32_t height, int32_t format) = texCreateRecordTexture;

// A texture for the level, or NULL when Direct3D could not make one that fits it.
static IDirect3DTexture9* createCheckedTexture(uint32_t width, uint32_t height, int32_t format) {
    IDirect3DTexture9* texture = gTexCreateTexture(width, height, format);
    D3DSURFACE_DESC d;
    if (texture != NULL && !levelFits(texture, width, height, format, &d)) {
        texture->Release();
        texture = NULL;
    }
    return texture;
}

static void releaseTexture(TexRecord* record) {
    if (record->texture != NULL) {
        record->texture->Release();
        record->texture = NULL;
    }
}

void texRecordDelete(TexRecord* record) {
    if (record != NULL) {
        releaseTexture(record);
        free(record);
    }
}

int64_t texRecordFlatIndex(const TexRecord* record) {
    return record->flatIndex;
}

// The bytes of texture memory a record's level was converted from.
static uint64_t rawBytes(const TexRecord* r) {
    return r->byteSize / (4 / texBytesPerTexel(r->format));
}

// A ring slot whose record a table entry holds. A record is only ever held at its own flat
// index, so this holds whatever the space setting has become since.
static int ringSlotLive(uint32_t slot) {
    const TexRecord* r = gTexVariantRing[slot];
    return r != NULL && texRecordAt(texRecordFlatIndex(r)) == r;
}

// A ring copy the table holds leaves the ring and becomes the table's own record.
static void leaveRing(TexRecord* record) {
    record->ringCopy = 0;
    for (uint32_t i = 0; i < TEX_VARIANT_RING_SLOTS; ++i) {
        if (gTexVariantRing[i] == record) {
            gTexVariantRing[i] = NULL;
            break;
        }
    }
}

static int isNccFormat(int32_t format) {
    return format == GR_TEXFMT_YIQ_422 || format == GR_TEXFMT_AYIQ_8422;
}

static uint32_t selectedNccTable() {
    return gState.nccTable == 0 ? 0 : 1;
}

int texRecordTableCurrent(const TexRecord* r) {
    if (isNccFormat(r->format)) {
        return selectedNccTable() == 0 ? memcmp(&r->ncc0, &gNccTable0, sizeof(GuNccTable)) == 0
                                       : memcmp(&r->ncc1, &gNccTable1, sizeof(GuNccTable)) == 0;
    }
    if (r->format == GR_TEXFMT_P_8 && (r->paletteType == GR_TEXTABLE_PALETTE_6666_EXT) !=
                                          (gTexPaletteType == GR_TEXTABLE_PALETTE_6666_EXT)) {
        return 0;   // the same words give P_8 texels another alpha
    }
    if (r->format == GR_TEXFMT_P_8 || r->format == GR_TEXFMT_AP_88) {
        return memcmp(r->palette, gTexPalette, sizeof(gTexPalette)) == 0;
    }
    return 1;
}

int texRecordKeyingCurrent(const TexRecord* r, int tmu) {
    if (r->chromakeyMode != gState.chromakeyMode || (gState.chromakeyMode == 1 && r->chromakeyValue != gState.chromakeyValue)) {
        return 0;
    }
    if (r->chromaRangeMode != gChromaRangeMode ||
        (gChromaRangeMode == 1 && (r->chromaRangeMin != gChromaRangeMin || r->chromaRangeMax != gChromaRangeMax))) {
        return 0;
    }
    if (tmu != 0 && tmu != 1) {
        return 1;   // no texture chroma range outside the two TMUs
    }
    return r->texChromaMode == gTexChromaMode[tmu] &&
           (gTexChromaMode[tmu] != 1 || (r->texChromaMin == gTexChromaRangeMin[tmu] && r->texChromaMax == gTexChromaRangeMax[tmu]));
}

// The first ring copy that can stand for converting the record at flat for TMU tmu now: made
// from the same bytes of texture memory (the same table entry), of the same level, and under
// the same tables, NCC selection and keying: everything the conversion and the keying read.
static TexRecord* findVariant(const TexRecord* record, int64_t flat, int tmu) {
    for (uint32_t i = 0; i < TEX_VARIANT_RING_SLOTS; ++i) {
        TexRecord* r = gTexVariantRing[i];
        if (r != NULL && r->flatIndex == flat && r->tmu == record->tmu && r->startAddress == record->startAddress &&
            r->format == record->format && r->aspect == record->aspect && r->lod == record->lod &&
            r->largeLod == record->largeLod && (!isNccFormat(r->format) || r->nccTable == selectedNccTable()) &&
            texRecordTableCurrent(r) && texRecordKeyingCurrent(r, tmu)) {
            return r;
        }
    }
    return NULL;
}

static void invalidateVariants(const TexRecord* record) {
    for (uint32_t i = 0; i < TEX_VARIANT_RING_SLOTS; ++i) {
        TexRecord* r = gTexVariantRing[i];
        if (r != NULL && r->tmu == record->tmu && r->startAddress == record->startAddress) {
            r->format = TEX_FORMAT_INVALIDATED;
        }
    }
}

// New texels in texture memory [begin, end): every ring copy converted from any of those bytes,
// whatever address it was downloaded to, no longer shows what a conversion would make. A copy
// the table holds is the texture at its entry: it leaves the ring and becomes the table's own
// record, which keeps its texels until it is converted again like any other.
static void invalidateVariantsOver(uint64_t begin, uint64_t end) {
    for (uint32_t i = 0; i < TEX_VARIANT_RING_SLOTS; ++i) {
        TexRecord* r = gTexVariantRing[i];
        if (r != NULL && r->format != TEX_FORMAT_INVALIDATED && r->flatIndex >= 0 && (uint64_t)r->flatIndex < end &&
            (uint64_t)r->flatIndex + rawBytes(r) > begin) {
            if (ringSlotLive(i)) {
                leaveRing(r);
            } else {
                r->format = TEX_FORMAT_INVALIDATED;
            }
        }
    }
}

void texEvictOverlapping(uint64_t from, uint64_t to, uint32_t divisor, int tmu, int32_t address) {
    if (to > TEX_ADDRESS_SPACE) {
        to = TEX_ADDRESS_SPACE;
    }
    const int64_t sourceFlat = texFlatIndex(tmu, gState.texSourceAddress[tmu]);
    uint64_t i = from;
    while (i < to) {
        const int64_t next = texRecordNextIndex((int64_t)i);
        if (next < 0 || (uint64_t)next >= to) {
            break;
        }
        i = (uint64_t)next;
        TexRecord* r = texRecordAt(next);
        if (r->stale == 1) {
            break;
        }
        const uint64_t rawSize = rawBytes(r);
        if (r->ringCopy == 0) {
            texRecordStore(next, NULL);
            texRecordDelete(r);
            if (next == sourceFlat) {
                gState.texSourceAddress[tmu] = address;
            }
        }
        i += rawSize / divisor + 1;
    }
}

// The fields that tie a record to the level and the state it was converted with.
void texRecordSetLevel(TexRecord* record, int64_t flat, uint32_t width, uint32_t height, int tmu, int32_t startAddress,
                       int32_t format, int32_t aspect, int32_t lod, int32_t largeLod, uint32_t evenOdd) {
    record->flatIndex = (int32_t)flat;
    record->width = width;
    record->height = height;
    record->byteSize = width * height * 4;
    record->tmu = tmu;
    record->startAddress = startAddress;
    record->format = format;
    record->aspect = aspect;
    record->lod = lod;
    record->largeLod = largeLod;
    record->evenOdd = (uint8_t)evenOdd;
}

static void recordConversionState(TexRecord* r, int tmu) {
    r->keyedTexels = 0;
    r->chromakeyMode = gState.chromakeyMode;
    r->chromakeyValue = gState.chromakeyValue;
    r->alphaFix = gTexAlphaFix;
    r->constantAlpha = gState.constantColorBytes[3];
    r->chromaRangeMode = gChromaRangeMode;
    r->chromaRangeMin = gChromaRangeMin;
    r->chromaRangeMax = gChromaRangeMax;
    r->texChromaMode = gTexChromaMode[tmu];
    r->texChromaMin = gTexChromaRangeMin[tmu];
    r->texChromaMax = gTexChromaRangeMax[tmu];
    r->ncc0 = gNccTable0;
    r->ncc1 = gNccTable1;
    memcpy(r->palette, gTexPalette, sizeof(r->palette));
    r->paletteType = gTexPaletteType;
    r->nccTable = selectedNccTable();
}

// Converts rows first..last of the record's level from texture memory into its texture.
// Returns the conversion's result; complete is 0 also when the level could not be locked, in
// which case the record is left without a texture rather than with texels it does not hold.
static TexConvertResult convertIntoRecord(TexRecord* r, const uint8_t* memory, int64_t flat, int32_t format,
                                          uint32_t first, uint32_t last) {
    TexConvertResult result = {0, 0, 0};
    D3DSURFACE_DESC d;
    D3DLOCKED_RECT locked;
    if (!levelFits(r->texture, r->width, r->height, format, &d) || FAILED(r->texture->LockRect(0, &locked, NULL, 0)) ||
        locked.pBits == NULL) {
        releaseTexture(r);
        return result;
    }
    const uint32_t rows = texCompressedKind(format) == 1 ? (d.Height + 3) & ~3u : d.Height;
    result = convertTexLevel((uint32_t)format, r->tmu, r->width, r->height, memory + flat,
                             (size_t)(TEX_ADDRESS_SPACE - flat), first, last, (uint8_t*)locked.pBits, locked.Pitch, rows);
    r->texture->UnlockRect(0);
    return result;
}

// Copies the record into the next ring slot whose record the table does not hold.
static void ringCopy(TexRecord* record, int32_t format) {
    if (gTexVariantRingNext >= TEX_VARIANT_RING_SLOTS) {
        gTexVariantRingNext = 0;
    }
    while (gTexVariantRingNext < TEX_VARIANT_RING_SLOTS && ringSlotLive(gTexVariantRingNext)) {
        ++gTexVariantRingNext;
    }
    if (gTexVariantRingNext >= TEX_VARIANT_RING_SLOTS) {
        return;   // every slot from here on is live: no copy this time
    }
    TexRecord* r = gTexVariantRing[gTexVariantRingNext];
    if (r == NULL) {
        r = (TexRecord*)calloc(1, sizeof(TexRecord));
        if (r == NULL) {
            return;
        }
    }
    if (r->texture == NULL || r->lod != record->lod || r->aspect != record->aspect) {
        releaseTexture(r);
        r->texture = createCheckedTexture(record->width, record->height, format);
    }
    IDirect3DSurface9* from = NULL;
    IDirect3DSurface9* to = NULL;
    int copied = 0;
    if (r->texture != NULL && SUCCEEDED(record->texture->GetSurfaceLevel(0, &from)) &&
        SUCCEEDED(r->texture->GetSurfaceLevel(0, &to))) {
        copied = SUCCEEDED(D3DXLoadSurfaceFromSurface(to, NULL, NULL, from, NULL, NULL, D3DX_FILTER_NONE, 0));
    }
    if (from != NULL) {
        from->Release();
    }
    if (to != NULL) {
        to->Release();
    }
    if (!copied) {
        // A copy without the record's texels must never be found by the variant search.
        gTexVariantRing[gTexVariantRingNext] = NULL;
        texRecordDelete(r);
        return;
    }
    // Everything the record was converted from and with, so that the search compares it all.
    IDirect3DTexture9* const texture = r->texture;
    *r = *record;
    r->texture = texture;
    r->ringCopy = 1;
    gTexVariantRing[gTexVariantRingNext] = r;
    ++gTexVariantRingNext;
}

// The download into the table entry flat, which TMU tmu's (clamped) address gives now or gave
// when the record there was made.
static void downloadAt(int64_t flat, int tmu, int32_t address, int32_t thisLod, int32_t largeLod, int32_t aspect,
                       int32_t format, uint32_t evenOdd, const void* data, int32_t startRow, int32_t endRow) {
    uint8_t* memory = texMemory();
    if (gDevice == NULL || memory == NULL || flat < 0 || flat >= TEX_ADDRESS_SPACE) {
        return;
    }

    // The level the download holds, its size and the rows it names, before anything changes:
    // a row range that names no row does nothing at all.
    const int32_t storedFormat = format == GR_TEXFMT_P_8_6666_EXT ? GR_TEXFMT_P_8 : format;
    uint32_t skip = 0;
    if (((thisLod & 1) != 0 && evenOdd == GR_MIPMAPLEVELMASK_EVEN) || ((thisLod & 1) == 0 && evenOdd == GR_MIPMAPLEVELMASK_ODD)) {
        skip = texMemRequired(GR_MIPMAPLEVELMASK_BOTH, thisLod, thisLod, aspect, storedFormat);
        thisLod -= 1;
    }
    uint32_t width = 0, height = 0;
    texLevelSize(thisLod, aspect, &width, &height);
    if (endRow == -1 || endRow >= (int32_t)height) {
        endRow = (int32_t)height - 1;
    }
    if (startRow < 0 || endRow < 0 || startRow > endRow) {
        return;
    }
    const int compressed = texCompressedKind(storedFormat);
    if (compressed != 0) {
        // Compressed levels are copied and converted in whole block rows.
        startRow &= ~3;
        endRow = (endRow | 3) < (int32_t)height ? (endRow | 3) : (int32_t)height - 1;
    }

    if (gState.texSourceAddress[tmu] == address) {
        flushTriangleBatch();   // triangles batched with this texture are drawn before it changes
    }
    if (format == GR_TEXFMT_P_8_6666_EXT) {
        gTexTableType = GR_TEXTABLE_PALETTE_6666_EXT;
        gTexPaletteType = GR_TEXTABLE_PALETTE_6666_EXT;
    }
    format = storedFormat;

    TexRecord* record = texRecordAt(flat);
    if (record != NULL && record->ringCopy == 1 && gTexRedownload == 0) {
        // New texels for the entry: the copy it holds is its texture from now on, updated like
        // any record there (a smaller level leaves it as it is).
        leaveRing(record);
    }
    if (record != NULL && isTableFormat(format)) {
        if (gTexRedownload == 1) {
            TexRecord* variant = findVariant(record, flat, tmu);
            if (variant != NULL) {
                if (variant != record) {
                    texRecordStore(flat, variant);
                    if (record->ringCopy == 0) {
                        texRecordDelete(record);
                    }
                }
                if (gState.texSourceAddress[tmu] == address) {
                    texSourceRebind(tmu, address, evenOdd, thisLod, largeLod, aspect, format);
                }
                return;
            }
        } else {
            invalidateVariants(record);
        }
    } else if (record != NULL && gTexRedownload == 1) {
        if (gState.chromakeyMode == 0 && record->chromakeyMode == 1 && record->frozen == 0 &&
            record->format == GR_TEXFMT_ARGB_1555) {
            if (++record->redownloadCount >= 2) {
                record->frozen = 1;
            }
        }
        if (record->frozen == 1) {
            return;
        }
    }
    if (record != NULL && record->ringCopy == 1) {
        texRecordStore(flat, NULL);   // the ring keeps it; a record of the table's own is made
        record = NULL;
    }

    if (record == NULL) {
        record = (TexRecord*)calloc(1, sizeof(TexRecord));
        if (record == NULL) {
            return;
        }
        if (!texRecordStore(flat, record)) {
            free(record);
            return;
        }
        record->texture = createCheckedTexture(width, height, format);
    } else {
        if (record->aspect == aspect && record->largeLod == largeLod && record->lod > thisLod) {
            return;   // a smaller level of a texture whose larger level is held
        }
        D3DSURFACE_DESC d;
        if (record->width != width || record->height != height || !levelFits(record->texture, width, height, format, &d)) {
            releaseTexture(record);
            record->texture = createCheckedTexture(width, height, format);
        }
    }

    const uint32_t bpp = texBytesPerTexel(format);
    uint32_t divisor = 1;
    if (format == GR_TEXFMT_ARGB_CMP_FXT1) {
        divisor = (width >= 8 && height >= 4) ? 8 : 4;
    } else if (format == GR_TEXFMT_ARGB_CMP_DXT1) {
        divisor = 8;
    } else if (compressed == 1) {
        divisor = 4;
    }
    const uint64_t srcRowBytes = (uint64_t)bpp * width / divisor;
    const uint64_t begin = (uint64_t)flat + (uint64_t)startRow * srcRowBytes;
    uint64_t end = (uint64_t)flat + (uint64_t)(endRow + 1) * srcRowBytes;
    if (end > TEX_ADDRESS_SPACE) {
        end = TEX_ADDRESS_SPACE;
    }
    if (gTexRedownload == 0) {
        texEvictOverlapping(begin + 1, end, divisor, tmu, address);
    }

    texRecordSetLevel(record, flat, width, height, tmu, address, format, aspect, thisLod, largeLod, evenOdd);
    if (gTexRedownload == 0) {
        record->redownloadCount = 0;
        record->frozen = 0;
    }
    recordConversionState(record, tmu);

    if (gTexRedownload == 0 && data != NULL && end > begin) {
        const uint8_t* source = (const uint8_t*)data + skip;
        const size_t count = (size_t)(end - begin);
        if ((uintptr_t)source >= (uintptr_t)data && (uintptr_t)source + count > (uintptr_t)source &&
            !IsBadReadPtr(source, count)) {
            if (source != memory + begin) {   // the open passes texture memory itself
                memmove(memory + begin, source, count);
                invalidateVariantsOver(begin, end);
            }
        }
    }

    // Without a texture (none could be made, or the level could not be locked) nothing is
    // converted or copied, but a current source is still bound again: as none, not as the
    // texture the record held before. The open tries to make it again.
    TexConvertResult converted = {0, 0, 1};
    if (record->texture != NULL) {
        const uint32_t first = gHostMode == 1 ? (uint32_t)startRow : 0;
        const uint32_t last = gHostMode == 1 ? (uint32_t)endRow : height - 1;
        converted = convertIntoRecord(record, memory, flat, format, first, last);
        record->keyedTexels = converted.keyedTexels;
        if (record->texture != NULL && !converted.complete) {
            return;   // an FXT1 block the level is too small for ends the download
        }
    }

    if (record->texture != NULL && gTexAlphaFix == 0) {
        const int repair = texAlphaRepairMode((uint32_t)format, converted.keyedTexels, converted.transparentTexels, width, height);
        if (repair != 0) {
            gTexAlphaFix = repair;
            gTexRedownload = 1;
            downloadAt(flat, tmu, address, thisLod, largeLod, aspect, format, evenOdd, data, startRow, endRow);
            gTexAlphaFix = 0;
            gTexRedownload = 0;
            record = texRecordAt(flat);   // the repair may have put another record here
        }
    }

    if (record != NULL && record->ringCopy == 0 && record->texture != NULL && isTableFormat(format) && gHostMode != 1) {
        ringCopy(record, format);
    }
    if (gState.texSourceAddress[tmu] == address) {
        texSourceRebind(tmu, address, evenOdd, thisLod, largeLod, aspect, format);
    }
}

void texDownload(int tmu, int32_t address, int32_t thisLod, int32_t largeLod, int32_t aspect, int32_t format,
                 uint32_t evenOdd, const void* data, int32_t startRow, int32_t endRow) {
    if (gDevice != NULL && texClampDownloadAddress(tmu, &address)) {
        downloadAt(texFlatIndex(tmu, address), tmu, address, thisLod, largeLod, aspect, format, evenOdd, data, startRow, endRow);
    }
}

void texRecordConvertAgain(const TexRecord* record) {
    const int64_t flat = texRecordFlatIndex(record);
    uint8_t* memory = texMemory();
    if (memory != NULL && flat >= 0 && flat < TEX_ADDRESS_SPACE) {
        // The arguments are copied first: the download may delete the record.
        const TexRecord r = *record;
        downloadAt(flat, r.tmu, r.startAddress, r.lod, r.largeLod, r.aspect, r.format, r.evenOdd, memory + flat, 0, -1);
    }
}

extern "C" void GLIDE_API grTexDownloadMipMapLevelPartial(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                                                          GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd,
                                                          void* data, int start, int end) {
    apiEnter("grTexDownloadMipMapLevelPartial()");
    texDownload(tmu, (int32_t)startAddress, thisLod, largeLod, aspectRatio, format, evenOdd, data, start, end);
    apiLeave();
}

extern "C" void GLIDE_API grTexDownloadMipMapLevel(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                                                   GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd, void* data) {
    apiEnter("grTexDownloadMipMapLevel()");
    texDownload(tmu, (int32_t)startAddress, thisLod, largeLod, aspectRatio, format, evenOdd, data, 0, -1);
    apiLeave();
}

extern "C" void GLIDE_API grTexDownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info) {
    apiEnter("grTexDownloadMipMap()");
    if (info != NULL && !IsBadReadPtr(info, sizeof(GrTexInfo))) {
        texDownload(tmu, (int32_t)startAddress, info->largeLodLog2, info->largeLodLog2, info->aspectRatioLog2, info->format,
                    evenOdd, info->data, 0, -1);
    }
    apiLeave();
}

static void releaseRecordTexture(int64_t, TexRecord* record, void*) {
    if (record->ringCopy == 0) {
        releaseTexture(record);
    }
}

void texRecordsReleaseTextures() {
    texRecordForEach(releaseRecordTexture, NULL);
    for (uint32_t i = 0; i < TEX_VARIANT_RING_SLOTS; ++i) {
        if (gTexVariantRing[i] != NULL) {
            releaseTexture(gTexVariantRing[i]);
        }
    }
}

static void deleteTableRecord(int64_t, TexRecord* record, void*) {
    if (record->ringCopy == 0) {
        texRecordDelete(record);
    }
}

void texRecordsDeleteAll() {
    texRecordForEach(deleteTableRecord, NULL);
    texRecordTableReset();
    for (uint32_t i = 0; i < TEX_VARIANT_RING_SLOTS; ++i) {
        texRecordDelete(gTexVariantRing[i]);
    }
    texVariantRingReset();
}

// Ring copies the table points at become records of the table's own.
static void adoptRingCopy(int64_t, TexRecord* record, void*) {
    if (record->ringCopy == 1) {
        leaveRing(record);
    }
}

void redownloadLostTextures() {
    texRecordForEach(adoptRingCopy, NULL);
    for (uint32_t i = 0; i < TEX_VARIANT_RING_SLOTS; ++i) {
        texRecordDelete(gTexVariantRing[i]);
    }
    texVariantRingReset();
    uint8_t* memory = texMemory();
    if (memory == NULL) {
        return;
    }
    gTexRedownload = 0;
    gTexAlphaFix = 0;
    // The index is looked up afresh after each download, whose eviction may remove records.
    for (int64_t index = texRecordNextIndex(0); index >= 0; index = texRecordNextIndex(index + 1)) {
        TexRecord* r = texRecordAt(index);
        if (r != NULL && r->texture == NULL) {
            texRecordConvertAgain(r);
        }
    }
}
