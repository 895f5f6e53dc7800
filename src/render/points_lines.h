// Points and lines: grDrawPoint and grDrawLine draw each primitive at once as a quad of two
// triangles, outside the batch. The quad builders are kept apart so that tests can check them.
#pragma once
#include "render/device_vertex.h"

// The point quad over one converted vertex (scaled output pixels, no half-pixel offset yet): the
// Glide pixel from the point's coordinate on, pixelWidth across and pixelHeight down (negative
// when the host's rows run up), so that it covers what two triangles over that pixel cover.
void buildPointQuad(const DeviceVertex& v, float pixelWidth, float pixelHeight, DeviceVertex quad[6]);
// The line quad over the two converted end vertices, one Glide pixel (pixelWidth across,
// pixelHeight down) thick.
void buildLineQuad(const DeviceVertex& a, const DeviceVertex& b, float pixelWidth, float pixelHeight,
                   DeviceVertex quad[6]);

// Culling off on the device for the library's own unculled drawing, and the host's culling
// back through its setter (which draws the batch first). Both do nothing while the host's
// cull mode is 0.
void cullingOffForOwnDrawing();
void cullingBackAfterOwnDrawing();
