// Presentation: the buffer calls (clear, swap, render buffer), the 33 ms timer that presents
// frames reaching the front buffer without a swap, and the frame pacing against the host's refresh.
#pragma once
#include <d3d9.h>
#include <windows.h>
#include <stdint.h>

extern uint32_t gLastSwapTime;
extern uint32_t gStage0TexCoordIndex;
extern uint32_t gStage1TexCoordIndex;
extern int32_t gBufferDirty[3];
extern int32_t gShamelessPlug;
// Presents the timer still owes since the output window painted over the picture on screen: it
// presents the front buffer (the last presented frame) again on each of its next REPAINT_TICKS
// ticks (about a second; the system may show what a paint drew some time after a swap that
// followed it). Set by the paint hooks of the window, 0 at every open and close.
// They wait while the game swaps (a swap within REPAINT_QUIET_MS puts a new picture up
// itself), so a running game's frames never share their time with them.
extern volatile LONG gRepaintPending;
enum { REPAINT_TICKS = 30, REPAINT_QUIET_MS = 50 };
// 1 when the timer owes a repaint at time now (timeGetTime) and the game has not swapped for
// REPAINT_QUIET_MS: a game that swaps shows its own frames, and a present between them would
// only hold the next one up.
int repaintDue(uint32_t now);

// Re-applies the recorded clip window (under gForceState), which follows the bound render target
// and the output scaling in force.
void reapplyClipWindow();

// Waits at most timeoutMs for the device to finish everything queued so far (an event query).
// Returns 1 when it has (or there is no device, or no way to know), 0 when the wait timed out.
int waitForDeviceIdle(uint32_t timeoutMs);

// The multimedia-timer callback handed to timeSetEvent by the open.
void CALLBACK TIMER(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

// Swap intervals are taken as 0 to MAX_SWAP_INTERVAL frames (negative ones as 0): a huge one
// would make the swap spin for days.
enum { MAX_SWAP_INTERVAL = 8 };
int32_t clampSwapInterval(uint32_t swapInterval);

// Frame pacing. The swap waits when the output refresh differs from the host's, the interval is
// above 1 or vertical sync is off. The wait lasts trunc(1000 / host refresh x interval) ms from
// the last swap; a host refresh of 0 means no wait.
int swapNeedsPacing(uint32_t appRefresh, uint32_t outputRefresh, int32_t vsync, int32_t interval);
uint32_t swapPeriodMs(uint32_t appRefresh, int32_t interval);
// 1 while now is before last + period, read on the wrapping millisecond clock.
int swapDeadlinePending(uint32_t last, uint32_t period, uint32_t now);

// The clear's D3DCOLOR: red, green and blue from color by the colour format, alpha from alpha.
uint32_t clearColor(uint32_t color, uint8_t alpha, uint32_t colorFormat);
// The clear's Z: depth x 2^-16 when a depth mode is on, else 0; never above 1 (Clear refuses
// a Z outside [0, 1] and would then clear nothing at all).
float clearDepth(uint32_t depth, uint32_t depthBufferMode);

// Marks what a draw or clear changed, by the current render buffer: the front or back colour
// buffer when colour was written (and, for the front buffer with presentFront, gFramePending
// so the timer presents it), the aux buffer when depth was. Render targets that are neither
// colour buffer (texture buffers) mark nothing.
void markRenderBufferChanged(int colour, int depth, int presentFront);

// The one Clear of both clears (grBufferClear, grBufferClearExt), with their D3DCLEAR flags.
// Everything sent before it is drawn first, so nothing sent before a clear lands on top of it:
// the pending back-buffer writes, then the triangle batch. In a T-buffer frame only the
// sub-buffers the mask selects are bound for it, and none takes colour under a mask selecting
// none. The host's colour mask (gColorWriteMask) decides the channels cleared; under a mask that
// leaves some out the colour is drawn, not cleared. Marks what it cleared changed.
void clearBoundBuffers(DWORD flags, D3DCOLOR colour, float z, DWORD stencil);
