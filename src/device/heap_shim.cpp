// The compatibility layer's "EmulateHeap" hooks written into the kernel32.dll import slots of
// the loaded 3dfx OpenGL driver. The layer is loaded from the system's Windows directory only,
// and the import walk reads nothing outside the driver's image as its headers give it.
#include "device/heap_shim.h"
#include <windows.h>
#include <stdint.h>
#include <string.h>

static int32_t gEmulateHeapShimDone;

enum { SHIM_HEADER_PAGE = 4096 };

typedef ShimHookRecord* (WINAPI* GetHookApisProc)(char* commandLine, wchar_t* shimName, DWORD* count);

// Loads "<Windows directory>\AppPatch\<name>" and asks it for the "EmulateHeap" hooks. Returns
// the hooks with the library left loaded, or NULL with the library freed; *refused is 1 only
// when the library was there with its GetHookAPIs and that answered NULL.
static ShimHookRecord* loadShimHooks(const char* name, DWORD* count, int* refused) {
    static const char kAppPatch[] = "\\AppPatch\\";
    *refused = 0;
    char path[MAX_PATH];
    UINT length = GetSystemWindowsDirectoryA(path, sizeof(path));
    if (length == 0 || length + sizeof(kAppPatch) + strlen(name) > sizeof(path)) {
        return NULL;   // failed, or too long for the buffer: nothing is loaded from elsewhere
    }
    memcpy(path + length, kAppPatch, sizeof(kAppPatch));
    strcat(path, name);
    HMODULE library = LoadLibraryA(path);
    if (library == NULL) {
        return NULL;
    }
    GetHookApisProc getHookApis = (GetHookApisProc)GetProcAddress(library, "GetHookAPIs");
    ShimHookRecord* hooks = NULL;
    if (getHookApis != NULL) {
        char commandLine[1] = {0};
        wchar_t shimName[] = L"EmulateHeap";
        *count = 0;
        hooks = getHookApis(commandLine, shimName, count);
        *refused = hooks == NULL;
    }
    if (hooks == NULL) {
        FreeLibrary(library);
    }
    return hooks;
}

// 1 when size bytes at rva lie inside an image of imageSize bytes.
static int insideImage(uint32_t rva, uint32_t size, uint32_t imageSize) {
    return rva < imageSize && size <= imageSize - rva;
}

// 1 when a NUL-terminated name starts at rva and ends inside the image.
static int nameInsideImage(const uint8_t* module, uint32_t rva, uint32_t imageSize) {
    return rva != 0 && rva < imageSize && memchr(module + rva, 0, imageSize - rva) != NULL;
}

// Writes value into one import slot, opening its pages for the write and closing them again.
static void writeImportSlot(uint32_t* slot, ShimHookRecord* hook) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(slot, &region, sizeof(region)) != sizeof(region)) {
        return;
    }
    DWORD oldProtect;
    if (!VirtualProtect(region.BaseAddress, region.RegionSize, PAGE_EXECUTE_READWRITE, &oldProtect)) {
        return;   // the slot stays as it is
    }
    hook->previous = (void*)(uintptr_t)*slot;
    *slot = (uint32_t)(uintptr_t)hook->replacement;
    DWORD ignored;
    VirtualProtect(region.BaseAddress, region.RegionSize, oldProtect, &ignored);
}

int shimPatchImports(const uint8_t* module, ShimHookRecord* hooks, uint32_t count) {
    // The headers, each part checked against what precedes it, then against SizeOfImage.
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)module;
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < (LONG)sizeof(IMAGE_DOS_HEADER) ||
        dos->e_lfanew > SHIM_HEADER_PAGE - (LONG)sizeof(IMAGE_NT_HEADERS32)) {
        return 0;   // the NT headers must lie in the first page, which every image maps
    }
    const IMAGE_NT_HEADERS32* nt = (const IMAGE_NT_HEADERS32*)(module + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        return 0;
    }
    const uint32_t imageSize = nt->OptionalHeader.SizeOfImage;
    if (!insideImage((uint32_t)dos->e_lfanew, sizeof(IMAGE_NT_HEADERS32), imageSize) ||
        nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT) {
        return 0;
    }
    const uint32_t importRva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;

    // The descriptors, up to the one whose first word is 0 or the end of the image.
    const IMAGE_IMPORT_DESCRIPTOR* kernel = NULL;
    for (uint32_t at = importRva; insideImage(at, sizeof(IMAGE_IMPORT_DESCRIPTOR), imageSize);
         at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const IMAGE_IMPORT_DESCRIPTOR* d = (const IMAGE_IMPORT_DESCRIPTOR*)(module + at);
        if (d->OriginalFirstThunk == 0) {
            break;
        }
        if (nameInsideImage(module, d->Name, imageSize) && lstrcmpiA((const char*)module + d->Name, "kernel32.dll") == 0) {
            kernel = d;
            break;
        }
    }
    if (kernel == NULL) {
        return 0;
    }

    // The name table and the address table side by side, until the name table's 0.
    uint32_t names = kernel->OriginalFirstThunk;
    uint32_t slots = kernel->FirstThunk;
    for (;; names += 4, slots += 4) {
        if (!insideImage(names, 4, imageSize) || !insideImage(slots, 4, imageSize)) {
            return 1;   // the tables run to the image's end: the walk ends there
        }
        const uint32_t entry = *(const uint32_t*)(module + names);
        if (entry == 0) {
            return 1;
        }
        if ((entry & IMAGE_ORDINAL_FLAG32) != 0 || entry > imageSize - 2 ||
            !nameInsideImage(module, entry + 2, imageSize)) {
            continue;   // imported by ordinal, or a name that is not there
        }
        const char* imported = (const char*)module + entry + 2;   // after the 2-byte hint
        for (uint32_t h = 0; h < count; ++h) {
            if (hooks[h].name != NULL && strcmp(imported, hooks[h].name) == 0) {
                writeImportSlot((uint32_t*)(module + slots), &hooks[h]);
            }
        }
    }
}

void installEmulateHeapShim() {
    OSVERSIONINFOA version;
    memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    HMODULE driver = GetModuleHandleA("3dfxvgl.dll");
    if (driver == NULL || version.dwMajorVersion == 4 || gEmulateHeapShimDone == 1) {
        return;
    }
    // AcGenral.dll is asked only when AcLayers.dll is there and has no hooks to give.
    DWORD count = 0;
    int refused = 0;
    ShimHookRecord* hooks = loadShimHooks("AcLayers.dll", &count, &refused);
    if (hooks == NULL && refused) {
        hooks = loadShimHooks("AcGenral.dll", &count, &refused);
    }
    if (hooks == NULL) {
        return;
    }
    if (shimPatchImports((const uint8_t*)driver, hooks, count)) {
        gEmulateHeapShimDone = 1;
    }
}
