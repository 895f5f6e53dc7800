// The drawing passes' record of the device state they replace: after passEnd the render
// target, viewport, scissor, depth surface, textures of stages 0 and 1, pixel shader and every
// changed state are the host's again, and no reference is leaked or lost.
#include "../render/glide_window.h"
#include "framebuffer/pass_state.h"
#include "render/shader_cache.h"
#include "render/state.h"

namespace {

// Reads the count without changing it: COM has no getter for it, but Release returns what is left
// after undoing the AddRef. The object must not be null.
ULONG references(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// What the device has bound, compared by address (the reference the getter took is dropped).
struct Bound {
    // Borrowed pointers: they stay valid only while the device or the test still holds the object.
    IDirect3DSurface9* target = NULL;
    IDirect3DSurface9* depth = NULL;
    IDirect3DBaseTexture9* texture[2] = {NULL, NULL};
    IDirect3DPixelShader9* shader = NULL;
    D3DVIEWPORT9 viewport = {};
    RECT scissor = {};
    DWORD zfunc = 0, alphaTest = 0, addressU = 0, texCoord = 0;
};

// Gives up the getter's reference and hands the pointer back for comparison. Null passes through,
// as for an empty stage. The object survives only because something else, here the device's
// binding, still holds it.
template <class T>
T* dropped(T* object) {
    if (object != NULL) {
        object->Release();
    }
    return object;
}

Bound boundNow() {
    Bound b;
    // The Direct3D getters add a reference to what they return. Dropping each at once keeps
    // boundNow from disturbing the counts the tests compare; where nothing is bound the field
    // stays null.
    gDevice->GetRenderTarget(0, &b.target);
    dropped(b.target);
    gDevice->GetDepthStencilSurface(&b.depth);
    dropped(b.depth);
    for (DWORD i = 0; i < 2; ++i) {
        gDevice->GetTexture(i, &b.texture[i]);
        dropped(b.texture[i]);
    }
    gDevice->GetPixelShader(&b.shader);
    dropped(b.shader);
    gDevice->GetViewport(&b.viewport);
    gDevice->GetScissorRect(&b.scissor);
    gDevice->GetRenderState(D3DRS_ZFUNC, &b.zfunc);
    gDevice->GetRenderState(D3DRS_ALPHATESTENABLE, &b.alphaTest);
    gDevice->GetSamplerState(0, D3DSAMP_ADDRESSU, &b.addressU);
    gDevice->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &b.texCoord);
    return b;
}

class PassStateTest : public GlideDevice {};

TEST_F(PassStateTest, EndPutsBackExactlyWhatThePassReplaced) {
    ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT), FXTRUE);
    ASSERT_NE(gShaderCache[0].shader, nullptr);
    IDirect3DTexture9 *a = NULL, *b = NULL;
    ASSERT_EQ(gDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a, NULL), D3D_OK);
    ASSERT_EQ(gDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b, NULL), D3D_OK);
    // The host's state: its own textures on both stages, a generated shader, a small clip
    // window and viewport, states the pass changes.
    gDevice->SetTexture(0, a);
    gDevice->SetTexture(1, b);
    // Entry 2 stands for the host's shader and entry 0 for the pass's. The states below are
    // likewise given values other than those the pass will set, so a missed restore shows.
    gDevice->SetPixelShader(gShaderCache[2].shader);
    gDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    gDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    gDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    gDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    const RECT scissor = {10, 20, 300, 400};
    // The test asks the pass for no scissor or viewport change, but Direct3D 9 resets both to the
    // full target whenever render target 0 is set. These smaller values reveal whether passEnd
    // puts them back after the target.
    gDevice->SetScissorRect(&scissor);
    D3DVIEWPORT9 viewport = {5, 6, 200, 100, 0.0f, 1.0f};
    gDevice->SetViewport(&viewport);
    const Bound before = boundNow();
    // Counted after the host's bindings are in place and before passBegin, so the same bindings at
    // the end must give the same numbers.
    const ULONG refsA = references(a), refsB = references(b), refsTarget = references(before.target);
    const ULONG refsDepth = references(before.depth), refsShader = references(before.shader);

    PassState pass;
    passBegin(&pass);
    IDirect3DSurface9* other = gBufferSurfaces[(gState.renderBuffer & 1) ^ 1];
    passRenderTarget(&pass, other);
    passRenderTarget(&pass, gReadbackTarget);   // a second change keeps the first saved value
    passDepthStencil(&pass, NULL);
    // Stage 0 receives b, which stage 1 holds as the host's texture, and then null. The record
    // must still keep a for stage 0 and b for stage 1, not the value in between.
    passTexture(&pass, 0, b);
    passTexture(&pass, 1, NULL);
    passTexture(&pass, 0, NULL);
    passPixelShader(&pass, gShaderCache[0].shader);
    passRenderState(&pass, D3DRS_ZFUNC, D3DCMP_ALWAYS);
    // The second change must not overwrite the saved value: LESSEQUAL has to come back, not
    // ALWAYS.
    passRenderState(&pass, D3DRS_ZFUNC, D3DCMP_NEVER);
    passRenderState(&pass, D3DRS_ALPHATESTENABLE, TRUE);
    passSamplerState(&pass, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    passStageState(&pass, 0, D3DTSS_TEXCOORDINDEX, 0);
    const Bound during = boundNow();
    EXPECT_EQ(during.target, gReadbackTarget);
    EXPECT_EQ(during.depth, nullptr);
    EXPECT_EQ(during.texture[0], nullptr);
    EXPECT_EQ(during.texture[1], nullptr);
    EXPECT_EQ(during.shader, gShaderCache[0].shader);
    EXPECT_EQ(during.zfunc, (DWORD)D3DCMP_NEVER);
    EXPECT_EQ(during.addressU, (DWORD)D3DTADDRESS_CLAMP);
    passEnd(&pass);

    const Bound after = boundNow();
    EXPECT_EQ(after.target, before.target);
    EXPECT_EQ(after.depth, before.depth);
    EXPECT_EQ(after.texture[0], (IDirect3DBaseTexture9*)a);
    EXPECT_EQ(after.texture[1], (IDirect3DBaseTexture9*)b);
    EXPECT_EQ(after.shader, gShaderCache[2].shader);
    // D3DVIEWPORT9 is four DWORDs and two floats with no padding, so comparing bytes compares the
    // fields.
    EXPECT_EQ(memcmp(&after.viewport, &viewport, sizeof(viewport)), 0) << "viewport " << after.viewport.X << ","
                                                                       << after.viewport.Width;
    EXPECT_TRUE(sameRect(after.scissor, 10, 20, 300, 400));
    EXPECT_EQ(after.zfunc, (DWORD)D3DCMP_LESSEQUAL);
    EXPECT_EQ(after.alphaTest, (DWORD)FALSE);
    EXPECT_EQ(after.addressU, (DWORD)D3DTADDRESS_WRAP);
    EXPECT_EQ(after.texCoord, 1u);
    // A higher count would mean a saved reference was not released, a lower one that the host's
    // was released as well.
    EXPECT_EQ(references(a), refsA);
    EXPECT_EQ(references(b), refsB);
    EXPECT_EQ(references(after.target), refsTarget);
    EXPECT_EQ(references(after.depth), refsDepth);
    EXPECT_EQ(references(after.shader), refsShader);
    gDevice->SetTexture(0, NULL);
    gDevice->SetTexture(1, NULL);
    a->Release();
    b->Release();
}

// Targets 1 to 3 (the T-buffer's sub-buffers) come back as they were, bound or not, with their
// references as they were.
TEST_F(PassStateTest, EndPutsBackTheOtherRenderTargets) {
    ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT), FXTRUE);
    IDirect3DSurface9* const other = gBufferSurfaces[(gState.renderBuffer & 1) ^ 1];
    // Both starting cases are covered: target 1 starts bound, 2 and 3 start empty. The pass
    // empties the first, fills and empties the second and leaves the third filled.
    ASSERT_EQ(gDevice->SetRenderTarget(1, other), D3D_OK);
    const ULONG refsOther = references(other);
    auto boundAt = [](DWORD i) {
        IDirect3DSurface9* s = NULL;
        gDevice->GetRenderTarget(i, &s);
        return dropped(s);
    };
    PassState pass;
    passBegin(&pass);
    passExtraRenderTarget(&pass, 1, NULL);
    passExtraRenderTarget(&pass, 2, other);
    passExtraRenderTarget(&pass, 2, NULL);   // a second change keeps the first saved value
    passExtraRenderTarget(&pass, 3, other);
    EXPECT_EQ(boundAt(1), nullptr);
    EXPECT_EQ(boundAt(2), nullptr);
    EXPECT_EQ(boundAt(3), other);
    passEnd(&pass);
    EXPECT_EQ(boundAt(1), other);
    EXPECT_EQ(boundAt(2), nullptr);
    EXPECT_EQ(boundAt(3), nullptr);
    EXPECT_EQ(references(other), refsOther) << "no reference leaked or lost";
    gDevice->SetRenderTarget(1, NULL);
}

TEST_F(PassStateTest, AStateBeyondTheRecordsRoomIsLeftAlone) {
    ASSERT_EQ(openGlide(GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT), FXTRUE);
    // The names have to be distinct and leave out D3DRS_ZFUNC, since a state already recorded
    // needs no new place. The list holds 32: a smaller PASS_RENDER_STATES would not compile, and a
    // larger one would leave zero entries that need names of their own.
    const D3DRENDERSTATETYPE filler[PASS_RENDER_STATES] = {
        D3DRS_WRAP0, D3DRS_WRAP1, D3DRS_WRAP2, D3DRS_WRAP3, D3DRS_WRAP4, D3DRS_WRAP5, D3DRS_WRAP6, D3DRS_WRAP7,
        D3DRS_WRAP8, D3DRS_WRAP9, D3DRS_WRAP10, D3DRS_WRAP11, D3DRS_WRAP12, D3DRS_WRAP13, D3DRS_WRAP14,
        D3DRS_WRAP15, D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK, D3DRS_TEXTUREFACTOR,
        D3DRS_AMBIENT, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3,
        D3DRS_BLENDFACTOR, D3DRS_DEPTHBIAS, D3DRS_SLOPESCALEDEPTHBIAS, D3DRS_ANTIALIASEDLINEENABLE,
        D3DRS_MULTISAMPLEMASK, D3DRS_POINTSIZE_MIN, D3DRS_TWEENFACTOR, D3DRS_LOCALVIEWER,
    };
    gDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    PassState pass;
    passBegin(&pass);
    for (D3DRENDERSTATETYPE type : filler) {
        passRenderState(&pass, type, deviceState(type));   // fills the record, changes nothing
    }
    // No room is left: the state is not changed, so the end cannot leave it changed.
    passRenderState(&pass, D3DRS_ZFUNC, D3DCMP_ALWAYS);
    // Checked twice: here the change must have been refused, and after passEnd the state must not
    // have been touched by a restore either.
    EXPECT_EQ(deviceState(D3DRS_ZFUNC), (DWORD)D3DCMP_LESSEQUAL);
    passEnd(&pass);
    EXPECT_EQ(deviceState(D3DRS_ZFUNC), (DWORD)D3DCMP_LESSEQUAL);
}

}  // namespace
