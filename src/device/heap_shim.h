// The compatibility layer's heap hooks for the OpenGL driver, installed by the private grGet
// query before it switches to host mode 1.
#pragma once

// Patches the driver's kernel32.dll imports with the hooks once per process; quiet when the
// driver or the hooks are absent.
void installEmulateHeapShim();
