// Helpers shared by the shader tests: putting the combine units back to the open's defaults,
// and a hidden window with a real Direct3D 9 device for the cache and stipple tests.
#pragma once
#include <d3d9.h>
#include <string>

// The combine, fog, stipple and draw-path key inputs as a freshly opened device has them.
void resetShaderState();

// Assembles text with D3DXAssembleShader alone (no device); returns the messages on failure.
bool assemblesCleanly(const std::string& text, std::string* messages);

// Creates a hidden window and a HAL device on it and installs them as gDevice/gHwnd, with
// ps_2_0 marked available. Returns false when no device could be made.
bool openTestDevice();
void closeTestDevice();
