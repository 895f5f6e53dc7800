// A window of the test process and a Glide device opened on it through grSstWinOpen, plus
// readers of the state the device really holds, for the setter tests.
#pragma once
#include "device/device.h"
#include "glide_exports.h"
#include "test_window.h"
#include <d3d9.h>
#include <gtest/gtest.h>
#include <string.h>

inline HWND glideTestWindow() { return sharedTestWindow(); }

// 640 x 480 in a window (the top bit asks for windowed mode).
const uint32_t kWindowed640x480 = 0x80000007u;

inline FxBool openGlide(uint32_t colorFormat, uint32_t origin) {
    return grSstWinOpen((FxU32)(uintptr_t)glideTestWindow(), kWindowed640x480, 0, colorFormat, origin, 2, 1);
}

inline DWORD deviceState(D3DRENDERSTATETYPE state) {
    DWORD value = 0xDEADBEEF;
    if (gDevice == NULL || FAILED(gDevice->GetRenderState(state, &value))) {
        return 0xDEADBEEF;
    }
    return value;
}

inline RECT deviceScissor() {
    RECT r = {-1, -1, -1, -1};
    if (gDevice != NULL) {
        gDevice->GetScissorRect(&r);
    }
    return r;
}

inline bool sameRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
    return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

inline ::testing::AssertionResult scissorIs(LONG left, LONG top, LONG right, LONG bottom) {
    RECT r = deviceScissor();
    if (sameRect(r, left, top, right, bottom)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "scissor (" << r.left << ", " << r.top << ", " << r.right << ", "
                                         << r.bottom << "), expected (" << left << ", " << top << ", " << right
                                         << ", " << bottom << ")";
}

class GlideDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(glideTestWindow(), (HWND)NULL);
        grGlideInit();
    }
    void TearDown() override { grSstWinClose(0); }
};
