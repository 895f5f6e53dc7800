// grGlideInit's name handling (directory removal, byte mapping, pattern matching) and the
// recursive API lock.
#include "device/api.h"
#include "glide_exports.h"
#include "texture/tex_record.h"
#include "texture/texture_memory.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <string>

TEST(ModuleName, DirectoryRemoval) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"C:\\Games\\Quake3\\Quake3.exe", "Quake3.exe"},
        {"game.exe", "game.exe"},                 // no '\': the whole name
        {"\\game.exe", "\\game.exe"},             // index 0 is never examined
        {"a\\b.exe", "b.exe"},
        {"dir\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buf[64];
        strcpy(buf, c.in);
        stripModuleDirectory(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST(ModuleName, MappingIsByteForByte) {
    char buf[32];
    strcpy(buf, "QUAKE3.EXE");
    mapModuleName(buf, gAppNameMap);
    EXPECT_STREQ(buf, "quake3.exe");

    // Bytes of 128 and above index the upper half of the map.
    uint32_t map[256];
    for (int i = 0; i < 256; ++i) map[i] = (uint32_t)i;
    map[0xC4] = 'x' | 0xFFFFFF00u;   // only the low byte counts
    map['!'] = 0x100;                // low byte 0: the name ends here
    strcpy(buf, "a\xC4" "b!cd");
    mapModuleName(buf, map);
    EXPECT_EQ(std::string(buf), "axb");
    EXPECT_EQ(buf[4], 'c');          // bytes after the end are left as they were
    EXPECT_EQ(buf[5], 'd');
}

TEST(ModuleName, SwitchesBySubstring) {
    struct Case { const char* name; int flag1, string0, string1; } cases[] = {
        {"notepad.exe", 0, 0, 0},
        {"diablo ii.exe", 1, 0, 0},
        {"mydiablo ii launcher.exe", 1, 0, 0},
        {"quake3.exe", 0, 1, 0},
        {"unreal.exe", 0, 0, 1},
        {"unrealquake3.exe", 0, 1, 1},
    };
    for (const Case& c : cases) {
        gAppFlags[3] = 7;   // every flag entry is reset first
        matchAppSwitches(c.name);
        EXPECT_EQ(gAppFlags[1], c.flag1) << c.name;
        EXPECT_EQ(gAppFlags[3], 0) << c.name;
        EXPECT_EQ(gAppStringFlags[0], c.string0) << c.name;
        EXPECT_EQ(gAppStringFlags[1], c.string1) << c.name;
    }
}

TEST(GlideInit, ResetsSwitchesAndTables) {
    TexRecord* record = (TexRecord*)calloc(1, sizeof(TexRecord));   // grGlideInit frees it
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(texRecordStore(12345, record), 1);
    ASSERT_EQ(texRecordAt(12345), record);
    gTextureUMA = 1;
    gHostMode = 2;
    grGlideInit();
    EXPECT_EQ(texRecordAt(12345), nullptr);
    EXPECT_EQ(gTextureUMA, 0);
    EXPECT_EQ(gHostMode, 0);            // no OpenGL driver in this process
    EXPECT_STREQ(gModuleName, "device_tests.exe");
}

TEST(ApiLock, IsRecursive) {
    apiEnter("outer()");
    apiEnter("inner()");
    guEncodeRLE16(NULL, NULL, 0, 0);   // an export inside another does not deadlock
    apiLeave();
    apiLeave();
    EXPECT_TRUE(TryEnterCriticalSection(&gApiLock));
    LeaveCriticalSection(&gApiLock);
}

struct HolderContext {
    HANDLE held, release;
};

static DWORD WINAPI holdLock(LPVOID p) {
    HolderContext* c = (HolderContext*)p;
    apiEnter("holder()");
    SetEvent(c->held);
    WaitForSingleObject(c->release, 10000);
    apiLeave();
    return 0;
}

TEST(ApiLock, SstSelectNeverWaits) {
    HANDLE held = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE release = CreateEventA(NULL, TRUE, FALSE, NULL);
    HolderContext ctx = {held, release};
    HANDLE holder = CreateThread(NULL, 0, holdLock, &ctx, 0, NULL);
    ASSERT_EQ(WaitForSingleObject(held, 5000), WAIT_OBJECT_0);
    grSstSelect(0);   // returns at once although another thread holds the lock
    EXPECT_FALSE(TryEnterCriticalSection(&gApiLock));
    SetEvent(release);
    WaitForSingleObject(holder, 5000);
    CloseHandle(holder);
    CloseHandle(held);
    CloseHandle(release);
}
