// Depth access through the aux buffer: the read-back of the depth buffer into the aux shadow
// and the write of the aux shadow's depth values back into the depth buffer.
#pragma once

// Fills gLfbShadow[2] from the depth buffer (16-bit, or 24-bit in 24-bit depth mode) and clears
// gBufferDirty[2]. Returns 1 on success, 0 when the lock must fail (the shadow is left as it was).
int readBackDepthBuffer();
// Draws the aux shadow's depth values into the depth buffer as one-pixel-high depth-only runs.
void writeDepthRuns();
