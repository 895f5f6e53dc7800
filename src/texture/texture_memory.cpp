// The texture-record table is two-level: 64 Ki pointers a chunk, chunks allocated on first store
// and freed when the table is emptied, so an empty table costs a few kilobytes and emptying it
// touches only the chunks in use. Texture memory is reserved and committed on first use.
#include "texture/texture_memory.h"
#include <windows.h>
#include <string.h>

enum {
    CHUNK_SHIFT = 16,
    CHUNK_SIZE = 1 << CHUNK_SHIFT,
    CHUNK_COUNT = (TEX_ADDRESS_SPACE + CHUNK_SIZE - 1) / CHUNK_SIZE,
};

static TexRecord** gTexRecordChunks[CHUNK_COUNT];
static uint8_t* gTexMemory;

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
    chunk[flatIndex & (CHUNK_SIZE - 1)] = record;
    return 1;
}

void texRecordTableReset() {
    for (int c = 0; c < CHUNK_COUNT; ++c) {
        if (gTexRecordChunks[c] != NULL) {
            VirtualFree(gTexRecordChunks[c], 0, MEM_RELEASE);
            gTexRecordChunks[c] = NULL;
        }
    }
}

void texRecordForEach(void (*visit)(int64_t flatIndex, TexRecord* record, void* context), void* context) {
    for (int c = 0; c < CHUNK_COUNT; ++c) {
        for (int i = 0; i < CHUNK_SIZE; ++i) {
            // Re-read the chunk each time: the visitor may store into the table.
            TexRecord** chunk = gTexRecordChunks[c];
            if (chunk == NULL) {
                break;
            }
            int64_t index = ((int64_t)c << CHUNK_SHIFT) + i;
            if (index >= TEX_ADDRESS_SPACE) {
                return;
            }
            if (chunk[i] != NULL) {
                visit(index, chunk[i], context);
            }
        }
    }
}

uint8_t* texMemory() {
    if (gTexMemory == NULL) {
        gTexMemory = (uint8_t*)VirtualAlloc(NULL, TEX_ADDRESS_SPACE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    }
    return gTexMemory;
}

void texVariantRingReset() {
    memset(gTexVariantRing, 0, sizeof(gTexVariantRing));
    gTexVariantRingNext = 0;
}
