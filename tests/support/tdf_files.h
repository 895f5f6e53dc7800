// 3DF texture files for the tests and the fuzz program: the text header, an optional table and
// texel bytes, written to a scratch file of the test process.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <vector>

inline std::string tdfHeaderText(const char* format, int small, int large, int a, int b) {
    char text[160];
    snprintf(text, sizeof(text), "3df v1.0\n%s\nlod range: %d %d\naspect ratio: %d %d\n", format, small, large, a, b);
    return text;
}

// Header, then table, then texels, as one byte string.
inline std::vector<uint8_t> tdfFile(const std::string& header, const std::vector<uint8_t>& table,
                                    const std::vector<uint8_t>& texels) {
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), table.begin(), table.end());
    bytes.insert(bytes.end(), texels.begin(), texels.end());
    return bytes;
}

// A path in the temporary directory, unique to this process and to tag.
inline std::string scratchPath(const char* tag) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof(dir), dir);
    char path[MAX_PATH + 64];
    snprintf(path, sizeof(path), "%sglide3x_%lu_%s", dir, (unsigned long)GetCurrentProcessId(), tag);
    return path;
}

inline bool writeScratchFile(const std::string& path, const uint8_t* bytes, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == NULL) {
        return false;
    }
    bool ok = size == 0 || fwrite(bytes, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

inline bool writeScratchFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeScratchFile(path, bytes.data(), bytes.size());
}
