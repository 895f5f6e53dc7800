// The texture-record table is two-level: 64 Ki pointers a chunk, chunks allocated on first store
// and freed when the table is emptied, so an empty table costs a few kilobytes and emptying it
// touches only the chunks in use. An ordered index of the occupied entries lets the download's
// eviction and the whole-table passes visit records instead of addresses. Texture memory is
// reserved and committed on first use and given back when the library unloads.
#include "texture/texture_memory.h"
#include <windows.h>
#include <string.h>
#include <set>

enum {
    CHUNK_SHIFT = 16,
    CHUNK_SIZE = 1 << CHUNK_SHIFT,
    CHUNK_COUNT = (TEX_ADDRESS_SPACE + CHUNK_SIZE - 1) / CHUNK_SIZE,
};

static TexRecord** gTexRecordChunks[CHUNK_COUNT];
static uint8_t* gTexMemory;
static std::set<int64_t> gTexRecordIndexes;   // flat indexes whose entry is not NULL

TexRecord* gTexVariantRing[TEX_VARIANT_RING_SLOTS];
uint32_t gTexVariantRingNext;

TexRecord* texRecordAt(int64_t flatIndex) {
    if (flatIndex < 0 || flatIndex >= TEX_ADDRESS_SPACE) {
        return NULL;
    }
    TexRecord** chunk = gTexRecordChunks[flatIndex >> CHUNK_SHIFT];
    return chunk != NULL ? chunk[flatIndex & (CHUNK_SIZE - 1)] : NULL;
}

int texRecordStore(int64_t flatIndex, TexRecord* record) {
    if (flatIndex < 0 || flatIndex >= TEX_ADDRESS_SPACE) {
        return 0;
    }
    TexRecord**& chunk = gTexRecordChunks[flatIndex >> CHUNK_SHIFT];
    if (chunk == NULL) {
        if (record == NULL) {
            return 1;
        }
        chunk = (TexRecord**)VirtualAlloc(NULL, CHUNK_SIZE * sizeof(TexRecord*), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (chunk == NULL) {
            return 0;
        }
    }
    if (record != NULL) {
        try {
            gTexRecordIndexes.insert(flatIndex);
        } catch (...) {
            return 0;   // no memory for the index: the entry stays as it was
        }
    } else {
        gTexRecordIndexes.erase(flatIndex);
    }
    chunk[flatIndex & (CHUNK_SIZE - 1)] = record;
    return 1;
}

int64_t texRecordNextIndex(int64_t from) {
    if (from < 0) {
        from = 0;
    }
    std::set<int64_t>::const_iterator it = gTexRecordIndexes.lower_bound(from);
    return it != gTexRecordIndexes.end() ? *it : -1;
}

void texRecordTableReset() {
    for (int c = 0; c < CHUNK_COUNT; ++c) {
        if (gTexRecordChunks[c] != NULL) {
            VirtualFree(gTexRecordChunks[c], 0, MEM_RELEASE);
            gTexRecordChunks[c] = NULL;
        }
    }
    gTexRecordIndexes.clear();
}

void texRecordForEach(void (*visit)(int64_t flatIndex, TexRecord* record, void* context), void* context) {
    // Look the next entry up each time: the visitor may store into the table.
    for (int64_t index = texRecordNextIndex(0); index >= 0; index = texRecordNextIndex(index + 1)) {
        TexRecord* record = texRecordAt(index);
        if (record != NULL) {
            visit(index, record, context);
        }
    }
}

uint8_t* texMemory() {
    if (gTexMemory == NULL) {
        gTexMemory = (uint8_t*)VirtualAlloc(NULL, TEX_ADDRESS_SPACE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    }
    return gTexMemory;
}

void texMemoryRelease() {
    if (gTexMemory != NULL) {
        VirtualFree(gTexMemory, 0, MEM_RELEASE);
        gTexMemory = NULL;
    }
}

void texVariantRingReset() {
    memset(gTexVariantRing, 0, sizeof(gTexVariantRing));
    gTexVariantRingNext = 0;
}
