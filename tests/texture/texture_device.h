// A Glide device opened through grSstWinOpen on a window of the test process for the texture
// tests, emptied of texture records after each test, and readers of what a record holds.
#pragma once
#include "device/api.h"
#include "device/device.h"
#include "glide_exports.h"
#include "render/state.h"
#include "test_window.h"
#include "texture/address_space.h"
#include "texture/tex_record.h"
#include "texture/texture_memory.h"
#include "texture/texture_state.h"
#include <d3d9.h>
#include <gtest/gtest.h>
#include <string.h>
#include <vector>

inline HWND textureTestWindow() {
    static HWND window = createTestWindow("TextureTestWnd", "texture", DefWindowProcA, WS_POPUP | WS_VISIBLE, 640, 480);
    return window;
}

class TextureDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(textureTestWindow(), (HWND)NULL);
        grGlideInit();
        ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)textureTestWindow(), 0x80000007u, 0, GR_COLORFORMAT_ARGB,
                               GR_ORIGIN_UPPER_LEFT, 2, 1),
                  FXTRUE);
    }
    void TearDown() override {
        grSstWinClose(0);
        grGlideShutdown();   // deletes every record the test made
        memset(gTexPalette, 0, sizeof(gTexPalette));
        memset(&gNccTable0, 0, sizeof(gNccTable0));
        memset(&gNccTable1, 0, sizeof(gNccTable1));
        gTexTableType = 0;
        gTexPaletteType = 0;
        gTexCreateTexture = texCreateRecordTexture;
    }
};

inline TexRecord* recordAt(int tmu, int32_t address) {
    return texRecordAt(texFlatIndex(tmu, address));
}

inline D3DSURFACE_DESC levelDesc(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC d;
    memset(&d, 0, sizeof(d));
    if (texture != NULL) {
        texture->GetLevelDesc(0, &d);
    }
    return d;
}

// Level 0 of an A8R8G8B8 texture as 0xAARRGGBB words, row by row; empty when it cannot be read.
inline std::vector<uint32_t> levelTexels(IDirect3DTexture9* texture) {
    std::vector<uint32_t> texels;
    const D3DSURFACE_DESC d = levelDesc(texture);
    D3DLOCKED_RECT lr;
    if (texture == NULL || d.Format != D3DFMT_A8R8G8B8 || FAILED(texture->LockRect(0, &lr, NULL, D3DLOCK_READONLY))) {
        return texels;
    }
    texels.resize((size_t)d.Width * d.Height);
    for (uint32_t y = 0; y < d.Height; ++y) {
        memcpy(&texels[(size_t)y * d.Width], (const uint8_t*)lr.pBits + (size_t)y * lr.Pitch, d.Width * 4);
    }
    texture->UnlockRect(0);
    return texels;
}

// A level of 16-bit texels all of one value.
inline std::vector<uint16_t> texels16(size_t count, uint16_t value) {
    return std::vector<uint16_t>(count, value);
}

// An NCC table whose Y entries are all y and whose I and Q entries are zero.
inline GuNccTable flatNcc(uint8_t y) {
    GuNccTable t;
    memset(&t, 0, sizeof(t));
    for (int i = 0; i < 4; ++i) {
        t.packed_data[i] = 0x01010101u * y;
    }
    return t;
}
