// The host's 64-entry fog table as last given to grFogTable.
#pragma once
#include <stdint.h>

extern uint8_t gFogTable[64];
