// The vertex-array walk through its test seam: for every mode, count and held state, which
// vertices each point, line and triangle gets and what is held afterwards, in both the pointer
// and the contiguous form; and the arrays that are refused.
#include "device/device.h"
#include "glide_exports.h"
#include "render/draw.h"
#include "render/vertex_array.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Vertex k of the array is &gVertices[k]; the held vertex of an earlier call is &gEarlier.
const int kStride = 16;
uint8_t gVertices[16][kStride];
uint8_t gEarlier[kStride];
std::string gDrawn;

std::string nameOf(const void* v) {
    if (v == gEarlier) {
        return "h";
    }
    const int k = (int)(((const uint8_t*)v - &gVertices[0][0]) / kStride);
    return std::to_string(k);
}

void record(int count, const void* a, const void* b, const void* c) {
    const void* v[3] = {a, b, c};
    gDrawn += "(";
    for (int i = 0; i < count; ++i) {
        gDrawn += (i > 0 ? "," : "") + nameOf(v[i]);
    }
    gDrawn += ")";
}

std::string held() {
    std::string s = std::to_string(gHeldVertexCount) + ":";
    for (uint32_t i = 0; i < gHeldVertexCount && i < 2; ++i) {
        s += (i > 0 ? "," : "") + nameOf(gHeldVertices[i]);
    }
    return s;
}

enum Before { NOTHING, ONE_HELD, TWO_HELD };

struct Case {
    uint32_t mode, count;
    Before before;
    const char* drawn;
    const char* heldAfter;   // NULL: unchanged
};

const Case kCases[] = {
    {GR_POINTS, 3, NOTHING, "(0)(1)(2)", NULL},
    {GR_LINE_STRIP, 1, NOTHING, "", NULL},
    {GR_LINE_STRIP, 4, NOTHING, "(0,1)(1,2)(2,3)", NULL},
    {GR_LINES, 5, NOTHING, "(0,1)(2,3)", NULL},
    {GR_LINES, 1, NOTHING, "", NULL},
    {GR_POLYGON, 2, NOTHING, "", NULL},
    {GR_POLYGON, 5, NOTHING, "(0,1,2)(0,2,3)(0,3,4)", NULL},
    {9, 4, NOTHING, "(0,1,2)(0,2,3)", NULL},
    {0xFFFFFFFFu, 3, NOTHING, "(0,1,2)", NULL},
    {GR_TRIANGLES, 7, NOTHING, "(0,1,2)(3,4,5)", NULL},
    {GR_TRIANGLES, 2, NOTHING, "", NULL},
    {GR_TRIANGLE_STRIP, 5, NOTHING, "(0,1,2)(2,1,3)(2,3,4)", "2:3,4"},
    {GR_TRIANGLE_STRIP, 1, TWO_HELD, "", "1:0"},
    {GR_TRIANGLE_STRIP, 2, NOTHING, "", "2:0,1"},
    {GR_TRIANGLE_FAN, 4, NOTHING, "(0,1,2)(0,2,3)", "2:0,3"},
    {GR_TRIANGLE_FAN, 1, NOTHING, "", "1:0"},
    {GR_TRIANGLE_FAN, 2, ONE_HELD, "", "2:0,1"},
    // Continued after a strip or fan that held h (one vertex) or h, h (two).
    {GR_TRIANGLE_STRIP_CONTINUE, 3, ONE_HELD, "(h,0,1)(0,1,2)", "2:1,2"},
    {GR_TRIANGLE_STRIP_CONTINUE, 1, ONE_HELD, "", "2:h,0"},
    {GR_TRIANGLE_STRIP_CONTINUE, 2, TWO_HELD, "(h,h,0)(h,0,1)", "2:0,1"},
    {GR_TRIANGLE_FAN_CONTINUE, 3, ONE_HELD, "(h,0,1)(h,1,2)", "2:h,2"},
    {GR_TRIANGLE_FAN_CONTINUE, 2, TWO_HELD, "(h,h,0)(h,0,1)", "2:h,1"},
    {GR_TRIANGLE_STRIP_CONTINUE, 3, NOTHING, "", NULL},
    {GR_TRIANGLE_FAN_CONTINUE, 3, NOTHING, "", NULL},
};

class VertexArray : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        gVertexArrayPrimitiveHook = record;
        gDrawn.clear();
    }
    void TearDown() override { gVertexArrayPrimitiveHook = NULL; }
};

void holdBefore(Before before) {
    gHeldVertexCount = before == NOTHING ? 0 : before == ONE_HELD ? 1 : 2;
    gHeldVertices[0] = gHeldVertices[1] = gEarlier;
}

TEST_P(VertexArray, DrawsAndHoldsAsTheModeSays) {
    const Case& c = GetParam();
    const void* pointers[16];
    for (int k = 0; k < 16; ++k) {
        pointers[k] = gVertices[k];
    }
    for (int form = 0; form < 2; ++form) {
        const char* name = form == 0 ? "pointer array" : "contiguous";
        holdBefore(c.before);
        const std::string heldBefore = held();
        gDrawn.clear();
        gLastDrawMode = 0xFF;
        if (form == 0) {
            grDrawVertexArray(c.mode, c.count, pointers);
        } else {
            grDrawVertexArrayContiguous(c.mode, c.count, gVertices, kStride);
        }
        EXPECT_EQ(gDrawn, c.drawn) << name;
        EXPECT_EQ(held(), c.heldAfter != NULL ? std::string(c.heldAfter) : heldBefore) << name;
        EXPECT_EQ(gLastDrawMode, c.mode) << name << ": the mode is kept for the next line";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, VertexArray, ::testing::ValuesIn(kCases));

// A strip, then its continuation, then a fan continued from the strip's held pair.
TEST_F(VertexArray, ContinuationsFollowTheLastStripOrFan) {
    grDrawVertexArrayContiguous(GR_TRIANGLE_STRIP, 5, gVertices, kStride);
    gDrawn.clear();
    grDrawVertexArrayContiguous(GR_TRIANGLE_STRIP_CONTINUE, 2, gVertices[5], kStride);
    EXPECT_EQ(gDrawn, "(3,4,5)(4,5,6)");
    EXPECT_EQ(held(), "2:5,6");
    gDrawn.clear();
    grDrawVertexArrayContiguous(GR_TRIANGLE_FAN_CONTINUE, 1, gVertices[7], kStride);
    EXPECT_EQ(gDrawn, "(5,6,7)") << "the strip's older vertex is the fan's centre";
    EXPECT_EQ(held(), "2:5,7");
}

TEST_F(VertexArray, CountZeroSetsNothing) {
    gLastDrawMode = 0xFF;
    holdBefore(TWO_HELD);
    grDrawVertexArray(GR_TRIANGLE_STRIP, 0, NULL);
    grDrawVertexArrayContiguous(GR_TRIANGLE_STRIP, 0, NULL, 0);
    EXPECT_EQ(gLastDrawMode, 0xFFu);
    EXPECT_EQ(held(), "2:h,h");
    EXPECT_EQ(gDrawn, "");
}

// Counts from 2^31, arrays that would run past the top of the address space and pointer
// arrays the process cannot read draw nothing and hold nothing new; a pointer array that runs
// into unreadable memory is walked up to there.
TEST_F(VertexArray, ArraysPastTheAddressSpaceOrUnreadableAreRefused) {
    const void* pointers[4] = {gVertices[0], gVertices[1], gVertices[2], gVertices[3]};
    struct Refused {
        const char* name;
        uint32_t mode, count;
        const void* array;
        uint32_t stride;   // 0xFFFFFFFF: the pointer form
    } refused[] = {
        {"count 2^31", GR_TRIANGLE_STRIP, 0x80000000u, gVertices, kStride},
        {"count 2^32 - 1", GR_TRIANGLE_FAN, 0xFFFFFFFFu, pointers, 0xFFFFFFFFu},
        {"stride x count past the top", GR_TRIANGLE_STRIP, 0x10000000u, gVertices, 256},
        {"pointer array past the top", GR_TRIANGLE_STRIP, 0x40000000u, pointers, 0xFFFFFFFFu},
        {"pointer array at the top", GR_TRIANGLE_STRIP, 4, (const void*)(uintptr_t)0xFFFFFFF8u, 0xFFFFFFFFu},
        {"no pointer array", GR_TRIANGLE_STRIP, 4, NULL, 0xFFFFFFFFu},
        {"a small integer for an array", GR_TRIANGLE_STRIP, 4, (const void*)(uintptr_t)0x40, 0xFFFFFFFFu},
        {"a strip of one from no array", GR_TRIANGLE_STRIP, 1, NULL, 0xFFFFFFFFu},
    };
    for (const Refused& r : refused) {
        holdBefore(TWO_HELD);
        gDrawn.clear();
        if (r.stride == 0xFFFFFFFFu) {
            grDrawVertexArray(r.mode, r.count, (void*)r.array);
        } else {
            grDrawVertexArrayContiguous(r.mode, r.count, (void*)r.array, r.stride);
        }
        EXPECT_EQ(gDrawn, "") << r.name;
        EXPECT_EQ(held(), "2:h,h") << r.name;
        EXPECT_EQ(gLastDrawMode, r.mode) << r.name;
    }
    // Six pointers whose last two lie on a page the process cannot read.
    uint8_t* pages = (uint8_t*)VirtualAlloc(NULL, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(pages, nullptr);
    const void** tail = (const void**)(pages + 4096 - 4 * sizeof(void*));
    for (int k = 0; k < 4; ++k) {
        tail[k] = gVertices[k];
    }
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
    gDrawn.clear();
    grDrawVertexArray(GR_TRIANGLE_STRIP, 6, tail);
    EXPECT_EQ(gDrawn, "(0,1,2)(2,1,3)");
    EXPECT_EQ(held(), "2:2,3") << "held as the last triangle drawn left it";
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST(VertexArrayNoDevice, NothingIsReadOrDrawn) {
    ASSERT_EQ(gDevice, (IDirect3DDevice9*)NULL);
    holdBefore(TWO_HELD);
    // Pointers that would fault if they were followed.
    grDrawVertexArray(GR_TRIANGLE_STRIP, 3, (void*)(uintptr_t)0x40);
    grDrawVertexArrayContiguous(GR_TRIANGLE_STRIP, 3, (void*)(uintptr_t)0x40, 16);
    grDrawVertexArrayContiguous(GR_POINTS, 3, (void*)(uintptr_t)0x40, 16);
    EXPECT_EQ(held(), "2:h,h");
}

}  // namespace
