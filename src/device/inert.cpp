// The Glide calls that the emulation accepts and ignores. Each takes and releases the API lock
// (grSstSelect takes none at all) and does nothing else; none flushes the triangle batch.
#include "device/api.h"
#include "glide_exports.h"

extern "C" FxBool GLIDE_API grSelectContext(GrContext_t context) {
    apiEnter("grSelectContext()");
    apiLeave();
    return FXTRUE;
}

extern "C" FxBool GLIDE_API grReset(FxU32 what) {
    apiEnter("grReset()");
    apiLeave();
    return FXTRUE;
}

extern "C" void GLIDE_API grFlush(void) {
    apiEnter("grFlush()");
    apiLeave();
}

extern "C" void GLIDE_API grFinish(void) {
    apiEnter("grFinish()");
    apiLeave();
}

extern "C" void GLIDE_API grSetNumPendingBuffers(FxI32 numBuffers) {
    apiEnter("grSetNumPendingBuffers()");
    apiLeave();
}

extern "C" void GLIDE_API grCheckForRoom(FxI32 n) {
    apiEnter("grCheckForRoom()");
    apiLeave();
}

// The callback is neither stored nor ever called: failures stay quiet.
extern "C" void GLIDE_API grErrorSetCallback(GrErrorCallbackFnc_t callback) {
    apiEnter("grErrorSetCallback()");
    apiLeave();
}

// A single board: nothing to select, and no lock, so it never waits on another thread.
extern "C" void GLIDE_API grSstSelect(FxI32 which) {
}

extern "C" void GLIDE_API grSstVidMode(FxU32 whichSst, void* vidTimings) {
    apiEnter("grSstVidMode()");
    apiLeave();
}

extern "C" void GLIDE_API grSstConfigPipeline(GrChipID_t chip, FxU32 reg, FxU32 value) {
    apiEnter("grSstConfigPipeline()");
    apiLeave();
}
