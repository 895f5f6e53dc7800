// Device-loss recovery. The hook costs one flag test per call while the device is healthy.
#include "device/recovery.h"
#include "device/device.h"

void deviceRecoveryHook(const char* name) {
    if (!gDeviceLost) {
        return;
    }
    // A lost device is not reset yet: the calls that need it find it failing and do nothing.
}
