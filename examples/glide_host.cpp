// A sample Glide host: loads glide3x.dll with LoadLibrary, looks its exports up by their
// decorated names as a game's import table would, initialises the library and reports.
// Usage: glide_host.exe [--out DIR]  (the report is written to DIR\host_report.txt too)
#include "glide3x.h"
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>

typedef void(GLIDE_API* GrGlideInitProc)(void);
typedef void(GLIDE_API* GrGlideShutdownProc)(void);
typedef FxFloat(GLIDE_API* GuFogTableIndexToWProc)(FxI32);
typedef void(GLIDE_API* GuFogGenerateExpProc)(FxU8*, FxFloat);

static std::string gReport;

static void report(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    fputs(line, stdout);
    gReport += line;
}

static int countExports(HMODULE module) {
    const BYTE* base = (const BYTE*)module;
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0) {
        return 0;
    }
    return (int)((const IMAGE_EXPORT_DIRECTORY*)(base + dir.VirtualAddress))->NumberOfNames;
}

int main(int argc, char** argv) {
    const char* outDir = ".";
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

    FxU8 fog[64];
    guFogGenerateExp(fog, 0.0002f);
    report("fog table (exp, density 0.0002): W(0)=%.3f -> %u, W(32)=%.1f -> %u, W(63)=%.1f -> %u\n",
           guFogTableIndexToW(0), fog[0], guFogTableIndexToW(32), fog[32], guFogTableIndexToW(63), fog[63]);

    grGlideShutdown();
    report("grGlideShutdown: done\n");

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
