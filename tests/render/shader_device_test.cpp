// The shader cache on a real device: one assembly per state, the ring of generated slots and
// the release of the shader a slot gives up, the failure path's message boxes and drawing on
// without a shader, the fog setter, and the stipple mask written into its texture.
#include "shader_test_support.h"
#include "render/combine.h"
#include "render/fog_stipple.h"
#include "render/shader_asm.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include "device/batch.h"
#include "device/device.h"
#include "device/message.h"
#include "glide_exports.h"
#include <gtest/gtest.h>
#include "surface_pixels.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

// Runs the shader cache, the fog setter and the stipple mask against a real Direct3D 9 device. The
// cache cases change state through setters or fragment globals, let bindCombineShader find or
// assemble a program, and compare the cache entry, the insertion index and the shader the device
// reports as bound. Message boxes are diverted into a list of records, so a failed assembly can be
// checked without a window. The suite shares one device, while shader state, cache and records are
// cleared before each test. The stipple cases read the mask back from its texture.
struct Box {
    HWND owner;
    std::string text;
    bool hasCaption;
    UINT type;
};
std::vector<Box> gBoxes;

// Returns IDOK as a pressed button would, so the code under test goes on without waiting for a
// user. A NULL text is stored as a marker because std::string cannot be built from NULL.
int recordBox(HWND owner, const char* text, const char* caption, UINT type) {
    gBoxes.push_back({owner, text != NULL ? text : "(null)", caption != NULL, type});
    return IDOK;
}

// The references are dropped before the memset, which would otherwise lose the pointers. The
// insertion index goes back to slot 3, the first one for generated shaders.
void emptyCache() {
    for (ShaderCacheEntry& e : gShaderCache) {
        if (e.shader != NULL) e.shader->Release();
    }
    memset(gShaderCache, 0, sizeof(gShaderCache));
    gShaderCacheNext = SHADER_FIRST_GENERATED_SLOT;
    gShaderCacheCurrent = 0;
}

// GetPixelShader adds a reference that is given back here, so the caller must not release the
// result or keep it beyond a comparison.
IDirect3DPixelShader9* boundShader() {
    IDirect3DPixelShader9* s = NULL;
    gDevice->GetPixelShader(&s);
    if (s != NULL) s->Release();   // only the identity is compared
    return s;
}

// Raises the dirty flag itself, so a bind can be asked for even when no setter saw a change.
void bindNow() {
    gShaderDirty = 1;
    bindCombineShader();
}

class ShaderDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(openTestDevice()) << "no Direct3D 9 device"; }
    static void TearDownTestSuite() {
        // Cached shaders hold references to the device, so they go before it is closed.
        emptyCache();
        closeTestDevice();
    }
    void SetUp() override {
        ASSERT_NE(gDevice, nullptr);
        resetShaderState();
        emptyCache();
        gBoxes.clear();
        setMessageBoxHook(recordBox);
    }
    void TearDown() override { setMessageBoxHook(NULL); }
};

TEST_F(ShaderDevice, OneAssemblyPerState) {
    bindNow();
    ASSERT_EQ(gShaderCacheCurrent, 3u);
    ASSERT_NE(gShaderCache[3].shader, nullptr);
    EXPECT_EQ(boundShader(), gShaderCache[3].shader);
    EXPECT_EQ(gShaderCacheNext, 4u);
    EXPECT_EQ(gShaderDirty, 0);

    bindNow();
    EXPECT_EQ(gShaderCacheNext, 4u) << "the second draw in one state finds the first shader";
    EXPECT_EQ(gShaderCacheCurrent, 3u);

    grColorCombine(1, 0, 1, 0, 0);
    ASSERT_EQ(gShaderDirty, 1);
    bindCombineShader();
    EXPECT_EQ(gShaderCacheCurrent, 4u);
    EXPECT_EQ(boundShader(), gShaderCache[4].shader);

    // These arguments are the default colour combine, so the key equals that of the first bind and
    // slot 3 is found again.
    grColorCombine(3, 8, 0, 0, 0);
    bindCombineShader();
    EXPECT_EQ(gShaderCacheNext, 5u) << "coming back to a state assembles nothing";
    EXPECT_EQ(gShaderCacheCurrent, 3u);
    EXPECT_EQ(boundShader(), gShaderCache[3].shader);
    EXPECT_TRUE(gBoxes.empty());
}

// Key word 0 describes TMU0's colour half and word 1 its alpha half; switching just the colour to
// the extension must alter the first and leave the second.
TEST_F(ShaderDevice, ExtensionOnOneTmuColourIsItsOwnShader) {
    bindNow();
    grTexColorCombineExt(0, 11, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    bindCombineShader();
    EXPECT_EQ(gShaderCacheCurrent, 4u);
    EXPECT_NE(gShaderCache[4].key[0], gShaderCache[3].key[0]);
    EXPECT_EQ(gShaderCache[4].key[1], gShaderCache[3].key[1]);
}

// States with keys of their own, enough to go round the ring.
void selectState(int i) {
    // Splits i like a number with mixed digits: 12 functions, 13 factors, 3 locals and 4 others
    // give 1872 combinations, more than the 998 used. State 500 becomes function 8, factor 2,
    // local 0, other 1. Codes such as function 13 and factor 14 are left out because the key folds
    // them together with others that give the same row.
    static const uint32_t functions[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17};
    static const uint32_t factors[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13};
    grColorCombine(functions[i % 12], factors[(i / 12) % 13], (i / 156) % 3, (i / 468) % 4, 0);
}

TEST_F(ShaderDevice, RingWrapsIntoSlotThreeAndReleasesTheOldShader) {
    selectState(0);
    bindCombineShader();
    ASSERT_EQ(gShaderCacheCurrent, 3u);
    IDirect3DPixelShader9* first = gShaderCache[3].shader;
    ASSERT_NE(first, nullptr);
    // The extra reference keeps the old object alive after the cache drops it, so its address
    // cannot be reused and the pointer comparison below stays meaningful.
    first->AddRef();
    uint32_t firstKey[SHADER_KEY_WORDS];
    memcpy(firstKey, gShaderCache[3].key, sizeof(firstKey));

    // States 1 to 996 fill slots 4 to 999; with state 0 in slot 3 that makes 997 generated entries
    // and brings the index round to 3.
    for (int i = 1; i < 997; i++) {
        selectState(i);
        bindCombineShader();
        ASSERT_EQ(gShaderCacheCurrent, (uint32_t)(3 + i)) << "state " << i;
    }
    EXPECT_EQ(gShaderCacheNext, 3u) << "after slot 999 the ring starts again at 3";
    for (int s = 3; s < SHADER_CACHE_SLOTS; s++) ASSERT_NE(gShaderCache[s].shader, nullptr) << s;
    EXPECT_EQ(gShaderCache[0].shader, nullptr) << "the fixed slots are never written";

    selectState(997);
    bindCombineShader();
    EXPECT_EQ(gShaderCacheCurrent, 3u);
    EXPECT_NE(gShaderCache[3].shader, first);
    EXPECT_EQ(first->Release(), 0u) << "the cache gave up its reference to the replaced shader";
    EXPECT_EQ(gShaderCacheNext, 4u);

    // Entries above the insertion index are not searched once the ring has wrapped.
    selectState(500);
    // State 500 still sits in slot 503, but with the index at 4 the search covers just slot 3, so
    // the program is assembled a second time into slot 4.
    bindCombineShader();
    EXPECT_EQ(gShaderCacheCurrent, 4u);
    EXPECT_EQ(memcmp(gShaderCache[4].key, gShaderCache[503].key, sizeof(firstKey)), 0);
    selectState(997);
    bindCombineShader();
    EXPECT_EQ(gShaderCacheCurrent, 3u) << "below the index the search still finds";
    EXPECT_EQ(findCachedShader(firstKey), -1) << "the first state's entry was overwritten";
}

// Both 0 and 5000 lie outside 3 to 999; each must be corrected before the entry is written, or a
// fixed slot or memory past the array would be hit.
TEST_F(ShaderDevice, InsertionIndexOutsideTheRingGoesToSlotThree) {
    gShaderCacheNext = 0;    // as after a close
    bindNow();
    EXPECT_EQ(gShaderCacheCurrent, 3u);
    EXPECT_EQ(gShaderCache[0].shader, nullptr);
    gShaderCacheNext = 5000;
    grColorCombine(1, 0, 0, 0, 0);
    bindCombineShader();
    EXPECT_EQ(gShaderCacheCurrent, 3u);
    EXPECT_EQ(gShaderCacheNext, 4u);
}

uint32_t pixelAt(int x, int y) {
    Picture p = readBoundRenderTarget();
    return p.width != 0 ? p.at(x, y) : 0xDEADBEEF;
}

// A full-screen pair of triangles in the batch, in the given diffuse colour.
void drawBatchedQuad(uint32_t color) {
    const float c[4][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
    // The two triangles share the diagonal between corners 1 and 2. With rhw at 1 the vertices
    // count as already transformed, so the corners are plain pixel coordinates.
    const int order[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; i++) {
        DeviceVertex& v = gBatchVertices[i];
        memset(&v, 0, sizeof(v));
        v.x = c[order[i]][0];
        v.y = c[order[i]][1];
        v.rhw = 1.0f;
        v.diffuse = color;
        v.specular = 0xFF000000u;
    }
    gBatchTriangleCount = 2;
    gDevice->Clear(0, NULL, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    gDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX3);
    gDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    gDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Stage 0 passes the diffuse colour through and stage 1 ends the cascade. These states decide
    // the pixel when no pixel shader is bound and are ignored when one is.
    gDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    gDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    gDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    gDevice->BeginScene();
    flushTriangleBatch();
    gDevice->EndScene();
}

TEST_F(ShaderDevice, FailedAssemblyShowsBothBoxesAndDrawsOn) {
    // The broken line goes in through the fix-up fragment, so the assembler rejects a program that
    // is otherwise normal.
    strcpy(gFragTexAlphaFixup, "bogus r8, r1\n");
    gDrawKeyBits = 1;
    bindNow();
    ASSERT_EQ(gBoxes.size(), 2u);
    EXPECT_EQ(gBoxes[0].owner, gHwnd);
    EXPECT_FALSE(gBoxes[0].text.empty()) << "the assembler's messages come first";
    EXPECT_EQ(gBoxes[1].text, std::string(gShaderText)) << "then the whole program text";
    EXPECT_NE(gBoxes[1].text.find("bogus r8, r1\n"), std::string::npos);
    for (const Box& b : gBoxes) {
        EXPECT_FALSE(b.hasCaption);
        EXPECT_EQ(b.type, (UINT)MB_OK);
    }
    // A failure still uses up a slot: the key is written, the index moves on and the dirty flag is
    // cleared, so the state counts as bound although there is no shader.
    EXPECT_EQ(gShaderCacheCurrent, 3u);
    EXPECT_EQ(gShaderCache[3].shader, nullptr) << "the entry is written without a shader";
    uint32_t key[SHADER_KEY_WORDS];
    buildShaderKey(key);
    EXPECT_EQ(memcmp(gShaderCache[3].key, key, sizeof(key)), 0);
    EXPECT_EQ(gShaderCacheNext, 4u);
    EXPECT_EQ(gShaderDirty, 0);
    EXPECT_EQ(boundShader(), nullptr);

    // Drawing goes on through the fixed-function pipeline.
    drawBatchedQuad(0xFFFF0000u);
    EXPECT_EQ(gBatchTriangleCount, 0u);
    EXPECT_EQ(pixelAt(32, 32), 0x00FF0000u);

    // The same state again: the entry without a shader is a miss, assembled (and shown) again.
    bindNow();
    EXPECT_EQ(gBoxes.size(), 4u);
    EXPECT_EQ(gShaderCacheCurrent, 4u);
    EXPECT_EQ(gShaderCache[3].shader, nullptr);

    // A sound state afterwards binds a real shader again.
    gFragTexAlphaFixup[0] = '\0';
    gDrawKeyBits = 0;
    bindNow();
    EXPECT_NE(boundShader(), nullptr);
    EXPECT_EQ(gBoxes.size(), 4u);
}

TEST_F(ShaderDevice, GeneratedShaderDrawsItsCombine) {
    // Colour = constant c0 through the colour unit's LOCAL function.
    grColorCombine(1, 0, 1, 0, 0);
    bindNow();
    ASSERT_NE(boundShader(), nullptr);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    gDevice->SetPixelShaderConstantF(0, green, 1);
    drawBatchedQuad(0xFFFF0000u);
    EXPECT_EQ(pixelAt(10, 10), 0x0000FF00u) << "the shader, not the diffuse colour, decided the pixel";
    // Unbinds the shader so that a later test does not start with it on the device.
    gDevice->SetPixelShader(NULL);
}

TEST_F(ShaderDevice, FixupTextsBeyondTheNumberedOnesAreNeverShared) {
    gDrawKeyBits = 1;
    IDirect3DPixelShader9* previous = NULL;
    // Each text reads another constant, so the programs differ while gDrawKeyBits stays 1. The 24
    // texts are more than the key has numbers for.
    for (int i = 0; i < 24; i++) {
        const std::string fixup = "mov r8, c" + std::to_string(i) + "\n";
        strcpy(gFragTexAlphaFixup, fixup.c_str());
        const uint32_t before = gShaderCacheNext;
        bindNow();
        ASSERT_NE(boundShader(), nullptr);
        EXPECT_NE(boundShader(), previous) << "text " << i << " must not reuse the last text's shader";
        EXPECT_EQ(gShaderCacheNext, before + 1) << "text " << i << " is new";
        previous = boundShader();
    }
    // The last text has no number of its own any more: it is assembled each time, never shared.
    const uint32_t before = gShaderCacheNext;
    bindNow();
    EXPECT_EQ(gShaderCacheNext, before + 1);
    // A numbered text is still found.
    strcpy(gFragTexAlphaFixup, "mov r8, c0\n");
    const uint32_t again = gShaderCacheNext;
    bindNow();
    EXPECT_EQ(gShaderCacheNext, again);
    EXPECT_TRUE(gBoxes.empty());
}

// The dirty flag must stay raised, so that the bind is still due once there is a device.
TEST_F(ShaderDevice, NoDeviceNoBind) {
    IDirect3DDevice9* saved = gDevice;
    gDevice = NULL;
    gShaderDirty = 1;
    bindCombineShader();
    gDevice = saved;
    EXPECT_EQ(gShaderDirty, 1);
    EXPECT_EQ(gShaderCacheNext, 3u);
    EXPECT_EQ(gShaderCache[3].shader, nullptr);
}

TEST_F(ShaderDevice, AssemblerWithoutShaderPointerIsQuiet) {
    EXPECT_EQ(assemblePixelShader("ps_2_0\nmov oC0, c0\n", NULL), 0);
    // A non-null junk value shows that the out pointer is really cleared, not merely left alone,
    // when the text is NULL.
    IDirect3DPixelShader9* s = (IDirect3DPixelShader9*)1;
    EXPECT_EQ(assemblePixelShader(NULL, &s), 0);
    EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(gBoxes.empty());
}

// ---- Fog setter ----------------------------------------------------------------------------

TEST_F(ShaderDevice, FogModeRecordsTheNormalisedMode) {
    gState.fogMode = 0;
    // The low bits keep the mode, while 0x200 becomes 4, 0x100 becomes 8 and both together 0x104.
    // So 0x202 is recorded as 2 + 4 = 6 and 0x102 as 2 + 8 = 0xA.
    grFogMode(0x202);
    EXPECT_EQ(gState.fogMode, 6u);
    EXPECT_STREQ(gFragFog, "mul r10.rgb, v1.a, r9\nmov r10.a, r9\n");
    grFogMode(0x102);
    EXPECT_EQ(gState.fogMode, 0xAu);
    EXPECT_STREQ(gFragFog, "sub r10, c6, v1\nmul r10.rgb, r10.a, c7\nmov r10.a, r9\n");
    grFogMode(0x300);
    EXPECT_EQ(gState.fogMode, 0x104u);
    EXPECT_STREQ(gFragFog, "mov r10, r9\n");

    gShaderDirty = 0;
    grFogMode(0x300);
    EXPECT_EQ(gShaderDirty, 0) << "the recorded value returns at once";
    gForceState = 1;
    grFogMode(0x300);
    gForceState = 0;
    EXPECT_EQ(gShaderDirty, 1) << "with the force flag it rebuilds";
    grFogMode(0);
    EXPECT_STREQ(gFragFog, "mov r10, r9\n");
}

// ---- Stipple mask --------------------------------------------------------------------------

void expectedRows(uint32_t seed, int masksToSkip, uint32_t rows[32]) {
    // Models the mask with the generator of the Microsoft C runtime's rand. Each row takes four
    // 15-bit numbers: r2 fills bits 31 to 17, the low bit of r1 bit 16, r3 bits 15 to 1 and the
    // low bit of r4 bit 0. Seed 1 yields 41, 18467, 6334 and 26500, hence row 0 is 0x9047317C.
    uint32_t state = seed;
    auto next = [&state]() { state = state * 214013u + 2531011u; return (state >> 16) & 0x7FFFu; };
    // Skipped masks are drawn in full and overwritten, since each one uses up 4 * 32 = 128
    // numbers.
    for (int m = 0; m <= masksToSkip; m++) {
        for (int y = 0; y < 32; y++) {
            uint32_t r1 = next(), r2 = next(), r3 = next(), r4 = next();
            rows[y] = (r2 << 17) | ((r1 & 1u) << 16) | (r3 << 1) | (r4 & 1u);
        }
    }
}

// Reads the mask back: one row of alpha bits per y, and whether every colour byte kept 0x5A.
void readMask(uint32_t rows[32], bool* colourKept) {
    D3DLOCKED_RECT r;
    ASSERT_TRUE(SUCCEEDED(gStippleTexture->LockRect(0, &r, NULL, D3DLOCK_READONLY)));
    *colourKept = true;
    for (int y = 0; y < 32; y++) {
        const uint8_t* row = (const uint8_t*)r.pBits + y * r.Pitch;
        rows[y] = 0;
        for (int x = 0; x < 32; x++) {
            // A8R8G8B8 texels lie in memory as blue, green, red, alpha, so alpha is byte 3. Rows
            // are stepped by Pitch, which may exceed 128.
            const uint8_t a = row[4 * x + 3];
            EXPECT_TRUE(a == 0x00 || a == 0xFF);
            if (a == 0xFF) rows[y] |= 1u << (31 - x);
            if (row[4 * x] != 0x5A || row[4 * x + 1] != 0x5A || row[4 * x + 2] != 0x5A) *colourKept = false;
        }
    }
    gStippleTexture->UnlockRect(0);
}

// Replaces the global texture and gives up the old reference. A managed texture is filled with
// 0x5A so that a stray write to a colour byte shows; a default-pool one stays unfilled because it
// cannot be locked.
void makeStippleTexture(D3DPOOL pool) {
    if (gStippleTexture != NULL) gStippleTexture->Release();
    gStippleTexture = NULL;
    ASSERT_TRUE(SUCCEEDED(gDevice->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, pool, &gStippleTexture, NULL)));
    if (pool == D3DPOOL_MANAGED) {
        D3DLOCKED_RECT r;
        ASSERT_TRUE(SUCCEEDED(gStippleTexture->LockRect(0, &r, NULL, 0)));
        for (int y = 0; y < 32; y++) memset((uint8_t*)r.pBits + y * r.Pitch, 0x5A, 128);
        gStippleTexture->UnlockRect(0);
    }
}

// A new thread has not used its sequence yet, so the first mask starts from seed 1 whatever the
// test thread drew before.
DWORD WINAPI stippleModeInFreshThread(void*) {
    grStippleMode(1);
    return 0;
}

DWORD WINAPI twoStippleModesInFreshThread(void*) {
    grStippleMode(2);
    grStippleMode(1);
    return 0;
}

// Waiting for the thread keeps the device and the texture in use by one thread at a time.
void runInFreshThread(LPTHREAD_START_ROUTINE body) {
    HANDLE t = CreateThread(NULL, 0, body, NULL, 0, NULL);
    ASSERT_NE(t, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
}

TEST_F(ShaderDevice, StippleRowsForTheDefaultPatternAndSeedOne) {
    makeStippleTexture(D3DPOOL_MANAGED);
    uint32_t want[32], got[32];
    bool colourKept = false;

    runInFreshThread(stippleModeInFreshThread);
    expectedRows(1, 0, want);
    readMask(got, &colourKept);
    EXPECT_EQ(got[0], 0x9047317Cu);
    EXPECT_EQ(memcmp(got, want, sizeof(got)), 0);
    EXPECT_TRUE(colourKept) << "only the alpha bytes are written";
    EXPECT_STREQ(gFragStipple, "mul r9.a, r9, r11\n");

    IDirect3DBaseTexture9* bound = NULL;
    gDevice->GetTexture(2, &bound);
    EXPECT_EQ(bound, (IDirect3DBaseTexture9*)gStippleTexture);
    if (bound) bound->Release();

    // A refilled texture makes sure that the mask read next was written by this call and not left
    // over from the thread.
    makeStippleTexture(D3DPOOL_MANAGED);
    grStipplePattern(1);
    readMask(got, &colourKept);
    EXPECT_EQ(memcmp(got, want, sizeof(got)), 0) << "seed 1 gives the fresh thread's mask";

    // Each non-zero mode draws the next 128 numbers of the thread's sequence.
    runInFreshThread(twoStippleModesInFreshThread);
    expectedRows(1, 1, want);
    readMask(got, &colourKept);
    EXPECT_EQ(memcmp(got, want, sizeof(got)), 0);

    grStipplePattern(0xCAFE);
    expectedRows(0xCAFE, 0, want);
    readMask(got, &colourKept);
    EXPECT_EQ(memcmp(got, want, sizeof(got)), 0);

    // Mode 0 empties the fragment and leaves mask and binding.
    grStippleMode(0);
    EXPECT_STREQ(gFragStipple, "");
    readMask(got, &colourKept);
    EXPECT_EQ(memcmp(got, want, sizeof(got)), 0);
    gDevice->GetTexture(2, &bound);
    EXPECT_EQ(bound, (IDirect3DBaseTexture9*)gStippleTexture);
    if (bound) bound->Release();
}

TEST_F(ShaderDevice, StippleWithoutAWritableMaskIsQuiet) {
    // A default-pool texture cannot be locked: nothing is written, the mask is still bound.
    makeStippleTexture(D3DPOOL_DEFAULT);
    D3DLOCKED_RECT r;
    ASSERT_TRUE(FAILED(gStippleTexture->LockRect(0, &r, NULL, 0))) << "the case needs a lock that fails";
    grStipplePattern(7);
    IDirect3DBaseTexture9* bound = NULL;
    gDevice->GetTexture(2, &bound);
    EXPECT_EQ(bound, (IDirect3DBaseTexture9*)gStippleTexture);
    if (bound) bound->Release();

    gStippleTexture->Release();
    gStippleTexture = NULL;
    // The stage is cleared by hand, so the null read afterwards shows that grStippleMode bound
    // nothing, although it still wrote the fragment.
    gDevice->SetTexture(2, NULL);
    grStippleMode(1);
    EXPECT_STREQ(gFragStipple, "mul r9.a, r9, r11\n");
    gDevice->GetTexture(2, &bound);
    EXPECT_EQ(bound, nullptr);
}

}  // namespace
