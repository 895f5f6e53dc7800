// The in-memory DDS image: header bytes for the uncompressed and DXT cases, sizes, zeroed texels.
#include "device/dds_image.h"
#include "device/api.h"
#include <gtest/gtest.h>
#include <d3dx9.h>
#include <windows.h>

static uint32_t word(const uint8_t* p, int offset) {
    return (uint32_t)p[offset] | ((uint32_t)p[offset + 1] << 8) | ((uint32_t)p[offset + 2] << 16) |
           ((uint32_t)p[offset + 3] << 24);
}

TEST(DdsImage, UncompressedOneByOne) {
    uint32_t size = 0;
    uint8_t* image = ddsImageCreate(1, 1, 0x12, &size);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(size, 132u);
    EXPECT_EQ(memcmp(image, "DDS ", 4), 0);
    struct { int offset; uint32_t value; } fields[] = {
        {4, 124}, {8, 0x1007}, {12, 1}, {16, 1}, {20, 0}, {28, 0}, {76, 32}, {80, 0x41}, {84, 0},
        {88, 32}, {92, 0x00FF0000}, {96, 0x0000FF00}, {100, 0x000000FF}, {104, 0xFF000000},
        {108, 0x1002}, {112, 0}, {124, 0},
    };
    for (auto& f : fields) EXPECT_EQ(word(image, f.offset), f.value) << "offset " << f.offset;
    for (int i = 128; i < 132; ++i) EXPECT_EQ(image[i], 0);
    ddsImageFree(image);
}

TEST(DdsImage, CompressedFourCCs) {
    const char* names[] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5"};
    for (int f = 0x16; f <= 0x1A; ++f) {
        DdsHeader h;
        ddsWriteHeader(&h, 256, 256, f);
        const uint8_t* p = (const uint8_t*)&h;
        EXPECT_EQ(memcmp(p + 84, names[f - 0x16], 4), 0) << f;
        EXPECT_EQ(word(p, 80), 0x4u);
        EXPECT_EQ(word(p, 88), 0u);
        EXPECT_EQ(word(p, 92), 0u);
        EXPECT_EQ(word(p, 104), 0u);
        EXPECT_EQ(word(p, 108), 0x1000u);
        EXPECT_EQ(word(p, 12), 256u);
    }
    EXPECT_EQ(ddsImageSize(256, 256), 262272u);
    // Formats next to the compressed range take the uncompressed header.
    DdsHeader h;
    ddsWriteHeader(&h, 8, 4, 0x15);
    EXPECT_EQ(h.pixelFormat.flags, 0x41u);
    ddsWriteHeader(&h, 8, 4, 0x1B);
    EXPECT_EQ(h.pixelFormat.flags, 0x41u);
    EXPECT_EQ(h.width, 8u);
    EXPECT_EQ(h.height, 4u);
}

TEST(DdsImage, SizesThatCannotBeBuilt) {
    uint32_t size = 123;
    EXPECT_EQ(ddsImageCreate(0, 16, 0, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ddsImageSize(65536, 1), 0u);
    EXPECT_EQ(ddsImageSize(65535, 65535), 0u);   // 17 GB: does not fit in 32 bits
    EXPECT_EQ(ddsImageSize(32768, 32767), 128u + 32768u * 32767u * 4u);
}

TEST(DdsImage, MemoryIsReadWriteNotExecutable) {
    uint32_t size = 0;
    uint8_t* image = ddsImageCreate(64, 64, 0, &size);
    ASSERT_NE(image, nullptr);
    MEMORY_BASIC_INFORMATION mbi;
    ASSERT_NE(VirtualQuery(image, &mbi, sizeof(mbi)), 0u);
    EXPECT_EQ(mbi.Protect, (DWORD)PAGE_READWRITE);
    ddsImageFree(image);
}

TEST(DdsImage, ArgumentSets) {
    DdsCreateArgs sys = ddsCreateArgs(DDS_USE_LFB_SYSTEM, 640, 480);
    EXPECT_EQ(sys.width, 640u);
    EXPECT_EQ(sys.height, 480u);
    EXPECT_EQ(sys.pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(sys.usage, 0u);
    EXPECT_EQ(sys.mipFilter, (DWORD)D3DX_FILTER_NONE);
    DdsCreateArgs dyn = ddsCreateArgs(DDS_USE_LFB_DYNAMIC, 640, 480);
    EXPECT_EQ(dyn.pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(dyn.usage, (DWORD)D3DUSAGE_DYNAMIC);
    DdsCreateArgs tex = ddsCreateArgs(DDS_USE_TEXTURE, 1, 1);
    EXPECT_EQ(tex.width, (UINT)D3DX_DEFAULT);
    EXPECT_EQ(tex.pool, D3DPOOL_MANAGED);
    EXPECT_EQ(tex.usage, 0u);   // no forced anisotropy, host mode 0
    EXPECT_EQ(tex.mipFilter, (DWORD)D3DX_DEFAULT);
    EXPECT_EQ(tex.mipLevels, 1u);
    gHostMode = 1;   // the OpenGL driver's textures get their mip chain generated
    EXPECT_EQ(ddsCreateArgs(DDS_USE_TEXTURE, 1, 1).usage, (DWORD)D3DUSAGE_AUTOGENMIPMAP);
    EXPECT_EQ(ddsCreateArgs(DDS_USE_TEXTURE_BUFFER, 1, 1).usage, 0u);
    gHostMode = 0;
    DdsCreateArgs buf = ddsCreateArgs(DDS_USE_TEXTURE_BUFFER, 1, 1);
    EXPECT_EQ(buf.pool, D3DPOOL_MANAGED);
    EXPECT_EQ(buf.usage, 0u);
}
