// Glide 3.x API types, constants and structures as this runtime uses them.
// Every value here is part of the binary interface hosts were built against;
// the function declarations live in a separate header.
#pragma once

#include <stdint.h>
#if !defined(__cplusplus)
#include <assert.h> /* static_assert in C11 */
#endif

#ifndef GLIDE_API
#if defined(_WIN32)
// With __stdcall the called function pops its own arguments, so a host and this runtime must agree
// on it for every entry point, otherwise the stack is left unbalanced after a call.
#define GLIDE_API __stdcall
#else
#define GLIDE_API /* stdcall only exists on the 32-bit Windows target */
#endif
#endif

/* ------------------------------------------------------------------------ */
/* Basic types                                                              */
/* ------------------------------------------------------------------------ */

typedef uint8_t  FxU8;
typedef int8_t   FxI8;
typedef uint16_t FxU16;
typedef int16_t  FxI16;
typedef uint32_t FxU32;
typedef int32_t  FxI32;
// A full 32-bit word, unlike the one-byte C++ bool, so swapping the two would change the size of
// results and structure fields.
typedef int32_t  FxBool;
typedef float    FxFloat;

// Test an FxBool against FXFALSE rather than against this: a value of 2 counts as true in an if,
// yet differs from 1.
#define FXTRUE  1
#define FXFALSE 0

typedef FxU32 GrColor_t;
// In a 32-bit stdcall call even this one-byte type fills a four-byte stack slot. Just the low byte
// carries the value, so the type must not be widened without masking the rest.
typedef FxU8  GrAlpha_t;
typedef FxU32 GrContext_t;
typedef FxI32 GrChipID_t;
typedef FxU8  GrFog_t;
typedef FxU32 GrStencil_t;  /* only the low byte is used */

/* Enumerated argument types; every one is passed as a 32-bit word. */
typedef FxU32 GrCmpFnc_t;
typedef FxU32 GrAlphaBlendFnc_t;
typedef FxU32 GrBlend_t;
typedef FxU32 GrAlphaBlendOp_t;
typedef FxU32 GrCombineFunction_t;
typedef FxU32 GrCombineFactor_t;
typedef FxU32 GrCombineLocal_t;
typedef FxU32 GrCombineOther_t;
typedef FxI32 GrTextureFormat_t;   /* compared as a signed number */
// A larger number is a larger level. copyTextureBuffer relies on that order when it compares
// record->lod with thisLod to leave a record's larger level alone.
typedef FxI32 GrLOD_t;
// Has to stay signed: as an unsigned number -1 would become 4294967295, and a tall texture would
// pass for an extremely wide one.
typedef FxI32 GrAspectRatio_t;     /* log2(width / height), -3 .. 3 */
typedef FxI32 GrBuffer_t;
typedef FxI32 GrLock_t;
typedef FxI32 GrLfbWriteMode_t;
typedef FxU32 GrLfbSrcFmt_t;
typedef FxI32 GrOriginLocation_t;
typedef FxU32 GrColorFormat_t;
// A packed mode with a nonzero height is at least 0x10000, above every enum value here, so the
// upper half tells the two forms apart. For 800x600 the packed word is 600<<16 | 800, which is
// 0x02580320.
typedef FxU32 GrScreenResolution_t; /* an enum value, or a packed height<<16 | width */
// The upper half again separates the forms: 75 Hz is 0x3 as an enum value and 75<<16, or
// 0x004B0000, when packed.
typedef FxU32 GrScreenRefresh_t;    /* an enum value, or a packed rate<<16 */
typedef FxU32 GrPixelFormat_t;
typedef FxU32 GrEnableMode_t;
typedef FxU32 GrDepthBufferMode_t;
typedef FxU32 GrFogMode_t;
typedef FxU32 GrStippleMode_t;
typedef FxU32 GrStipplePattern_t;
typedef FxU32 GrChromakeyMode_t;
typedef FxU32 GrCullMode_t;
typedef FxU32 GrDitherMode_t;
typedef FxU32 GrTextureClampMode_t;
typedef FxU32 GrTextureFilterMode_t;
typedef FxU32 GrMipMapMode_t;
typedef FxU32 GrLfbBypassMode_t;
typedef FxU32 GrTexTable_t;
typedef FxU32 GrNCCTable_t;
typedef FxU32 GrTexBaseRange_t;
typedef FxU32 GrCoordinateSpaceMode_t;
typedef FxU32 GrStencilOp_t;

/* What grGetProcAddress hands out. */
typedef void (GLIDE_API *GrProc)(void);

/* grErrorSetCallback takes one of these; it is never stored or called. */
typedef void (*GrErrorCallbackFnc_t)(void);

/* ------------------------------------------------------------------------ */
/* grGet selectors                                                          */
/* ------------------------------------------------------------------------ */

#define GR_BITS_DEPTH                   0x01
#define GR_BITS_RGBA                    0x02
#define GR_FIFO_FULLNESS                0x03
#define GR_FOG_TABLE_ENTRIES            0x04
#define GR_GAMMA_TABLE_ENTRIES          0x05
// Hosts size the block for grGlideGetState from this answer, so it must cover every byte that call
// writes.
#define GR_GLIDE_STATE_SIZE             0x06
#define GR_GLIDE_VERTEXLAYOUT_SIZE      0x07
#define GR_IS_BUSY                      0x08
#define GR_LFB_PIXEL_PIPE               0x09
#define GR_MAX_TEXTURE_SIZE             0x0A
#define GR_MAX_TEXTURE_ASPECT_RATIO     0x0B
#define GR_MEMORY_FB                    0x0C
#define GR_MEMORY_TMU                   0x0D
#define GR_MEMORY_UMA                   0x0E
#define GR_NUM_BOARDS                   0x0F
#define GR_NON_POWER_OF_TWO_TEXTURES    0x10
#define GR_NUM_FB                       0x11
#define GR_NUM_SWAP_HISTORY_BUFFER      0x12
#define GR_NUM_TMU                      0x13
#define GR_PENDING_BUFFERSWAPS          0x14
#define GR_REVISION_FB                  0x15
#define GR_REVISION_TMU                 0x16
#define GR_STATS_LINES                  0x17
#define GR_STATS_PIXELS_AFUNC_FAIL      0x18
#define GR_STATS_PIXELS_CHROMA_FAIL     0x19
#define GR_STATS_PIXELS_DEPTHFUNC_FAIL  0x1A
#define GR_STATS_PIXELS_IN              0x1B
#define GR_STATS_PIXELS_OUT             0x1C
#define GR_STATS_PIXELS                 0x1D
#define GR_STATS_POINTS                 0x1E
#define GR_STATS_TRIANGLES_IN           0x1F
#define GR_STATS_TRIANGLES_OUT          0x20
#define GR_STATS_TRIANGLES              0x21
#define GR_SWAP_HISTORY                 0x22
#define GR_SUPPORTS_PASSTHRU            0x23
#define GR_TEXTURE_ALIGN                0x24
#define GR_VIDEO_POSITION               0x25
#define GR_VIEWPORT                     0x26
#define GR_WDEPTH_MIN_MAX               0x27
#define GR_ZDEPTH_MIN_MAX               0x28
#define GR_SURFACE_SIZE                 0x29
#define GR_BITS_GAMMA                   0x2A

/* grGetString selectors */
#define GR_EXTENSION                    0xA0
// The string selectors start at 0xA0, beyond the last grGet selector at 0x2A, so no number is
// valid in both sets.
#define GR_HARDWARE                     0xA1
#define GR_RENDERER                     0xA2
#define GR_VENDOR                       0xA3
#define GR_VERSION                      0xA4

/* ------------------------------------------------------------------------ */
/* Screen modes                                                             */
/* ------------------------------------------------------------------------ */

#define GR_RESOLUTION_320x200           0x00
#define GR_RESOLUTION_320x240           0x01
#define GR_RESOLUTION_400x256           0x02
#define GR_RESOLUTION_512x384           0x03
#define GR_RESOLUTION_640x200           0x04
#define GR_RESOLUTION_640x350           0x05
#define GR_RESOLUTION_640x400           0x06
#define GR_RESOLUTION_640x480           0x07
#define GR_RESOLUTION_800x600           0x08
#define GR_RESOLUTION_960x720           0x09
#define GR_RESOLUTION_856x480           0x0A
#define GR_RESOLUTION_512x256           0x0B
#define GR_RESOLUTION_1024x768          0x0C
#define GR_RESOLUTION_1280x1024         0x0D
#define GR_RESOLUTION_1600x1200         0x0E
// The numbers do not follow size: 400x300 comes right after 1600x1200. Finding a mode's
// dimensions, or comparing two modes, needs a lookup by value and not arithmetic on the enum.
#define GR_RESOLUTION_400x300           0x0F
#define GR_RESOLUTION_1152x864          0x10
#define GR_RESOLUTION_1280x960          0x11
#define GR_RESOLUTION_1600x1024         0x12
#define GR_RESOLUTION_1792x1344         0x13
#define GR_RESOLUTION_1856x1392         0x14
#define GR_RESOLUTION_1920x1440         0x15
#define GR_RESOLUTION_2048x1536         0x16
#define GR_RESOLUTION_2048x2048         0x17
// Lies far outside the contiguous range 0x00 to 0x17, so a table indexed by resolution needs a
// bounds check before this value reaches it.
#define GR_RESOLUTION_NONE              0xFF

#define GR_REFRESH_60Hz                 0x0
#define GR_REFRESH_70Hz                 0x1
#define GR_REFRESH_72Hz                 0x2
#define GR_REFRESH_75Hz                 0x3
#define GR_REFRESH_80Hz                 0x4
#define GR_REFRESH_90Hz                 0x5
#define GR_REFRESH_100Hz                0x6
// Out of ascending order as well: 85 Hz is numbered after 100 Hz, so a greater value does not mean
// a faster rate.
#define GR_REFRESH_85Hz                 0x7
#define GR_REFRESH_120Hz                0x8

// The format decides how a GrColor_t is unpacked. The word 0x80FF0000 is half-transparent red as
// ARGB, but half-transparent blue as ABGR; as RGBA its top byte is red and its alpha is 0.
#define GR_COLORFORMAT_ARGB             0x0
#define GR_COLORFORMAT_ABGR             0x1
#define GR_COLORFORMAT_RGBA             0x2
#define GR_COLORFORMAT_BGRA             0x3

#define GR_ORIGIN_UPPER_LEFT            0x0
// Row 0 is the bottom one here, so reaching a surface stored top-down takes height - 1 - y: in a
// 480-row window, y = 0 maps to row 479.
#define GR_ORIGIN_LOWER_LEFT            0x1
#define GR_ORIGIN_ANY                   0xFF

#define GR_PIXFMT_ARGB_8888             0x5

/* ------------------------------------------------------------------------ */
/* Buffers and linear frame-buffer access                                   */
/* ------------------------------------------------------------------------ */

#define GR_BUFFER_FRONTBUFFER           0x0
// bindTextureBuffer picks the colour surface with gState.renderBuffer & 1, so the front and back
// values must remain 0 and 1 for that index to tell them apart.
#define GR_BUFFER_BACKBUFFER            0x1
#define GR_BUFFER_AUXBUFFER             0x2
// Drawing for this target goes to a slot surface, not to the texture itself. The texels arrive
// when texBufferCopyBack repeats the last kept grTextureBufferExt arguments in copy mode.
#define GR_BUFFER_TEXTUREBUFFER_EXT     0x6

#define GR_LFB_READ_ONLY                0x00
#define GR_LFB_WRITE_ONLY               0x01
// A flag to be ORed with the access type: 0x11 is a write lock without idling. Since
// GR_LFB_READ_ONLY is 0, a read lock shows as a clear low bit and cannot be found by masking for
// it.
#define GR_LFB_NOIDLE                   0x10

#define GR_LFBWRITEMODE_565             0x0
#define GR_LFBWRITEMODE_555             0x1
#define GR_LFBWRITEMODE_1555            0x2
// A pixel fills four bytes although three channels are named, so a row of 640 pixels takes at
// least 2560 bytes and not 1920.
#define GR_LFBWRITEMODE_888             0x4
#define GR_LFBWRITEMODE_8888            0x5
// The three colour-with-depth modes are the plain colour mode plus 0xC: 565 gives 0xC, 555 gives
// 0xD and 1555 gives 0xE. A pixel doubles from two bytes to four, as it holds a 16-bit colour and
// a 16-bit depth.
#define GR_LFBWRITEMODE_565_DEPTH       0xC
#define GR_LFBWRITEMODE_555_DEPTH       0xD
#define GR_LFBWRITEMODE_1555_DEPTH      0xE
#define GR_LFBWRITEMODE_ZA16            0xF
// Names no layout, so it has no pixel size; a concrete mode must be chosen before a stride or an
// address can be worked out.
#define GR_LFBWRITEMODE_ANY             0xFF

// The source formats share their numbers with the write modes of the same name, from 565 up to
// ZA16, but there is no counterpart to GR_LFBWRITEMODE_ANY.
#define GR_LFB_SRC_FMT_565              0x0
#define GR_LFB_SRC_FMT_555              0x1
#define GR_LFB_SRC_FMT_1555             0x2
#define GR_LFB_SRC_FMT_888              0x4
#define GR_LFB_SRC_FMT_8888             0x5
#define GR_LFB_SRC_FMT_565_DEPTH        0xC
#define GR_LFB_SRC_FMT_555_DEPTH        0xD
#define GR_LFB_SRC_FMT_1555_DEPTH       0xE
#define GR_LFB_SRC_FMT_ZA16             0xF

/* ------------------------------------------------------------------------ */
/* Textures                                                                 */
/* ------------------------------------------------------------------------ */

#define GR_TEXFMT_RGB_332               0x00
#define GR_TEXFMT_YIQ_422               0x01
#define GR_TEXFMT_ALPHA_8               0x02
#define GR_TEXFMT_INTENSITY_8           0x03
#define GR_TEXFMT_ALPHA_INTENSITY_44    0x04
#define GR_TEXFMT_P_8                   0x05
// A texel is a one-byte index just as in P_8; what differs is the palette entry, read as four
// 6-bit fields that include alpha.
#define GR_TEXFMT_P_8_6666_EXT          0x06
// From here to 0x0E a texel takes two bytes, while the formats below 0x08 take one. A 256x256
// level is therefore 65536 bytes in P_8 and 131072 in RGB_565.
#define GR_TEXFMT_ARGB_8332             0x08
#define GR_TEXFMT_AYIQ_8422             0x09
#define GR_TEXFMT_RGB_565               0x0A
#define GR_TEXFMT_ARGB_1555             0x0B
#define GR_TEXFMT_ARGB_4444             0x0C
// texBufferTexel treats this format apart: it spreads the pixel's low byte over all four channels,
// so 0x12345678 becomes 0x78787878. For other formats a nonzero pixel is made opaque, 0x00102030
// becoming 0xFF102030, and 0 stays 0.
#define GR_TEXFMT_ALPHA_INTENSITY_88    0x0D
#define GR_TEXFMT_AP_88                 0x0E
#define GR_TEXFMT_ARGB_CMP_FXT1         0x11
// copyTarget requests this format whatever format the host named, because texBufferTexel produces
// 32-bit texels in each case.
#define GR_TEXFMT_ARGB_8888             0x12
#define GR_TEXFMT_YUYV_422              0x13
#define GR_TEXFMT_UYVY_422              0x14
#define GR_TEXFMT_AYUV_444              0x15
// Stored as 4x4 blocks of 8 bytes, where DXT2 to DXT5 use 16. A 64x64 level has 256 blocks, so
// 2048 bytes here and 4096 there; a 2x2 level still costs a whole block.
#define GR_TEXFMT_ARGB_CMP_DXT1         0x16
#define GR_TEXFMT_ARGB_CMP_DXT2         0x17
#define GR_TEXFMT_ARGB_CMP_DXT3         0x18
#define GR_TEXFMT_ARGB_CMP_DXT4         0x19
#define GR_TEXFMT_ARGB_CMP_DXT5         0x1A

/* Largest side of a level is 2^n texels. */
#define GR_LOD_LOG2_1                   0x0
#define GR_LOD_LOG2_2                   0x1
#define GR_LOD_LOG2_4                   0x2
#define GR_LOD_LOG2_8                   0x3
#define GR_LOD_LOG2_16                  0x4
#define GR_LOD_LOG2_32                  0x5
#define GR_LOD_LOG2_64                  0x6
#define GR_LOD_LOG2_128                 0x7
#define GR_LOD_LOG2_256                 0x8
#define GR_LOD_LOG2_512                 0x9
#define GR_LOD_LOG2_1024                0xA
#define GR_LOD_LOG2_2048                0xB

/* log2(width / height) */
#define GR_ASPECT_LOG2_8x1              3
#define GR_ASPECT_LOG2_4x1              2
#define GR_ASPECT_LOG2_2x1              1
#define GR_ASPECT_LOG2_1x1              0
// The level number gives the longer side and the aspect shortens the other: level 8 is 256x128 at
// aspect 1 and 128x256 at aspect -1. On small levels the shorter side stops at 1 texel.
#define GR_ASPECT_LOG2_1x2              (-1)
#define GR_ASPECT_LOG2_1x4              (-2)
#define GR_ASPECT_LOG2_1x8              (-3)

// Even and odd are bits over the log2 level number, so 256 (8) and 64 (6) are even while 128 (7)
// is odd. ORing both gives GR_MIPMAPLEVELMASK_BOTH.
#define GR_MIPMAPLEVELMASK_EVEN         0x1
#define GR_MIPMAPLEVELMASK_ODD          0x2
#define GR_MIPMAPLEVELMASK_BOTH         0x3

#define GR_TEXTABLE_NCC0                0x0
#define GR_TEXTABLE_NCC1                0x1
#define GR_TEXTABLE_PALETTE             0x2
#define GR_TEXTABLE_PALETTE_6666_EXT    0x3

#define GR_TEXBASE_32_TO_1              0x0
// From here the value is the level number minus 5: 64 is level 6 and gives 1, 256 is level 8 and
// gives 3. Levels of 32 and smaller share 0.
#define GR_TEXBASE_64                   0x1
#define GR_TEXBASE_128                  0x2
#define GR_TEXBASE_256                  0x3

#define GR_TEXTURECLAMP_WRAP            0x0
#define GR_TEXTURECLAMP_CLAMP           0x1
// Every other repeat runs backwards, so a coordinate of 1.25 samples the same place as 0.75.
#define GR_TEXTURECLAMP_MIRROR_EXT      0x2

#define GR_TEXTUREFILTER_POINT_SAMPLED  0x0
#define GR_TEXTUREFILTER_BILINEAR       0x1

#define GR_MIPMAP_DISABLE               0x0

/* ------------------------------------------------------------------------ */
/* Combine units                                                            */
/* ------------------------------------------------------------------------ */

#define GR_COMBINE_FUNCTION_ZERO                                    0x0
#define GR_COMBINE_FUNCTION_LOCAL                                   0x1
#define GR_COMBINE_FUNCTION_LOCAL_ALPHA                             0x2
#define GR_COMBINE_FUNCTION_SCALE_OTHER                             0x3
#define GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL                   0x4
#define GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA             0x5
#define GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL                 0x6
#define GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL       0x7
// Same value as the line above, so a switch cannot list both. The formula f * (other - local) +
// local is a linear blend: f = 0.25, other = 1.0 and local = 0.2 give 0.4.
#define GR_COMBINE_FUNCTION_BLEND                                   0x7
#define GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA 0x8
// Other drops out, which leaves (1 - f) * local: f = 0.25 and local = 0.8 give 0.6.
#define GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL             0x9

#define GR_COMBINE_FACTOR_ZERO                     0x0
#define GR_COMBINE_FACTOR_LOCAL                    0x1
#define GR_COMBINE_FACTOR_OTHER_ALPHA              0x2
#define GR_COMBINE_FACTOR_LOCAL_ALPHA              0x3
#define GR_COMBINE_FACTOR_TEXTURE_ALPHA            0x4
// Shares 0x4 with the texture alpha factor. Which meaning applies depends on the unit: the detail
// factor belongs to texture combine, the texture alpha to colour and alpha combine. The pair at
// 0x5 works alike.
#define GR_COMBINE_FACTOR_DETAIL_FACTOR            0x4
#define GR_COMBINE_FACTOR_TEXTURE_RGB              0x5
#define GR_COMBINE_FACTOR_LOD_FRACTION             0x5
// Bit 3 complements the factor in the low bits: 0x8 is one minus ZERO, 0x9 one minus LOCAL (0x1),
// and 0xD one minus LOD_FRACTION (0x5).
#define GR_COMBINE_FACTOR_ONE                      0x8
#define GR_COMBINE_FACTOR_ONE_MINUS_LOCAL          0x9
#define GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA    0xA
#define GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA    0xB
#define GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA  0xC
#define GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR  0xC
#define GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION   0xD

#define GR_COMBINE_LOCAL_ITERATED       0x0
#define GR_COMBINE_LOCAL_CONSTANT       0x1

#define GR_COMBINE_OTHER_ITERATED       0x0
#define GR_COMBINE_OTHER_TEXTURE        0x1
// Constant is 2 for the other input but 1 for the local input, where 1 here means texture, so the
// two selector sets are not interchangeable.
#define GR_COMBINE_OTHER_CONSTANT       0x2

/* Operand selectors of the combine extension (a, b, c and d arguments of
   grColorCombineExt and its relatives). Not every unit accepts every one;
   unaccepted selectors read as zero. */
#define GR_COMBINE_EXT_ZERO                 0x00
#define GR_COMBINE_EXT_TEXTURE_ALPHA        0x01
#define GR_COMBINE_EXT_LOCAL_ALPHA          0x02 /* c and d only */
#define GR_COMBINE_EXT_OTHER_ALPHA          0x03 /* c only */
#define GR_COMBINE_EXT_B                    0x04 /* c and d only */
#define GR_COMBINE_EXT_CONSTANT_ALPHA       0x05
#define GR_COMBINE_EXT_CONSTANT_COLOR       0x06
#define GR_COMBINE_EXT_DETAIL_FACTOR        0x07 /* c only */
#define GR_COMBINE_EXT_ITERATED_ALPHA       0x08
#define GR_COMBINE_EXT_ITERATED_COLOR       0x09
#define GR_COMBINE_EXT_LOCAL_TEXTURE_ALPHA  0x0A
#define GR_COMBINE_EXT_LOCAL_TEXTURE_COLOR  0x0B
#define GR_COMBINE_EXT_LOD_FRACTION         0x0C /* c only */
#define GR_COMBINE_EXT_OTHER_TEXTURE_ALPHA  0x0D
#define GR_COMBINE_EXT_OTHER_TEXTURE_COLOR  0x0E
#define GR_COMBINE_EXT_TEXTURE_COLOR        0x0F
#define GR_COMBINE_EXT_TMU_CONSTANT_ALPHA   0x10
#define GR_COMBINE_EXT_TMU_CONSTANT_COLOR   0x11

/* Modes applied to operands a and b of the combine extension. */
#define GR_COMBINE_EXT_MODE_ZERO            0x0
#define GR_COMBINE_EXT_MODE_X               0x1
#define GR_COMBINE_EXT_MODE_ONE_MINUS_X     0x2
// The unit computes (a + b) * c + d, so negating an operand turns the sum into a difference: a =
// 0.8 with b = 0.3 negated gives 0.5 before c is applied.
#define GR_COMBINE_EXT_MODE_NEGATIVE_X      0x3

/* ------------------------------------------------------------------------ */
/* Blending, depth, alpha test, stencil                                     */
/* ------------------------------------------------------------------------ */

#define GR_BLEND_ZERO                   0x0
#define GR_BLEND_SRC_ALPHA              0x1
#define GR_BLEND_SRC_COLOR              0x2
// Value 2 depends on its position: as a source factor it reads the destination colour, as a
// destination factor the source colour. A translation therefore has to know which side it handles;
// the same holds for 0x6.
#define GR_BLEND_DST_COLOR              0x2
#define GR_BLEND_DST_ALPHA              0x3
#define GR_BLEND_ONE                    0x4
// Adding 4 complements a factor from 0 to 3: ZERO becomes ONE, and SRC_ALPHA (1) becomes
// ONE_MINUS_SRC_ALPHA (5). The value 0xF stands outside this scheme.
#define GR_BLEND_ONE_MINUS_SRC_ALPHA    0x5
#define GR_BLEND_ONE_MINUS_SRC_COLOR    0x6
#define GR_BLEND_ONE_MINUS_DST_COLOR    0x6
#define GR_BLEND_ONE_MINUS_DST_ALPHA    0x7
#define GR_BLEND_ALPHA_SATURATE         0xF
// Again one number with two meanings: alpha saturate as a source factor, pre-fog colour as a
// destination factor.
#define GR_BLEND_PREFOG_COLOR           0xF

/* Blend operations of grAlphaBlendFunctionExt */
#define GR_BLEND_OP_ADD                 0x0
#define GR_BLEND_OP_SUB                 0x1
#define GR_BLEND_OP_REVSUB              0x2

#define GR_CMP_NEVER                    0x0
// The values are bit sets with 1 for less, 2 for equal and 4 for greater, so LEQUAL is 1 | 2 = 3
// and NOTEQUAL is 1 | 4 = 5. The matching Direct3D 9 D3DCMP constants are each one higher.
#define GR_CMP_LESS                     0x1
#define GR_CMP_EQUAL                    0x2
#define GR_CMP_LEQUAL                   0x3
#define GR_CMP_GREATER                  0x4
#define GR_CMP_NOTEQUAL                 0x5
#define GR_CMP_GEQUAL                   0x6
#define GR_CMP_ALWAYS                   0x7

#define GR_DEPTHBUFFER_DISABLE                  0x0
#define GR_DEPTHBUFFER_ZBUFFER                  0x1
#define GR_DEPTHBUFFER_WBUFFER                  0x2
#define GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS  0x3
#define GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS  0x4

#define GR_STENCILOP_KEEP               0x0
#define GR_STENCILOP_ZERO               0x1
#define GR_STENCILOP_REPLACE            0x2
// Clamping keeps 255 at 255, whereas GR_STENCILOP_INCR_WRAP takes it to 0; the decrementing pair
// differs likewise at 0.
#define GR_STENCILOP_INCR_CLAMP         0x3
#define GR_STENCILOP_DECR_CLAMP         0x4
#define GR_STENCILOP_INVERT             0x5
#define GR_STENCILOP_INCR_WRAP          0x6
#define GR_STENCILOP_DECR_WRAP          0x7

/* ------------------------------------------------------------------------ */
/* Fog, raster state, switches                                              */
/* ------------------------------------------------------------------------ */

#define GR_FOG_WITH_TABLE_ON_Q          0x2
#define GR_FOG_WITH_ITERATED_Z          0x3
// A modifier bit ORed onto the fog mode: 0x102 is table fog on Q with this bit set. Mask off 0x100
// and 0x200 before comparing the mode itself.
#define GR_FOG_MULT2                    0x100
#define GR_FOG_ADD2                     0x200

#define GR_CULL_DISABLE                 0x0
// Refers to the sign of the triangle's area. Flipping y reverses that sign, so the window origin
// matters when this becomes a clockwise or counterclockwise cull.
#define GR_CULL_NEGATIVE                0x1
#define GR_CULL_POSITIVE                0x2

#define GR_DITHER_DISABLE               0x0
#define GR_DITHER_2x2                   0x1
#define GR_DITHER_4x4                   0x2

#define GR_CHROMAKEY_DISABLE            0x0
#define GR_CHROMAKEY_ENABLE             0x1

#define GR_WINDOW_COORDS                0x0
#define GR_CLIP_COORDS                  0x1

/* grEnable / grDisable */
#define GR_AA_ORDERED                   0x1
#define GR_PASSTHRU                     0x3
#define GR_SHAMELESS_PLUG               0x4
#define GR_TEXTURE_UMA_EXT              0x6
#define GR_STENCIL_MODE_EXT             0x7

/* ------------------------------------------------------------------------ */
/* Vertex layout and primitives                                             */
/* ------------------------------------------------------------------------ */

#define GR_PARAM_XY                     0x01
#define GR_PARAM_Z                      0x02
#define GR_PARAM_W                      0x03
#define GR_PARAM_Q                      0x04
#define GR_PARAM_FOG_EXT                0x05
#define GR_PARAM_A                      0x10
#define GR_PARAM_RGB                    0x20
// Occupies one packed 32-bit word in the vertex, whereas GR_PARAM_RGB takes three floats and
// GR_PARAM_A one, so the kinds need different strides and conversions.
#define GR_PARAM_PARGB                  0x30
#define GR_PARAM_ST0                    0x40
#define GR_PARAM_ST1                    0x41
#define GR_PARAM_ST2                    0x42
#define GR_PARAM_Q0                     0x50
#define GR_PARAM_Q1                     0x51
#define GR_PARAM_Q2                     0x52

#define GR_PARAM_DISABLE                0x0
#define GR_PARAM_ENABLE                 0x1

#define GR_POINTS                       0
#define GR_LINE_STRIP                   1
#define GR_LINES                        2
#define GR_POLYGON                      3
#define GR_TRIANGLE_STRIP               4
#define GR_TRIANGLE_FAN                 5
#define GR_TRIANGLES                    6
// Goes on from the last two vertices of the previous strip, so those must outlive the call: a
// strip of 5 vertices makes 3 triangles, and continuing with 2 more adds 2.
#define GR_TRIANGLE_STRIP_CONTINUE      7
#define GR_TRIANGLE_FAN_CONTINUE        8

/* ------------------------------------------------------------------------ */
/* Structures (32-bit layout, no padding)                                   */
/* ------------------------------------------------------------------------ */

typedef struct {
    FxI32 smallLodLog2;
    FxI32 largeLodLog2;
    FxI32 aspectRatioLog2;
    FxI32 format;
    // Levels follow one another from the largest down. For a square texture from level 8 to level
    // 6 that is 65536 + 16384 + 4096 = 86016 texels.
    void *data;
} GrTexInfo;
// Holds with four-byte pointers alone; a 64-bit build would grow the structure and stop here.
static_assert(sizeof(GrTexInfo) == 20, "GrTexInfo must be 20 bytes");

typedef struct {
    FxI32 size;
    void *lfbPtr;
    // Rows are this far apart, which may exceed the visible width. With 2-byte pixels and a stride
    // of 2048, pixel (10, 3) is at 3 * 2048 + 10 * 2 = 6164.
    FxU32 strideInBytes;
    FxI32 writeMode;
    FxI32 origin;
} GrLfbInfo_t;
static_assert(sizeof(GrLfbInfo_t) == 20, "GrLfbInfo_t must be 20 bytes");

typedef struct {
    FxU8  yRGB[16];
    // Indexed by entry, then by channel. Signed 16-bit because the offsets can be negative.
    FxI16 iRGB[4][3];
    FxI16 qRGB[4][3];
    FxU32 packed_data[12];
} GuNccTable;
static_assert(sizeof(GuNccTable) == 112, "GuNccTable must be 112 bytes");

typedef struct {
    FxU32 data[256];
} GuTexPalette;
static_assert(sizeof(GuTexPalette) == 1024, "GuTexPalette must be 1024 bytes");

typedef union {
    // Both members share storage, so filling one destroys the other; the texture format tells
    // which is valid.
    GuNccTable   nccTable;
    GuTexPalette palette;
} GuTexTable;
static_assert(sizeof(GuTexTable) == 1024, "GuTexTable must be 1024 bytes");

typedef struct {
    FxU32 width;
    FxU32 height;
    FxI32 small_lod;
    FxI32 large_lod;
    FxI32 aspect_ratio;
    FxI32 format;
} Gu3dfHeader;
static_assert(sizeof(Gu3dfHeader) == 24, "Gu3dfHeader must be 24 bytes");

typedef struct {
    Gu3dfHeader header;
    GuTexTable  table;
    void       *data;
    // Tells the host how many bytes to allocate for data before the texels are loaded.
    FxU32       mem_required;
} Gu3dfInfo;
static_assert(sizeof(Gu3dfInfo) == 1056, "Gu3dfInfo must be 1056 bytes");

typedef struct {
    FxI32 resolution;
    FxI32 refresh;
    FxI32 numColorBuffers;
    FxI32 numAuxBuffers;
} GrResolution;
static_assert(sizeof(GrResolution) == 16, "GrResolution must be 16 bytes");

/* The state block grGlideGetState/grGlideSetState exchange with the host.
   Its contents are private; the host allocates the size grGet reports for
   GR_GLIDE_STATE_SIZE, of which the first 428 bytes are used. */
typedef struct {
    // The 428 bytes in use are the first 107 words; the remaining 49 pad the block to the size
    // hosts expect.
    FxU32 opaque[156];
} GrState;
static_assert(sizeof(GrState) == 624, "GrState must be 624 bytes");
