// A real Direct3D 9 device on a small window of the test process, installed as gDevice for
// the length of one test, with a small managed texture to bind. Created with mixed vertex
// processing, so that switching to software vertex processing is visible on the device.
#pragma once
#include "device/device.h"
#include <d3d9.h>
#include <gtest/gtest.h>
#include "bare_device.h"

class TestDevice : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = CreateWindowA("STATIC", "render test", WS_POPUP, 0, 0, 64, 64, NULL, NULL, NULL, NULL);
        ASSERT_NE(hwnd, nullptr);
        device = createBareDevice(hwnd, D3DCREATE_MIXED_VERTEXPROCESSING, &d3d);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, NULL), D3D_OK);
        gDevice = device;
    }
    void TearDown() override {
        gDevice = NULL;
        if (texture != NULL) {
            texture->Release();
        }
        if (device != NULL) {
            device->Release();
        }
        if (d3d != NULL) {
            d3d->Release();
        }
        if (hwnd != NULL) {
            DestroyWindow(hwnd);
        }
    }
    HWND hwnd = NULL;
    IDirect3D9* d3d = NULL;
    IDirect3DDevice9* device = NULL;
    IDirect3DTexture9* texture = NULL;
};
