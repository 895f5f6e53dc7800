// The emulated texture address space: the raw texel memory and the table of texture records
// indexed by flat address, plus the ring of variant copies. Both arrays span 50,000,000 entries
// and are made on first use, so loading the library cannot fail on a crowded address space.
#pragma once
#include <stdint.h>

enum {
    TEX_ADDRESS_SPACE = 50000000,   // flat indexes 0 to 49,999,999
    TEX_TMU_SPAN = 25000000,        // TMU n adds n x 25,000,000 in separate spaces
    TEX_VARIANT_RING_SLOTS = 1000,
};

struct TexRecord;

// The texture record starting at a flat index; NULL when there is none or the index lies
// outside the address space. Every look-up of the table goes through here.
TexRecord* texRecordAt(int64_t flatIndex);

// Stores a record (or NULL) at a flat index. Returns 0 when the index lies outside the
// address space or the table could not grow.
int texRecordStore(int64_t flatIndex, TexRecord* record);

// The lowest flat index at or above from that holds a record, or -1 when there is none.
int64_t texRecordNextIndex(int64_t from);

// Empties the table without releasing the records it pointed to.
void texRecordTableReset();

// Calls visit for every stored record in ascending index order (records the visitor stores
// above the current index are visited too).
void texRecordForEach(void (*visit)(int64_t flatIndex, TexRecord* record, void* context), void* context);

// The 50,000,000 bytes of emulated texture memory (zero until written, kept until the library
// unloads), or NULL when the process cannot spare them.
uint8_t* texMemory();
// Gives the texture memory back (at unload); a later texMemory() starts from zeroed bytes.
void texMemoryRelease();

extern TexRecord* gTexVariantRing[TEX_VARIANT_RING_SLOTS];
extern uint32_t gTexVariantRingNext;

// Empties the variant ring without releasing the records it pointed to.
void texVariantRingReset();
