// API tests load glide3x.dll as a game does and call its exports through pointers looked up
// by decorated name. glideProc<F>("_grGlideInit@0") returns the typed pointer or NULL.
#pragma once
#include "glide3x.h"
#include <windows.h>
#include <gtest/gtest.h>

inline HMODULE glideModule() {
    static HMODULE module = LoadLibraryA("glide3x.dll");
    return module;
}

template <class F>
inline F glideProc(const char* decoratedName) {
    HMODULE m = glideModule();
    return m != NULL ? reinterpret_cast<F>(GetProcAddress(m, decoratedName)) : nullptr;
}

// Looks an export up and fails the test when it is missing.
#define GLIDE_PROC(var, type, name)                 \
    type var = glideProc<type>(name);               \
    ASSERT_NE(var, nullptr) << "missing export " << name

// Pointer types of the exports most API tests call.
typedef void(GLIDE_API* VoidProc)(void);
typedef GrContext_t(GLIDE_API* WinOpenProc)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t,
                                             GrOriginLocation_t, int, int);
typedef FxBool(GLIDE_API* WinCloseProc)(GrContext_t);
typedef void(GLIDE_API* LayoutProc)(FxU32, FxI32, FxU32);
typedef void(GLIDE_API* DrawTriangleProc)(const void*, const void*, const void*);
typedef FxBool(GLIDE_API* ReadRegionProc)(GrBuffer_t, FxU32, FxU32, FxU32, FxU32, FxU32, void*);
