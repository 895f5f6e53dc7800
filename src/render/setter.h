// The steps every state setter takes before it changes anything: the device test, the
// unchanged-value test (skipped while state is forced) and the flushes of what is batched.
#pragma once
#include <stdint.h>

enum {
    SETTER_NEEDS_DEVICE = 1,   // issues Direct3D state: nothing at all while no device is open
    SETTER_FLUSH = 2,          // changes pixels: draws the triangle batch first
    SETTER_FLUSH_LFB = 4,      // also draws pending frame-buffer writes first when their lock went through
                               // the pixel pipeline (which reads the state changed)
    SETTER_FLUSH_LFB_ALL = 8,  // also draws every pending frame-buffer write first (all of them read it)
};

// A setter runs, in this order:
//     apiEnter("grName()");
//     if (!setterBegin(flags, arguments equal the recorded ones)) { apiLeave(); return; }
//     map the value and set it on the device (or rewrite a shader fragment, gShaderDirty = 1);
//     record the new value in gState, after the Direct3D call;
//     apiLeave();
// Setters whose value is only read when vertices are converted pass no flush flag.
//
// Called by a setter between apiEnter and its own work. unchanged is 1 when every argument
// equals the value recorded in gState. Returns 1 when the setter goes on to set and record
// its value, 0 when it must return at once (after apiLeave).
int setterBegin(uint32_t flags, int unchanged);
