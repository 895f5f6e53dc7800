// Assembling ps_2_0 text into a pixel shader on gDevice, shared by the device open's base
// shaders and the combine shader cache.
#pragma once
#include <d3d9.h>

// Assembles text with D3DXAssembleShader (flags 4) and creates the shader into *shader. On an
// assembly failure shows the assembler's messages, then the text (no caption), and leaves
// *shader NULL. Returns 1 when a shader was created.
int assemblePixelShader(const char* text, IDirect3DPixelShader9** shader);
