// The fog-table generators through the DLL with tables a game should not have passed: null,
// small integers, freed, read-only and no-access memory, and a table cut short by the page
// after it. Nothing is written (not even the part that could be) and nothing faults, before
// an open and with a device; a good table is still filled.
#include "glide_dll.h"
#include "test_window.h"
#include <string.h>
#include <vector>

namespace {

typedef void(GLIDE_API* GrGlideInit)(void);
typedef FxBool(GLIDE_API* GrSstWinOpen)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                        GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* GrSstWinClose)(GrContext_t);
typedef void(GLIDE_API* FogLinear)(GrFog_t*, FxFloat, FxFloat);
typedef void(GLIDE_API* FogExp)(GrFog_t*, FxFloat);

const DWORD kPage = 4096;

// Two pages: the first read-write and filled with 0xA5, the second with the given protection.
struct TwoPages {
    uint8_t* base;
    explicit TwoPages(DWORD secondProtect) {
        base = (uint8_t*)VirtualAlloc(NULL, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (base != NULL) {
            memset(base, 0xA5, 2 * kPage);
            DWORD old;
            VirtualProtect(base + kPage, kPage, secondProtect, &old);
        }
    }
    ~TwoPages() {
        if (base != NULL) VirtualFree(base, 0, MEM_RELEASE);
    }
    bool untouched() const {
        for (DWORD i = 0; i < kPage; ++i) {
            if (base[i] != 0xA5) return false;
        }
        return true;
    }
};

class FogTables : public ::testing::Test {
protected:
    void SetUp() override {
        init = glideProc<GrGlideInit>("_grGlideInit@0");
        open = glideProc<GrSstWinOpen>("_grSstWinOpen@28");
        close = glideProc<GrSstWinClose>("_grSstWinClose@4");
        linear = glideProc<FogLinear>("_guFogGenerateLinear@12");
        exp1 = glideProc<FogExp>("_guFogGenerateExp@8");
        exp2 = glideProc<FogExp>("_guFogGenerateExp2@8");
        ASSERT_TRUE(init && open && close && linear && exp1 && exp2);
        init();
    }
    void TearDown() override { close(0); }
    void generateAll(GrFog_t* table) {
        linear(table, 0.0f, 65535.0f);
        exp1(table, 0.0005f);
        exp2(table, 0.0005f);
    }
    // Every bad table, then a good one, which all three generators still fill.
    void badTablesWriteNothing() {
        GrFog_t* const constants[] = {NULL, (GrFog_t*)(uintptr_t)0x10, (GrFog_t*)(uintptr_t)0xFFF,
                                      (GrFog_t*)(uintptr_t)0xFFFFFFF0u};
        for (GrFog_t* table : constants) generateAll(table);

        uint8_t* freed = (uint8_t*)VirtualAlloc(NULL, kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        ASSERT_NE(freed, (uint8_t*)NULL);
        VirtualFree(freed, 0, MEM_RELEASE);
        generateAll(freed);

        const DWORD protections[] = {PAGE_READONLY, PAGE_NOACCESS, PAGE_READWRITE | PAGE_GUARD, PAGE_EXECUTE_READ};
        for (DWORD protect : protections) {
            TwoPages pages(protect);
            ASSERT_NE(pages.base, (uint8_t*)NULL);
            generateAll(pages.base + kPage);        // the whole table in the protected page
            generateAll(pages.base + kPage - 32);   // 32 bytes before it, 32 in it
            EXPECT_TRUE(pages.untouched()) << "protection " << std::hex << protect;
            DWORD old;
            VirtualProtect(pages.base + kPage, kPage, PAGE_READWRITE, &old);
            for (DWORD i = kPage; i < 2 * kPage; ++i) {
                if (pages.base[i] != 0xA5) {
                    ADD_FAILURE() << "protection " << std::hex << protect << ": byte " << i << " written";
                    break;
                }
            }
        }

        std::vector<GrFog_t> good(66, 0xAB);
        linear(&good[1], 0.0f, 65535.0f);
        EXPECT_EQ(good[1 + 63], 204);
        EXPECT_EQ(good[0], 0xAB);
        EXPECT_EQ(good[65], 0xAB);
        TwoPages edge(PAGE_NOACCESS);   // a table that ends exactly at an unreadable page
        exp1(edge.base + kPage - 64, 0.0005f);
        EXPECT_GE(edge.base[kPage - 1], 254);
    }
    GrGlideInit init = nullptr;
    GrSstWinOpen open = nullptr;
    GrSstWinClose close = nullptr;
    FogLinear linear = nullptr;
    FogExp exp1 = nullptr, exp2 = nullptr;
};

TEST_F(FogTables, BadTablesBeforeAnOpen) {
    badTablesWriteNothing();
}

TEST_F(FogTables, BadTablesWithADevice) {
    ASSERT_EQ(open((FxU32)(uintptr_t)sharedTestWindow(), 0x80000007u, 0, 0, 0, 2, 1), FXTRUE);
    badTablesWriteNothing();
}

}  // namespace
