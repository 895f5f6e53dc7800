// Exports whose behaviour is not built yet: each takes and releases the API lock and gives the
// quiet answer (nothing done, 0, FXFALSE or an empty string). Calls move out as they are built.
#include "device/api.h"
#include "device/open.h"
#include "glide_exports.h"
#include "render/draw.h"
#include "render/state.h"
#include "framebuffer/depth.h"
#include <d3d9.h>
