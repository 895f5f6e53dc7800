// The 3DF reader against files written here: the header fields of every format name, LOD size
// and aspect pair, the NCC and palette tables, big-endian texels in machine order, the texel
// block's size and bounds, and a corpus of malformed files that must give FXFALSE untouched.
#include "glide_exports.h"
#include "guard_pages.h"
#include "tdf_files.h"
#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>

namespace {

// Writes small 3DF files to a scratch path, reads them back and compares the record field by
// field. gu3dfGetInfo fills in the header part alone, while gu3dfLoad also delivers the table and
// the texels. Records start out filled with this marker byte, so a field the reader left alone can
// be told from one it set. With a NULL data pointer the load allocates the texel block and the
// test frees it; otherwise the texels go into the caller's buffer, here mostly one that ends at an
// inaccessible page.
const uint8_t kUntouched = 0xEE;

// memset also covers padding and the data pointer. A test that expects a load to succeed must
// therefore set data first, to NULL or to a real buffer, because the marker pattern is no usable
// address.
Gu3dfInfo untouchedInfo() {
    Gu3dfInfo info;
    memset(&info, kUntouched, sizeof(info));
    return info;
}

// Compares raw bytes, padding included, so a refused call that wrote even one header field before
// giving up is noticed.
bool isUntouched(const Gu3dfInfo& info) {
    const uint8_t* p = (const uint8_t*)&info;
    for (size_t i = 0; i < sizeof(info); ++i) {
        if (p[i] != kUntouched) {
            return false;
        }
    }
    return true;
}

// Texel bytes 0, 1, 2, ... (mod 251, so that no pattern repeats at a power of two).
std::vector<uint8_t> countingBytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        // Byte 256 holds 5 and not 0, so a block copied from 256 bytes too far on would not
        // compare equal.
        v[i] = (uint8_t)(i % 251);
    }
    return v;
}

// The name and the four numbers after it go into the file's header text; the remaining members are
// what the record must hold afterwards. The LOD fields are base-2 logarithms of the sizes, so 256
// gives 8, and the aspect is the signed logarithm of a / b, so 1 to 8 gives -3. memRequired is in
// bytes.
struct HeaderCase {
    const char* name;
    int small, large, a, b;
    FxI32 format, smallLod, largeLod, aspect;
    FxU32 width, height, memRequired;
};

}  // namespace

TEST(Gu3dfGetInfo, HeaderFieldsOfEveryNameSizeAndAspect) {
    // memRequired sums the levels from large down to small and rounds up to a multiple of 8. For
    // rgb332 from 8 to 1 that is 64 + 16 + 4 + 1 = 85, giving 88; rgb565 from 256 has 87381
    // texels, or 174762 bytes, giving 174768. In narrow textures the short side stops at 1: the 8
    // to 1 a8 chain ends with levels of 8, 4 and 2 bytes. A size that is no positive power of two,
    // such as 3 or -4, gets LOD 0.
    const HeaderCase cases[] = {
        {"rgb332", 1, 8, 1, 1, GR_TEXFMT_RGB_332, 0, 3, 0, 8, 8, 88},
        {"yiq", 1, 8, 1, 1, GR_TEXFMT_YIQ_422, 0, 3, 0, 8, 8, 88},
        {"a8", 8, 8, 1, 1, GR_TEXFMT_ALPHA_8, 3, 3, 0, 8, 8, 64},
        {"i8", 3, 1024, 1, 1, GR_TEXFMT_INTENSITY_8, 0, 10, 0, 1024, 1024, 1398104},
        {"ai44", 2, 16, 1, 1, GR_TEXFMT_ALPHA_INTENSITY_44, 1, 4, 0, 16, 16, 344},
        {"p8", 1, 8, 1, 1, GR_TEXFMT_P_8, 0, 3, 0, 8, 8, 88},
        {"argb8332", 8, 8, 1, 1, GR_TEXFMT_ARGB_8332, 3, 3, 0, 8, 8, 128},
        {"ayiq8422", 8, 8, 1, 1, GR_TEXFMT_AYIQ_8422, 3, 3, 0, 8, 8, 128},
        {"rgb565", 1, 256, 1, 1, GR_TEXFMT_RGB_565, 0, 8, 0, 256, 256, 174768},
        {"argb1555", 8, 8, 2, 1, GR_TEXFMT_ARGB_1555, 3, 3, 1, 8, 4, 64},
        {"argb4444", 8, 8, 1, 2, GR_TEXFMT_ARGB_4444, 3, 3, -1, 4, 8, 64},
        {"ai88", 8, 8, 4, 1, GR_TEXFMT_ALPHA_INTENSITY_88, 3, 3, 2, 8, 2, 32},
        {"argb8888", 256, 256, 8, 1, GR_TEXFMT_ARGB_8888, 8, 8, 3, 256, 32, 32768},
        {"rgb565", 16, 16, 1, 4, GR_TEXFMT_RGB_565, 4, 4, -2, 4, 16, 128},
        {"rgb565", 16, 16, 1, 8, GR_TEXFMT_RGB_565, 4, 4, -3, 2, 16, 64},
        {"a8", 2, 2048, 8, 1, GR_TEXFMT_ALPHA_8, 1, 11, 3, 2048, 256, 699056},
        {"a8", 32, 512, 1, 1, GR_TEXFMT_ALPHA_8, 5, 9, 0, 512, 512, 349184},
        {"a8", 64, 128, 1, 1, GR_TEXFMT_ALPHA_8, 6, 7, 0, 128, 128, 20480},
        {"a8", -4, 4, 1, 1, GR_TEXFMT_ALPHA_8, 0, 2, 0, 4, 4, 24},
        {"a8", 8, 8, 2, 2, GR_TEXFMT_ALPHA_8, 3, 3, 0, 4, 4, 64},       // no aspect code: square
        {"a8", 8, 8, 3, 1, GR_TEXFMT_ALPHA_8, 3, 3, 0, 8, 2, 64},
        {"ap88", 8, 8, 1, 1, GR_TEXFMT_AP_88, 3, 3, 0, 8, 8, 128},      // unknown names
        {"P8", 8, 8, 1, 1, GR_TEXFMT_AP_88, 3, 3, 0, 8, 8, 128},
        {"rgb5650", 8, 8, 1, 1, GR_TEXFMT_AP_88, 3, 3, 0, 8, 8, 128},
    };
    const std::string path = scratchPath("info.3df");
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(tdfHeaderText(c.name, c.small, c.large, c.a, c.b));
        // The file holds just two texel bytes, so the sizes checked below can come only from the
        // header text and not from the file's length.
        ASSERT_TRUE(writeScratchFile(path, tdfFile(tdfHeaderText(c.name, c.small, c.large, c.a, c.b), {}, {1, 2})));
        Gu3dfInfo info = untouchedInfo();
        ASSERT_EQ(gu3dfGetInfo(path.c_str(), &info), FXTRUE);
        EXPECT_EQ(info.header.format, c.format);
        EXPECT_EQ(info.header.small_lod, c.smallLod);
        EXPECT_EQ(info.header.large_lod, c.largeLod);
        EXPECT_EQ(info.header.aspect_ratio, c.aspect);
        // Width is the large size divided by b and height the large size divided by a, in whole
        // numbers. The 3 to 1 row therefore gets 8 x 2 although its aspect code is the square one,
        // and its memory is still that of an 8 x 8 texture.
        EXPECT_EQ(info.header.width, c.width);
        EXPECT_EQ(info.header.height, c.height);
        EXPECT_EQ(info.mem_required, c.memRequired);
        // The header alone: no table, no texel pointer.
        Gu3dfInfo untouched = untouchedInfo();
        EXPECT_EQ(memcmp(&info.table, &untouched.table, sizeof(info.table)), 0);
        EXPECT_EQ(info.data, untouched.data);
    }
    DeleteFileA(path.c_str());
}

TEST(Gu3dfGetInfo, ZeroAspectNumberLeavesSizesAlone) {
    const std::string path = scratchPath("zero.3df");
    // The first pass writes the aspect 0 1, the second 1 0, so a zero is tried in both positions.
    for (int zeroFirst = 0; zeroFirst < 2; ++zeroFirst) {
        ASSERT_TRUE(writeScratchFile(path, tdfFile(tdfHeaderText("a8", 8, 8, zeroFirst ? 0 : 1, zeroFirst ? 1 : 0), {}, {0})));
        Gu3dfInfo info = untouchedInfo();
        ASSERT_EQ(gu3dfGetInfo(path.c_str(), &info), FXTRUE);
        EXPECT_EQ(info.header.aspect_ratio, 0);
        EXPECT_EQ(info.header.large_lod, 3);
        // The marker must survive in all three size fields, although the call succeeds and the LOD
        // and aspect fields above are set.
        EXPECT_EQ(info.header.width, 0xEEEEEEEEu);
        EXPECT_EQ(info.header.height, 0xEEEEEEEEu);
        EXPECT_EQ(info.mem_required, 0xEEEEEEEEu);
    }
    DeleteFileA(path.c_str());
}

TEST(Gu3dfLoad, TexelsInMachineOrderByTexelSize) {
    // side serves as both LOD limits, so each file describes a single level and texelBytes is 8 *
    // 8 times the bytes per texel.
    struct LoadCase {
        const char* name;
        int side;
        size_t texelBytes;
        int swapUnit;   // 1: bytes as they are; 2: pairs swapped; 4: words reversed
    };
    const LoadCase cases[] = {
        {"rgb332", 8, 64, 1},   {"a8", 8, 64, 1},       {"i8", 8, 64, 1},       {"ai44", 8, 64, 1},
        {"argb8332", 8, 128, 2}, {"rgb565", 8, 128, 2}, {"argb1555", 8, 128, 2}, {"argb4444", 8, 128, 2},
        {"ai88", 8, 128, 2},    {"argb8888", 8, 256, 4},
    };
    const std::string path = scratchPath("texels.3df");
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> texels = countingBytes(c.texelBytes);
        ASSERT_TRUE(writeScratchFile(path, tdfFile(tdfHeaderText(c.name, c.side, c.side, 1, 1), {}, texels)));
        Gu3dfInfo info = untouchedInfo();
        info.data = NULL;
        ASSERT_EQ(gu3dfLoad(path.c_str(), &info), FXTRUE);
        ASSERT_NE(info.data, nullptr);
        // _msize reports the size of the heap block itself, which shows that the reader allocated
        // exactly the texel bytes, with no room for the header.
        EXPECT_EQ(_msize(info.data), c.texelBytes);
        const uint8_t* got = (const uint8_t*)info.data;
        for (size_t i = 0; i < c.texelBytes; ++i) {
            // Finds the file byte that must land at i by mirroring i within its unit. For i = 5,
            // pairs give 4 + (1 - 1) = 4, words give 4 + (3 - 1) = 6, and a unit of 1 gives 5
            // again.
            size_t from = i / c.swapUnit * c.swapUnit + (c.swapUnit - 1 - i % c.swapUnit);
            ASSERT_EQ(got[i], texels[from]) << "byte " << i;
        }
        // Formats without a table leave it alone.
        Gu3dfInfo untouched = untouchedInfo();
        EXPECT_EQ(memcmp(&info.table, &untouched.table, sizeof(info.table)), 0);
        free(info.data);
    }
    DeleteFileA(path.c_str());
}

TEST(Gu3dfLoad, SpecExampleRgb565) {
    // Version 0, rgb565, LOD range 1 256, aspect 1 1: the whole chain's texels, pairs swapped.
    const std::string path = scratchPath("rgb565.3df");
    std::vector<uint8_t> texels = countingBytes(174762);
    ASSERT_TRUE(writeScratchFile(path, tdfFile(tdfHeaderText("rgb565", 1, 256, 1, 1), {}, texels)));
    Gu3dfInfo info = untouchedInfo();
    // The buffer has the rounded size that mem_required reports, six bytes more than the 174762
    // texel bytes in the file. A write beyond it would hit the inaccessible page and stop the
    // test.
    uint8_t* buffer = guardedAlloc(174768);
    ASSERT_NE(buffer, nullptr);
    info.data = buffer;
    ASSERT_EQ(gu3dfLoad(path.c_str(), &info), FXTRUE);
    EXPECT_EQ(info.data, buffer);
    EXPECT_EQ(info.header.format, GR_TEXFMT_RGB_565);
    EXPECT_EQ(info.header.small_lod, 0);
    EXPECT_EQ(info.header.large_lod, 8);
    EXPECT_EQ(info.header.aspect_ratio, 0);
    EXPECT_EQ(info.header.width, 256u);
    EXPECT_EQ(info.header.height, 256u);
    EXPECT_EQ(info.mem_required, 174768u);
    const uint16_t* words = (const uint16_t*)buffer;
    for (size_t i = 0; i < 174762 / 2; ++i) {
        // The file stores the high byte first, so bytes 0 and 1 of the file must read as the
        // machine word 0x0001.
        ASSERT_EQ(words[i], (uint16_t)((texels[2 * i] << 8) | texels[2 * i + 1])) << i;
    }
    // The inaccessible page guards the end alone, so the bytes before the buffer need a check of
    // their own.
    EXPECT_TRUE(guardedFrontIntact(buffer));
    guardedFree(buffer);
    DeleteFileA(path.c_str());
}

TEST(Gu3dfLoad, PaletteTables) {
    std::vector<uint8_t> table(1024);
    for (int i = 0; i < 256; ++i) {
        // The multiplication binds tighter than the OR, so entry 1 is 0x80010203, stored as 80 01
        // 02 03. Its four bytes all differ, which exposes any mistake in their order.
        uint32_t v = 0x80000000u | (uint32_t)i * 0x00010203u;
        table[i * 4] = v >> 24;
        table[i * 4 + 1] = v >> 16;
        table[i * 4 + 2] = v >> 8;
        table[i * 4 + 3] = v;
    }
    const std::string path = scratchPath("palette.3df");
    // p8 (8-bit indexes) and any unknown name (AP88, 16-bit texels) carry a palette.
    const struct { const char* name; size_t texelBytes; } cases[] = {{"p8", 64}, {"ap88", 128}, {"P8", 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> texels = countingBytes(c.texelBytes);
        ASSERT_TRUE(writeScratchFile(path, tdfFile(tdfHeaderText(c.name, 8, 8, 1, 1), table, texels)));
        Gu3dfInfo info = untouchedInfo();
        info.data = NULL;
        ASSERT_EQ(gu3dfLoad(path.c_str(), &info), FXTRUE);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(info.table.palette.data[i], 0x80000000u | (uint32_t)i * 0x00010203u) << i;
        }
        ASSERT_EQ(_msize(info.data), c.texelBytes);   // the texels start after the table
        const uint8_t* got = (const uint8_t*)info.data;
        // 64 bytes means one byte per texel, kept in file order; 128 means 16-bit texels, whose
        // two bytes change places.
        EXPECT_EQ(got[0], c.texelBytes == 64 ? texels[0] : texels[1]);
        EXPECT_EQ(got[1], c.texelBytes == 64 ? texels[1] : texels[0]);
        free(info.data);
    }
    DeleteFileA(path.c_str());
}

TEST(Gu3dfLoad, NccTables) {
    // Several values do not fit 9 signed bits. The iRGB and qRGB arrays must keep them whole,
    // while the packed words keep only the low 9 bits, so 256 and -256 both pack as 0x100.
    const int16_t iValues[4][3] = {{-1, 256, 3}, {-256, 255, -2}, {100, -100, 0}, {7, 8, 9}};
    const int16_t qValues[4][3] = {{511, -511, 1}, {0, 0, 0}, {-3, 2, -1}, {64, -64, 32}};
    // Each word holds three 9-bit fields, the first one highest. For -1, 256, 3 that is 0x1FF <<
    // 18 | 0x100 << 9 | 3 = 0x07FE0003.
    const uint32_t packedI[4] = {0x07FE0003, 0x0401FFFE, 0x01933800, 0x001C1009};
    const uint32_t packedQ[4] = {0x07FC0201, 0x00000000, 0x07F405FF, 0x01038020};
    std::vector<uint8_t> table;
    for (int i = 0; i < 16; ++i) {
        // Each luminance entry takes two bytes in the file. The high ones are non-zero here, so a
        // reader that used them would miss the expected i * 9 + 1.
        table.push_back((uint8_t)(0xA0 + i));   // high byte: not used
        table.push_back((uint8_t)(i * 9 + 1));
    }
    for (const auto* values : {iValues, qValues}) {
        for (int e = 0; e < 4; ++e) {
            for (int c = 0; c < 3; ++c) {
                table.push_back((uint8_t)((uint16_t)values[e][c] >> 8));
                table.push_back((uint8_t)values[e][c]);
            }
        }
    }
    ASSERT_EQ(table.size(), 80u);
    const std::string path = scratchPath("ncc.3df");
    const struct { const char* name; size_t texelBytes; } cases[] = {{"yiq", 64}, {"ayiq8422", 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> texels = countingBytes(c.texelBytes);
        ASSERT_TRUE(writeScratchFile(path, tdfFile(tdfHeaderText(c.name, 8, 8, 1, 1), table, texels)));
        Gu3dfInfo info = untouchedInfo();
        info.data = NULL;
        ASSERT_EQ(gu3dfLoad(path.c_str(), &info), FXTRUE);
        const GuNccTable& ncc = info.table.nccTable;
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(ncc.yRGB[i], i * 9 + 1) << i;
        }
        for (int e = 0; e < 4; ++e) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(ncc.iRGB[e][k], iValues[e][k]);
                EXPECT_EQ(ncc.qRGB[e][k], qValues[e][k]);
            }
            EXPECT_EQ(ncc.packed_data[e], (uint32_t)(e * 36 + 1) | (uint32_t)(e * 36 + 10) << 8 |
                                              (uint32_t)(e * 36 + 19) << 16 | (uint32_t)(e * 36 + 28) << 24);
            EXPECT_EQ(ncc.packed_data[4 + e], packedI[e]) << e;
            EXPECT_EQ(ncc.packed_data[8 + e], packedQ[e]) << e;
        }
        ASSERT_EQ(_msize(info.data), c.texelBytes);
        EXPECT_EQ(((const uint8_t*)info.data)[0], c.texelBytes == 64 ? texels[0] : texels[1]);
        free(info.data);
    }
    DeleteFileA(path.c_str());
}

TEST(Gu3dfLoad, PartialTrailingWords) {
    // A 32-bit texel block whose length is no multiple of 4: ((n / 2) + 1) / 2 words are turned,
    // the last one read as a word whose missing bytes are zero.
    const struct { size_t n; std::vector<uint8_t> expected; } cases[] = {
        {5, {4, 3, 2, 1, 5}},
        {6, {4, 3, 2, 1, 0, 0}},
        {7, {4, 3, 2, 1, 0, 7, 6}},
        {8, {4, 3, 2, 1, 8, 7, 6, 5}},
    };
    const std::string path = scratchPath("partial.3df");
    // For 5 bytes the count is (2 + 1) / 2 = 1 word, so byte 5 stays as it is. For 6 it is (3 + 1)
    // / 2 = 2: the last word 5, 6, 0, 0 turns into 0, 0, 6, 5.
    for (const auto& c : cases) {
        std::vector<uint8_t> texels;
        for (size_t i = 0; i < c.n; ++i) {
            texels.push_back((uint8_t)(i + 1));
        }
        ASSERT_TRUE(writeScratchFile(path, tdfFile(tdfHeaderText("argb8888", 8, 8, 1, 1), {}, texels)));
        Gu3dfInfo info = untouchedInfo();
        info.data = NULL;
        ASSERT_EQ(gu3dfLoad(path.c_str(), &info), FXTRUE);
        // The block keeps the odd length even when the last word is turned, so only the front of
        // that word is stored. With 6 bytes this leaves two zeros, and the values 5 and 6 drop
        // out.
        ASSERT_EQ(_msize(info.data), c.n);
        std::vector<uint8_t> got((uint8_t*)info.data, (uint8_t*)info.data + c.n);
        EXPECT_EQ(got, c.expected) << c.n << " bytes";
        free(info.data);
    }
    DeleteFileA(path.c_str());
}

TEST(Gu3dfLoad, HostBufferGetsAtMostTheTexturesSize) {
    // 64 texels of a8 described, 4,000 in the file: a buffer of exactly mem_required that ends
    // at an inaccessible page receives 64 bytes and nothing beyond them.
    const std::string path = scratchPath("long.3df");
    std::vector<uint8_t> texels = countingBytes(4000);
    ASSERT_TRUE(writeScratchFile(path, tdfFile(tdfHeaderText("a8", 8, 8, 1, 1), {}, texels)));
    uint8_t* buffer = guardedAlloc(64);
    ASSERT_NE(buffer, nullptr);
    Gu3dfInfo info = untouchedInfo();
    info.data = buffer;
    ASSERT_EQ(gu3dfLoad(path.c_str(), &info), FXTRUE);
    EXPECT_EQ(info.mem_required, 64u);
    EXPECT_EQ(memcmp(buffer, texels.data(), 64), 0);
    EXPECT_TRUE(guardedFrontIntact(buffer));

    // The same with the aspect numbers 0 1: mem_required is not written, the copy is still
    // bounded by the square texture the LOD range describes.
    ASSERT_TRUE(writeScratchFile(path, tdfFile(tdfHeaderText("a8", 8, 8, 0, 1), {}, texels)));
    // The first load set mem_required to 64, so the record needs the marker again before the check
    // that this field is left alone.
    info = untouchedInfo();
    info.data = buffer;
    ASSERT_EQ(gu3dfLoad(path.c_str(), &info), FXTRUE);
    EXPECT_EQ(info.mem_required, 0xEEEEEEEEu);
    guardedFree(buffer);

    // A host buffer too small for the texels (its end inaccessible) is refused untouched.
    buffer = guardedAlloc(32);
    ASSERT_NE(buffer, nullptr);
    memset(buffer, 0x5A, 32);
    ASSERT_TRUE(writeScratchFile(path, tdfFile(tdfHeaderText("a8", 8, 8, 1, 1), {}, texels)));
    info = untouchedInfo();
    info.data = buffer;
    EXPECT_EQ(gu3dfLoad(path.c_str(), &info), FXFALSE);
    // The header must still hold the marker, so the buffer has to be checked before any field is
    // written.
    EXPECT_EQ(info.header.format, (FxI32)0xEEEEEEEE);
    // The file's first texel is 0, so a copy that had merely begun would already have replaced
    // this byte.
    EXPECT_EQ(buffer[0], 0x5A);
    guardedFree(buffer);
    DeleteFileA(path.c_str());
}

TEST(Gu3dfLoad, ShortTexelBlockLoadsAsFarAsItGoes) {
    const std::string path = scratchPath("short.3df");
    std::vector<uint8_t> texels = countingBytes(20);
    // The header describes 64 texels of two bytes, or 128 bytes, but the file ends after ten
    // texels.
    ASSERT_TRUE(writeScratchFile(path, tdfFile(tdfHeaderText("rgb565", 8, 8, 1, 1), {}, texels)));
    uint8_t* buffer = guardedAlloc(128);
    ASSERT_NE(buffer, nullptr);
    memset(buffer, 0x5A, 128);
    Gu3dfInfo info = untouchedInfo();
    info.data = buffer;
    ASSERT_EQ(gu3dfLoad(path.c_str(), &info), FXTRUE);
    EXPECT_EQ(info.mem_required, 128u);
    for (size_t i = 0; i < 20; ++i) {
        // i ^ 1 exchanges the neighbours of a pair: 0 takes byte 1, and 1 takes byte 0.
        EXPECT_EQ(buffer[i], texels[i ^ 1]) << i;
    }
    for (size_t i = 20; i < 128; ++i) {
        // The rest of the caller's buffer keeps its old contents; a short file does not cause it
        // to be zeroed.
        ASSERT_EQ(buffer[i], 0x5A) << i;
    }
    guardedFree(buffer);
    DeleteFileA(path.c_str());
}

TEST(Gu3dfLoad, FileLargerThanTheCapLoadsItsFirst23MB) {
    const std::string path = scratchPath("huge.3df");
    const std::string header = tdfHeaderText("a8", 8, 8, 1, 1);
    std::vector<uint8_t> bytes(23000000 + 4096, 0x11);
    memcpy(bytes.data(), header.data(), header.size());
    ASSERT_TRUE(writeScratchFile(path, bytes));
    Gu3dfInfo info = untouchedInfo();
    info.data = NULL;
    ASSERT_EQ(gu3dfLoad(path.c_str(), &info), FXTRUE);
    // The cap counts the header too, so the texels get 23,000,000 less its length. A block
    // allocated by the reader follows the file's length and not the 64 bytes the header describes,
    // unlike the copy into a caller's buffer.
    EXPECT_EQ(_msize(info.data), 23000000 - header.size());
    free(info.data);
    DeleteFileA(path.c_str());
}

TEST(Gu3dfMalformed, TruncatedAtEveryByte) {
    // A p8 file: header, palette, 16 texels. Cut anywhere before the fourth line feed it is
    // refused untouched; cut inside the palette or the texels it loads what is there.
    std::vector<uint8_t> table(1024, 0x33);
    const std::string header = tdfHeaderText("p8", 4, 4, 1, 1);
    const std::vector<uint8_t> whole = tdfFile(header, table, countingBytes(16));
    const std::string path = scratchPath("cut.3df");
    // The bound is inclusive: the first pass writes an empty file and the last one the whole file.
    for (size_t len = 0; len <= whole.size(); ++len) {
        SCOPED_TRACE(len);
        ASSERT_TRUE(writeScratchFile(path, whole.data(), len));
        Gu3dfInfo info = untouchedInfo();
        // The header text ends with its fourth line feed, so a file of exactly that length is
        // already complete enough for both calls, even with no palette or texels behind it.
        const FxBool expected = len >= header.size() ? FXTRUE : FXFALSE;
        ASSERT_EQ(gu3dfGetInfo(path.c_str(), &info), expected);
        if (!expected) {
            ASSERT_TRUE(isUntouched(info));
        }
        uint8_t* buffer = guardedAlloc(16);
        ASSERT_NE(buffer, nullptr);
        info = untouchedInfo();
        info.data = buffer;
        ASSERT_EQ(gu3dfLoad(path.c_str(), &info), expected);
        if (!expected) {
            Gu3dfInfo untouched = untouchedInfo();
            // Only the header part is compared, because data was set to the buffer before the call
            // and no longer holds the marker.
            ASSERT_EQ(memcmp(&info.header, &untouched.header, sizeof(info.header)), 0);
        } else {
            // The palette entries the file holds, zero for the rest.
            size_t held = len - header.size();
            for (size_t e = 0; e < 256; ++e) {
                uint32_t expectedEntry = 0;
                for (size_t k = 0; k < 4; ++k) {
                    // Builds the entry from its high byte down, with zero for bytes past the cut.
                    // With 6 palette bytes held, entry 0 is 0x33333333, entry 1 is 0x33330000 and
                    // the others are 0.
                    expectedEntry |= (e * 4 + k < held ? 0x33u : 0u) << (24 - 8 * k);
                }
                ASSERT_EQ(info.table.palette.data[e], expectedEntry) << "entry " << e;
            }
            // Texels begin only after the full 1024 palette bytes, so a cut inside the palette
            // leaves none to compare.
            size_t texels = held > 1024 ? held - 1024 : 0;
            for (size_t i = 0; i < texels; ++i) {
                ASSERT_EQ(buffer[i], i);
            }
        }
        guardedFree(buffer);
    }
    DeleteFileA(path.c_str());
}

TEST(Gu3dfMalformed, HeadersThatDoNotMatchAreRefused) {
    // At 61 characters the name alone pushes the fourth line feed past byte 60.
    const std::string longName(61, 'x');
    // The case with a NUL inside the name passes its length, 52, because a string built from the
    // bare literal would end at the NUL. The literal is split there so that the digits after \0
    // are not read as part of the escape.
    const std::string cases[] = {
        "",
        "3df v1.0",
        "3df v1.x\nrgb565\nlod range: 1 256\naspect ratio: 1 1\n",
        "3df v2.0\nrgb565\nlod range: 1 256\naspect ratio: 1 1\n",
        "3dg v1.0\nrgb565\nlod range: 1 256\naspect ratio: 1 1\n",
        "3df v1.0\nrgb565\nlod range: a 256\naspect ratio: 1 1\n",
        "3df v1.0\nrgb565\nlod range: 256\naspect ratio: 1 1\n",
        "3df v1.0\nrgb565\nlod range: 1 256\naspect ratio: 1\n",
        "3df v1.0\nrgb565\nlod range: 1 256\naspect ratio: 1 -\n",
        "3df v1.0\nrgb565\nlod range: 1 256\naspect: 1 1\n",
        "3df v1.0\n\nlod range: 1 256\naspect ratio: 1 1\n\n",
        "3df v1.0\n" + longName + "\nlod range: 1 256\naspect ratio: 1 1\n",
        "3df v1.0 rgb565 lod range: 1 256 aspect ratio: 1 1 ",           // no line feeds
        "3df v1.0\nrgb565\nlod range:                1 256\naspect ratio: 1 1\n",   // 4th LF past byte 60
        std::string("3df v1.0\nrgb\0" "565\nlod range: 1 256\naspect ratio: 1 1\n", 52),
    };
    const std::string path = scratchPath("bad.3df");
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.resize(bytes.size() + 256, 0);   // texels: a missing header cannot be found in them
        // The empty case is written as a file of no bytes at all, without the zero padding the
        // others get.
        ASSERT_TRUE(writeScratchFile(path, text.empty() ? std::vector<uint8_t>() : bytes));
        Gu3dfInfo info = untouchedInfo();
        EXPECT_EQ(gu3dfGetInfo(path.c_str(), &info), FXFALSE);
        EXPECT_TRUE(isUntouched(info));
        info = untouchedInfo();
        info.data = NULL;
        EXPECT_EQ(gu3dfLoad(path.c_str(), &info), FXFALSE);
        // The test itself set data to NULL, so the marker goes back in before the whole record is
        // compared.
        info.data = untouchedInfo().data;
        EXPECT_TRUE(isUntouched(info));
    }
    DeleteFileA(path.c_str());
}

TEST(Gu3dfMalformed, ScanfStyleWhitespaceIsAccepted) {
    // Whitespace in the pattern matches any run of whitespace, numbers may carry a sign.
    const std::string path = scratchPath("lenient.3df");
    const std::string text = "3df v1.0 \n  rgb565\nlod  range: +1\t256\naspect ratio: 1 1\n";
    // The file ends with the header, which is enough for a call that reads no table or texels.
    ASSERT_TRUE(writeScratchFile(path, std::vector<uint8_t>(text.begin(), text.end())));
    Gu3dfInfo info = untouchedInfo();
    ASSERT_EQ(gu3dfGetInfo(path.c_str(), &info), FXTRUE);
    EXPECT_EQ(info.header.format, GR_TEXFMT_RGB_565);
    EXPECT_EQ(info.header.large_lod, 8);
    DeleteFileA(path.c_str());
}

TEST(Gu3dfMalformed, BadPointersAndMissingFiles) {
    const std::string path = scratchPath("ok.3df");
    ASSERT_TRUE(writeScratchFile(path, tdfFile(tdfHeaderText("a8", 8, 8, 1, 1), {}, countingBytes(64))));
    Gu3dfInfo info = untouchedInfo();
    EXPECT_EQ(gu3dfGetInfo(NULL, &info), FXFALSE);
    EXPECT_EQ(gu3dfGetInfo((const char*)16, &info), FXFALSE);
    EXPECT_EQ(gu3dfGetInfo(scratchPath("missing.3df").c_str(), &info), FXFALSE);
    EXPECT_EQ(gu3dfGetInfo(path.c_str(), NULL), FXFALSE);
    EXPECT_EQ(gu3dfLoad(NULL, &info), FXFALSE);
    EXPECT_EQ(gu3dfLoad(scratchPath("missing.3df").c_str(), &info), FXFALSE);
    EXPECT_EQ(gu3dfLoad(path.c_str(), NULL), FXFALSE);
    // One check serves all the calls above that were given this record: had any of them written to
    // it, the marker would be gone.
    EXPECT_TRUE(isUntouched(info));

    // A file name without its terminating NUL before an inaccessible page.
    uint8_t* name = guardedAlloc(8);
    ASSERT_NE(name, nullptr);
    memset(name, 'a', 8);
    // Looking for the end of the name runs into the inaccessible page at the ninth byte; the call
    // must answer FXFALSE and not crash.
    EXPECT_EQ(gu3dfGetInfo((const char*)name, &info), FXFALSE);
    guardedFree(name);

    // A record in read-only memory, and host texels pointing nowhere.
    uint8_t* page = (uint8_t*)VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    // The fill has to come before the protection changes, since writing to the page afterwards
    // would fault.
    memset(page, kUntouched, 4096);
    DWORD old;
    VirtualProtect(page, 4096, PAGE_READONLY, &old);
    EXPECT_EQ(gu3dfGetInfo(path.c_str(), (Gu3dfInfo*)page), FXFALSE);
    EXPECT_EQ(gu3dfLoad(path.c_str(), (Gu3dfInfo*)page), FXFALSE);
    VirtualFree(page, 0, MEM_RELEASE);
    info = untouchedInfo();
    // Address 64 lies in the lowest page, which Windows leaves unmapped, so the load must refuse
    // it without a crash.
    info.data = (void*)64;
    EXPECT_EQ(gu3dfLoad(path.c_str(), &info), FXFALSE);
    DeleteFileA(path.c_str());
}
