// The sample host's 3DF part: writes a small 3DF texture file (a 64 x 32 rgb565 chain with two
// levels), reads it back through gu3dfGetInfo and gu3dfLoad as a game would, and reports what
// the library made of its header and texels.
#include "glide3x.h"
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

// The @8 in the export names looked up below counts argument bytes, here two 4-byte pointers, so a
// changed signature needs a changed name too.
typedef FxBool(GLIDE_API* Gu3dfGetInfoProc)(const char*, Gu3dfInfo*);
typedef FxBool(GLIDE_API* Gu3dfLoadProc)(const char*, Gu3dfInfo*);

void run3dfScene(HMODULE glide, const char* outDir, void (*report)(const char* format, ...)) {
    Gu3dfGetInfoProc getInfo = (Gu3dfGetInfoProc)GetProcAddress(glide, "_gu3dfGetInfo@8");
    Gu3dfLoadProc load = (Gu3dfLoadProc)GetProcAddress(glide, "_gu3dfLoad@8");
    if (getInfo == NULL || load == NULL) {
        report("3df: an export it needs is missing\n");
        return;
    }

    // Levels 64 x 32 and 32 x 16 of a gradient, 16-bit texels stored big-endian.
    const char header[] = "3df v1.0\nrgb565\nlod range: 32 64\naspect ratio: 2 1\n";
    // sizeof counts the string's closing zero; it is left out so that the texels start right after
    // the last newline. One extra byte there would shift all the 16-bit texels.
    std::vector<unsigned char> file(header, header + sizeof(header) - 1);
    const int levels[2][2] = {{64, 32}, {32, 16}};
    for (const auto& level : levels) {
        for (int y = 0; y < level[1]; ++y) {
            for (int x = 0; x < level[0]; ++x) {
                // Dividing by size minus one lets the last column and row reach full scale: at x =
                // 63, y = 31 red is 31 and green 63. With blue fixed at 31, the large level runs
                // from 0x001F to 0xFFFF.
                const unsigned texel = ((x * 31 / (level[0] - 1)) << 11) | ((y * 63 / (level[1] - 1)) << 5) | 0x1F;
                file.push_back((unsigned char)(texel >> 8));
                file.push_back((unsigned char)texel);
            }
        }
    }
    const std::string path = std::string(outDir) + "\\scene_gradient.3df";
    // Binary mode matters, since text mode would put a carriage return before each texel byte
    // equal to 0x0A.
    FILE* f = fopen(path.c_str(), "wb");
    if (f == NULL || fwrite(file.data(), 1, file.size(), f) != file.size()) {
        report("3df: %s could not be written\n", path.c_str());
        if (f != NULL) {
            fclose(f);
        }
        return;
    }
    // Closing flushes the buffered bytes, so the library opens a complete file.
    fclose(f);

    Gu3dfInfo info;
    memset(&info, 0, sizeof(info));
    if (!getInfo(path.c_str(), &info)) {
        report("3df: gu3dfGetInfo refused the file\n");
        return;
    }
    report("3df: %s: format %d, LODs %d to %d, aspect %d, %u x %u, %u bytes of texture memory\n", path.c_str(),
           info.header.format, info.header.small_lod, info.header.large_lod, info.header.aspect_ratio,
           info.header.width, info.header.height, info.mem_required);
    info.data = NULL;
    if (!load(path.c_str(), &info)) {
        report("3df: gu3dfLoad refused the file\n");
        return;
    }
    // The large level was written first, so its last texel is at index 2047. Only the first texel
    // reveals the byte order: 0x001F if swapped for this machine, 0x1F00 if not, while 0xFFFF
    // reads the same both ways.
    const unsigned short* texels = (const unsigned short*)info.data;
    report("3df: loaded; first texel 0x%04X, last texel of the large level 0x%04X (machine order)\n", texels[0],
           texels[64 * 32 - 1]);
    free(info.data);

    Gu3dfInfo untouched;
    memset(&untouched, 0, sizeof(untouched));
    report("3df: a missing file gives %d\n", getInfo((path + ".missing").c_str(), &untouched));
}
