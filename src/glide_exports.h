// Declarations of every Glide entry point the library implements: the exports, the extensions
// that grGetProcAddress hands out, and the internal calls that take the API lock themselves.
#pragma once
#include "glide3x.h"

extern "C" {

// Exports.
void GLIDE_API grAADrawTriangle(const void* a, const void* b, const void* c, FxBool ab_antialias, FxBool bc_antialias, FxBool ca_antialias);
void GLIDE_API grAlphaBlendFunction(GrAlphaBlendFnc_t rgbSrc, GrAlphaBlendFnc_t rgbDst, GrAlphaBlendFnc_t alphaSrc, GrAlphaBlendFnc_t alphaDst);
// Compares all five arguments with the recorded ones. A repeat does nothing while the classic text
// is active, but after grAlphaCombineExt the same values rebuild the unit, because both setters
// write the same fragment. Only an invert of exactly 1 inverts the result.
void GLIDE_API grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local, GrCombineOther_t other, FxBool invert);
// Only the value 1 switches this on. The text it adds computes rgb from v0, c0 and the texel in r1
// without reading what the colour unit left in r9.rgb.
void GLIDE_API grAlphaControlsITRGBLighting(FxBool enable);
void GLIDE_API grAlphaTestFunction(GrCmpFnc_t function);
void GLIDE_API grAlphaTestReferenceValue(GrAlpha_t value);
void GLIDE_API grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU32 depth);
void GLIDE_API grBufferSwap(FxU32 swapInterval);
void GLIDE_API grCheckForRoom(FxI32 n);
void GLIDE_API grChromakeyMode(GrChromakeyMode_t mode);
void GLIDE_API grChromakeyValue(GrColor_t value);
void GLIDE_API grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy);
// Shares its setter with grAlphaCombine, with one difference: a changed invert also affects a
// pixel-pipeline write-back, so that case asks for the stronger SETTER_FLUSH_LFB instead of a
// plain batch flush.
void GLIDE_API grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local, GrCombineOther_t other, FxBool invert);
void GLIDE_API grColorMask(FxBool rgb, FxBool alpha);
void GLIDE_API grConstantColorValue(GrColor_t value);
void GLIDE_API grCoordinateSpace(GrCoordinateSpaceMode_t mode);
void GLIDE_API grCullMode(GrCullMode_t mode);
void GLIDE_API grDepthBiasLevel(FxI32 level);
void GLIDE_API grDepthBufferFunction(GrCmpFnc_t function);
void GLIDE_API grDepthBufferMode(GrDepthBufferMode_t mode);
void GLIDE_API grDepthMask(FxBool mask);
void GLIDE_API grDepthRange(FxFloat nearZ, FxFloat farZ);
void GLIDE_API grDisable(GrEnableMode_t mode);
void GLIDE_API grDisableAllEffects(void);
void GLIDE_API grDitherMode(GrDitherMode_t mode);
// With GR_AA_ORDERED the line goes on to grAADrawLine, which relies on its caller having just
// drawn the batch: it switches culling off for its own four triangles and restores it afterwards.
void GLIDE_API grDrawLine(const void* a, const void* b);
void GLIDE_API grDrawPoint(const void* pt);
// The antialiased primitives pass addresses of local vertex copies and move those copies again
// between calls, so the vertices must have been consumed by the time this returns. They also call
// it between their own apiEnter and apiLeave, so an entry made here has to nest.
void GLIDE_API grDrawTriangle(const void* a, const void* b, const void* c);
void GLIDE_API grDrawVertexArray(FxU32 mode, FxU32 count, void* pointers);
void GLIDE_API grDrawVertexArrayContiguous(FxU32 mode, FxU32 count, void* vertices, FxU32 stride);
void GLIDE_API grEnable(GrEnableMode_t mode);
void GLIDE_API grErrorSetCallback(GrErrorCallbackFnc_t callback);
void GLIDE_API grFinish(void);
void GLIDE_API grFlush(void);
void GLIDE_API grFogColorValue(GrColor_t value);
void GLIDE_API grFogMode(GrFogMode_t mode);
void GLIDE_API grFogTable(const GrFog_t* table);
FxU32 GLIDE_API grGet(FxU32 pname, FxU32 plength, FxI32* params);
// The result is a generic GrProc. The caller has to cast it to the exact prototype declared below,
// GLIDE_API included, since neither compiler nor linker can check the arguments of such a call.
GrProc GLIDE_API grGetProcAddress(char* procName);
const char* GLIDE_API grGetString(FxU32 pname);
void GLIDE_API grGlideGetState(GrState* state);
void GLIDE_API grGlideGetVertexLayout(void* layout);
void GLIDE_API grGlideInit(void);
void GLIDE_API grGlideSetState(const GrState* state);
void GLIDE_API grGlideSetVertexLayout(const void* layout);
void GLIDE_API grGlideShutdown(void);
void GLIDE_API grLfbConstantAlpha(GrAlpha_t alpha);
void GLIDE_API grLfbConstantDepth(FxU32 depth);
// A successful lock is ended by grLfbUnlock with the same type and buffer. By the Glide 3
// convention the caller fills in info->size before the call.
FxBool GLIDE_API grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode, GrOriginLocation_t origin, FxBool pixelPipeline, GrLfbInfo_t* info);
FxBool GLIDE_API grLfbReadRegion(GrBuffer_t src_buffer, FxU32 src_x, FxU32 src_y, FxU32 src_width, FxU32 src_height, FxU32 dst_stride, void* dst_data);
FxBool GLIDE_API grLfbUnlock(GrLock_t type, GrBuffer_t buffer);
void GLIDE_API grLfbWriteColorFormat(GrColorFormat_t colorFormat);
void GLIDE_API grLfbWriteColorSwizzle(FxBool swizzleBytes, FxBool swapWords);
FxBool GLIDE_API grLfbWriteRegion(GrBuffer_t dst_buffer, FxU32 dst_x, FxU32 dst_y, GrLfbSrcFmt_t src_format, FxU32 src_width, FxU32 src_height, FxBool pixelPipeline, FxI32 src_stride, void* src_data);
void GLIDE_API grLoadGammaTable(FxU32 nentries, FxU32* red, FxU32* green, FxU32* blue);
FxI32 GLIDE_API grQueryResolutions(const GrResolution* resTemplate, GrResolution* output);
void GLIDE_API grRenderBuffer(GrBuffer_t buffer);
FxBool GLIDE_API grReset(FxU32 what);
FxBool GLIDE_API grSelectContext(GrContext_t context);
void GLIDE_API grSetNumPendingBuffers(FxI32 numBuffers);
void GLIDE_API grSplash(FxFloat x, FxFloat y, FxFloat width, FxFloat height, FxU32 frame);
void GLIDE_API grSstConfigPipeline(GrChipID_t chip, FxU32 reg, FxU32 value);
void GLIDE_API grSstOrigin(GrOriginLocation_t origin);
void GLIDE_API grSstSelect(FxI32 which);
void GLIDE_API grSstVidMode(FxU32 whichSst, void* vidTimings);
FxBool GLIDE_API grSstWinClose(GrContext_t context);
// colorFormat decides how later GrColor_t arguments are split. The value 0x11223344 is red 0x22,
// green 0x33, blue 0x44, alpha 0x11 in format 0, but red 0x11, green 0x22, blue 0x33, alpha 0x44
// in format 2.
FxBool GLIDE_API grSstWinOpen(FxU32 hWnd, GrScreenResolution_t resolution, GrScreenRefresh_t refresh, GrColorFormat_t colorFormat, GrOriginLocation_t origin, int nColBuffers, int nAuxBuffers);
void GLIDE_API grStippleMode(GrStippleMode_t mode);
void GLIDE_API grStipplePattern(GrStipplePattern_t pattern);
// Glide 3 gives LODs and aspect ratios as base-2 logarithms: LOD 8 is a longer side of 256, and
// aspect 3 is 8:1 while -3 is 1:8. LOD 8 with aspect 3 is therefore 256 by 32 texels.
FxU32 GLIDE_API grTexCalcMemRequired(GrLOD_t lodmin, GrLOD_t lodmax, GrAspectRatio_t aspect, GrTextureFormat_t fmt);
void GLIDE_API grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t sClampMode, GrTextureClampMode_t tClampMode);
// Sets the rgb and alpha halves of one TMU together, and returns both halves to classic mode if an
// extension setter had taken either over. A tmu other than 0 or 1 is ignored.
void GLIDE_API grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgbFunction, GrCombineFactor_t rgbFactor, GrCombineFunction_t alphaFunction, GrCombineFactor_t alphaFactor, FxBool rgbInvert, FxBool alphaInvert);
void GLIDE_API grTexDetailControl(GrChipID_t tmu, int lodBias, FxU8 detailScale, FxFloat detailMax);
void GLIDE_API grTexDownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info);
void GLIDE_API grTexDownloadMipMapLevel(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod, GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd, void* data);
void GLIDE_API grTexDownloadMipMapLevelPartial(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod, GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd, void* data, int start, int end);
void GLIDE_API grTexDownloadTable(GrTexTable_t type, void* data);
void GLIDE_API grTexDownloadTablePartial(GrTexTable_t type, void* data, int start, int end);
void GLIDE_API grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minFilterMode, GrTextureFilterMode_t magFilterMode);
void GLIDE_API grTexLodBiasValue(GrChipID_t tmu, FxFloat bias);
FxU32 GLIDE_API grTexMaxAddress(GrChipID_t tmu);
FxU32 GLIDE_API grTexMinAddress(GrChipID_t tmu);
void GLIDE_API grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lodBlend);
void GLIDE_API grTexMultibase(GrChipID_t tmu, FxBool enable);
void GLIDE_API grTexMultibaseAddress(GrChipID_t tmu, GrTexBaseRange_t range, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info);
void GLIDE_API grTexNCCTable(GrNCCTable_t table);
void GLIDE_API grTexSource(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info);
FxU32 GLIDE_API grTexTextureMemRequired(FxU32 evenOdd, GrTexInfo* info);
// The antialiasing code masks a recorded offset with 0xFC, so it works in steps of four bytes
// below 256: an offset of 18 is used as 16. When it clears a vertex's alpha, a packed colour entry
// with a nonzero mode takes precedence over the separate float alpha.
void GLIDE_API grVertexLayout(FxU32 param, FxI32 offset, FxU32 mode);
void GLIDE_API grViewport(FxI32 x, FxI32 y, FxI32 width, FxI32 height);
FxBool GLIDE_API gu3dfGetInfo(const char* filename, Gu3dfInfo* info);
FxBool GLIDE_API gu3dfLoad(const char* filename, Gu3dfInfo* info);
FxU16 GLIDE_API guEncodeRLE16(void* dst, void* src, FxU32 width, FxU32 height);
// The table is filled in host memory and takes effect once it is handed to grFogTable. The
// caller's array needs as many entries as grGet reports for GR_FOG_TABLE_ENTRIES.
void GLIDE_API guFogGenerateExp2(GrFog_t* fogtable, FxFloat density);
void GLIDE_API guFogGenerateExp(GrFog_t* fogtable, FxFloat density);
void GLIDE_API guFogGenerateLinear(GrFog_t* fogtable, FxFloat nearW, FxFloat farW);
FxFloat GLIDE_API guFogTableIndexToW(FxI32 i);
void GLIDE_API guGammaCorrectionRGB(FxFloat red, FxFloat green, FxFloat blue);

// Extensions, reached through grGetProcAddress.
void GLIDE_API grAlphaBlendFunctionExt(GrAlphaBlendFnc_t rgbSrc, GrAlphaBlendFnc_t rgbDst, GrAlphaBlendOp_t rgbOp, GrAlphaBlendFnc_t alphaSrc, GrAlphaBlendFnc_t alphaDst, GrAlphaBlendOp_t alphaOp);
// Replaces the classic alpha unit until the next grAlphaCombine that rebuilds it. The general form
// covers blends directly: with b negated and d equal to b, (a - b) x c + b moves from b to a as c
// goes from 0 to 1.
void GLIDE_API grAlphaCombineExt(FxU32 a, FxU32 aMode, FxU32 b, FxU32 bMode, FxU32 c, FxBool cInvert, FxU32 d, FxBool dInvert, FxU32 shift, FxBool invert);
void GLIDE_API grAuxBufferExt(GrBuffer_t buffer);
void GLIDE_API grBufferClearExt(GrColor_t color, GrAlpha_t alpha, FxU32 depth, GrStencil_t stencil);
void GLIDE_API grChromaRangeExt(GrColor_t minColor, GrColor_t maxColor, FxU32 mode);
void GLIDE_API grChromaRangeModeExt(GrChromakeyMode_t mode);
// Writes the same fragment as grColorCombine, so whichever of the two rebuilt it last decides the
// colour unit.
void GLIDE_API grColorCombineExt(FxU32 a, FxU32 aMode, FxU32 b, FxU32 bMode, FxU32 c, FxBool cInvert, FxU32 d, FxBool dInvert, FxU32 shift, FxBool invert);
void GLIDE_API grColorMaskExt(FxBool r, FxBool g, FxBool b, FxBool a);
void GLIDE_API grConstantColorValueExt(GrChipID_t tmu, GrColor_t value);
void GLIDE_API grGetGammaTableExt(FxU32 nentries, FxU32* red, FxU32* green, FxU32* blue);
void GLIDE_API grLfbConstantStencilExt(GrStencil_t value);
FxBool GLIDE_API grSstWinOpenExt(FxU32 hWnd, GrScreenResolution_t resolution, GrScreenRefresh_t refresh, GrColorFormat_t colorFormat, GrOriginLocation_t origin, GrPixelFormat_t pixelFormat, int nColBuffers, int nAuxBuffers);
void GLIDE_API grStencilFuncExt(GrCmpFnc_t function, GrStencil_t ref, GrStencil_t mask);
void GLIDE_API grStencilMaskExt(GrStencil_t writeMask);
void GLIDE_API grStencilOpExt(GrStencilOp_t stencilFail, GrStencilOp_t depthFail, GrStencilOp_t depthPass);
void GLIDE_API grTBufferWriteMaskExt(FxU32 mask);
// Affects only the alpha half of the TMU; the rgb half may stay classic or have its own extension
// setting. A tmu other than 0 or 1 is ignored.
void GLIDE_API grTexAlphaCombineExt(GrChipID_t tmu, FxU32 a, FxU32 aMode, FxU32 b, FxU32 bMode, FxU32 c, FxBool cInvert, FxU32 d, FxBool dInvert, FxU32 shift, FxBool invert);
void GLIDE_API grTexChromaModeExt(GrChipID_t tmu, GrChromakeyMode_t mode);
void GLIDE_API grTexChromaRangeExt(GrChipID_t tmu, GrColor_t minColor, GrColor_t maxColor, FxU32 mode);
// The rgb counterpart of grTexAlphaCombineExt, with its own arguments recorded for each TMU.
void GLIDE_API grTexColorCombineExt(GrChipID_t tmu, FxU32 a, FxU32 aMode, FxU32 b, FxU32 bMode, FxU32 c, FxBool cInvert, FxU32 d, FxBool dInvert, FxU32 shift, FxBool invert);
void GLIDE_API grTextureAuxBufferExt(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod, GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd);
void GLIDE_API grTextureBufferExt(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod, GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd);

// Internal: antialiased points and lines (the endian swaps are in util/endian.h).
void GLIDE_API grAADrawLine(const void* a, const void* b);
// Draws four triangles from the point to the corners of a square: a point at (10, 20) spans x 9 to
// 11 and y 19 to 21, fading to alpha 0 at the corners. The vertex order gives all four the same
// winding, so culling treats them alike. Nothing is drawn without a device or when the vertex
// cannot be read.
void GLIDE_API grAADrawPoint(const void* pt);

}  // extern "C"
