// Texture records: one per start address, holding the converted level as a Direct3D texture
// and the table and chroma state it was converted with; the download that makes and updates
// them, and the passes of the device close, open and shutdown over every record.
#pragma once
#include "glide3x.h"
#include <d3d9.h>
#include <stdint.h>

struct TexRecord {
    IDirect3DTexture9* texture;   // the converted level, or NULL
    uint32_t width, height;
    uint32_t byteSize;            // width x height x 4
    int32_t tmu;
    int32_t startAddress;         // after the download's clamp
    int32_t flatIndex;            // the table entry that holds it, where its texels lie in texture memory
    int32_t format;               // P8_6666 recorded as P8; TEX_FORMAT_INVALIDATED in a dead variant
    int32_t aspect;
    int32_t lod;                  // the held level, after the even/odd adjustment
    int32_t largeLod;
    uint8_t evenOdd;
    GuNccTable ncc0, ncc1;
    uint32_t palette[256];
    uint32_t paletteType;         // how the palette was read (gTexPaletteType)
    uint32_t nccTable;            // the NCC table selected (0, or 1 for any other value)
    uint32_t chromakeyValue, chromakeyMode;
    uint32_t chromaRangeMode, chromaRangeMin, chromaRangeMax;
    uint32_t texChromaMode, texChromaMin, texChromaMax;
    uint32_t redownloadCount;     // keyed-to-unkeyed re-conversions of an ARGB1555 record
    int32_t frozen;               // 1: re-conversions leave the texture as it is
    int32_t keyedTexels;
    int32_t alphaFix;
    uint32_t constantAlpha;
    int32_t stale;                // 1 once grTexSource met another format for it
    int32_t ringCopy;             // 1: the record belongs to the variant ring
};

enum { TEX_FORMAT_INVALIDATED = 0xF };   // a format no download carries

// The download behind the three exports, under the API lock: tmu, the host's start address
// (clamped here), the level, the texture's large LOD, aspect and format, the even/odd mask, the
// host's texels of row startRow (NULL or unreadable: taken from texture memory) and the rows.
void texDownload(int tmu, int32_t startAddress, int32_t thisLod, int32_t largeLod, int32_t aspect, int32_t format,
                 uint32_t evenOdd, const void* data, int32_t startRow, int32_t endRow);

// The download's eviction: removes every record, other than a ring copy, that starts inside the
// flat indexes [from, to), jumping over the extent of each record met (its raw size over the
// download's block divisor); a stale record ends the scan. When TMU tmu's current source is
// removed it moves to address. Visits records through the table's index, not address by address.
void texEvictOverlapping(uint64_t from, uint64_t to, uint32_t divisor, int tmu, int32_t address);

// Describes the level a record holds: the table entry flat that holds it, its size (byteSize at
// 4 bytes a texel), TMU, start address, format, aspect, LOD range and the even/odd mask's low byte.
void texRecordSetLevel(TexRecord* record, int64_t flat, uint32_t width, uint32_t height, int tmu, int32_t startAddress,
                       int32_t format, int32_t aspect, int32_t lod, int32_t largeLod, uint32_t evenOdd);

// Converts the record again from texture memory with its own arguments, into the table entry
// that holds it whatever the space setting has become since: a re-conversion while
// gTexRedownload is 1 (the draw path), a re-creation of a lost texture while it is 0 (the open).
// The record may be replaced or deleted.
void texRecordConvertAgain(const TexRecord* record);

// The flat index the table holds the record at: the one its start address gave when its level
// was set, whatever the space setting is now. A ring copy is only ever held there.
int64_t texRecordFlatIndex(const TexRecord* record);

// 1 when the record's snapshot of the table its format reads is the current one: the palette
// words for P_8 and AP_88 (for P_8 also whether they are read as a 6666 palette), the NCC table
// the current selection names for YIQ and AYIQ; 1 for every other format.
int texRecordTableCurrent(const TexRecord* record);

// 1 when the record was keyed under the current chroma key, chroma range and texture chroma
// range of TMU tmu (a colour counts only while its mode is on).
int texRecordKeyingCurrent(const TexRecord* record, int tmu);

// Releases a record's texture and frees it (NULL does nothing).
void texRecordDelete(TexRecord* record);

// The device close: every record's texture is released; the records stay.
void texRecordsReleaseTextures();
// grGlideShutdown: every record of the table and the ring is deleted and both are emptied.
void texRecordsDeleteAll();

// Creates a record's texture from a zeroed image of the level's size and checks what Direct3D
// made: the size and format asked for (DXTn levels under a block may come out a block wide or
// high). A seam for the tests; NULL on failure.
extern IDirect3DTexture9* (*gTexCreateTexture)(uint32_t width, uint32_t height, int32_t format);
IDirect3DTexture9* texCreateRecordTexture(uint32_t width, uint32_t height, int32_t format);

// The binding's part of the download: the record at the address is bound to the TMU's stage
// when the address is its current source (grTexSource without any further download).
void texSourceRebind(int tmu, int32_t startAddress, uint32_t evenOdd, int32_t smallLod, int32_t largeLod,
                     int32_t aspect, int32_t format);
