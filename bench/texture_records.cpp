// The download's eviction over the range of a 2048 x 2048 ARGB8888 level (16 MiB of texture
// memory): the scan through the table's index of occupied entries against a walk that looks at
// every address of the range, in the same run, over an empty table and over one holding small
// records spread through the range; then the device close's pass over every record.
#include "bench_support.h"
#include "device/api.h"
#include "texture/tex_record.h"
#include "texture/texture_memory.h"
#include <stdio.h>
#include <stdlib.h>
#include <vector>

namespace {

const uint64_t kRange = 2048ull * 2048 * 4;

// Fills the table with count 4 x 4 RGB565 records spread evenly through the range.
void spreadRecords(int count) {
    for (int i = 0; i < count; ++i) {
        TexRecord* r = (TexRecord*)calloc(1, sizeof(TexRecord));
        r->width = r->height = 4;
        r->byteSize = 64;
        r->format = 0xA;
        r->startAddress = (int32_t)(1 + (kRange - 64) / count * i);
        texRecordStore(r->startAddress, r);
    }
}

// What a scan that looks at every address costs: one table look-up per byte of the range.
int walkEveryAddress() {
    int found = 0;
    for (uint64_t i = 1; i < kRange; ++i) {
        found += texRecordAt((int64_t)i) != NULL;
    }
    return found;
}

void compare(int records) {
    const int rounds = 20;
    double indexed = 0, walked = 0;
    int found = 0;
    for (int round = 0; round < rounds; ++round) {
        spreadRecords(records);
        double start = seconds();
        found += walkEveryAddress();
        walked += seconds() - start;
        start = seconds();
        texEvictOverlapping(1, kRange, 1, 0, 0);
        indexed += seconds() - start;
        if (texRecordNextIndex(0) >= 0) {
            printf("eviction left records behind\n");
        }
    }
    printf("eviction over 16 MiB with %5d records: index %9.3f ms, per-address walk %9.3f ms, %8.0fx faster (%d seen by the walk)\n",
           records, indexed * 1000 / rounds, walked * 1000 / rounds, walked / (indexed > 0 ? indexed : 1e-9), found / rounds);
}

}  // namespace

int main() {
    libraryAttach();
    for (int records : {0, 100, 10000}) {
        compare(records);
    }
    // The close's pass over every record: only the records are visited.
    spreadRecords(10000);
    int visited = 0;
    const double start = seconds();
    texRecordForEach([](int64_t, TexRecord*, void* count) { ++*(int*)count; }, &visited);
    printf("pass over every record: %d records in %.3f ms\n", visited, (seconds() - start) * 1000);
    texRecordsDeleteAll();
    return 0;
}
