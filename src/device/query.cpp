// grGet, grGetString, grGetProcAddress, grQueryResolutions, grEnable and grDisable: what the
// emulated two-TMU board answers about itself, its extensions and display modes, and the
// switches a host turns on and off.
#include "device/query.h"
#include "device/api.h"
#include "device/batch.h"
#include "device/device.h"
#include "device/heap_shim.h"
#include "device/present.h"
#include "framebuffer/fb_state.h"
#include "glide_exports.h"
#include "render/state.h"
#include "util/endian.h"
#include <d3d9.h>
#include <string.h>

// Answers a host's questions mostly from constant tables, and otherwise from the shared Glide
// state or from Direct3D's list of adapter modes. Sizes and host pointers are checked before use,
// and a question that can't be answered gives 0, NULL or an empty string instead of an error. The
// calls are tied together by gHostMode: a private grGet query and grEnable set it, and the
// extension string depends on it, so the order of a host's calls can change what grGetString
// returns. grGet, grGetString and grGetProcAddress leave the API before working out their answer,
// while grQueryResolutions, grEnable and grDisable stay inside it because they use the Direct3D
// objects or change shared switches.
int32_t gAAOrdered;
int32_t gStencilEnabled;

// ---- grGet ----------------------------------------------------------------------------------

struct GetAnswer {
    FxU32 pname;
    FxU32 count;       // 32-bit values written
    // Entries that list fewer than four values leave the rest zero; only the first count of them
    // reach the host.
    FxI32 values[4];
};

// Every pname with a fixed answer. The viewport and the private query are answered apart.
static const GetAnswer kGetAnswers[] = {
    {GR_BITS_DEPTH, 1, {16}},
    {GR_BITS_RGBA, 4, {5, 6, 5, 0}},
    {GR_FIFO_FULLNESS, 2, {0, 0}},
    {GR_FOG_TABLE_ENTRIES, 1, {64}},
    {GR_GAMMA_TABLE_ENTRIES, 1, {256}},
    {GR_GLIDE_STATE_SIZE, 1, {GLIDE_STATE_BLOCK_BYTES}},
    {GR_GLIDE_VERTEXLAYOUT_SIZE, 1, {VERTEX_LAYOUT_BYTES}},
    {GR_IS_BUSY, 1, {0}},
    {GR_LFB_PIXEL_PIPE, 1, {1}},
    {GR_MAX_TEXTURE_SIZE, 1, {2048}},
    {GR_MAX_TEXTURE_ASPECT_RATIO, 1, {3}},
    {GR_MEMORY_FB, 1, {0x400000}},
    {GR_MEMORY_TMU, 1, {0x1000000}},
    {GR_MEMORY_UMA, 1, {0x2000000}},
    {GR_NUM_BOARDS, 1, {1}},
    {GR_NON_POWER_OF_TWO_TEXTURES, 1, {0}},
    {GR_NUM_FB, 1, {1}},
    {GR_NUM_SWAP_HISTORY_BUFFER, 1, {1}},
    {GR_NUM_TMU, 1, {2}},
    {GR_PENDING_BUFFERSWAPS, 1, {0}},
    {GR_REVISION_FB, 1, {3}},
    {GR_REVISION_TMU, 1, {1}},
    {GR_STATS_LINES, 1, {0}},
    {GR_STATS_PIXELS_AFUNC_FAIL, 1, {0}},
    {GR_STATS_PIXELS_CHROMA_FAIL, 1, {0}},
    {GR_STATS_PIXELS_DEPTHFUNC_FAIL, 1, {0}},
    {GR_STATS_PIXELS_IN, 1, {0}},
    {GR_STATS_PIXELS_OUT, 1, {0}},
    {GR_STATS_POINTS, 1, {0}},
    {GR_STATS_TRIANGLES_IN, 1, {0}},
    {GR_STATS_TRIANGLES_OUT, 1, {0}},
    {GR_SWAP_HISTORY, 1, {0}},
    {GR_SUPPORTS_PASSTHRU, 1, {0}},
    {GR_TEXTURE_ALIGN, 1, {8}},
    {GR_VIDEO_POSITION, 2, {0, 0}},
    {GR_WDEPTH_MIN_MAX, 2, {0, 65535}},
    {GR_ZDEPTH_MIN_MAX, 2, {65535, 0}},
    {GR_BITS_GAMMA, 1, {8}},
};

// Writes count values when the host's buffer holds them, and says how many bytes it wrote.
static FxU32 writeAnswer(const FxI32* values, FxU32 count, FxU32 plength, FxI32* params) {
    // plength is in bytes, not values. GR_BITS_RGBA has 4 values and so needs 16 bytes: with
    // plength 12 the host gets 0 back and its buffer stays untouched, while a larger buffer is
    // accepted and only its first 16 bytes are written.
    const FxU32 bytes = count * 4;
    if (params == NULL || plength < bytes || IsBadWritePtr(params, bytes)) {
        return 0;
    }
    memcpy(params, values, bytes);
    return bytes;
}

// A return of 0 means either an unknown pname or a buffer that was refused; the host can't tell
// the two apart.
extern "C" FxU32 GLIDE_API grGet(FxU32 pname, FxU32 plength, FxI32* params) {
    apiEnter("grGet()");
    apiLeave();
    if (pname == GR_VIEWPORT) {
        FxI32 viewport[4];
        memcpy(viewport, gState.viewport, sizeof(viewport));
        return writeAnswer(viewport, 4, plength, params);
    }
    if (pname == GR_GET_HOST_MODE) {
        // The switch is made whatever the buffer: the driver's mode does not hang on it.
        installEmulateHeapShim();
        // From here on extensionString also honours gAppStringFlags[0], so a host that makes this
        // query before asking for GR_EXTENSION may get a string without TEXFMT.
        gHostMode = 1;
        const FxI32 zero = 0;
        return writeAnswer(&zero, 1, plength, params);
    }
    for (const GetAnswer& answer : kGetAnswers) {
        if (answer.pname == pname) {
            return writeAnswer(answer.values, answer.count, plength, params);
        }
    }
    return 0;
}

// ---- grGetString ----------------------------------------------------------------------------

void buildExtensionString(char* buffer, int pixextOff, int combineOff, int texfmtOff) {
    // strcat needs a terminated string to append to, so the buffer has to be cleared first. With
    // no piece left out the text is 105 characters plus the terminator, well within
    // EXTENSION_STRING_BYTES; strcat checks no bound, so recount when adding names.
    memset(buffer, 0, EXTENSION_STRING_BYTES);
    const char* const pieces[] = {
        "CHROMARANGE ", "TEXCHROMA ", "TEXMIRROR ", "TEXUMA ", "PALETTE6666 ", "FOGCOORD ",
        pixextOff ? "" : "PIXEXT ", combineOff ? "" : "COMBINE ", texfmtOff ? "" : "TEXFMT ",
        "TEXTUREBUFFER ", "GETGAMMA ",
    };
    for (const char* piece : pieces) {
        strcat(buffer, piece);
    }
}

// One finished string per combination of the three switches. A slot is filled once, then
// only read, so a caller never sees a string that another thread is still writing.
static char gExtensionStrings[8][EXTENSION_STRING_BYTES];
static volatile LONG gExtensionStringState[8];   // 0 empty, 1 being written, 2 ready

// Returns a pointer into static storage that stays valid and unchanged once its slot is ready. A
// later change of the switches selects another slot and leaves strings already handed out as they
// were.
static const char* extensionString() {
    const int pixextOff = gAppFlags[1] != 0;
    const int combineOff = gAppStringFlags[1] != 0;
    const int texfmtOff = gHostMode == 1 && gAppStringFlags[0] != 0;
    // Each switch is 0 or 1 and takes one bit, which gives slots 0 to 7. With PIXEXT and TEXFMT
    // off and COMBINE on, this is 1 | 0 | 4 = slot 5.
    const int slot = pixextOff | combineOff << 1 | texfmtOff << 2;
    if (gExtensionStringState[slot] != 2) {
        char local[EXTENSION_STRING_BYTES];
        // Built on the stack first, so that a slot stays in state 1 only for the length of one
        // copy.
        buildExtensionString(local, pixextOff, combineOff, texfmtOff);
        // Only the thread that moves the state from 0 to 1 writes the slot. The interlocked store
        // of 2 comes after the copy and is a full barrier, so whoever reads 2 also sees the whole
        // string.
        if (InterlockedCompareExchange(&gExtensionStringState[slot], 1, 0) == 0) {
            memcpy(gExtensionStrings[slot], local, sizeof(local));
            InterlockedExchange(&gExtensionStringState[slot], 2);
        }
        // A thread that lost the exchange yields here until the winner has published; the winner
        // itself falls straight through.
        while (gExtensionStringState[slot] != 2) {
            Sleep(0);
        }
    }
    return gExtensionStrings[slot];
}

// The pointers refer to literals or static buffers, so the host must neither free nor write them.
// An unknown pname gets an empty string, not NULL.
extern "C" const char* GLIDE_API grGetString(FxU32 pname) {
    apiEnter("grGetString()");
    apiLeave();
    switch (pname) {
    case GR_EXTENSION: return extensionString();
    case GR_HARDWARE: return "Voodoo5 (tm)";
    case GR_RENDERER: return "Glide";
    case GR_VENDOR: return "3Dfx Interactive";
    case GR_VERSION: return "3.10.00.0658";
    default: return "";
    }
}

// ---- grGetProcAddress -----------------------------------------------------------------------

struct ExtensionEntry {
    const char* name;
    GrProc proc;
};

// Makes the lookup name from the function's own identifier, so the two can't drift apart. The cast
// drops the signature: a caller has to cast the pointer back to the real type before calling it.
#define EXTENSION(fn) {#fn, (GrProc)(fn)}
static const ExtensionEntry kExtensions[] = {
    EXTENSION(grChromaRangeModeExt),   EXTENSION(grChromaRangeExt),        EXTENSION(grTexChromaModeExt),
    EXTENSION(grTexChromaRangeExt),    EXTENSION(grSstWinOpenExt),         EXTENSION(grColorMaskExt),
    EXTENSION(grStencilFuncExt),       EXTENSION(grStencilMaskExt),        EXTENSION(grStencilOpExt),
    EXTENSION(grBufferClearExt),       EXTENSION(grLfbConstantStencilExt), EXTENSION(grTBufferWriteMaskExt),
    EXTENSION(grColorCombineExt),      EXTENSION(grAlphaCombineExt),       EXTENSION(grTexColorCombineExt),
    EXTENSION(grTexAlphaCombineExt),   EXTENSION(grConstantColorValueExt), EXTENSION(grAlphaBlendFunctionExt),
    EXTENSION(grTextureBufferExt),     EXTENSION(grTextureAuxBufferExt),   EXTENSION(grAuxBufferExt),
    EXTENSION(grGetGammaTableExt),
};
#undef EXTENSION

// The longest name plus its terminator: no comparison reads further into the host's string.
enum { EXTENSION_NAME_BYTES = 32 };

// Names must match whole and in the same case. Only functions in kExtensions are found; any other
// name gives NULL.
extern "C" GrProc GLIDE_API grGetProcAddress(char* procName) {
    apiEnter("grGetProcAddress()");
    apiLeave();
    if (procName == NULL || IsBadStringPtrA(procName, EXTENSION_NAME_BYTES)) {
        return NULL;
    }
    for (const ExtensionEntry& entry : kExtensions) {
        if (strcmp(procName, entry.name) == 0) {
            return entry.proc;
        }
    }
    return NULL;
}

// ---- grQueryResolutions ---------------------------------------------------------------------

// The five modes of the standard answer: 640x480, 800x600, 1024x768, 1280x1024 and 1600x1200
// at 60 Hz, each with two colour buffers and one aux buffer.
static const GrResolution kStandardModes[5] = {
    {GR_RESOLUTION_640x480, GR_REFRESH_60Hz, 2, 1},   {GR_RESOLUTION_800x600, GR_REFRESH_60Hz, 2, 1},
    {GR_RESOLUTION_1024x768, GR_REFRESH_60Hz, 2, 1},  {GR_RESOLUTION_1280x1024, GR_REFRESH_60Hz, 2, 1},
    {GR_RESOLUTION_1600x1200, GR_REFRESH_60Hz, 2, 1},
};

GrResolution packedDisplayMode(uint32_t width, uint32_t height, uint32_t refresh) {
    // 640x480 at 60 Hz becomes resolution 0x01E00280 (height 480 high, width 640 low) and refresh
    // 0x003C0000. Each argument must fit 16 bits, or the width would spill into the height;
    // modePasses ensures that for enumerated modes.
    GrResolution r = {(FxI32)(height << 16 | width), (FxI32)(refresh << 16), 2, 1};
    return r;
}

int resolutionGoesAfter(const GrResolution& a, const GrResolution& b) {
    // Width in the high half, height in the low half: ascending width, then height.
    const uint32_t ka = guEndianSwapWords((FxU32)a.resolution), kb = guEndianSwapWords((FxU32)b.resolution);
    // Comparing the packed words unswapped would put height first: 1280x720 (0x02D00500) would
    // come before 1024x768 (0x03000400). Swapped, the keys are 0x050002D0 and 0x04000300, and the
    // narrower mode leads.
    if (ka != kb) {
        return ka > kb;
    }
    // Strictly greater, so equal records answer 0 and are never swapped, which the stable sort
    // relies on. The unsigned casts keep rates with the top bit set from comparing as negative.
    return a.resolution == b.resolution && (uint32_t)a.refresh > (uint32_t)b.refresh;
}

void sortDisplayModes(GrResolution* modes, uint32_t count) {
    // Bubble sort: stable, so equal records keep their enumeration order.
    for (uint32_t end = count; end > 1; --end) {
        // Each pass carries the last record in order to end - 1, so the next pass can stop one
        // earlier. With a count of 0 or 1 the outer loop never runs.
        for (uint32_t k = 0; k + 1 < end; ++k) {
            if (resolutionGoesAfter(modes[k], modes[k + 1])) {
                const GrResolution t = modes[k];
                modes[k] = modes[k + 1];
                modes[k + 1] = t;
            }
        }
    }
}

static int modePasses(const D3DDISPLAYMODE& m) {
    // The upper limits keep each number within the 16-bit field packedDisplayMode gives it. The
    // lower ones drop small modes and slow rates, including a mode reported as 59 Hz.
    return m.Width >= 640 && m.Width <= 0xFFFF && m.Height >= 480 && m.Height <= 0xFFFF && m.RefreshRate >= 60 &&
           m.RefreshRate <= 0xFFFF;
}

// The primary adapter's X8R8G8B8 modes, in the packed form the open takes, sorted by width,
// height and refresh. Returns the bytes they take; writes them only when output holds them.
static FxI32 queryDisplayModes(GrResolution* output) {
    IDirect3D9* d3d = gD3D;
    IDirect3D9* temporary = NULL;
    if (d3d == NULL) {
        // Lets a host list modes before any Direct3D object exists. Only this temporary object is
        // released at the end; gD3D is borrowed.
        d3d = temporary = Direct3DCreate9(D3D_SDK_VERSION);
        if (d3d == NULL) {
            return 0;
        }
    }
    const UINT modes = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    // The modes are counted first, because the count sizes both the answer for a NULL output and
    // the write check.
    UINT passing = 0;
    for (UINT i = 0; i < modes; ++i) {
        D3DDISPLAYMODE m;
        if (SUCCEEDED(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &m)) && modePasses(m)) {
            ++passing;
        }
    }
    FxI32 bytes = (FxI32)(passing * sizeof(GrResolution));
    if (output != NULL) {
        if (IsBadWritePtr(output, passing * sizeof(GrResolution))) {
            bytes = 0;
        } else {
            UINT n = 0;
            // The n < passing bound keeps the second enumeration within the memory just checked,
            // even if it yields more modes than the first. If it yields fewer, the byte count
            // below follows n.
            for (UINT i = 0; i < modes && n < passing; ++i) {
                D3DDISPLAYMODE m;
                if (SUCCEEDED(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &m)) && modePasses(m)) {
                    output[n++] = packedDisplayMode(m.Width, m.Height, m.RefreshRate);
                }
            }
            bytes = (FxI32)(n * sizeof(GrResolution));
            sortDisplayModes(output, n);
        }
    }
    if (temporary != NULL) {
        temporary->Release();
    }
    return bytes;
}

// There is no length parameter for output, so a host calls once with NULL to learn the byte count
// and again with a buffer that large. An unreadable template or unwritable output gives 0.
extern "C" FxI32 GLIDE_API grQueryResolutions(const GrResolution* resTemplate, GrResolution* output) {
    apiEnter("grQueryResolutions()");
    FxI32 bytes = 0;
    if (resTemplate != NULL && !IsBadReadPtr(resTemplate, sizeof(GrResolution))) {
        // Both words must hold the private value; any other readable template gets the whole
        // standard list, unfiltered by its contents.
        if ((uint32_t)resTemplate->resolution == QUERY_RESOLUTIONS_PRIVATE &&
            (uint32_t)resTemplate->refresh == QUERY_RESOLUTIONS_PRIVATE) {
            bytes = queryDisplayModes(output);
        } else if (output == NULL) {
            bytes = sizeof(kStandardModes);
        } else if (!IsBadWritePtr(output, sizeof(kStandardModes))) {
            memcpy(output, kStandardModes, sizeof(kStandardModes));
            bytes = sizeof(kStandardModes);
        }
    }
    apiLeave();
    return bytes;
}

// ---- grEnable and grDisable -----------------------------------------------------------------

static void setStencilEnabled(int32_t on) {
    // Does nothing without a device, and the request is not remembered then. A repeated setting is
    // skipped, which avoids a needless flush.
    if (gDevice != NULL && gStencilEnabled != on) {
        lfbSettingChanging(LFB_READ_BY_PIPELINE_WRITES);
        // Triangles still in the batch were drawn under the old setting, so they must go out
        // before the render state changes.
        flushTriangleBatch();
        gDevice->SetRenderState(D3DRS_STENCILENABLE, on ? TRUE : FALSE);
        gStencilEnabled = on;
    }
}

extern "C" void GLIDE_API grEnable(GrEnableMode_t mode) {
    apiEnter("grEnable()");
    switch (mode) {
    case GR_AA_ORDERED: gAAOrdered = 1; break;
    // Unlike the other switches this one has no counterpart in grDisable. In mode 2 the extension
    // string lists TEXFMT whatever gAppStringFlags[0] says.
    case GR_PASSTHRU: gHostMode = 2; break;
    case GR_SHAMELESS_PLUG: gShamelessPlug = 1; break;
    case GR_TEXTURE_UMA_EXT: gTextureUMA = 1; break;
    case GR_STENCIL_MODE_EXT: setStencilEnabled(1); break;
    default: break;
    }
    apiLeave();
}

extern "C" void GLIDE_API grDisable(GrEnableMode_t mode) {
    apiEnter("grDisable()");
    switch (mode) {
    case GR_AA_ORDERED: gAAOrdered = 0; break;
    case GR_SHAMELESS_PLUG: gShamelessPlug = 0; break;
    // Device recovery also reads this flag when it decides whether a reset device goes back to
    // software vertex processing.
    case GR_TEXTURE_UMA_EXT: gTextureUMA = 0; break;
    case GR_STENCIL_MODE_EXT: setStencilEnabled(0); break;
    default: break;
    }
    apiLeave();
}
