// grDrawVertexArray and grDrawVertexArrayContiguous: one walk over either form of the host's
// array (pointers read through the guarded copy, or first + k x stride), the held pair of the
// continue modes, and the refusal of counts and arrays that run past the address space.
#include "render/vertex_array.h"
#include "device/api.h"
#include "device/device.h"
#include "glide_exports.h"
#include "render/draw.h"
#include "util/host_memory.h"
#include <stddef.h>

uint32_t gHeldVertexCount;
const void* gHeldVertices[2];
void (*gVertexArrayPrimitiveHook)(int count, const void* a, const void* b, const void* c);

namespace {

// The host's vertices, by index. The pointer form reads its array a window at a time; an
// entry that cannot be read ends the walk there.
struct VertexSource {
    const uint8_t* first;           // contiguous form
    uint32_t stride;
    const void* const* pointers;    // pointer form, or NULL
    uint32_t count;
    uint32_t windowStart, windowCount;
    const void* window[64];
};

bool vertexAt(VertexSource* s, uint32_t k, const void** out) {
    if (s->pointers == NULL) {
        *out = s->first + (size_t)k * s->stride;
        return true;
    }
    if (k - s->windowStart >= s->windowCount) {
        uint32_t n = s->count - k < 64 ? s->count - k : 64;
        if (!hostMemoryCopy(s->window, s->pointers + k, n * sizeof(void*))) {
            n = 1;   // the array ends in unreadable memory: one entry at a time up to there
            if (!hostMemoryCopy(s->window, s->pointers + k, sizeof(void*))) {
                s->windowCount = 0;
                return false;
            }
        }
        s->windowStart = k;
        s->windowCount = n;
    }
    *out = s->window[k - s->windowStart];
    return true;
}

void drawPoint(const void* a) {
    if (gVertexArrayPrimitiveHook != NULL) {
        gVertexArrayPrimitiveHook(1, a, NULL, NULL);
    } else {
        grDrawPoint(a);
    }
}

void drawLine(const void* a, const void* b) {
    if (gVertexArrayPrimitiveHook != NULL) {
        gVertexArrayPrimitiveHook(2, a, b, NULL);
    } else {
        grDrawLine(a, b);
    }
}

void drawTriangle(const void* a, const void* b, const void* c) {
    if (gVertexArrayPrimitiveHook != NULL) {
        gVertexArrayPrimitiveHook(3, a, b, c);
    } else {
        grDrawTriangle(a, b, c);
    }
}

void hold(uint32_t count, const void* older, const void* newer) {
    gHeldVertexCount = count;
    gHeldVertices[0] = older;
    gHeldVertices[1] = newer;
}

// Strips and fans of one or two vertices only hold them.
bool holdShortRun(VertexSource* s, uint32_t count) {
    const void* v0;
    const void* v1 = NULL;
    if (!vertexAt(s, 0, &v0) || (count == 2 && !vertexAt(s, 1, &v1))) {
        return false;
    }
    hold(count, v0, v1);
    return true;
}

void walk(uint32_t mode, VertexSource* s) {
    const uint32_t count = s->count;
    const void *a, *b, *c;
    switch (mode) {
    case GR_POINTS:
        for (uint32_t k = 0; k < count && vertexAt(s, k, &a); ++k) {
            drawPoint(a);
        }
        break;
    case GR_LINE_STRIP:
        for (uint32_t k = 0; k + 1 < count && vertexAt(s, k, &a) && vertexAt(s, k + 1, &b); ++k) {
            drawLine(a, b);
        }
        break;
    case GR_LINES:
        for (uint32_t k = 0; k + 1 < count && vertexAt(s, k, &a) && vertexAt(s, k + 1, &b); k += 2) {
            drawLine(a, b);
        }
        break;
    case GR_TRIANGLE_STRIP:
        if (count < 3) {
            holdShortRun(s, count);
            break;
        }
        for (uint32_t k = 0; k + 2 < count && vertexAt(s, k, &a) && vertexAt(s, k + 1, &b) && vertexAt(s, k + 2, &c); ++k) {
            if ((k & 1) == 0) {
                drawTriangle(a, b, c);
            } else {
                drawTriangle(b, a, c);
            }
            hold(2, b, c);
        }
        break;
    case GR_TRIANGLE_FAN:
        if (count < 3) {
            holdShortRun(s, count);
            break;
        }
        if (!vertexAt(s, 0, &a)) {
            break;
        }
        for (uint32_t k = 0; k + 2 < count && vertexAt(s, k + 1, &b) && vertexAt(s, k + 2, &c); ++k) {
            drawTriangle(a, b, c);
            hold(2, a, c);
        }
        break;
    case GR_TRIANGLES:
        for (uint32_t k = 0; k + 2 < count && vertexAt(s, k, &a) && vertexAt(s, k + 1, &b) && vertexAt(s, k + 2, &c); k += 3) {
            drawTriangle(a, b, c);
        }
        break;
    case GR_TRIANGLE_STRIP_CONTINUE:
    case GR_TRIANGLE_FAN_CONTINUE: {
        uint32_t k = 0;
        if (gHeldVertexCount == 1) {
            if (!vertexAt(s, 0, &a)) {
                break;
            }
            hold(2, gHeldVertices[0], a);
            k = 1;
        } else if (gHeldVertexCount != 2) {
            break;   // no strip or fan to continue
        }
        for (; k < count && vertexAt(s, k, &c); ++k) {
            drawTriangle(gHeldVertices[0], gHeldVertices[1], c);
            if (mode == GR_TRIANGLE_STRIP_CONTINUE) {
                hold(2, gHeldVertices[1], c);
            } else {
                hold(2, gHeldVertices[0], c);
            }
        }
        break;
    }
    default:   // GR_POLYGON and every mode above the continued fan
        if (!vertexAt(s, 0, &a)) {
            break;
        }
        for (uint32_t k = 0; k + 2 < count && vertexAt(s, k + 1, &b) && vertexAt(s, k + 2, &c); ++k) {
            drawTriangle(a, b, c);
        }
        break;
    }
}

// Counts are served up to 2^31 - 1, as far as the array stays inside the address space.
void drawArray(uint32_t mode, VertexSource* s) {
    if (s->count == 0) {
        return;   // nothing set, not even the mode
    }
    gLastDrawMode = mode;
    if (gDevice == NULL && gVertexArrayPrimitiveHook == NULL) {
        return;   // nothing to draw on: no vertex and no pointer is read
    }
    if (s->count > 0x7FFFFFFFu) {
        return;
    }
    const uint64_t last = s->pointers != NULL ? (uint64_t)(uintptr_t)s->pointers + (uint64_t)s->count * sizeof(void*) - 1
                                              : (uint64_t)(uintptr_t)s->first + (uint64_t)(s->count - 1) * s->stride;
    if (last > UINTPTR_MAX) {
        return;
    }
    s->windowStart = s->windowCount = 0;
    walk(mode, s);
}

}  // namespace

extern "C" void GLIDE_API grDrawVertexArray(FxU32 mode, FxU32 count, void* pointers) {
    apiEnter("grDrawVertexArray()");
    VertexSource s;
    s.first = NULL;
    s.stride = 0;
    s.pointers = (const void* const*)pointers;
    s.count = count;
    if (pointers == NULL && count != 0) {
        gLastDrawMode = mode;
    } else {
        drawArray(mode, &s);
    }
    apiLeave();
}

extern "C" void GLIDE_API grDrawVertexArrayContiguous(FxU32 mode, FxU32 count, void* vertices, FxU32 stride) {
    apiEnter("grDrawVertexArrayContiguous()");
    VertexSource s;
    s.first = (const uint8_t*)vertices;
    s.stride = stride;
    s.pointers = NULL;
    s.count = count;
    drawArray(mode, &s);
    apiLeave();
}
