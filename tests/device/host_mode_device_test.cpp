// Host mode 1 (the 3dfx OpenGL driver's stand-in loaded in the process) on a real device: the
// close keeps the device, and what a host downloads and draws before the next open must end up
// on the device that open makes.
#include "device/api.h"
#include "device/batch.h"
#include "device/device.h"
#include "glide_exports.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include "texture/address_space.h"
#include "texture/tex_record.h"
#include "texture/texture_memory.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "surface_pixels.h"
#include "test_window.h"

namespace {

const uint32_t kWindowed640x480 = 0x80000007u;

std::string programDirectory() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof(path));
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

struct TexVertex {
    float x, y, q;
    float r, g, b, a;
    float s0, t0;
};

// Colour combines that each make a shader of their own, and the colour each gives for a texel
// t and an iterated colour i (one channel).
struct Combine {
    const char* name;
    GrCombineFunction_t function;
    GrCombineFactor_t factor;
    FxBool invert;
    int (*expected)(int t, int i);
};

const Combine kCombines[] = {
    {"texture", GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, FXFALSE, [](int t, int) { return t; }},
    {"texture x iterated", GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, FXFALSE,
     [](int t, int i) { return t * i / 255; }},
    {"iterated", GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE, [](int, int i) { return i; }},
    {"texture + iterated", GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, FXFALSE,
     [](int t, int i) { return t + i > 255 ? 255 : t + i; }},
    {"inverted texture", GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, FXTRUE,
     [](int t, int) { return 255 - t; }},
};

const uint32_t kIterated = 0x808080u;

// Three textures: one downloaded before the close, two after it.
struct Texture {
    int32_t address;
    uint32_t texel;
};
const Texture kBeforeClose = {0, 0xFFC08040u};
const Texture kAfterClose[] = {{65536, 0xFF20A0E0u}, {131072, 0xFFE0E020u}};

class HostModeOne : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gDriver = LoadLibraryA((programDirectory() + "shimfakes\\3dfxvgl.dll").c_str()); }
    static void TearDownTestSuite() {
        if (gDriver != NULL) FreeLibrary(gDriver);
    }
    void SetUp() override {
        ASSERT_NE(gDriver, (HMODULE)NULL);
        ASSERT_NE(sharedTestWindow(), (HWND)NULL);
        grGlideInit();
        ASSERT_EQ(gHostMode, 1);
    }
    void TearDown() override {
        grGlideShutdown();   // releases the kept device and deletes the records
    }
    static FxBool open() {
        return grSstWinOpen((FxU32)(uintptr_t)sharedTestWindow(), kWindowed640x480, 0, GR_COLORFORMAT_ARGB,
                            GR_ORIGIN_UPPER_LEFT, 2, 1);
    }
    static void setUpDrawing() {
        grVertexLayout(GR_PARAM_XY, offsetof(TexVertex, x), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_Q, offsetof(TexVertex, q), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_RGB, offsetof(TexVertex, r), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_A, offsetof(TexVertex, a), GR_PARAM_ENABLE);
        grVertexLayout(GR_PARAM_ST0, offsetof(TexVertex, s0), GR_PARAM_ENABLE);
        grTexCombine(0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL,
                     GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
        grTexFilterMode(0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
        grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    }
    static void download(const Texture& t) {
        const std::vector<uint32_t> texels(4, t.texel);
        GrTexInfo info = {1, 1, GR_ASPECT_LOG2_1x1, GR_TEXFMT_ARGB_8888, (void*)texels.data()};
        grTexDownloadMipMap(0, (FxU32)t.address, GR_MIPMAPLEVELMASK_BOTH, &info);
    }
    static void bind(const Texture& t) {
        GrTexInfo info = {1, 1, GR_ASPECT_LOG2_1x1, GR_TEXFMT_ARGB_8888, NULL};
        grTexSource(0, (FxU32)t.address, GR_MIPMAPLEVELMASK_BOTH, &info);
    }
    // A 64 x 64 square at (x, y) in the iterated colour, once across the texture.
    static void square(float x, float y, const Combine& c) {
        grColorCombine(c.function, c.factor, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, c.invert);
        const float v = 128.0f;
        const TexVertex q[4] = {
            {x, y, 1, v, v, v, 255, 0, 0},
            {x + 64, y, 1, v, v, v, 255, 256, 0},
            {x + 64, y + 64, 1, v, v, v, 255, 256, 256},
            {x, y + 64, 1, v, v, v, 255, 0, 256},
        };
        grDrawTriangle(&q[0], &q[1], &q[2]);
        grDrawTriangle(&q[0], &q[2], &q[3]);
    }
    static HMODULE gDriver;
};
HMODULE HostModeOne::gDriver;

// Counts the objects visited and those made on another device than the open one.
struct Ownership {
    int objects = 0;
    int foreign = 0;
    template <class T>
    void count(T* object) {
        ++objects;
        IDirect3DDevice9* owner = NULL;
        if (object == NULL || FAILED(object->GetDevice(&owner)) || owner != gDevice) ++foreign;
        if (owner != NULL) owner->Release();
    }
};

void countRecord(int64_t, TexRecord* record, void* context) {
    ((Ownership*)context)->count(record->texture);
}

uint32_t expectedColour(const Combine& c, uint32_t texel) {
    uint32_t rgb = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        rgb |= (uint32_t)c.expected((texel >> shift) & 255, (kIterated >> shift) & 255) << shift;
    }
    return rgb;
}

::testing::AssertionResult closeTo(uint32_t actual, uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (abs((int)((actual >> shift) & 255) - (int)((expected >> shift) & 255)) > 2) {
            char text[64];
            snprintf(text, sizeof(text), "0x%06X instead of 0x%06X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// A host downloads textures and draws between a close and the next open (the close keeps the
// device in this mode). After the open every record's texture and every cached shader is the
// new device's, and drawing with each texture and combine shows the right colours.
TEST_F(HostModeOne, WorkBetweenCloseAndOpenEndsUpOnTheNewDevice) {
    ASSERT_EQ(open(), FXTRUE);
    setUpDrawing();
    download(kBeforeClose);
    bind(kBeforeClose);
    square(10, 10, kCombines[0]);
    flushTriangleBatch();
    ASSERT_EQ(grSstWinClose(0), FXTRUE);
    ASSERT_EQ(gDeviceKept, 1);

    for (const Texture& t : kAfterClose) {
        download(t);
        bind(t);
        for (const Combine& c : kCombines) square(10, 10, c);
        flushTriangleBatch();
    }

    ASSERT_EQ(open(), FXTRUE);
    Ownership textures, shaders;
    texRecordForEach(countRecord, &textures);
    for (const ShaderCacheEntry& e : gShaderCache) {
        if (e.shader != NULL) shaders.count(e.shader);
    }
    EXPECT_EQ(textures.objects, 3);
    EXPECT_EQ(textures.foreign, 0) << "textures of the released device";
    EXPECT_GE(shaders.objects, 3);
    EXPECT_EQ(shaders.foreign, 0) << "shaders of the released device";

    setUpDrawing();
    grBufferClear(0, 0, 0xFFFF);
    const Texture all[] = {kBeforeClose, kAfterClose[0], kAfterClose[1]};
    for (int row = 0; row < 3; ++row) {
        bind(all[row]);
        for (int col = 0; col < 5; ++col) square(10.0f + 100 * col, 10.0f + 100 * row, kCombines[col]);
    }
    flushTriangleBatch();
    const Picture p = readSurface(gBufferSurfaces[gState.renderBuffer & 1]);
    ASSERT_GT(p.width, 0u);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 5; ++col) {
            EXPECT_TRUE(closeTo(p.at(40 + 100 * col, 40 + 100 * row), expectedColour(kCombines[col], all[row].texel)))
                << kCombines[col].name << ", texture " << row;
        }
    }
}

}  // namespace
