// Exports whose behaviour is not built yet: each takes and releases the API lock and gives the
// quiet answer (nothing done, 0, FXFALSE or an empty string). Calls move out as they are built.
#include "device/api.h"
#include "device/open.h"
#include "glide_exports.h"
#include "render/draw.h"
#include "render/state.h"
#include "framebuffer/depth.h"
#include <d3d9.h>

// Extensions whose behaviour is not built yet: the quiet answer, under the lock.
extern "C" void GLIDE_API grAuxBufferExt(GrBuffer_t buffer) {
    apiEnter("grAuxBufferExt()");
    apiLeave();
}

extern "C" void GLIDE_API grTBufferWriteMaskExt(FxU32 mask) {
    apiEnter("grTBufferWriteMaskExt()");
    apiLeave();
}

extern "C" void GLIDE_API grTextureAuxBufferExt(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod, GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd) {
    apiEnter("grTextureAuxBufferExt()");
    apiLeave();
}

extern "C" void GLIDE_API grTextureBufferExt(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod, GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd) {
    apiEnter("grTextureBufferExt()");
    apiLeave();
}

