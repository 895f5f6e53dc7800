// Vertex arrays: grDrawVertexArray and grDrawVertexArrayContiguous walk the host's vertices by
// primitive mode and draw each point, line and triangle through grDrawPoint, grDrawLine and
// grDrawTriangle, holding the last two vertices for the continued strips and fans.
#pragma once
#include <stdint.h>

// The vertices held for GR_TRIANGLE_STRIP_CONTINUE and GR_TRIANGLE_FAN_CONTINUE: [0] the older
// strip vertex or the fan's centre, [1] the newest; the count of valid ones (0, 1 or 2) is 0 at
// load and nothing but the strip and fan calls changes either.
extern uint32_t gHeldVertexCount;
extern const void* gHeldVertices[2];

// Test seam: when set, each primitive of a walk is handed here (count 1, 2 or 3 of a, b, c)
// instead of being drawn.
extern void (*gVertexArrayPrimitiveHook)(int count, const void* a, const void* b, const void* c);
