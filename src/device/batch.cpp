// The triangle batch's storage and flush.
#include "device/batch.h"
#include "device/device.h"

// Keeps pending triangles, three vertices each, until a flush hands them to the device in one call
// and resets the count.
DeviceVertex gBatchVertices[BATCH_TRIANGLES * 3];
uint32_t gBatchTriangleCount;

void flushTriangleBatch() {
    if (gBatchTriangleCount == 0) {
        return;
    }
    if (gDevice != NULL && gDevice->TestCooperativeLevel() == D3D_OK) {
        // Takes the number of triangles, not of vertices.
        gDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, gBatchTriangleCount, gBatchVertices, sizeof(DeviceVertex));
    }
    gBatchTriangleCount = 0;
}
