// The heap shim: the compatibility layer's hooks written into a stand-in OpenGL driver's
// kernel32.dll import slots (the layer loaded from the Windows directory's AppPatch folder,
// AcGenral.dll after AcLayers.dll refuses, once per process), and the import walk over crafted
// images that end at an inaccessible page.
#include "device/heap_shim.h"
#include "guard_pages.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <string>

namespace {

struct FakeShimState {
    LONG getHookCalls;
    char commandLine[64];
    WCHAR shimName[32];
    LONG heapAllocCalls;
    ShimHookRecord hooks[4];
};

std::string programDirectory() {
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, sizeof(path));
    std::string s = path;
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string appPatchDirectory() {
    char windows[MAX_PATH];
    GetSystemWindowsDirectoryA(windows, sizeof(windows));
    return std::string(windows) + "\\AppPatch\\";
}

FakeShimState* layerState(const char* name) {
    HMODULE layer = GetModuleHandleA(name);
    typedef FakeShimState* (*StateProc)();
    StateProc proc = layer != NULL ? (StateProc)GetProcAddress(layer, "fakeShimState") : NULL;
    return proc != NULL ? proc() : NULL;
}

}  // namespace

TEST(EmulateHeapShim, HooksTheDriversImportsOnce) {
    const std::string fakes = programDirectory() + "shimfakes\\";
    const std::string appPatch = appPatchDirectory();
    CreateDirectoryA(appPatch.c_str(), NULL);
    for (const char* layer : {"AcLayers.dll", "AcGenral.dll"}) {
        ASSERT_TRUE(CopyFileA((fakes + layer).c_str(), (appPatch + layer).c_str(), FALSE)) << layer;
    }

    // Without the driver in the process nothing is loaded.
    SetEnvironmentVariableA("FAKE_SHIM_REFUSE", NULL);
    installEmulateHeapShim();
    EXPECT_EQ(GetModuleHandleA("AcLayers.dll"), nullptr);

    HMODULE driver = LoadLibraryA((fakes + "3dfxvgl.dll").c_str());
    ASSERT_NE(driver, nullptr);
    typedef DWORD (*TickProc)();
    typedef void* (*AllocProc)(SIZE_T);
    typedef BOOL (*FreeProc)(void*);
    TickProc driverTick = (TickProc)GetProcAddress(driver, "vglTickCount");
    AllocProc driverAlloc = (AllocProc)GetProcAddress(driver, "vglHeapAlloc");
    FreeProc driverFree = (FreeProc)GetProcAddress(driver, "vglHeapFree");
    ASSERT_TRUE(driverTick && driverAlloc && driverFree);

    // Both layers refuse: both are freed and nothing is patched; the next query tries again.
    SetEnvironmentVariableA("FAKE_SHIM_REFUSE", "AcLayers.dll AcGenral.dll");
    installEmulateHeapShim();
    EXPECT_EQ(GetModuleHandleA("AcLayers.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("AcGenral.dll"), nullptr);
    EXPECT_NE(driverTick(), 0x7E57u);

    // Without AcLayers.dll the search ends there: AcGenral.dll, willing as it is, is not asked.
    SetEnvironmentVariableA("FAKE_SHIM_REFUSE", NULL);
    ASSERT_TRUE(DeleteFileA((appPatch + "AcLayers.dll").c_str()));
    installEmulateHeapShim();
    EXPECT_EQ(GetModuleHandleA("AcGenral.dll"), nullptr);
    EXPECT_NE(driverTick(), 0x7E57u);
    ASSERT_TRUE(CopyFileA((fakes + "AcLayers.dll").c_str(), (appPatch + "AcLayers.dll").c_str(), FALSE));

    // AcLayers refuses, AcGenral delivers: it stays loaded and its hooks are in the slots. The
    // layer comes from the system's Windows directory whatever %windir% says.
    SetEnvironmentVariableA("FAKE_SHIM_REFUSE", "AcLayers.dll");
    char windir[MAX_PATH] = "";
    GetEnvironmentVariableA("windir", windir, sizeof(windir));
    SetEnvironmentVariableA("windir", "C:\\nowhere");
    installEmulateHeapShim();
    SetEnvironmentVariableA("windir", windir);
    EXPECT_EQ(GetModuleHandleA("AcLayers.dll"), nullptr);
    FakeShimState* state = layerState("AcGenral.dll");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getHookCalls, 1);
    EXPECT_STREQ(state->commandLine, "");
    EXPECT_STREQ(state->shimName, L"EmulateHeap");

    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    EXPECT_EQ(state->hooks[0].previous, (void*)GetProcAddress(kernel, "GetTickCount"));
    EXPECT_EQ(state->hooks[1].previous, (void*)GetProcAddress(kernel, "HeapAlloc"));
    EXPECT_EQ(state->hooks[2].previous, nullptr);   // no import of that name
    EXPECT_EQ(state->hooks[3].previous, nullptr);   // no name
    EXPECT_EQ(driverTick(), 0x7E57u);
    void* block = driverAlloc(64);                   // through the hook to the real HeapAlloc
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(state->heapAllocCalls, 1);
    EXPECT_TRUE(driverFree(block));

    // The slots' pages are back to their old protection.
    const IMAGE_NT_HEADERS32* nt = (const IMAGE_NT_HEADERS32*)((const uint8_t*)driver + ((const IMAGE_DOS_HEADER*)driver)->e_lfanew);
    const DWORD iat = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT].VirtualAddress;
    ASSERT_NE(iat, 0u);
    MEMORY_BASIC_INFORMATION slots;
    ASSERT_EQ(VirtualQuery((const uint8_t*)driver + iat, &slots, sizeof(slots)), sizeof(slots));
    EXPECT_NE(slots.Protect, (DWORD)PAGE_EXECUTE_READWRITE);

    // Done once: a second query neither asks the layer again nor rewrites a slot.
    state->hooks[0].previous = (void*)0x1234;
    installEmulateHeapShim();
    EXPECT_EQ(state->getHookCalls, 1);
    EXPECT_EQ(state->hooks[0].previous, (void*)0x1234);
    EXPECT_EQ(driverTick(), 0x7E57u);

    // The stand-ins leave the Windows directory as they found it (the driver goes first: its
    // slots point into the layer).
    FreeLibrary(driver);
    FreeLibrary(GetModuleHandleA("AcGenral.dll"));
    for (const char* layer : {"AcLayers.dll", "AcGenral.dll"}) {
        EXPECT_TRUE(DeleteFileA((appPatch + layer).c_str())) << layer;
    }
}

namespace {

// A crafted image of `size` bytes at `image`: DOS and NT headers, a user32.dll descriptor and a
// kernel32.dll descriptor whose name table holds HeapAlloc, an ordinal, a name beyond the image,
// a name without its NUL at the image's end, GetTickCount, then 0. Writes nothing past size.
enum { kImportDir = 0x200, kUserNames = 0x500, kUserSlots = 0x540, kKernelNames = 0x600, kKernelSlots = 0x640 };

void put32(uint8_t* image, uint32_t size, uint32_t at, uint32_t value) {
    if (at + 4 <= size) {
        memcpy(image + at, &value, 4);
    }
}

void putText(uint8_t* image, uint32_t size, uint32_t at, const char* text) {
    for (size_t i = 0; i <= strlen(text) && at + i < size; ++i) {
        image[at + i] = (uint8_t)text[i];
    }
}

void buildImage(uint8_t* image, uint32_t size, uint32_t sizeOfImage) {
    memset(image, 0, size);
    IMAGE_DOS_HEADER dos = {};
    dos.e_magic = IMAGE_DOS_SIGNATURE;
    dos.e_lfanew = 0x80;
    memcpy(image, &dos, sizeof(dos));
    IMAGE_NT_HEADERS32 nt = {};
    nt.Signature = IMAGE_NT_SIGNATURE;
    nt.FileHeader.Machine = IMAGE_FILE_MACHINE_I386;
    nt.OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    nt.OptionalHeader.SizeOfImage = sizeOfImage;
    nt.OptionalHeader.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress = kImportDir;
    nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].Size = 60;
    memcpy(image + 0x80, &nt, sizeof(nt));

    const uint32_t descriptors[2][3] = {{kUserNames, 0x400, kUserSlots}, {kKernelNames, 0x410, kKernelSlots}};
    for (int d = 0; d < 2; ++d) {
        put32(image, size, kImportDir + d * 20, descriptors[d][0]);
        put32(image, size, kImportDir + d * 20 + 12, descriptors[d][1]);
        put32(image, size, kImportDir + d * 20 + 16, descriptors[d][2]);
    }
    putText(image, size, 0x400, "USER32.dll");
    putText(image, size, 0x410, "KERNEL32.dll");
    putText(image, size, 0x702, "HeapAlloc");
    putText(image, size, 0x722, "GetTickCount");
    put32(image, size, kUserNames, 0x700);
    put32(image, size, kUserSlots, 0x5555);
    const uint32_t names[] = {0x700, 0x80000010, 0x7FFFFFF0, size - 6, 0x720, 0};
    for (uint32_t i = 0; i < 6; ++i) {
        put32(image, size, kKernelNames + i * 4, names[i]);
        put32(image, size, kKernelSlots + i * 4, names[i] == 0 ? 0 : 0x1111 * (i + 1));
    }
    memset(image + size - 4, 'x', 4);   // a name that runs into the image's end
}

uint32_t slotAt(const uint8_t* image, uint32_t at) {
    uint32_t v;
    memcpy(&v, image + at, 4);
    return v;
}

}  // namespace

TEST(EmulateHeapShim, ImportWalkOverCraftedImages) {
    const uint32_t size = 8192;
    uint8_t* image = guardedAlloc(size);
    ASSERT_NE(image, nullptr);

    // The whole walk: every record of a matching name is written in turn (both HeapAlloc
    // records, the second seeing the first's replacement), ordinals and names outside the image
    // are passed over, user32.dll's slot is left alone.
    buildImage(image, size, size);
    ShimHookRecord hooks[5] = {};
    hooks[0].name = "HeapAlloc";
    hooks[0].replacement = (void*)0xA1;
    hooks[1].name = "GetTickCount";
    hooks[1].replacement = (void*)0xA2;
    hooks[2].name = "HeapAlloc";
    hooks[2].replacement = (void*)0xA3;
    hooks[3].name = "HeapWalk";
    hooks[3].replacement = (void*)0xA4;
    hooks[4].name = NULL;
    hooks[4].replacement = (void*)0xA5;
    EXPECT_EQ(shimPatchImports(image, hooks, 5), 1);
    EXPECT_EQ(slotAt(image, kKernelSlots), 0xA3u);
    EXPECT_EQ(hooks[0].previous, (void*)0x1111);
    EXPECT_EQ(hooks[2].previous, (void*)0xA1);
    EXPECT_EQ(slotAt(image, kKernelSlots + 4), 0x2222u);
    EXPECT_EQ(slotAt(image, kKernelSlots + 8), 0x3333u);
    EXPECT_EQ(slotAt(image, kKernelSlots + 12), 0x4444u);
    EXPECT_EQ(slotAt(image, kKernelSlots + 16), 0xA2u);
    EXPECT_EQ(hooks[1].previous, (void*)0x5555);
    EXPECT_EQ(hooks[3].previous, nullptr);
    EXPECT_EQ(slotAt(image, kUserSlots), 0x5555u);
    guardedFree(image);

    // Damaged headers and tables: nothing is written and nothing outside the image is read.
    struct Damage {
        const char* what;
        uint32_t sizeOfImage;                       // the image ends at the inaccessible page
        void (*spoil)(uint8_t* image, uint32_t size);
        int walked;   // 1 when the walk ends at the image's end rather than refusing
    };
    const Damage damages[] = {
        {"descriptor list straddles the end", 8192,
         [](uint8_t* m, uint32_t s) { put32(m, s, 0x80 + 0x80, s - 10); }, 0},
        {"no list end before the image's end", 0x228,
         [](uint8_t* m, uint32_t s) { memset(m + kImportDir + 20, 0x01, s - kImportDir - 20); }, 0},
        {"kernel32 name without its NUL", 0x41A,
         [](uint8_t* m, uint32_t s) { memset(m + 0x410, 'k', s - 0x410); }, 0},
        {"NT headers past the first page", 8192,
         [](uint8_t* m, uint32_t s) { ((IMAGE_DOS_HEADER*)m)->e_lfanew = 4000; }, 0},
        {"not a PE image", 8192, [](uint8_t* m, uint32_t s) { m[0] = 'Z'; }, 0},
        {"import directory missing", 8192,
         [](uint8_t* m, uint32_t s) { ((IMAGE_NT_HEADERS32*)(m + 0x80))->OptionalHeader.NumberOfRvaAndSizes = 1; }, 0},
        {"slot table cut by the image's end", 0x644, [](uint8_t*, uint32_t) {}, 1},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        image = guardedAlloc(d.sizeOfImage);
        ASSERT_NE(image, nullptr);
        buildImage(image, d.sizeOfImage, d.sizeOfImage);
        d.spoil(image, d.sizeOfImage);
        ShimHookRecord hook = {};
        hook.name = "HeapAlloc";
        hook.replacement = (void*)0xA1;
        EXPECT_EQ(shimPatchImports(image, &hook, 1), d.walked);
        EXPECT_EQ(hook.previous, nullptr);
        guardedFree(image);
    }
}
