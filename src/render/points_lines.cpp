// grDrawPoint and grDrawLine: the two flushes, the antialiased hand-off, the conversion with the
// point and line options, the per-draw state shared with triangles, and the quad drawn at once.
#pragma GCC target("sse2", "fpmath=sse")
#include "render/points_lines.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/config.h"
#include "device/device.h"
#include "device/present.h"
#include "device/probes.h"
#include "device/query.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/draw.h"
#include "render/shader_cache.h"
#include "render/state.h"
#include "render/vertex.h"
#include "texture/tex_record.h"
#include "texture/texture_memory.h"
#include <d3d9.h>
#include <math.h>

// Points and lines scale their texture coordinates by the records bound to the TMUs as they
// are: no in-use test and no re-conversion.
static void boundRecordAspects(ConvertOptions* options) {
    for (int t = 0; t < 2; ++t) {
        const TexRecord* record = texRecordAt(boundTextureIndex(t));
        options->tmuBound[t] = record != NULL ? 1 : 0;
        options->tmuAspect[t] = record != NULL ? record->aspect : 0;
    }
}

static int convertPrimitive(const void* const* host, int primitive, DeviceVertex* out) {
    ConvertOptions options;
    options.primitive = primitive;
    options.twoPassFog = gTwoPassFog;
    options.tmuBound[0] = options.tmuBound[1] = 0;
    options.tmuAspect[0] = options.tmuAspect[1] = 0;
    options.prepareTextures = boundRecordAspects;
    return convertVertices(host, primitive, out, &options);
}

static void setCorner(DeviceVertex* corner, const DeviceVertex& from, float x, float y) {
    *corner = from;
    corner->x = x;
    corner->y = y;
    corner->u2 = corner->v2 = 0.0f;
}

void buildPointQuad(const DeviceVertex& v, float pixelWidth, float pixelHeight, DeviceVertex quad[6]) {
    // The corners as a triangle's: the far ones one Glide pixel on, all half a pixel up and left.
    const float x1 = v.x + pixelWidth, y1 = v.y + pixelHeight;
    const float left = (x1 < v.x ? x1 : v.x) - 0.5f, right = (x1 < v.x ? v.x : x1) - 0.5f;
    const float top = (y1 < v.y ? y1 : v.y) - 0.5f, bottom = (y1 < v.y ? v.y : y1) - 0.5f;
    setCorner(&quad[0], v, right, bottom);
    setCorner(&quad[1], v, right, top);
    setCorner(&quad[2], v, left, bottom);
    setCorner(&quad[3], v, left, bottom);
    setCorner(&quad[4], v, right, top);
    setCorner(&quad[5], v, left, top);
}

void buildLineQuad(const DeviceVertex& a, const DeviceVertex& b, float pixelWidth, float pixelHeight,
                   DeviceVertex quad[6]) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const DeviceVertex& up = dy < 0.0f ? b : a;
    const DeviceVertex& down = dy < 0.0f ? a : b;
    float hx = 0.0f, hy = 0.0f;
    if (fabsf(dx) >= fabsf(dy)) {
        hy = pixelHeight / 2.0f;   // wide: widened across y
    } else {
        hx = pixelWidth / 2.0f;    // tall: widened across x
    }
    DeviceVertex upPlus, upMinus, downPlus, downMinus;
    setCorner(&upPlus, up, (up.x + hx) - 0.5f, (up.y + hy) - 0.5f);
    setCorner(&upMinus, up, (up.x - hx) - 0.5f, (up.y - hy) - 0.5f);
    setCorner(&downPlus, down, (down.x + hx) - 0.5f, (down.y + hy) - 0.5f);
    setCorner(&downMinus, down, (down.x - hx) - 0.5f, (down.y - hy) - 0.5f);
    quad[0] = upPlus;
    quad[1] = upMinus;
    quad[2] = downPlus;
    quad[3] = upMinus;
    quad[4] = downPlus;
    quad[5] = downMinus;
}

// The size in target pixels of one Glide pixel where the primitive is drawn: 1 x 1 in a texture
// buffer (drawn at the host's coordinates), else the output scale.
static void glidePixelSize(float* width, float* height) {
    const int scaled = gRenderToTexture != 1;
    *width = scaled ? gScaleX : 1.0f;
    *height = scaled ? gScaleY : 1.0f;
}

void cullingOffForOwnDrawing() {
    if (gState.cullMode != 0) {
        gDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }
}

void cullingBackAfterOwnDrawing() {
    if (gState.cullMode != 0) {
        const int32_t force = gForceState;
        gForceState = 1;
        grCullMode(gState.cullMode);
        gForceState = force;
    }
}

// The per-draw state a point or line needs: no chroma fix-up, the host's alpha test, two-pass
// fog, the coordinate sets and the shader. Then the quad, unculled, when the device is usable.
static void drawQuad(const DeviceVertex quad[6]) {
    gFragTexAlphaFixup[0] = '\0';
    if (gDrawKeyBits != 0) {
        gDrawKeyBits = 0;
        gShaderDirty = 1;
    }
    restoreAlphaTest();
    twoPassFogSetUp();
    selectTexCoordSets();
    if (gPixelShaderAvailable == 1 && gShaderDirty == 1) {
        bindCombineShader();
    }
    if (gDevice->TestCooperativeLevel() == D3D_OK) {
        cullingOffForOwnDrawing();
        gDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(DeviceVertex));
        cullingBackAfterOwnDrawing();
    }
}

// The two flushes; false, with the lock's level released, when there is no device or the
// antialiased form takes over.
static bool beginPrimitive() {
    if (gDevice == NULL) {   // before the open, after the close: nothing to draw on
        apiLeave();
        return false;
    }
    flushPendingLfbWrites();
    flushTriangleBatch();
    if (gAAOrdered == 1) {
        apiLeave();
        return false;
    }
    return true;
}

extern "C" void GLIDE_API grDrawPoint(const void* pt) {
    apiEnter("grDrawPoint()");
    if (!beginPrimitive()) {
        if (gAAOrdered == 1 && gDevice != NULL) {
            grAADrawPoint(pt);
        }
        return;
    }
    const void* host[1] = {pt};
    DeviceVertex v;
    if (!convertPrimitive(host, CONVERT_POINT, &v)) {
        apiLeave();   // a vertex that cannot be read, or a position that is not finite
        return;
    }
    float width, height;
    glidePixelSize(&width, &height);
    DeviceVertex quad[6];
    buildPointQuad(v, width, glideRowsRunUp() ? -height : height, quad);
    drawQuad(quad);
    markRenderBufferChanged(1, 1, 1);   // as a triangle: reads see it, the timer presents the front buffer
    if (gTwoPassFog == 1) {
        grDrawPoint(pt);   // the fogged pass
    } else {
        twoPassFogRestoreBlend();
    }
    gLastDrawMode = 0xFF;
    apiLeave();
}

extern "C" void GLIDE_API grDrawLine(const void* a, const void* b) {
    apiEnter("grDrawLine()");
    if (!beginPrimitive()) {
        if (gAAOrdered == 1 && gDevice != NULL) {
            grAADrawLine(a, b);
        }
        return;
    }
    const void* host[2] = {a, b};
    DeviceVertex v[2];
    if (!convertPrimitive(host, CONVERT_LINE, v)) {
        apiLeave();
        return;
    }
    // Every line is drawn as its quad, also the first after a line-strip array.
    float width, height;
    glidePixelSize(&width, &height);
    DeviceVertex quad[6];
    buildLineQuad(v[0], v[1], width, height, quad);
    drawQuad(quad);
    markRenderBufferChanged(1, 1, 1);
    if (gTwoPassFog == 1) {
        grDrawLine(a, b);
    } else {
        twoPassFogRestoreBlend();
    }
    gLastDrawMode = 0xFF;
    apiLeave();
}
