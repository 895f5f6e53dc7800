// The antialiased primitives: grAADrawTriangle draws a plain triangle; grAADrawPoint and
// grAADrawLine (what points and lines hand over to with GR_AA_ORDERED) fan triangles out to
// copies of their vertices moved one unit away, whose alpha is 0, through the triangle batch.
#include "device/api.h"
#include "device/device.h"
#include "glide_exports.h"
#include "render/points_lines.h"
#include "render/state.h"
#include "render/vertex.h"
#include "util/host_memory.h"
#include <math.h>
#include <string.h>

namespace {

// A copy of a host vertex as far as its layout reaches: the bytes the layout places, read
// through the guarded copy, behind which the copy's own fields can be moved and cleared.
struct AACopy {
    alignas(16) uint8_t bytes[HOST_VERTEX_MAX_BYTES];
};

inline uint8_t* fieldAt(AACopy* c, int entry) {
    return c->bytes + (gState.vertexLayout[entry].offset & 0xFCu);
}

inline float getFloat(AACopy* c, int entry, int extra) {
    float f;
    memcpy(&f, fieldAt(c, entry) + extra, 4);
    return f;
}

inline void putFloat(AACopy* c, int entry, int extra, float f) {
    memcpy(fieldAt(c, entry) + extra, &f, 4);
}

// Copies the host vertex; 0 when the process cannot read it.
int copyHostVertex(const void* host, AACopy* c) {
    const size_t bytes = hostVertexReadBytes();
    memset(c->bytes, 0, sizeof(c->bytes));
    return (uintptr_t)host >= 0x10000u && hostMemoryCopy(c->bytes, host, bytes);
}

void moveBy(AACopy* c, float dx, float dy) {
    putFloat(c, LAYOUT_XY, 0, getFloat(c, LAYOUT_XY, 0) + dx);
    putFloat(c, LAYOUT_XY, 4, getFloat(c, LAYOUT_XY, 4) + dy);
}

// The fringe is transparent: alpha 0 where the conversion will read it, the packed colour's
// alpha byte or the float alpha.
void clearAlpha(AACopy* c) {
    if (gState.vertexLayout[LAYOUT_PARGB].mode != 0) {
        fieldAt(c, LAYOUT_PARGB)[3] = 0;
    } else {
        putFloat(c, LAYOUT_A, 0, 0.0f);
    }
}

}  // namespace

extern "C" void GLIDE_API grAADrawTriangle(const void* a, const void* b, const void* c, FxBool ab_antialias, FxBool bc_antialias,
                                           FxBool ca_antialias) {
    apiEnter("grAADrawTriangle()");
    grDrawTriangle(a, b, c);   // the edge flags are not used: a plain triangle
    apiLeave();
}

extern "C" void GLIDE_API grAADrawPoint(const void* pt) {
    apiEnter("grAADrawPoint()");
    AACopy c, k;
    if (gDevice == NULL || !copyHostVertex(pt, &c)) {
        apiLeave();
        return;
    }
    const VertexLayoutEntry* layout = gState.vertexLayout;
    if (layout[LAYOUT_Q0].mode == 1) {
        putFloat(&c, LAYOUT_Q0, 0, 1.0f);
    } else if (layout[LAYOUT_Q].mode == 1) {
        putFloat(&c, LAYOUT_Q, 0, 1.0f);
    }
    clearAlpha(&c);
    k = c;
    moveBy(&c, -1.0f, -1.0f);
    moveBy(&k, 1.0f, -1.0f);
    grDrawTriangle(c.bytes, k.bytes, pt);
    moveBy(&k, -2.0f, 2.0f);
    grDrawTriangle(c.bytes, pt, k.bytes);
    moveBy(&c, 2.0f, 2.0f);
    grDrawTriangle(k.bytes, pt, c.bytes);
    moveBy(&k, 2.0f, -2.0f);
    grDrawTriangle(c.bytes, pt, k.bytes);
    apiLeave();
}

extern "C" void GLIDE_API grAADrawLine(const void* a, const void* b) {
    apiEnter("grAADrawLine()");
    AACopy ca, cb;
    if (gDevice == NULL || !copyHostVertex(a, &ca) || !copyHostVertex(b, &cb)) {
        apiLeave();
        return;
    }
    cullingOffForOwnDrawing();   // the caller has just drawn the batch
    // The top end has the smaller y; a level line starts at a.
    const bool aOnTop = getFloat(&cb, LAYOUT_XY, 4) >= getFloat(&ca, LAYOUT_XY, 4);
    const void* top = aOnTop ? a : b;
    const void* end = aOnTop ? b : a;
    AACopy t1 = aOnTop ? ca : cb, e1 = aOnTop ? cb : ca;
    const float dx = getFloat(&e1, LAYOUT_XY, 0) - getFloat(&t1, LAYOUT_XY, 0);
    const float dy = getFloat(&e1, LAYOUT_XY, 4) - getFloat(&t1, LAYOUT_XY, 4);
    const bool wide = fabsf(dx) >= fabsf(dy);
    clearAlpha(&t1);
    clearAlpha(&e1);
    AACopy t2 = t1, e2 = e1;
    if (wide) {
        moveBy(&t1, 0.0f, -1.0f);
        moveBy(&e1, 0.0f, -1.0f);
        moveBy(&t2, 0.0f, 1.0f);
        moveBy(&e2, 0.0f, 1.0f);
        grDrawTriangle(t1.bytes, end, e1.bytes);
        grDrawTriangle(t1.bytes, end, top);
    } else {
        moveBy(&t1, 1.0f, 0.0f);
        moveBy(&e1, 1.0f, 0.0f);
        moveBy(&t2, -1.0f, 0.0f);
        moveBy(&e2, -1.0f, 0.0f);
        grDrawTriangle(t1.bytes, e1.bytes, end);
        grDrawTriangle(top, t1.bytes, end);
    }
    grDrawTriangle(top, e2.bytes, t2.bytes);
    grDrawTriangle(top, end, e2.bytes);
    cullingBackAfterOwnDrawing();
    apiLeave();
}
