// The 3DF texture file reader: gu3dfGetInfo and gu3dfLoad parse the text header, the NCC or
// palette table and the big-endian texels. Every read is bounded by the file's size and every
// copy into the host's texel buffer by the texture's memory size; the file is closed on every
// path, and nothing is written to the host's record unless the file is read.
#include "device/api.h"
#include "glide_exports.h"
#include "texture/address_space.h"
#include "util/endian.h"
#include "util/host_memory.h"
#include <io.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
    TDF_MAX_FILE_BYTES = 23000000,   // larger files are read as their first 23,000,000 bytes
    TDF_HEADER_BYTES = 60,           // only this much of the file holds the text header
    TDF_NCC_TABLE_BYTES = 80,
    TDF_PALETTE_BYTES = 1024,
    TDF_MAX_PATH_BYTES = 32768,
};

// What the text header says, before anything is written to the host's record.
struct TdfHeader {
    Gu3dfHeader header;   // width and height valid only when sized is 1
    int sized;            // 1 when both aspect numbers are non-zero
    uint32_t dataOffset;  // just after the fourth line feed
    uint32_t memRequired; // the described texture's size (aspect 0 when the numbers are 0)
};

struct TdfFormatName {
    const char* name;
    int32_t code;
};

static const TdfFormatName kTdfFormats[] = {
    {"rgb332", GR_TEXFMT_RGB_332},           {"yiq", GR_TEXFMT_YIQ_422},
    {"a8", GR_TEXFMT_ALPHA_8},               {"i8", GR_TEXFMT_INTENSITY_8},
    {"ai44", GR_TEXFMT_ALPHA_INTENSITY_44},  {"p8", GR_TEXFMT_P_8},
    {"argb8332", GR_TEXFMT_ARGB_8332},       {"ayiq8422", GR_TEXFMT_AYIQ_8422},
    {"rgb565", GR_TEXFMT_RGB_565},           {"argb1555", GR_TEXFMT_ARGB_1555},
    {"argb4444", GR_TEXFMT_ARGB_4444},       {"ai88", GR_TEXFMT_ALPHA_INTENSITY_88},
    {"argb8888", GR_TEXFMT_ARGB_8888},
};

static int tdfIsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static const char* tdfSkipSpace(const char* in) {
    while (tdfIsSpace(*in)) {
        ++in;
    }
    return in;
}

// Matches NUL-terminated text against a scanf-style pattern of literals, whitespace (any run,
// also none), %d and %s. Numbers wrap as 32-bit values. Returns 1 when every directive matched.
static int tdfMatch(const char* in, const char* pattern, int32_t* numbers, char* word, size_t wordSize) {
    for (const char* p = pattern; *p != 0; ++p) {
        if (tdfIsSpace(*p)) {
            in = tdfSkipSpace(in);
        } else if (*p == '%' && p[1] == 'd') {
            ++p;
            in = tdfSkipSpace(in);
            int negative = 0;
            if (*in == '+' || *in == '-') {
                negative = *in == '-';
                ++in;
            }
            if (*in < '0' || *in > '9') {
                return 0;
            }
            uint32_t value = 0;
            while (*in >= '0' && *in <= '9') {
                value = value * 10u + (uint32_t)(*in - '0');
                ++in;
            }
            *numbers++ = (int32_t)(negative ? 0u - value : value);
        } else if (*p == '%' && p[1] == 's') {
            ++p;
            in = tdfSkipSpace(in);
            size_t n = 0;
            while (*in != 0 && !tdfIsSpace(*in)) {
                if (n + 1 >= wordSize) {
                    return 0;
                }
                word[n++] = *in++;
            }
            if (n == 0) {
                return 0;
            }
            word[n] = 0;
        } else {
            if (*in != *p) {
                return 0;
            }
            ++in;
        }
    }
    return 1;
}

static int32_t tdfLodOfSize(int32_t size) {
    for (int32_t lod = GR_LOD_LOG2_2048; lod >= GR_LOD_LOG2_2; --lod) {
        if (size == (1 << lod)) {
            return lod;
        }
    }
    return GR_LOD_LOG2_1;
}

static int32_t tdfAspectOf(int32_t a, int32_t b) {
    static const int32_t pairs[][3] = {
        {8, 1, GR_ASPECT_LOG2_8x1}, {4, 1, GR_ASPECT_LOG2_4x1}, {2, 1, GR_ASPECT_LOG2_2x1},
        {1, 2, GR_ASPECT_LOG2_1x2}, {1, 4, GR_ASPECT_LOG2_1x4}, {1, 8, GR_ASPECT_LOG2_1x8},
    };
    for (const auto& pair : pairs) {
        if (pair[0] == a && pair[1] == b) {
            return pair[2];
        }
    }
    return GR_ASPECT_LOG2_1x1;
}

static int tdfIsNcc(int32_t format) {
    return format == GR_TEXFMT_YIQ_422 || format == GR_TEXFMT_AYIQ_8422;
}

static int tdfIsPalette(int32_t format) {
    return format == GR_TEXFMT_P_8 || format == GR_TEXFMT_AP_88;
}

// Opens the file and reads its size (capped) and first 60 bytes, then parses them. On success
// the file stays open in *file; on failure it is closed and 0 returned.
static int tdfOpen(const char* filename, FILE** file, uint32_t* fileBytes, TdfHeader* out) {
    *file = NULL;
    if (!hostStringReadable(filename, TDF_MAX_PATH_BYTES)) {
        return 0;
    }
    FILE* f = fopen(filename, "rb");
    if (f == NULL) {
        return 0;
    }
    long long length = _filelengthi64(_fileno(f));
    if (length < 1) {
        fclose(f);
        return 0;
    }
    uint32_t size = length > (long long)TDF_MAX_FILE_BYTES ? (uint32_t)TDF_MAX_FILE_BYTES : (uint32_t)length;

    char text[TDF_HEADER_BYTES + 1];
    size_t got = fread(text, 1, size < (uint32_t)TDF_HEADER_BYTES ? size : (uint32_t)TDF_HEADER_BYTES, f);
    text[got] = 0;

    uint32_t lineFeeds = 0;
    uint32_t offset = 0;
    for (size_t i = 0; i < got && lineFeeds < 4; ++i) {
        if (text[i] == '\n') {
            ++lineFeeds;
            offset = (uint32_t)i + 1;
        }
    }
    int32_t numbers[5];
    char name[TDF_HEADER_BYTES + 1];
    if (lineFeeds < 4 ||
        !tdfMatch(text, "3df v1.%d\n%s\nlod range: %d %d\naspect ratio: %d %d\n", numbers, name, sizeof(name))) {
        fclose(f);
        return 0;
    }

    memset(out, 0, sizeof(*out));
    out->header.format = GR_TEXFMT_AP_88;
    for (const TdfFormatName& entry : kTdfFormats) {
        if (strcmp(entry.name, name) == 0) {
            out->header.format = entry.code;
        }
    }
    out->header.small_lod = tdfLodOfSize(numbers[1]);
    out->header.large_lod = tdfLodOfSize(numbers[2]);
    const uint32_t side = (uint32_t)numbers[2];
    const uint32_t a = (uint32_t)numbers[3];
    const uint32_t b = (uint32_t)numbers[4];
    out->header.aspect_ratio = tdfAspectOf(numbers[3], numbers[4]);
    // The aspect pair reads as width : height, so a wide texture (8 1) is L wide, L / 8 high.
    out->sized = a != 0 && b != 0;
    if (out->sized) {
        out->header.width = side / b;
        out->header.height = side / a;
    }
    out->memRequired = texMemRequired(GR_MIPMAPLEVELMASK_BOTH, out->header.small_lod, out->header.large_lod,
                                      out->header.aspect_ratio, out->header.format);
    out->dataOffset = offset;
    *file = f;
    *fileBytes = size;
    return 1;
}

static void tdfStoreHeader(const TdfHeader& h, Gu3dfInfo* info) {
    info->header.small_lod = h.header.small_lod;
    info->header.large_lod = h.header.large_lod;
    info->header.aspect_ratio = h.header.aspect_ratio;
    info->header.format = h.header.format;
    if (h.sized) {
        info->header.width = h.header.width;
        info->header.height = h.header.height;
        info->mem_required = h.memRequired;
    }
}

// Reads up to count bytes at offset into dst; whatever the file does not hold stays as it was.
static uint32_t tdfReadAt(FILE* f, uint32_t fileBytes, uint32_t offset, void* dst, uint32_t count) {
    if (offset >= fileBytes || count == 0) {
        return 0;
    }
    if (count > fileBytes - offset) {
        count = fileBytes - offset;
    }
    if (fseek(f, (long)offset, SEEK_SET) != 0) {
        return 0;
    }
    return (uint32_t)fread(dst, 1, count, f);
}

static uint16_t tdfBigEndian16(const uint8_t* p) {
    return (uint16_t)guEndianSwapBytes((FxU32)p[0] | ((FxU32)p[1] << 8));
}

static void tdfBuildNccTable(const uint8_t* raw, GuNccTable* ncc) {
    for (int i = 0; i < 16; ++i) {
        ncc->yRGB[i] = raw[i * 2 + 1];   // only the low byte of each Y value
    }
    for (int e = 0; e < 4; ++e) {
        for (int c = 0; c < 3; ++c) {
            ncc->iRGB[e][c] = (FxI16)tdfBigEndian16(raw + 32 + (e * 3 + c) * 2);
            ncc->qRGB[e][c] = (FxI16)tdfBigEndian16(raw + 56 + (e * 3 + c) * 2);
        }
    }
    memcpy(ncc->packed_data, ncc->yRGB, sizeof(ncc->yRGB));
    for (int e = 0; e < 4; ++e) {
        const FxI16* i = ncc->iRGB[e];
        const FxI16* q = ncc->qRGB[e];
        ncc->packed_data[4 + e] = ((FxU32)(i[0] & 0x1FF) << 18) | ((FxU32)(i[1] & 0x1FF) << 9) | (FxU32)(i[2] & 0x1FF);
        ncc->packed_data[8 + e] = ((FxU32)(q[0] & 0x1FF) << 18) | ((FxU32)(q[1] & 0x1FF) << 9) | (FxU32)(q[2] & 0x1FF);
    }
}

// Big-endian texels to the machine's order in place. 32-bit texels are turned a word at a time
// for ((bytes / 2) + 1) / 2 words, so a trailing two or three bytes are turned as a word whose
// missing bytes are zero; only the bytes inside the block are written.
static void tdfSwapTexels(int32_t format, uint8_t* texels, uint32_t bytes) {
    if (format >= 8 && format <= 15) {
        for (uint32_t i = 0; i + 1 < bytes; i += 2) {
            uint8_t t = texels[i];
            texels[i] = texels[i + 1];
            texels[i + 1] = t;
        }
    } else if (format >= 16) {
        const uint32_t words = ((bytes / 2) + 1) / 2;
        for (uint32_t w = 0; w < words; ++w) {
            uint8_t word[4] = {0, 0, 0, 0};
            const uint32_t at = w * 4;
            const uint32_t n = bytes - at < 4 ? bytes - at : 4;
            memcpy(word, texels + at, n);
            for (uint32_t k = 0; k < n; ++k) {
                texels[at + k] = word[3 - k];
            }
        }
    }
}

extern "C" FxBool GLIDE_API gu3dfGetInfo(const char* filename, Gu3dfInfo* info) {
    apiEnter("gu3dfGetInfo()");
    FxBool result = FXFALSE;
    FILE* f;
    uint32_t fileBytes;
    TdfHeader h;
    if (hostMemoryWritable(info, sizeof(*info)) && tdfOpen(filename, &f, &fileBytes, &h)) {
        fclose(f);
        tdfStoreHeader(h, info);
        result = FXTRUE;
    }
    apiLeave();
    return result;
}

extern "C" FxBool GLIDE_API gu3dfLoad(const char* filename, Gu3dfInfo* info) {
    apiEnter("gu3dfLoad()");
    FILE* f;
    uint32_t fileBytes;
    TdfHeader h;
    if (!hostMemoryWritable(info, sizeof(*info)) || !tdfOpen(filename, &f, &fileBytes, &h)) {
        apiLeave();
        return FXFALSE;
    }

    // The table, as far as the file holds it (missing bytes read as zero).
    uint32_t offset = h.dataOffset;
    uint8_t table[TDF_PALETTE_BYTES];
    uint32_t tableBytes = tdfIsNcc(h.header.format) ? TDF_NCC_TABLE_BYTES
                          : tdfIsPalette(h.header.format) ? TDF_PALETTE_BYTES : 0;
    memset(table, 0, sizeof(table));
    tdfReadAt(f, fileBytes, offset, table, tableBytes);
    offset += tableBytes;

    // The texels: the rest of the file. The host's own buffer receives no more than the
    // described texture's size; a block of ours holds them all.
    uint32_t texelBytes = fileBytes > offset ? fileBytes - offset : 0;
    uint8_t* texels = (uint8_t*)info->data;
    uint32_t count = texelBytes;
    if (texels != NULL) {
        if (count > h.memRequired) {
            count = h.memRequired;
        }
        if (count > 0 && !hostMemoryWritable(texels, count)) {
            fclose(f);
            apiLeave();
            return FXFALSE;
        }
    } else {
        texels = (uint8_t*)malloc(texelBytes);
        if (texels == NULL && texelBytes > 0) {
            fclose(f);
            apiLeave();
            return FXFALSE;
        }
    }
    uint32_t got = tdfReadAt(f, fileBytes, offset, texels, count);
    fclose(f);
    if (info->data == NULL && got < count) {
        memset(texels + got, 0, count - got);   // the file shrank while it was read
    }
    tdfSwapTexels(h.header.format, texels, got);

    tdfStoreHeader(h, info);
    if (tdfIsNcc(h.header.format)) {
        tdfBuildNccTable(table, &info->table.nccTable);
    } else if (tdfIsPalette(h.header.format)) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t* e = table + i * 4;
            info->table.palette.data[i] = ((FxU32)e[0] << 24) | ((FxU32)e[1] << 16) | ((FxU32)e[2] << 8) | e[3];
        }
    }
    info->data = texels;
    apiLeave();
    return FXTRUE;
}
