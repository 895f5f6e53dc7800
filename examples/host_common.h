// What the sample host's scenes share: the report every scene writes its lines to and the BMP
// writer of their pictures.
#pragma once
#include <stdint.h>
#include <string>

void report(const char* format, ...);
// Writes a 24-bit BMP of 32-bit 0x00RRGGBB pixels, the top row first.
bool writeBmp(const std::string& path, const uint32_t* pixels, int width, int height);
