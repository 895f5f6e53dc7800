// Capability flags of the adapter and the installed driver, found by the probes at the open.
// Each only ever becomes 1 in a process.
#pragma once
#include <stdint.h>

extern int32_t gRefDevice;
extern int32_t gPixelShaderAvailable;
extern int32_t gClipsTLVerts;
extern int32_t gHasD32FLockable;
extern int32_t gDepthTextureKind;
extern int32_t gHasRgba16Target;
extern int32_t gDriverForcesAniso;

#include <d3d9.h>
#include <stddef.h>

// The reference-device path: the executable's directory (cut after its last '\', index 0 not
// examined) followed by "d3dref9.dll". Returns 0, with out empty, when it does not fit.
int referenceDevicePath(const char* exePath, char* out, size_t outSize);

// The decision rules, one per flag.
int pixelShaderVersionUsable(DWORD pixelShaderVersion);      // ps_2_0 or higher
int clipsTransformedVertices(DWORD primitiveMiscCaps);       // D3DPMISCCAPS_CLIPTLVERTS
// The depth-texture kind after the three format checks: the last supported one, or the
// previous kind when none is.
int32_t depthTextureKindAfter(int32_t previous, int df16, int df24, int intz);
int nvidiaSettingsForceAniso(uint32_t selector, uint32_t level);
int amdAnisoDegreeForces(const char* anisoDegreeText, int driverMatched);
int amdDriverNameMatches(const char* valueText, const char* adapterDriver);

// The reference-device test alone: loads path (freed again at once); 1 when it loads.
int probeReferenceDeviceAt(const char* dllPath);

// Every probe, in order, on gD3D; returns the device type to create the device with.
D3DDEVTYPE runAdapterProbes();
