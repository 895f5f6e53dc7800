// Device-loss recovery: the hook that apiEnter runs on every exported call.
#pragma once

// Acts only while the device-lost flag is set, and only for the drawing and frame-buffer calls
// that may reset the device.
void deviceRecoveryHook(const char* name);
