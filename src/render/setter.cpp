// The shared front half of every state setter: device test, unchanged-value test under the
// force flag, and the flushes that must happen before drawing state changes.
#include "render/setter.h"
#include "device/batch.h"
#include "device/device.h"
#include "framebuffer/fb_state.h"
#include "render/state.h"

int setterBegin(uint32_t flags, int unchanged) {
    if ((flags & SETTER_NEEDS_DEVICE) != 0 && gDevice == NULL) {
        return 0;
    }
    if (unchanged && gForceState != 1) {
        return 0;
    }
    if ((flags & SETTER_FLUSH_LFB_ALL) != 0) {
        lfbSettingChanging(LFB_READ_BY_EVERY_WRITE);
    } else if ((flags & SETTER_FLUSH_LFB) != 0) {
        lfbSettingChanging(LFB_READ_BY_PIPELINE_WRITES);
    }
    if ((flags & (SETTER_FLUSH | SETTER_FLUSH_LFB | SETTER_FLUSH_LFB_ALL)) != 0) {
        flushTriangleBatch();
    }
    return 1;
}
