// The sample host's points, lines, a triangle strip and a fan: drawn into the open scene through
// grDrawPoint, grDrawLine, grDrawVertexArrayContiguous and grDrawVertexArray, looked up by their
// decorated names in the loaded glide3x.dll. The scene's vertex layout (x, y, z, q, r, g, b, a)
// is the host's.
#include "glide3x.h"
#include <math.h>
#include <windows.h>

void drawPrimitiveScene();

namespace {

struct Vertex {
    float x, y, z, q;
    float r, g, b, a;
};

typedef void(GLIDE_API* PointProc)(const void*);
typedef void(GLIDE_API* LineProc)(const void*, const void*);
typedef void(GLIDE_API* ArrayProc)(FxU32, FxU32, void*);
typedef void(GLIDE_API* ContiguousProc)(FxU32, FxU32, void*, FxU32);

Vertex vertex(float x, float y, uint32_t rgb) {
    Vertex v = {x, y, 100.0f, 1.0f, (float)((rgb >> 16) & 255), (float)((rgb >> 8) & 255), (float)(rgb & 255), 255.0f};
    return v;
}

}  // namespace

void drawPrimitiveScene() {
    HMODULE glide = GetModuleHandleA("glide3x.dll");
    PointProc point = (PointProc)GetProcAddress(glide, "_grDrawPoint@4");
    LineProc line = (LineProc)GetProcAddress(glide, "_grDrawLine@8");
    ArrayProc array = (ArrayProc)GetProcAddress(glide, "_grDrawVertexArray@12");
    ContiguousProc contiguous = (ContiguousProc)GetProcAddress(glide, "_grDrawVertexArrayContiguous@16");
    if (!point || !line || !array || !contiguous) {
        return;
    }
    // Points: a dotted row along the top.
    for (int i = 0; i < 60; ++i) {
        Vertex v = vertex(20.0f + 10.0f * i, 12.0f, i % 2 ? 0xFFFFFF : 0xFFFF00);
        point(&v);
    }
    // Lines: a star of twelve spokes, each from white at the centre to a colour at its end.
    const float cx = 560.0f, cy = 300.0f;
    for (int i = 0; i < 12; ++i) {
        const float angle = 3.14159265f * 2.0f * i / 12.0f;
        Vertex centre = vertex(cx, cy, 0xFFFFFF);
        Vertex end = vertex(cx + 60.0f * cosf(angle), cy + 60.0f * sinf(angle), i % 3 == 0 ? 0xFF0000 : i % 3 == 1 ? 0x00FF00 : 0x0000FF);
        line(&centre, &end);
    }
    // A triangle strip: a ribbon of ten quads from the host's contiguous array.
    Vertex ribbon[22];
    for (int i = 0; i < 11; ++i) {
        const float x = 300.0f + 30.0f * i, wave = 8.0f * sinf(i * 0.9f);
        ribbon[2 * i] = vertex(x, 420.0f + wave, 0xFF8000 + (uint32_t)(i * 20) * 0x100);
        ribbon[2 * i + 1] = vertex(x, 460.0f + wave, 0x2040FF + (uint32_t)(i * 20));
    }
    contiguous(GR_TRIANGLE_STRIP, 22, ribbon, sizeof(Vertex));
    // A fan: a hexagonal disc from an array of pointers, its rim coloured round the wheel.
    Vertex disc[8];
    const void* pointers[8];
    disc[0] = vertex(470.0f, 150.0f, 0xFFFFFF);
    const uint32_t rim[6] = {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF};
    for (int i = 0; i <= 6; ++i) {
        const float angle = 3.14159265f * 2.0f * i / 6.0f;
        disc[i + 1] = vertex(470.0f + 50.0f * cosf(angle), 150.0f + 50.0f * sinf(angle), rim[i % 6]);
    }
    for (int i = 0; i < 8; ++i) {
        pointers[i] = &disc[i];
    }
    array(GR_TRIANGLE_FAN, 8, pointers);
}
