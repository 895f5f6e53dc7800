// A level of a real managed A8R8G8B8 texture written through its lock by the conversion reads
// back, through a second lock, exactly as the same conversion into plain memory.
#include "convert_support.h"
#include "bare_device.h"
#include "test_window.h"
#include "glide3x.h"
#include <d3d9.h>

// The same 565 bytes are converted into a plain memory level and into the device's lock, then
// compared texel by texel, each at its own pitch.
TEST_F(ConversionTest, LockedDeviceLevelReadsBackAsConverted) {
    IDirect3D9* d3d = NULL;
    IDirect3DDevice9* device = createBareDevice(sharedTestWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3d);
    ASSERT_NE(device, nullptr);
    IDirect3DTexture9* texture = NULL;
    ASSERT_EQ(device->CreateTexture(32, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, NULL), D3D_OK);

    std::vector<uint8_t> src(32 * 16 * 2);
    for (size_t i = 0; i < src.size(); ++i) {
        // 37 is odd, so the bytes take all 256 values before repeating: at 64 bytes a row, a slip
        // of one to three rows shows.
        src[i] = (uint8_t)(i * 37 + 11);
    }
    LockedLevel plain(32, 16);
    convertWhole(GR_TEXFMT_RGB_565, 32, 16, src, plain);

    D3DLOCKED_RECT lock;
    ASSERT_EQ(texture->LockRect(0, &lock, NULL, 0), D3D_OK);
    const TexConvertResult r = convertTexLevel(GR_TEXFMT_RGB_565, 0, 32, 16, src.data(), src.size(), 0, 15,
                                               (uint8_t*)lock.pBits, lock.Pitch, 16);
    EXPECT_EQ(r.complete, 1);
    // The level must be unlocked before it can be locked again for reading.
    texture->UnlockRect(0);

    ASSERT_EQ(texture->LockRect(0, &lock, NULL, D3DLOCK_READONLY), D3D_OK);
    for (uint32_t y = 0; y < 16; ++y) {
        // Pitch counts bytes and may exceed 32 * 4 = 128, so the step is made before the cast to
        // texels.
        const uint32_t* row = (const uint32_t*)((const uint8_t*)lock.pBits + y * lock.Pitch);
        for (uint32_t x = 0; x < 32; ++x) {
            ASSERT_EQ(row[x], plain.at(x, y)) << x << "," << y;
        }
    }
    texture->UnlockRect(0);
    texture->Release();
    device->Release();
    d3d->Release();
}
