// The one place that calls MessageBoxA.
#include "device/message.h"

static MessageBoxHook gMessageBoxHook;

int showMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    if (gMessageBoxHook != NULL) {
        return gMessageBoxHook(owner, text, caption, type);
    }
    return MessageBoxA(owner, text, caption, type);
}

MessageBoxHook setMessageBoxHook(MessageBoxHook hook) {
    MessageBoxHook previous = gMessageBoxHook;
    gMessageBoxHook = hook;
    return previous;
}
