// D3DXAssembleShader and CreatePixelShader with the failure messages; buffers are always released.
#include "render/shader_asm.h"
#include "device/device.h"
#include "device/message.h"
#include <d3dx9.h>
#include <string.h>

int assemblePixelShader(const char* text, IDirect3DPixelShader9** shader) {
    if (shader == NULL) return 0;
    *shader = NULL;
    if (text == NULL) return 0;
    ID3DXBuffer* code = NULL;
    ID3DXBuffer* errors = NULL;
    HRESULT hr = D3DXAssembleShader(text, (UINT)strlen(text), NULL, NULL, 4, &code, &errors);
    if (FAILED(hr)) {
        // The assembler's messages are copied with a bound: the buffer need not end in a zero.
        char messages[2048];
        messages[0] = '\0';
        if (errors != NULL && errors->GetBufferPointer() != NULL && errors->GetBufferSize() > 0) {
            size_t n = errors->GetBufferSize();
            if (n > sizeof(messages) - 1) n = sizeof(messages) - 1;
            memcpy(messages, errors->GetBufferPointer(), n);
            messages[n] = '\0';
        }
        showMessageBox(gHwnd, messages, NULL, MB_OK);
        showMessageBox(gHwnd, text, NULL, MB_OK);
    } else if (code != NULL && gDevice != NULL) {
        if (FAILED(gDevice->CreatePixelShader((const DWORD*)code->GetBufferPointer(), shader))) {
            *shader = NULL;
        }
    }
    if (code != NULL) code->Release();
    if (errors != NULL) errors->Release();
    return *shader != NULL ? 1 : 0;
}
