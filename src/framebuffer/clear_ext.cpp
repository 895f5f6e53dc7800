// grBufferClearExt: one Clear of colour (under the extension colour mask), depth and stencil,
// made as grBufferClear makes its own (what was sent before it drawn first, only the selected
// T-buffer sub-buffers cleared); where 24-bit depth mode is switched on.
#include "framebuffer/clear_ext.h"
#include "device/api.h"
#include "device/device.h"
#include "device/present.h"
#include "framebuffer/depth.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/raster.h"
#include "render/state.h"

float bufferClearExtDepth(uint32_t depth) {
    if (gState.depthBufferMode == GR_DEPTHBUFFER_DISABLE) {
        return 0.0f;
    }
    if (gHostMode == 1 && depth == 0xFFFFFFu && gDepth24 == 0) {
        gDepth24 = 1;
    }
    const float z = (float)((double)depth * (gDepth24 == 1 ? 1.0 / 16777216.0 : 1.0 / 65536.0));
    return z < 1.0f ? z : 1.0f;
}

DWORD bufferClearExtFlags(D3DFORMAT depthFormat, int depthSurfaceBound, uint32_t depthMask, uint32_t colorWriteMask) {
    DWORD flags = 0;
    if (depthSurfaceBound && depthFormatHasStencil(depthFormat)) {
        flags |= D3DCLEAR_STENCIL;
    }
    if (depthSurfaceBound && depthMask == 1) {
        flags |= D3DCLEAR_ZBUFFER;
    }
    if (colorWriteMask != 0) {
        flags |= D3DCLEAR_TARGET;
    }
    return flags;
}

extern "C" void GLIDE_API grBufferClearExt(GrColor_t color, GrAlpha_t alpha, FxU32 depth, GrStencil_t stencil) {
    apiEnter("grBufferClearExt()");
    if (gDevice != NULL) {
        const float z = bufferClearExtDepth(depth);
        const DWORD flags =
            bufferClearExtFlags(gDepthFormat, gBufferSurfaces[2] != NULL, gState.depthMask, gColorWriteMask);
        clearBoundBuffers(flags, clearColor(color, alpha, gColorFormat), z, stencil & 0xFF);
    }
    apiLeave();
}
