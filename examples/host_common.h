// What the sample host's scenes share: the report every scene writes its lines to and the BMP
// writer of their pictures.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <string>
#include <vector>

void report(const char* format, ...);
// Writes a 24-bit BMP of 32-bit 0x00RRGGBB pixels, the top row first.
bool writeBmp(const std::string& path, const uint32_t* pixels, int width, int height);
// Dispatches the calling thread's pending window messages.
void pumpMessages();
// The window's client area as the screen shows it, as 0x00RRGGBB pixels, the top row first.
bool captureWindow(HWND window, std::vector<uint32_t>* pixels, int width, int height);
// A visible overlapped window whose client area is width x height, its class registered here.
HWND createSceneWindow(const char* className, const char* title, int width, int height);
// An RGB565 pixel as 0x00RRGGBB, each field widened by repeating its top bits.
uint32_t rgbFrom565(uint16_t p);
