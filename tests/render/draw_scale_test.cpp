// A right triangle's pixels when the output is twice the Glide size (TARVIX_RESOLUTION set
// before the open reads it, in a process of its own): positions scale before the half-pixel
// offset, so the edges land on the doubled grid with the same fill rule. Points, lines and
// triangles at one coordinate light the same pixels at every output scale, offset and origin,
// and a clear under a partial colour mask covers what a full one covers.
#include "device/batch.h"
#include "device/config.h"
#include "framebuffer/ext_buffers.h"
#include "draw_pixels.h"
#include <gtest/gtest.h>
#include <stdlib.h>

TEST(DrawScaled, RightTriangleAtScaleTwo) {
    _putenv("TARVIX_RESOLUTION=2");   // 640 x 480 output, read through the C runtime
    ASSERT_NE(drawTestWindow(640, 480), (HWND)NULL);
    grGlideInit();
    useHostVertexLayout();
    // GR_RESOLUTION_320x240, windowed.
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(640, 480), 0x80000001u, 0, GR_COLORFORMAT_ARGB,
                           GR_ORIGIN_UPPER_LEFT, 2, 1), FXTRUE);
    ASSERT_EQ(gScaleX, 2.0f);
    ASSERT_EQ(gScaleY, 2.0f);
    gDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    gDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    useIteratedColour();
    grBufferClear(0, 0, 0);
    drawHostTriangle(hostVertex(10, 10, 0xFF00FF), hostVertex(20, 10, 0xFF00FF), hostVertex(10, 20, 0xFF00FF));
    flushTriangleBatch();
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    // Output pixel centres inside (19.5,19.5), (39.5,19.5), (19.5,39.5), left and top edges included.
    int wrong = 0;
    for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 70; ++x) {
            const bool inside = x >= 20 && y >= 20 && x + y <= 58;
            if (p.at(x, y) != (inside ? 0xFF00FFu : 0u) && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(p.at(38, 20), 0xFF00FFu);
    EXPECT_EQ(p.at(39, 20), 0u);
    EXPECT_EQ(p.at(20, 38), 0xFF00FFu);
    EXPECT_EQ(p.at(19, 20), 0u);
    grSstWinClose(0);
}

// A point covers one scaled Glide pixel: its 2 x 2 block of output pixels.
TEST(DrawScaled, PointLightsItsBlockAtScaleTwo) {
    _putenv("TARVIX_RESOLUTION=2");
    grGlideInit();
    useHostVertexLayout();
    ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(640, 480), 0x80000001u, 0, GR_COLORFORMAT_ARGB,
                           GR_ORIGIN_UPPER_LEFT, 2, 1), FXTRUE);
    ASSERT_EQ(gScaleX, 2.0f);
    gDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    useIteratedColour();
    grBufferClear(0, 0, 0);
    HostVertex v = hostVertex(10, 10, 0x00FFFF);
    grDrawPoint(&v);
    Picture p = readRenderTarget();
    ASSERT_EQ(p.width, 640u);
    int wrong = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 20 && x <= 21 && y >= 20 && y <= 21;
            if (p.at(x, y) != (inside ? 0x00FFFFu : 0u) && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    grSstWinClose(0);
}

// A point at a Glide pixel's corner, a horizontal and a vertical line through the pixel's middle
// and two triangles over the pixel light exactly the same output pixels at every output scale
// and offset (aspect kept or not, letter- and pillar-boxed) in both origins, in the colour
// buffer and in a texture buffer (drawn unscaled): pixels in the top and bottom rows of the
// picture, in its left and right columns, and inside.
TEST(DrawScaled, PointsLinesAndTrianglesAtOneCoordinateLightTheSamePixels) {
    const struct {
        const char *resolution, *aspect;
        uint32_t glideResolution, width, height;
    } scalings[] = {
        {"TARVIX_RESOLUTION=0", "TARVIX_ASPECT=0", GR_RESOLUTION_640x480, 640, 480},     // scale 1
        {"TARVIX_RESOLUTION=11", "TARVIX_ASPECT=1", GR_RESOLUTION_640x480, 640, 480},    // 2, 32 rows of border
        {"TARVIX_RESOLUTION=11", "TARVIX_ASPECT=0", GR_RESOLUTION_640x480, 640, 480},    // 2 across, 2.13 down
        {"TARVIX_RESOLUTION=7", "TARVIX_ASPECT=1", GR_RESOLUTION_640x480, 640, 480},     // 1.5, 160 columns of border
        {"TARVIX_RESOLUTION=5", "TARVIX_ASPECT=0", GR_RESOLUTION_640x480, 640, 480},     // 1.6
        {"TARVIX_RESOLUTION=11", "TARVIX_ASPECT=1", GR_RESOLUTION_1024x768, 1024, 768},  // 1.25, 33 rows of border
    };
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    enum { POINT, ACROSS, DOWN, TRIANGLES, KINDS };
    const char* const kindNames[KINDS] = {"point", "horizontal line", "vertical line", "triangles"};
    for (const auto& sc : scalings) {
        for (uint32_t origin : {(uint32_t)GR_ORIGIN_UPPER_LEFT, (uint32_t)GR_ORIGIN_LOWER_LEFT}) {
            _putenv(sc.resolution);
            _putenv(sc.aspect);
            grGlideInit();
            useHostVertexLayout();
            ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(640, 480), 0x80000000u | sc.glideResolution, 0,
                                   GR_COLORFORMAT_ARGB, origin, 2, 1),
                      FXTRUE);
            gDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            useIteratedColour();
            grCullMode(GR_CULL_DISABLE);
            for (int textureBuffer = 0; textureBuffer < 2; ++textureBuffer) {
                SCOPED_TRACE(testing::Message() << sc.resolution << " " << sc.aspect << " Glide " << sc.width << " x "
                                                << sc.height << (origin == GR_ORIGIN_UPPER_LEFT ? " upper" : " lower")
                                                << "-left origin" << (textureBuffer ? ", texture buffer" : ""));
                if (textureBuffer) {
                    grRenderBuffer(GR_BUFFER_TEXTUREBUFFER_EXT);
                    grTextureBufferExt(0, 0, GR_LOD_LOG2_1024, GR_LOD_LOG2_1024, GR_ASPECT_LOG2_1x1,
                                       GR_TEXFMT_RGB_565, GR_MIPMAPLEVELMASK_BOTH);
                    ASSERT_NE(gTexBufferCurrent, 0u);
                }
                IDirect3DSurface9* const target =
                    textureBuffer ? gTexBufferSurfaces[gTexBufferCurrent] : gBufferSurfaces[gState.renderBuffer & 1];
                const float w = (float)sc.width, h = (float)sc.height;
                const float at[][2] = {{10, 0}, {w - 1, 1}, {0, h - 1}, {w / 2, h - 2}, {3, h / 2}, {w - 7, 5}};
                Picture pictures[KINDS];
                for (int kind = 0; kind < KINDS; ++kind) {
                    grBufferClear(0, 0, 0);
                    for (int i = 0; i < 6; ++i) {
                        const float x = at[i][0], y = at[i][1];
                        const uint32_t c = colours[i];
                        if (kind == POINT) {
                            HostVertex v = hostVertex(x, y, c);
                            grDrawPoint(&v);
                        } else if (kind == ACROSS) {
                            HostVertex a = hostVertex(x, y + 0.5f, c), b = hostVertex(x + 1, y + 0.5f, c);
                            grDrawLine(&a, &b);
                        } else if (kind == DOWN) {
                            HostVertex a = hostVertex(x + 0.5f, y, c), b = hostVertex(x + 0.5f, y + 1, c);
                            grDrawLine(&a, &b);
                        } else {
                            HostVertex a = hostVertex(x, y, c), b = hostVertex(x + 1, y, c),
                                       d = hostVertex(x + 1, y + 1, c), e = hostVertex(x, y + 1, c);
                            drawHostTriangle(a, b, d);
                            drawHostTriangle(a, d, e);
                            flushTriangleBatch();
                        }
                    }
                    pictures[kind] = readSurface(target);
                    ASSERT_EQ(pictures[kind].width, gOutputWidth);
                }
                // The triangles light every coordinate, each where the others must light it too.
                const Picture& reference = pictures[TRIANGLES];
                int lit[6] = {0, 0, 0, 0, 0, 0};
                for (uint32_t y = 0; y < reference.height; ++y) {
                    for (uint32_t x = 0; x < reference.width; ++x) {
                        for (int i = 0; i < 6; ++i) {
                            lit[i] += reference.at(x, y) == colours[i] ? 1 : 0;
                        }
                    }
                }
                for (int i = 0; i < 6; ++i) {
                    EXPECT_GT(lit[i], 0) << "the triangles at " << at[i][0] << "," << at[i][1] << " lit nothing";
                }
                for (int kind = 0; kind < TRIANGLES; ++kind) {
                    int wrong = 0;
                    for (uint32_t y = 0; y < reference.height; ++y) {
                        for (uint32_t x = 0; x < reference.width; ++x) {
                            if (pictures[kind].at(x, y) != reference.at(x, y) && wrong++ < 3) {
                                ADD_FAILURE() << kindNames[kind] << ": output pixel " << x << "," << y << " is "
                                              << std::hex << pictures[kind].at(x, y) << ", the triangles' "
                                              << reference.at(x, y);
                            }
                        }
                    }
                    EXPECT_EQ(wrong, 0) << kindNames[kind];
                }
                if (textureBuffer) {
                    grRenderBuffer(GR_BUFFER_BACKBUFFER);
                }
            }
            grSstWinClose(0);
        }
    }
    _putenv("TARVIX_RESOLUTION=");
    _putenv("TARVIX_ASPECT=");
}

// A clear under a partial colour mask covers exactly the output pixels a full clear covers on
// scaled, letter- and pillar-boxed outputs, in both origins, with the clip window over the whole
// picture and at its edges: each pixel the full clear made white holds the masked white, every
// other pixel keeps the black it had.
TEST(DrawScaled, MaskedClearsCoverWhatFullClearsCover) {
    const struct {
        const char *resolution, *aspect;
    } scalings[] = {
        {"TARVIX_RESOLUTION=11", "TARVIX_ASPECT=1"},   // scale 2, letter-boxed
        {"TARVIX_RESOLUTION=7", "TARVIX_ASPECT=1"},    // scale 1.5, pillar-boxed
    };
    const uint32_t windows[][4] = {{0, 0, 640, 480}, {0, 0, 37, 21}, {600, 440, 640, 480}, {5, 470, 640, 480}};
    for (const auto& sc : scalings) {
        for (uint32_t origin : {(uint32_t)GR_ORIGIN_UPPER_LEFT, (uint32_t)GR_ORIGIN_LOWER_LEFT}) {
            _putenv(sc.resolution);
            _putenv(sc.aspect);
            grGlideInit();
            ASSERT_EQ(grSstWinOpen((FxU32)(uintptr_t)drawTestWindow(640, 480), 0x80000000u | GR_RESOLUTION_640x480, 0,
                                   GR_COLORFORMAT_ARGB, origin, 2, 1),
                      FXTRUE);
            for (const auto& w : windows) {
                SCOPED_TRACE(testing::Message() << sc.resolution << " " << sc.aspect
                                                << (origin == GR_ORIGIN_UPPER_LEFT ? " upper" : " lower") << "-left, clip "
                                                << w[0] << "," << w[1] << " to " << w[2] << "," << w[3]);
                Picture pictures[2];
                for (int masked = 0; masked < 2; ++masked) {
                    grClipWindow(0, 0, 640, 480);
                    grColorMaskExt(FXTRUE, FXTRUE, FXTRUE, FXTRUE);
                    grBufferClear(0x000000, 0, 0);
                    grClipWindow(w[0], w[1], w[2], w[3]);
                    grColorMaskExt(FXTRUE, masked ? FXFALSE : FXTRUE, FXTRUE, FXTRUE);
                    grBufferClear(0xFFFFFF, 0xFF, 0);
                    pictures[masked] = readSurface(gBufferSurfaces[gState.renderBuffer & 1]);
                    ASSERT_EQ(pictures[masked].width, gOutputWidth);
                }
                int wrong = 0, white = 0;
                for (uint32_t y = 0; y < pictures[0].height; ++y) {
                    for (uint32_t x = 0; x < pictures[0].width; ++x) {
                        const uint32_t full = pictures[0].at(x, y);
                        white += full == 0xFFFFFFu ? 1 : 0;
                        const uint32_t want = full == 0xFFFFFFu ? 0xFF00FFu : full;
                        if (pictures[1].at(x, y) != want && wrong++ < 3) {
                            ADD_FAILURE() << "output pixel " << x << "," << y << " is " << std::hex << pictures[1].at(x, y)
                                          << ", want " << want;
                        }
                    }
                }
                EXPECT_GT(white, 0) << "the full clear cleared nothing";
                EXPECT_EQ(wrong, 0);
            }
            grColorMaskExt(FXTRUE, FXTRUE, FXTRUE, FXTRUE);
            grSstWinClose(0);
        }
    }
    _putenv("TARVIX_RESOLUTION=");
    _putenv("TARVIX_ASPECT=");
}
