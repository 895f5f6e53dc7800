// Texture binding state that the tests and the multibase path read: the multibase
// bookkeeping and the detail factor grTexDetailControl writes into the shader constants.
#pragma once
#include "glide3x.h"
#include <stdint.h>

extern uint32_t gTexMultibaseBound[2];   // a multibase range was bound since the last grTexSource

// grTexDetailControl's factor: lodBias shifted left by detailScale - 1 (taken modulo 32), over
// 255, limited to detailMax.
float texDetailFactor(int lodBias, FxU8 detailScale, float detailMax);
