// A sample Glide host: loads glide3x.dll with LoadLibrary, looks its exports up by their
// decorated names as a game's import table would, initialises the library, draws a small scene
// in two colour formats and saves each picture as a BMP beside its report.
// Usage: glide_host.exe [--out DIR]  (the report is written to DIR\host_report.txt too)
#include "glide3x.h"
#include "host_common.h"
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include <stddef.h>
#include <stdint.h>
#include <stdarg.h>

// These pointer types must match each export in calling convention and argument list. Under 32-bit
// stdcall the number after @ in a decorated name is the argument size in bytes, and the called
// function pops exactly that many.
typedef void(GLIDE_API* GrGlideInitProc)(void);
typedef void(GLIDE_API* GrGlideShutdownProc)(void);
typedef FxFloat(GLIDE_API* GuFogTableIndexToWProc)(FxI32);
typedef void(GLIDE_API* GuFogGenerateExpProc)(FxU8*, FxFloat);

// Everything passed to report gathers here until main writes it out in one go at the end.
static std::string gReport;

// Formats into a fixed buffer, so one call yields at most 511 characters; longer text is cut, both
// on stdout and in the saved report.
void report(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    fputs(line, stdout);
    gReport += line;
}

// Adapts report to callers that want a plain one-string callback. Passing the text through "%s"
// keeps a percent sign in it from being read as a format.
static void reportLine(const char* text) {
    report("%s", text);
}

// In scene_queries.cpp.
void reportBoardQueries(HMODULE glide, void (*line)(const char*));

// Counts exports from the PE headers in memory. A module handle is the image's base address, so
// the offsets stored in the headers can be added to it directly. NumberOfNames covers named
// exports only; those exported by ordinal alone are not counted. A module with no export directory
// gives 0.
static int countExports(HMODULE module) {
    const BYTE* base = (const BYTE*)module;
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0) {
        return 0;
    }
    return (int)((const IMAGE_EXPORT_DIRECTORY*)(base + dir.VirtualAddress))->NumberOfNames;
}


void run3dfScene(HMODULE glide, const char* outDir, void (*report)(const char* format, ...));   // scene_3df.cpp
// The frame-buffer scene (scene_lfb.cpp).
void renderLfbScene(HMODULE glide, const char* outDir);
// The depth scene (scene_depth.cpp).
void renderDepthScene(HMODULE glide, const char* outDir);
void renderTexturedScene(HMODULE glide, const char* outDir);   // scene_textures.cpp
void renderTBufferScene(HMODULE glide, const char* outDir);    // scene_tbuffer.cpp

// ---- The scene ----------------------------------------------------------------------------

void drawPrimitiveScene();

// The host's vertex: position, depth, q, colour and alpha.
struct SceneVertex {
    // Eight floats, with x at byte 0, z at 8, q at 12, r at 16 and a at 28. Keep y right after x,
    // and g and b right after r: renderScenes gives the library a single offset for XY and one for
    // RGB. Colour and alpha run from 0 to 255.
    float x, y, z, q;
    float r, g, b, a;
};

typedef void(GLIDE_API* VoidProc)(void);
typedef FxBool(GLIDE_API* WinCloseProc)(GrContext_t);
typedef GrContext_t(GLIDE_API* WinOpenProc)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                             GrOriginLocation_t, int, int);
typedef void(GLIDE_API* LayoutProc)(FxU32, FxI32, FxU32);
typedef void(GLIDE_API* ClearProc)(GrColor_t, GrAlpha_t, FxU32);
typedef void(GLIDE_API* SwapProc)(FxU32);
typedef void(GLIDE_API* TriangleProc)(const void*, const void*, const void*);
typedef void(GLIDE_API* CombineProc)(GrCombineFunction_t, GrCombineFactor_t, GrCombineLocal_t, GrCombineOther_t, FxBool);
typedef void(GLIDE_API* U32Proc)(FxU32);
typedef void(GLIDE_API* BlendProc)(GrAlphaBlendFnc_t, GrAlphaBlendFnc_t, GrAlphaBlendFnc_t, GrAlphaBlendFnc_t);
typedef void(GLIDE_API* ClipProc)(FxU32, FxU32, FxU32, FxU32);

struct SceneCalls {
    WinOpenProc winOpen;
    WinCloseProc winClose;
    LayoutProc vertexLayout;
    ClearProc bufferClear;
    SwapProc bufferSwap;
    TriangleProc drawTriangle;
    CombineProc colorCombine, alphaCombine;
    // State setters looked up the same way; the scene uses each one the library has.
    U32Proc depthBufferMode, depthBufferFunction, depthMask, constantColorValue, cullMode;
    BlendProc alphaBlendFunction;
    ClipProc clipWindow;
};

// Fills the whole table, then returns true only if the eight calls the scene can't do without were
// found. The other pointers may stay NULL, so drawScene tests each of them before use. The suffix
// is four bytes per argument: grSstWinOpen takes seven, hence @28.
static bool lookUpScene(HMODULE glide, SceneCalls* c) {
    c->winOpen = (WinOpenProc)GetProcAddress(glide, "_grSstWinOpen@28");
    c->winClose = (WinCloseProc)GetProcAddress(glide, "_grSstWinClose@4");
    c->vertexLayout = (LayoutProc)GetProcAddress(glide, "_grVertexLayout@12");
    c->bufferClear = (ClearProc)GetProcAddress(glide, "_grBufferClear@12");
    c->bufferSwap = (SwapProc)GetProcAddress(glide, "_grBufferSwap@4");
    c->drawTriangle = (TriangleProc)GetProcAddress(glide, "_grDrawTriangle@12");
    c->colorCombine = (CombineProc)GetProcAddress(glide, "_grColorCombine@20");
    c->alphaCombine = (CombineProc)GetProcAddress(glide, "_grAlphaCombine@20");
    c->depthBufferMode = (U32Proc)GetProcAddress(glide, "_grDepthBufferMode@4");
    c->depthBufferFunction = (U32Proc)GetProcAddress(glide, "_grDepthBufferFunction@4");
    c->depthMask = (U32Proc)GetProcAddress(glide, "_grDepthMask@4");
    c->constantColorValue = (U32Proc)GetProcAddress(glide, "_grConstantColorValue@4");
    c->cullMode = (U32Proc)GetProcAddress(glide, "_grCullMode@4");
    c->alphaBlendFunction = (BlendProc)GetProcAddress(glide, "_grAlphaBlendFunction@16");
    c->clipWindow = (ClipProc)GetProcAddress(glide, "_grClipWindow@16");
    return c->winOpen && c->winClose && c->vertexLayout && c->bufferClear && c->bufferSwap && c->drawTriangle &&
           c->colorCombine && c->alphaCombine;
}

// A colour given as 0xRRGGBB in the host's colour format, alpha a.
static GrColor_t inFormat(uint32_t rgb, uint32_t a, GrColorFormat_t format) {
    // For example, 0xE08020 with alpha 255 becomes 0xFFE08020 for ARGB, 0xFF2080E0 for ABGR,
    // 0xE08020FF for RGBA and 0x2080E0FF for BGRA.
    const uint32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    switch (format) {
    case GR_COLORFORMAT_ABGR: return a << 24 | b << 16 | g << 8 | r;
    case GR_COLORFORMAT_RGBA: return r << 24 | g << 16 | b << 8 | a;
    case GR_COLORFORMAT_BGRA: return b << 24 | g << 16 | r << 8 | a;
    default: return a << 24 | r << 16 | g << 8 | b;
    }
}

// Splits the colour into floats, so 0xFF2020 gives 255, 32, 32. Vertex colours are therefore
// independent of the host's colour format, unlike the packed clear and constant colours, which go
// through inFormat. With q fixed at 1 there is no perspective effect.
static SceneVertex sceneVertex(float x, float y, float z, uint32_t rgb, float a = 255.0f) {
    SceneVertex v = {x, y, z, 1.0f, (float)((rgb >> 16) & 255), (float)((rgb >> 8) & 255), (float)(rgb & 255), a};
    return v;
}

// The vertices are usually temporaries made in the argument list. They live until the calling
// statement ends, so their addresses hold good for the whole drawTriangle call.
static void triangle(const SceneCalls& c, const SceneVertex& a, const SceneVertex& b, const SceneVertex& d) {
    c.drawTriangle(&a, &b, &d);
}

static void drawScene(const SceneCalls& c, GrColorFormat_t format) {
    c.bufferClear(inFormat(0x101830, 255, format), 255, 0xFFFF);
    if (c.cullMode) c.cullMode(0)   /* no culling */;
    if (c.depthBufferMode) c.depthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    if (c.depthBufferFunction) c.depthBufferFunction(GR_CMP_LESS);
    if (c.depthMask) c.depthMask(FXTRUE);
    // Clears again now that depth buffering and depth writes are on, because Glide clears the
    // depth buffer only while depth writes are enabled. 0xFFFF is the farthest depth, so with
    // GR_CMP_LESS the first triangle passes everywhere.
    c.bufferClear(inFormat(0x101830, 255, format), 255, 0xFFFF);

    // Gouraud: two triangles crossing in depth.
    c.colorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    // Alpha comes from the vertices from here on. Only the colour combine changes later, so the
    // blended triangle's alpha of 128 still reaches the blender.
    c.alphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    triangle(c, sceneVertex(60, 60, 20000, 0xFF2020), sceneVertex(380, 100, 20000, 0x20FF20), sceneVertex(120, 400, 20000, 0x2020FF));
    // The first triangle lies at a constant depth of 20000, while this one slopes from 5000 at its
    // top corner to 40000 and 30000 at the others. Where they overlap it shows only where its
    // depth is below 20000.
    triangle(c, sceneVertex(300, 40, 5000, 0xFFFF40), sceneVertex(340, 420, 40000, 0xFF40FF), sceneVertex(40, 260, 30000, 0x40FFFF));

    // Flat: constant-colour triangles.
    c.colorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    if (c.constantColorValue) c.constantColorValue(inFormat(0xE08020, 255, format));
    // The vertex colours are 0 because the combine above takes the constant colour and ignores
    // them.
    triangle(c, sceneVertex(420, 60, 10000, 0), sceneVertex(600, 60, 10000, 0), sceneVertex(420, 200, 10000, 0));
    if (c.constantColorValue) c.constantColorValue(inFormat(0x80C0E0, 255, format));
    triangle(c, sceneVertex(600, 80, 10000, 0), sceneVertex(600, 220, 10000, 0), sceneVertex(440, 220, 10000, 0));

    // Blended: a half-transparent Gouraud triangle over the others.
    c.colorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    if (c.alphaBlendFunction) c.alphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
    // Alpha 128 weights the source by about 0.50 and the picture behind it by the rest. Depth 1000
    // is nearer than everything drawn so far, so the depth test rejects none of it.
    triangle(c, sceneVertex(200, 200, 1000, 0xFFFFFF, 128), sceneVertex(620, 300, 1000, 0xFF8000, 128),
             sceneVertex(260, 460, 1000, 0x0080FF, 128));
    // Back to opaque drawing, or the clipped triangle and the primitives after it would be blended
    // too.
    if (c.alphaBlendFunction) c.alphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);

    // Clipped: a large triangle cut to a window in the lower left.
    if (c.clipWindow) c.clipWindow(20, 300, 200, 460);
    triangle(c, sceneVertex(0, 280, 500, 0xFFFFFF), sceneVertex(260, 480, 500, 0x40FF40), sceneVertex(0, 480, 500, 0xFF4040));
    // Opens the clip window to the full 640 x 480 again, since drawPrimitiveScene would otherwise
    // be cut to the small rectangle.
    if (c.clipWindow) c.clipWindow(0, 0, 640, 480);
    drawPrimitiveScene();   // points, lines, a strip and a fan (scene_primitives.cpp)
    // The scene reaches the screen only with this swap, and captureWindow reads the screen. An
    // interval of 0 means no wait for the vertical retrace.
    c.bufferSwap(0);
}

// Writes a 24-bit bottom-up BMP of 32-bit BGRX rows (top row first).
bool writeBmp(const std::string& path, const uint32_t* pixels, int width, int height) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == NULL) {
        return false;
    }
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16,
    // while 640 needs 1920 and takes no padding.
    const int rowBytes = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + rowBytes * height;
    ih.biSize = sizeof(ih);
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biCompression = BI_RGB;
    fwrite(&fh, sizeof(fh), 1, f);
    fwrite(&ih, sizeof(ih), 1, f);
    // Starts zeroed, and the loop below overwrites only the first width * 3 bytes, so the padding
    // stays zero.
    std::string row(rowBytes, '\0');
    // A positive biHeight means the bottom row is stored first, so the rows are written from last
    // to first.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[y * width + x];
            // BMP stores each pixel as blue, green, red.
            row[x * 3] = (char)(p & 255);
            row[x * 3 + 1] = (char)((p >> 8) & 255);
            row[x * 3 + 2] = (char)((p >> 16) & 255);
        }
        fwrite(row.data(), 1, rowBytes, f);
    }
    fclose(f);
    return true;
}

// The window's client area as the screen shows it, read back from the screen through GDI.
bool captureWindow(HWND window, std::vector<uint32_t>* pixels, int width, int height) {
    // The copy comes from the screen rather than the window's own DC, so the window has to be
    // visible, and anything covering it appears in the picture.
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;   // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    bool ok = false;
    if (bitmap != NULL) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY) != 0;
        // GDI may batch its drawing, so it has to be flushed before the bitmap's memory is read
        // directly.
        GdiFlush();
        // The bits belong to the bitmap and vanish with DeleteObject, so they are copied out
        // first. The bitmap must also be deselected before it can be deleted.
        pixels->assign((const uint32_t*)bits, (const uint32_t*)bits + width * height);
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return ok;
}

static int distinctColours(const std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> seen;
    // Looks at every 97th pixel and stops at 64 colours, which keeps the linear search short. As
    // 97 shares no factor with the width of 640, the samples drift across the columns instead of
    // repeating a few. A 640 x 480 picture gives 3168 samples.
    for (size_t i = 0; i < pixels.size() && seen.size() < 64; i += 97) {
        // The top byte of a captured pixel is not colour, so it is masked off before comparing.
        const uint32_t p = pixels[i] & 0xFFFFFFu;
        bool known = false;
        for (uint32_t s : seen) known = known || s == p;
        if (!known) seen.push_back(p);
    }
    return (int)seen.size();
}

// Handles whatever is queued and returns without waiting for more.
void pumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

uint32_t rgbFrom565(uint16_t p) {
    const uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    // Repeats each channel's top bits in its low bits so that the full range is reached: a 5-bit
    // 31 becomes 255, not 248, and 16 becomes 132.
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

HWND createSceneWindow(const char* className, const char* title, int width, int height) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = className;
    // The result is not checked: registering a class name a second time fails, but the existing
    // class still serves CreateWindowExA.
    RegisterClassA(&wc);
    RECT r = {0, 0, width, height};
    // Grows the rectangle by the frame and title bar so that the client area, which is what gets
    // captured, is exactly width x height. The left and top edges turn negative, hence the
    // subtractions below.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, r.right - r.left, r.bottom - r.top,
                           NULL, NULL, wc.hInstance, NULL);
}

// Opens a window and a device per colour format, draws the scene, saves the screen's picture.
static void renderScenes(HMODULE glide, const char* outDir) {
    SceneCalls c;
    if (!lookUpScene(glide, &c)) {
        report("scene: an export it needs is missing\n");
        return;
    }
    const int width = 640, height = 480;
    HWND window = createSceneWindow("GlideHostScene", "glide host", width, height);
    if (window == NULL) {
        report("scene: no window\n");
        return;
    }
    // Set once, before either device is opened, so both passes of the loop rely on the library
    // keeping the layout across opening and closing.
    c.vertexLayout(GR_PARAM_XY, offsetof(SceneVertex, x), GR_PARAM_ENABLE);
    c.vertexLayout(GR_PARAM_Z, offsetof(SceneVertex, z), GR_PARAM_ENABLE);
    c.vertexLayout(GR_PARAM_Q, offsetof(SceneVertex, q), GR_PARAM_ENABLE);
    c.vertexLayout(GR_PARAM_RGB, offsetof(SceneVertex, r), GR_PARAM_ENABLE);
    c.vertexLayout(GR_PARAM_A, offsetof(SceneVertex, a), GR_PARAM_ENABLE);
    const struct { GrColorFormat_t format; const char* name; } formats[] = {
        {GR_COLORFORMAT_ARGB, "argb"},
        {GR_COLORFORMAT_RGBA, "rgba"},
    };
    std::vector<uint32_t> pictures[2];
    for (int i = 0; i < 2; ++i) {
        // GR_RESOLUTION_640x480, windowed, 60 Hz, two colour buffers and one aux buffer.
        GrContext_t context = c.winOpen((FxU32)(uintptr_t)window, 0x80000007u, 0, formats[i].format, GR_ORIGIN_UPPER_LEFT, 2, 1);
        if (context == 0) {
            report("scene %s: grSstWinOpen failed\n", formats[i].name);
            continue;
        }
        drawScene(c, formats[i].format);
        // Lets the window handle its pending messages and gives the desktop 100 ms to show the
        // swapped frame before the screen is read. The capture also has to come before winClose.
        pumpMessages();
        Sleep(100);
        bool captured = captureWindow(window, &pictures[i], width, height);
        c.winClose(context);
        const int colours = captured ? distinctColours(pictures[i]) : 0;
        report("scene %s: drawn, window captured %s, %d colours in a sample of the picture%s\n", formats[i].name,
               captured ? "yes" : "no", colours, colours <= 1 ? " (blank)" : "");
        if (captured) {
            std::string path = std::string(outDir) + "\\scene_" + formats[i].name + ".bmp";
            report("scene %s: screenshot %s\n", formats[i].name, writeBmp(path, pictures[i].data(), width, height) ? "written" : "not written");
        }
    }
    // An exact comparison of all pixels. The vertex colours are the same in both passes, so a
    // difference points to the packed colours or to something else on the screen. If the first
    // open failed, its picture is empty and nothing is compared.
    if (!pictures[0].empty() && pictures[0].size() == pictures[1].size()) {
        report("scene: the two colour formats give %s pictures\n", pictures[0] == pictures[1] ? "the same" : "different");
    }
    DestroyWindow(window);
}

int main(int argc, char** argv) {
    const char* outDir = ".";
    // A final --out with no value after it is ignored, and if the option is repeated the last one
    // wins. The folder must already exist, because fopen creates none.
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "--out") == 0) {
            outDir = argv[i + 1];
        }
    }

    HMODULE glide = LoadLibraryA("glide3x.dll");
    if (glide == NULL) {
        report("glide3x.dll did not load (error %lu)\n", GetLastError());
        return 1;
    }
    report("glide3x.dll loaded: %d exports\n", countExports(glide));

    GrGlideInitProc grGlideInit = (GrGlideInitProc)GetProcAddress(glide, "_grGlideInit@0");
    GrGlideShutdownProc grGlideShutdown = (GrGlideShutdownProc)GetProcAddress(glide, "_grGlideShutdown@0");
    GuFogTableIndexToWProc guFogTableIndexToW = (GuFogTableIndexToWProc)GetProcAddress(glide, "_guFogTableIndexToW@4");
    GuFogGenerateExpProc guFogGenerateExp = (GuFogGenerateExpProc)GetProcAddress(glide, "_guFogGenerateExp@8");
    if (!grGlideInit || !grGlideShutdown || !guFogTableIndexToW || !guFogGenerateExp) {
        report("an expected export is missing\n");
        return 1;
    }

    grGlideInit();
    report("grGlideInit: done\n");
    reportBoardQueries(glide, reportLine);

    // guFogGenerateExp is given no length, so the array must hold the whole 64-entry table.
    FxU8 fog[64];
    guFogGenerateExp(fog, 0.0002f);
    report("fog table (exp, density 0.0002): W(0)=%.3f -> %u, W(32)=%.1f -> %u, W(63)=%.1f -> %u\n",
           guFogTableIndexToW(0), fog[0], guFogTableIndexToW(32), fog[32], guFogTableIndexToW(63), fog[63]);

    // Every scene has to run between grGlideInit and grGlideShutdown, while the DLL is still
    // loaded.
    renderScenes(glide, outDir);
    run3dfScene(glide, outDir, report);
    renderLfbScene(glide, outDir);
    renderDepthScene(glide, outDir);
    renderTexturedScene(glide, outDir);
    renderTBufferScene(glide, outDir);

    grGlideShutdown();
    report("grGlideShutdown: done\n");

    // Written after the shutdown so that its line is included. The message below uses printf
    // because the file is already closed by then.
    std::string path = std::string(outDir) + "\\host_report.txt";
    FILE* f = fopen(path.c_str(), "w");
    if (f != NULL) {
        fputs(gReport.c_str(), f);
        fclose(f);
        printf("report written to %s\n", path.c_str());
    }
    FreeLibrary(glide);
    return 0;
}
