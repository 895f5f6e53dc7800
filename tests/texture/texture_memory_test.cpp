// The texture-record table's bounds and reset, and the lazily made texture memory.
#include "texture/texture_memory.h"
#include <gtest/gtest.h>
#include <vector>

// Checks a table of record pointers indexed by texture address, and the zero-filled byte block
// that covers the same address range. Stored pointers are read back by direct lookup, by an
// ordered walk and by a next-index search. The table is shared state that outlives a test, so both
// table tests empty it before they end.
TEST(TexRecordTable, BoundsAndReset) {
    static char a[4], b[4];
    EXPECT_EQ(texRecordStore(-1, (TexRecord*)a), 0);
    EXPECT_EQ(texRecordStore(TEX_ADDRESS_SPACE, (TexRecord*)a), 0);
    EXPECT_EQ(texRecordAt(-1), nullptr);
    EXPECT_EQ(texRecordAt(TEX_ADDRESS_SPACE), nullptr);
    EXPECT_EQ(texRecordAt(INT64_MAX), nullptr);

    // The arrays only lend two distinct addresses; the test compares pointers and reads no record
    // through them.
    ASSERT_EQ(texRecordStore(0, (TexRecord*)a), 1);
    ASSERT_EQ(texRecordStore(TEX_ADDRESS_SPACE - 1, (TexRecord*)b), 1);
    EXPECT_EQ(texRecordAt(0), (TexRecord*)a);
    EXPECT_EQ(texRecordAt(TEX_ADDRESS_SPACE - 1), (TexRecord*)b);
    EXPECT_EQ(texRecordAt(1), nullptr);

    std::vector<int64_t> seen;
    texRecordForEach([](int64_t index, TexRecord*, void* ctx) {
        static_cast<std::vector<int64_t>*>(ctx)->push_back(index);
    }, &seen);
    EXPECT_EQ(seen, (std::vector<int64_t>{0, TEX_ADDRESS_SPACE - 1}));

    texRecordTableReset();
    EXPECT_EQ(texRecordAt(0), nullptr);
    EXPECT_EQ(texRecordAt(TEX_ADDRESS_SPACE - 1), nullptr);
    EXPECT_EQ(texRecordStore(5, nullptr), 1);   // storing NULL into an empty chunk makes nothing
}

TEST(TexMemory, SpansTheAddressSpaceAndStartsZero) {
    uint8_t* m = texMemory();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, texMemory());
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[TEX_ADDRESS_SPACE - 1], 0);
    m[TEX_ADDRESS_SPACE - 1] = 7;
    EXPECT_EQ(texMemory()[TEX_ADDRESS_SPACE - 1], 7);
}

TEST(TexRecordTable, IndexFollowsStoresAndRemovals) {
    static char a[4];
    texRecordTableReset();
    EXPECT_EQ(texRecordNextIndex(0), -1);
    // The higher index goes in first, so the ascending answers below cannot come from insertion
    // order.
    ASSERT_EQ(texRecordStore(70000, (TexRecord*)a), 1);   // second chunk
    ASSERT_EQ(texRecordStore(5, (TexRecord*)a), 1);
    // A start below zero counts as the beginning, and the start itself is included: 5 finds 5, 6
    // moves on to 70000.
    EXPECT_EQ(texRecordNextIndex(-100), 5);
    EXPECT_EQ(texRecordNextIndex(5), 5);
    EXPECT_EQ(texRecordNextIndex(6), 70000);
    EXPECT_EQ(texRecordNextIndex(70001), -1);
    ASSERT_EQ(texRecordStore(5, nullptr), 1);
    EXPECT_EQ(texRecordNextIndex(0), 70000);
    texRecordTableReset();
    EXPECT_EQ(texRecordNextIndex(0), -1);
}
