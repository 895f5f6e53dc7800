// The frame-buffer access's pixel steps alone: the write-back's conversion of every write mode
// with and without the pixel pipeline, the region write's source formats, the clipping of host
// rectangles, the read-back's 565 copy and a write-watch query over a shadow of 3072 pages.
#include "device/config.h"
#include "device/device.h"
#include "framebuffer/lfb.h"
#include "framebuffer/lfb_region.h"
#include "glide3x.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>

namespace {

const uint32_t kUntouched = 0xDEADBEEFu;   // a texel the conversion must leave alone
const uint32_t kSkip = kUntouched;

struct ModeCase {
    uint32_t mode;
    uint8_t pipeline;
    uint8_t rgbaOrder;
    uint8_t chroma;          // key (0x33, 0x22, 0x11) for the 888/8888 rows, else (0xFF, 0, 0)
    uint8_t bytes[4];
    uint32_t expected;
};

// Constant alpha 0x80 throughout, so that where it is used shows.
const ModeCase kModeCases[] = {
    // 565: fields expand by repeating their top bits; constant alpha only with the pipeline.
    {GR_LFBWRITEMODE_565, 0, 0, 0, {0x00, 0xF8}, 0xFFFF0000u},
    {GR_LFBWRITEMODE_565, 0, 0, 0, {0xE0, 0x07}, 0xFF00FF00u},
    {GR_LFBWRITEMODE_565, 0, 0, 0, {0x10, 0x84}, 0xFF848284u},
    {GR_LFBWRITEMODE_565, 1, 0, 0, {0x00, 0xF8}, 0x80FF0000u},
    {GR_LFBWRITEMODE_565, 0, 0, 1, {0x00, 0xF8}, 0xFFFF0000u},   // chroma needs the pipeline
    {GR_LFBWRITEMODE_565, 1, 0, 1, {0x00, 0xF8}, kSkip},
    {GR_LFBWRITEMODE_565, 0, 0, 0, {0x6C, 0x50}, kSkip},         // the untouched key
    {GR_LFBWRITEMODE_565, 1, 0, 0, {0x6C, 0x50}, kSkip},
    // 555 and 1555: bit 15 ignored without the pipeline, the pixel's pass/skip bit with it.
    {GR_LFBWRITEMODE_555, 0, 0, 0, {0x00, 0x7C}, 0xFFFF0000u},
    {GR_LFBWRITEMODE_555, 0, 0, 0, {0x1F, 0x80}, 0xFF0000FFu},
    {GR_LFBWRITEMODE_555, 1, 0, 1, {0x00, 0x7C}, kSkip},
    {GR_LFBWRITEMODE_555, 1, 0, 0, {0xE0, 0x03}, 0x8000FF00u},
    {GR_LFBWRITEMODE_1555, 0, 0, 0, {0x1F, 0x00}, 0xFF0000FFu},
    {GR_LFBWRITEMODE_1555, 1, 0, 0, {0x1F, 0x00}, kSkip},
    {GR_LFBWRITEMODE_1555, 1, 0, 0, {0x1F, 0x80}, 0xFF0000FFu},
    {GR_LFBWRITEMODE_1555, 1, 0, 1, {0x00, 0xFC}, 0xFFFF0000u},  // no chroma test
    {GR_LFBWRITEMODE_1555, 2, 0, 0, {0x1F, 0x80}, kSkip},        // only a flag of 1 admits pixels
    // 888: bytes B, G, R.
    {GR_LFBWRITEMODE_888, 0, 0, 0, {0x11, 0x22, 0x33, 0x44}, 0xFF332211u},
    {GR_LFBWRITEMODE_888, 1, 0, 0, {0x11, 0x22, 0x33, 0x44}, 0x80332211u},
    {GR_LFBWRITEMODE_888, 1, 0, 1, {0x11, 0x22, 0x33, 0x44}, kSkip},
    // 8888: its own alpha with the pipeline, never a chroma test; RGBA order reads the bytes up.
    {GR_LFBWRITEMODE_8888, 0, 0, 0, {0x11, 0x22, 0x33, 0x44}, 0xFF332211u},
    {GR_LFBWRITEMODE_8888, 1, 0, 0, {0x11, 0x22, 0x33, 0x44}, 0x44332211u},
    {GR_LFBWRITEMODE_8888, 1, 0, 1, {0x11, 0x22, 0x33, 0x44}, 0x44332211u},
    {GR_LFBWRITEMODE_8888, 0, 1, 0, {0x11, 0x22, 0x33, 0x44}, 0xFF443322u},
    {GR_LFBWRITEMODE_8888, 1, 1, 0, {0x11, 0x22, 0x33, 0x44}, 0x11443322u},
    {GR_LFBWRITEMODE_8888, 1, 0, 0, {0x6C, 0x50, 0x33, 0x44}, kSkip},   // key in the low half
    // The _DEPTH modes: colour from the low half, opaque; the depth half ignored.
    {GR_LFBWRITEMODE_565_DEPTH, 0, 0, 0, {0x00, 0xF8, 0x34, 0x12}, 0xFFFF0000u},
    {GR_LFBWRITEMODE_565_DEPTH, 1, 0, 0, {0x00, 0xF8, 0x34, 0x12}, 0xFFFF0000u},
    {GR_LFBWRITEMODE_565_DEPTH, 1, 0, 1, {0x00, 0xF8, 0x34, 0x12}, kSkip},
    {GR_LFBWRITEMODE_555_DEPTH, 1, 0, 0, {0x00, 0x7C, 0xFF, 0xFF}, 0xFFFF0000u},
    {GR_LFBWRITEMODE_1555_DEPTH, 0, 0, 0, {0x1F, 0x00, 0, 0}, 0xFF0000FFu},
    {GR_LFBWRITEMODE_1555_DEPTH, 1, 0, 0, {0x1F, 0x00, 0, 0}, kSkip},
    {GR_LFBWRITEMODE_1555_DEPTH, 1, 0, 0, {0x1F, 0x80, 0, 0}, 0xFF0000FFu},
    // Reserved modes and ZA16 on a colour buffer read as 565.
    {3, 0, 0, 0, {0x00, 0xF8}, 0xFFFF0000u},
    {0xB, 1, 0, 0, {0x00, 0xF8}, 0x80FF0000u},
    {GR_LFBWRITEMODE_ZA16, 0, 0, 0, {0xE0, 0x07}, 0xFF00FF00u},
};

TEST(LfbConvert, EveryWriteModeWithAndWithoutThePixelPipeline) {
    for (const ModeCase& c : kModeCases) {
        LfbConvertRules rules;
        memset(&rules, 0, sizeof(rules));
        rules.writeMode = c.mode;
        rules.pixelPipeline = c.pipeline;
        rules.rgbaOrder = c.rgbaOrder;
        rules.chroma = c.chroma;
        const bool wide = c.mode == GR_LFBWRITEMODE_888 || c.mode == GR_LFBWRITEMODE_8888;
        rules.chromaRgb[0] = wide ? 0x33 : 0xFF;
        rules.chromaRgb[1] = wide ? 0x22 : 0x00;
        rules.chromaRgb[2] = wide ? 0x11 : 0x00;
        rules.constantAlpha = 0x80;
        uint32_t texel = kUntouched, first = 7;
        const uint32_t end = convertLfbPixels(&rules, c.bytes, 4, 1, &texel, &first);
        EXPECT_EQ(end, c.expected == kSkip ? 0u : 1u);
        EXPECT_EQ(first, c.expected == kSkip ? 1u : 0u);
        EXPECT_EQ(texel, c.expected) << "mode " << c.mode << " pipeline " << (int)c.pipeline << " rgba "
                                     << (int)c.rgbaOrder << " chroma " << (int)c.chroma << " bytes " << std::hex
                                     << (int)c.bytes[0] << " " << (int)c.bytes[1];
    }
}

TEST(LfbConvert, PixelsAreStepBytesApartAndSkippedOnesKeepTheirTexel) {
    LfbConvertRules rules;
    memset(&rules, 0, sizeof(rules));
    rules.writeMode = GR_LFBWRITEMODE_565;
    const uint16_t row[4] = {0xF800, 0x506C, 0x001F, 0x07E0};
    uint32_t texels[4] = {1, 2, 3, 4}, first = 9;
    EXPECT_EQ(convertLfbPixels(&rules, (const uint8_t*)row, 2, 4, texels, &first), 4u);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(convertLfbPixels(&rules, (const uint8_t*)(row + 1), 2, 2, texels + 1, &first), 2u);
    EXPECT_EQ(first, 1u) << "the key at the start is not counted";
    EXPECT_EQ(texels[0], 0xFFFF0000u);
    EXPECT_EQ(texels[1], 2u);
    EXPECT_EQ(texels[2], 0xFF0000FFu);
    EXPECT_EQ(texels[3], 0xFF00FF00u);
}

struct SourceCase {
    uint32_t format;
    uint32_t pixel;        // 16 or 32 bits by format
    uint32_t expected;
};

TEST(LfbConvert, EveryRegionSourceFormat) {
    const SourceCase cases[] = {
        {GR_LFB_SRC_FMT_565, 0xFFFF, 0xFFFFFFFFu},
        {GR_LFB_SRC_FMT_565, 0xF800, 0xFFFF0000u},
        {GR_LFB_SRC_FMT_565, 0x506C, 0xFF520C63u},     // no key here: an ordinary colour
        {GR_LFB_SRC_FMT_555, 0x7FFF, 0xFFFFFFFFu},
        {GR_LFB_SRC_FMT_1555, 0x001F, 0xFF0000FFu},     // bit 15 clear, still opaque
        {GR_LFB_SRC_FMT_888, 0x44332211, 0xFF332211u},
        {GR_LFB_SRC_FMT_8888, 0x44332211, 0x44332211u},
        {GR_LFB_SRC_FMT_565_DEPTH, 0xFF00F800, 0x00FF0000u},
        {GR_LFB_SRC_FMT_565_DEPTH, 0x0000F800, 0xFFFF0000u},
        {GR_LFB_SRC_FMT_565_DEPTH, 0x8000F800, 0x7FFF0000u},
        {GR_LFB_SRC_FMT_555_DEPTH, 0xFFFF7C00, 0xFFFF0000u},
        {GR_LFB_SRC_FMT_1555_DEPTH, 0x0000001F, 0x000000FFu},
        {GR_LFB_SRC_FMT_1555_DEPTH, 0x0000801F, 0xFF0000FFu},
        {GR_LFB_SRC_FMT_ZA16, 0x1234, kUntouched},
        {3, 0x1234, kUntouched},
    };
    for (const SourceCase& c : cases) {
        uint8_t bytes[4];
        memcpy(bytes, &c.pixel, 4);
        uint32_t texel = kUntouched;
        convertRegionPixels(c.format, bytes, 1, &texel);
        EXPECT_EQ(texel, c.expected) << "format " << c.format << " pixel " << std::hex << c.pixel;
        EXPECT_EQ(lfbSourcePixelBytes(c.format), c.format <= 2 ? 2u : 4u);
    }
}

TEST(LfbConvert, RectanglesAreClippedToTheGlideBuffer) {
    const uint32_t savedW = gGlideWidth, savedH = gGlideHeight;
    gGlideWidth = 640;
    gGlideHeight = 480;
    struct Case {
        uint32_t x, y, w, h;
        int inside;
        uint32_t clippedW, clippedH;
    } cases[] = {
        {0, 0, 640, 480, 1, 640, 480},
        {600, 470, 100, 100, 1, 40, 10},
        {10, 10, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 630, 470},
        {639, 479, 1, 1, 1, 1, 1},
        {640, 0, 1, 1, 0, 0, 0},
        {0, 480, 1, 1, 0, 0, 0},
        {0xFFFFFFFBu, 0, 10, 10, 0, 0, 0},   // a negative x is outside, not clipped from the left
        // Empty inside the buffer: nothing to copy, but not refused.
        {0, 0, 0, 5, 1, 0, 5},
        {639, 479, 5, 0, 1, 1, 0},
        {640, 0, 0, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t w = c.w, h = c.h;
        EXPECT_EQ(clipLfbRegion(c.x, c.y, &w, &h), c.inside) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        if (c.inside) {
            EXPECT_EQ(w, c.clippedW);
            EXPECT_EQ(h, c.clippedH);
        }
    }
    gGlideWidth = savedW;
    gGlideHeight = savedH;
}

TEST(LfbConvert, ReadbackRowsAre565AtTheHostStride) {
    // A 4 x 3 surface with a padded pitch, read at (1, 1) for 2 x 2 into rows 6 bytes apart.
    uint16_t surface16[3][6];
    uint32_t surface32[3][6];
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) {
            surface16[y][x] = (uint16_t)(y * 16 + x);
            surface32[y][x] = 0xFF000000u | (uint32_t)(0x10 * x) << 16 | (uint32_t)(0x40 * y) << 8 | 0x4F;
        }
    }
    uint16_t out[3 * 3];
    memset(out, 0xAB, sizeof(out));
    copyReadbackRows((const uint8_t*)surface16, 12, D3DFMT_R5G6B5, 1, 1, 2, 2, (uint8_t*)out, 6);
    EXPECT_EQ(out[0], 17);
    EXPECT_EQ(out[1], 18);
    EXPECT_EQ(out[2], 0xABABu) << "the gap between host rows is left alone";
    EXPECT_EQ(out[3], 33);
    EXPECT_EQ(out[4], 34);
    EXPECT_EQ(out[6], 0xABABu) << "nothing past the last row";

    copyReadbackRows((const uint8_t*)surface32, 24, D3DFMT_A8R8G8B8, 2, 1, 1, 1, (uint8_t*)out, 2);
    // R 0x20, G 0x40, B 0x4F: (0x20 & 0xF8) << 8 | (0x40 >> 2) << 5 | 0x4F >> 3.
    EXPECT_EQ(out[0], 0x2209);
    EXPECT_EQ(rgb565FromArgb(0x00FF8040u), 0xFC08);
}

UINT WINAPI failingWriteWatch(DWORD, PVOID, SIZE_T, PVOID*, ULONG_PTR*, ULONG*) {
    return 1;
}

TEST(LfbConvert, WrittenPagesOfAShadowBeyondTwoThousandPagesAreAllReported) {
    const uint32_t savedW = gGlideWidth, savedH = gGlideHeight;
    gGlideWidth = 2048;
    gGlideHeight = 1536;
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    gGetWriteWatch = (GetWriteWatchProc)GetProcAddress(kernel, "GetWriteWatch");
    gResetWriteWatch = (ResetWriteWatchProc)GetProcAddress(kernel, "ResetWriteWatch");
    ASSERT_NE(gGetWriteWatch, nullptr);
    const SIZE_T bytes = (SIZE_T)gGlideWidth * gGlideHeight * 4;
    uint8_t* shadow = (uint8_t*)VirtualAlloc(NULL, bytes, MEM_COMMIT | MEM_RESERVE | MEM_WRITE_WATCH, PAGE_READWRITE);
    ASSERT_NE(shadow, nullptr);
    gResetWriteWatch(shadow, bytes);
    const uint32_t pageCount = (uint32_t)(bytes / 4096);
    for (uint32_t i = 0; i < pageCount; ++i) {
        shadow[(size_t)i * 4096 + 7] = 1;
    }
    WrittenPages written;
    EXPECT_EQ(lfbWrittenPages(shadow, &written), 1);
    EXPECT_EQ(written.pageBytes, 4096u);
    ASSERT_EQ(written.count, pageCount) << "every written page, past the first 2000";
    EXPECT_EQ(written.page[0], (void*)shadow);
    EXPECT_EQ(written.page[pageCount - 1], (void*)(shadow + (size_t)(pageCount - 1) * 4096));

    // A failing query is no pages, and says so.
    GetWriteWatchProc real = gGetWriteWatch;
    gGetWriteWatch = failingWriteWatch;
    EXPECT_EQ(lfbWrittenPages(shadow, &written), 0);
    EXPECT_EQ(written.count, 0u);
    gGetWriteWatch = real;
    VirtualFree(shadow, 0, MEM_RELEASE);
    gGlideWidth = savedW;
    gGlideHeight = savedH;
}

}  // namespace
