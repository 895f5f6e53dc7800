// The triangle batch: device vertices appended by the drawing code and drawn as one triangle
// list by flushTriangleBatch, which every change of drawing state calls first.
#pragma once
#include "render/device_vertex.h"
#include <stdint.h>

enum { BATCH_TRIANGLES = 20000 };

extern DeviceVertex gBatchVertices[BATCH_TRIANGLES * 3];
extern uint32_t gBatchTriangleCount;

// Draws and empties the batch; while the device is not usable the batch is dropped.
void flushTriangleBatch();
