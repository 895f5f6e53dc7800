// Fuzzing the 3DF reader: mutated copies of valid files (flipped, inserted and deleted bytes,
// truncations, rewritten numbers and names) read by gu3dfGetInfo and gu3dfLoad into records and
// texel buffers that end at inaccessible pages. A fault stops the program; a write in front of
// a buffer, a block of the wrong size or a refused valid seed is counted and reported.
// Usage: bench_gu3df_fuzz [files] (default 100,000).
#include "device/api.h"
#include "glide_exports.h"
#include "guard_pages.h"
#include "tdf_files.h"
#include <windows.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

uint32_t gRandom = 0x3DF3DF01u;

uint32_t nextRandom() {
    gRandom ^= gRandom << 13;
    gRandom ^= gRandom >> 17;
    gRandom ^= gRandom << 5;
    return gRandom;
}

uint32_t below(uint32_t n) {
    return n == 0 ? 0 : nextRandom() % n;
}

std::vector<uint8_t> seedFile(const char* name, int small, int large, int a, int b, size_t tableBytes, size_t texelBytes) {
    std::vector<uint8_t> table(tableBytes), texels(texelBytes);
    for (size_t i = 0; i < tableBytes; ++i) {
        table[i] = (uint8_t)nextRandom();
    }
    for (size_t i = 0; i < texelBytes; ++i) {
        texels[i] = (uint8_t)nextRandom();
    }
    return tdfFile(tdfHeaderText(name, small, large, a, b), table, texels);
}

const char* const kNames[] = {"rgb332", "yiq", "a8", "i8", "ai44", "p8", "argb8332", "ayiq8422", "rgb565",
                              "argb1555", "argb4444", "ai88", "argb8888", "ap88", "P8", ""};
const char* const kNumbers[] = {"0", "1", "-1", "2048", "4096", "8", "4294967295", "2147483648", "-2147483648",
                                "99999999999999", "+", "-", " ", "\n"};

void mutate(std::vector<uint8_t>& f) {
    const int steps = 1 + (int)below(4);
    for (int s = 0; s < steps; ++s) {
        switch (below(7)) {
        case 0:   // flip a byte of the header region more often than elsewhere
            if (!f.empty()) {
                f[below(nextRandom() & 1 ? (uint32_t)f.size() : (f.size() < 64 ? (uint32_t)f.size() : 64u))] ^= (uint8_t)(1 + below(255));
            }
            break;
        case 1:   // truncate
            f.resize(below((uint32_t)f.size() + 1));
            break;
        case 2: {  // insert bytes
            size_t at = below((uint32_t)f.size() + 1);
            size_t n = 1 + below(8);
            for (size_t i = 0; i < n; ++i) {
                f.insert(f.begin() + at, (uint8_t)(below(4) == 0 ? '\n' : nextRandom()));
            }
            break;
        }
        case 3:   // delete bytes
            if (!f.empty()) {
                size_t at = below((uint32_t)f.size());
                size_t n = 1 + below(8);
                f.erase(f.begin() + at, f.begin() + (at + n < f.size() ? at + n : f.size()));
            }
            break;
        case 4: {  // put a number in place of a few header bytes
            const char* number = kNumbers[below(sizeof(kNumbers) / sizeof(kNumbers[0]))];
            size_t at = below(f.size() < 60 ? (uint32_t)f.size() + 1 : 60u);
            size_t cut = below(4);
            f.erase(f.begin() + at, f.begin() + (at + cut < f.size() ? at + cut : f.size()));
            f.insert(f.begin() + at, number, number + strlen(number));
            break;
        }
        case 5: {  // a long or different format name after the first line feed
            std::string name = below(3) == 0 ? std::string(1 + below(70), 'a' + (char)below(26))
                                             : std::string(kNames[below(sizeof(kNames) / sizeof(kNames[0]))]);
            size_t at = 0;
            while (at < f.size() && f[at] != '\n') {
                ++at;
            }
            at = at < f.size() ? at + 1 : f.size();
            size_t end = at;
            while (end < f.size() && f[end] != '\n') {
                ++end;
            }
            f.erase(f.begin() + at, f.begin() + end);
            f.insert(f.begin() + at, name.begin(), name.end());
            break;
        }
        default:  // grow the texels
            f.resize(f.size() + below(4096), (uint8_t)nextRandom());
            break;
        }
    }
}

double seconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

}  // namespace

int main(int argc, char** argv) {
    libraryAttach();
    const long files = argc > 1 ? atol(argv[1]) : 100000;

    std::vector<std::vector<uint8_t>> seeds = {
        seedFile("rgb565", 1, 16, 1, 1, 0, 682),
        seedFile("p8", 8, 8, 2, 1, 1024, 32),
        seedFile("yiq", 4, 16, 1, 4, 80, 100),
        seedFile("argb8888", 2, 8, 8, 1, 0, 43),
        seedFile("ai88", 1, 1, 1, 1, 0, 2),
        seedFile("ap88", 2, 2, 1, 8, 1024, 8),
        seedFile("ayiq8422", 16, 32, 1, 2, 80, 3000),
    };

    const std::string path = scratchPath("fuzz.3df");
    uint8_t* infoMemory = guardedAlloc(sizeof(Gu3dfInfo));
    if (infoMemory == NULL) {
        printf("gu3df fuzz: no guarded memory\n");
        return 1;
    }
    Gu3dfInfo* info = (Gu3dfInfo*)infoMemory;

    long accepted = 0, loaded = 0, hostLoads = 0, faults = 0;
    for (const auto& seed : seeds) {
        // Every seed itself must load.
        writeScratchFile(path, seed);
        memset(info, 0, sizeof(*info));
        if (gu3dfLoad(path.c_str(), info) != FXTRUE) {
            ++faults;
            printf("gu3df fuzz: a valid seed was refused\n");
        } else {
            free(info->data);
        }
    }

    const double start = seconds();
    for (long n = 0; n < files; ++n) {
        std::vector<uint8_t> f = seeds[below((uint32_t)seeds.size())];
        mutate(f);
        if (!writeScratchFile(path, f)) {
            printf("gu3df fuzz: cannot write %s\n", path.c_str());
            return 1;
        }

        memset(info, 0, sizeof(*info));
        if (gu3dfGetInfo(path.c_str(), info) != FXTRUE) {
            continue;
        }
        ++accepted;
        const FxU32 memRequired = info->mem_required;   // 0 when the aspect numbers hold a 0

        // Into a block of the reader's own: exactly the bytes after the header and table.
        info->data = NULL;
        if (gu3dfLoad(path.c_str(), info) == FXTRUE) {
            ++loaded;
            if (info->data != NULL && _msize(info->data) > f.size()) {
                ++faults;
                printf("gu3df fuzz: file %ld: block of %u bytes from a %u-byte file\n", n,
                       (unsigned)_msize(info->data), (unsigned)f.size());
            }
            free(info->data);
        } else {
            ++faults;   // the header was read a moment ago
        }

        // Into a host buffer of exactly mem_required bytes that ends at an inaccessible page.
        if (memRequired > 0 && memRequired <= 32u * 1024 * 1024) {
            uint8_t* buffer = guardedAlloc(memRequired);
            if (buffer != NULL) {
                info->data = buffer;
                if (gu3dfLoad(path.c_str(), info) == FXTRUE) {
                    ++hostLoads;
                    if (info->data != buffer) {
                        ++faults;
                    }
                }
                if (!guardedFrontIntact(buffer)) {
                    ++faults;
                    printf("gu3df fuzz: file %ld: write in front of the host buffer\n", n);
                }
                guardedFree(buffer);
            }
        }
    }
    const double elapsed = seconds() - start;
    DeleteFileA(path.c_str());
    guardedFree(infoMemory);

    printf("gu3df fuzz: %ld mutated files in %.1f s (%.0f files/s): %ld headers accepted, %ld loads into own "
           "blocks, %ld into guarded host buffers, %ld faults\n",
           files, elapsed, files / (elapsed > 0 ? elapsed : 1), accepted, loaded, hostLoads, faults);
    printf("gu3df fuzz: %s\n", faults == 0 ? "clean" : "FAULTS FOUND");
    return faults == 0 ? 0 : 1;
}
