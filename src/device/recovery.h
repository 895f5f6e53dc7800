// Device-loss recovery: the hook that apiEnter runs on every exported call.
#pragma once

enum {
    RECOVERY_SAMPLERS = 3,           // the two TMU stages and the stipple stage
    RECOVERY_SHADER_CONSTANTS = 32,  // the ps_2_0 float constants
};

// Acts only while the device-lost flag is set, and only for grDrawTriangle, grLfbLock and
// grLfbWriteRegion, once the device reports that it can be reset: releases the default-pool
// objects, resets the device, makes the base objects again, puts the render state back,
// replays the Glide state, clears both colour buffers and swaps. A failed Reset leaves the
// flag set and the objects released; a later call tries again.
void deviceRecoveryHook(const char* name);
