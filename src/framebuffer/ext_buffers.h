// The extension buffers: the T-buffer's four sub-buffers drawn as multiple render targets and
// blended at the swap, and the texture buffers that drawing renders into and copies into
// texture records, with the aux-buffer calls that go with them.
#pragma once
#include <d3d9.h>
#include <stdint.h>

// ---- T-buffer ------------------------------------------------------------------------------------

enum { TBUFFER_SUB_BUFFERS = 4 };

// Made on first use, all or none; released by the close and the recovery.
extern IDirect3DTexture9* gTBufferTextures[TBUFFER_SUB_BUFFERS];
extern IDirect3DSurface9* gTBufferTargets[TBUFFER_SUB_BUFFERS];   // [0] NULL until made
extern IDirect3DSurface9* gTBufferAccumTarget;

// Releases the sub-buffers and the accumulation target, unbinding them first.
void releaseTBuffer();
// Leaves render targets 1 to 3 unbound: a draw into one target keeps the sub-buffers out of it.
void tbufferUnbindExtraTargets();
// grBufferClear's selection: while the T-buffer draws with some sub-buffers masked (and drawing
// goes into them), binds only the selected ones, from render target 0 up. Returns 1 when it
// did, and the clear must then be followed by tbufferBindAll.
int tbufferBindSelected();
// Binds the four sub-buffers as render targets 0 to 3 with their colour write enables.
void tbufferBindAll();
// Binds the targets the host's drawing into gState.renderBuffer goes to, and re-applies the clip
// window: the sub-buffers when a T-buffer frame holds it (the back buffer), else that colour
// buffer alone, render targets 1 to 3 unbound and target 0 under the host's colour mask.
void bindRenderBuffer();
// 1 when a clear's colour reaches nothing: a T-buffer selection of no sub-buffer while drawing
// goes into them (the front buffer and a texture buffer are drawn past the selection).
int tbufferSelectsNone();
// Sets the colour write enables of the targets bound from the host's colour mask
// (gColorWriteMask): on render target 0, or, while the sub-buffers are bound, on each sub-buffer
// the T-buffer mask selects (none on the others).
void applyColorWriteEnables();
// 1 when colour surface s is the back buffer of a T-buffer frame: its picture is drawn into the
// sub-buffers, and only a resolve puts it into s.
int tbufferHoldsSurface(uint32_t s);
// Before a read of colour surface s: when a T-buffer frame holds it, resolves the sub-buffers
// into it as the swap would, so the read sees the frame as it would be presented. The
// sub-buffers, the targets bound and the write enables are left as they were.
void tbufferResolveForRead(uint32_t s);
// Binds, for a pass drawing over colour buffer s, the targets that take its pixels: the four
// sub-buffers when s is held by a T-buffer frame (each selected one gets the pass's colour),
// else s alone.
struct PassState;
void passColorBufferTargets(PassState* pass, uint32_t s);

// ---- Texture buffers -----------------------------------------------------------------------------

enum { TEX_BUFFER_SURFACES = 10 };   // [0] read-back surface, [1] to [9] render-target slots

extern IDirect3DSurface9* gTexBufferSurfaces[TEX_BUFFER_SURFACES];
extern int32_t gTexBufferTags[TEX_BUFFER_SURFACES];   // flat texture address a slot renders, -1 free
extern uint32_t gTexBufferCurrent;                    // slot selected last, 0 when none
extern int32_t gTexBufferCopyBack;                    // 1 while grRenderBuffer copies a slot back

// The arguments of the last grTextureBufferExt in texture-buffer mode, which grRenderBuffer
// issues again to copy the slot into its texture.
extern int32_t gTexBufferTmu;
extern uint32_t gTexBufferStart, gTexBufferEvenOdd;
extern int32_t gTexBufferThisLod, gTexBufferLargeLod, gTexBufferAspect, gTexBufferFormat;

// Releases the read-back surface and the slots and frees every tag: a slot is found again only
// once it is made again.
void releaseTextureBuffers();
// grRenderBuffer's step on leaving texture-buffer mode: the saved call in copy mode.
void texBufferCopyBack();

// The texel copy mode stores for a rendered A8R8G8B8 pixel: alpha-intensity 88 takes the blue
// byte into all four bytes; every other format makes a non-zero pixel opaque and keeps 0 as 0.
uint32_t texBufferTexel(uint32_t pixel, int32_t format);

// Binds the textures of the host's state again on stages 1 (TMU0) and 0 (TMU1): the records at
// the recorded source addresses, else the blank texture.
void rebindHostTextures();
