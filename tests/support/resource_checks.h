// Checks of the Direct3D objects the library makes: a surface's or a texture's size, format,
// pool and usage, each failure naming the object.
#pragma once
#include <d3d9.h>
#include <gtest/gtest.h>

inline void expectSurface(IDirect3DSurface9* s, UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, const char* what) {
    ASSERT_NE(s, nullptr) << what;
    D3DSURFACE_DESC d;
    ASSERT_EQ(s->GetDesc(&d), D3D_OK) << what;
    EXPECT_EQ(d.Width, w) << what;
    EXPECT_EQ(d.Height, h) << what;
    EXPECT_EQ(d.Format, format) << what;
    EXPECT_EQ(d.Pool, pool) << what;
}

inline void expectTexture(IDirect3DTexture9* t, UINT w, UINT h, D3DPOOL pool, DWORD usage, const char* what) {
    ASSERT_NE(t, nullptr) << what;
    D3DSURFACE_DESC d;
    ASSERT_EQ(t->GetLevelDesc(0, &d), D3D_OK) << what;
    EXPECT_EQ(t->GetLevelCount(), 1u) << what;
    EXPECT_EQ(d.Width, w) << what;
    EXPECT_EQ(d.Height, h) << what;
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8) << what;
    EXPECT_EQ(d.Pool, pool) << what;
    EXPECT_EQ(d.Usage & D3DUSAGE_DYNAMIC, usage) << what;
}
