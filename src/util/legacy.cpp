// The PCI and port-I/O entry points of the board runtime. There is no board to reach: each
// takes and releases the API lock under its own name and returns 0, popping its argument bytes.
#include "device/api.h"
#include "glide3x.h"

// Stamps out one exported stub per invocation, so the whole table below shares a single body and
// no state. The arguments are never read, which means a port write is dropped and a port read or a
// configuration query yields 0 whatever was asked. The params argument carries its own parentheses
// because it is pasted directly after the function name, and lockName must be a string literal,
// since "()" is joined to it by literal concatenation.
#define LEGACY_ENTRY(function, lockName, params)  \
    extern "C" FxU32 GLIDE_API function params {  \
        apiEnter(lockName "()");                  \
        apiLeave();                               \
        return 0;                                 \
    }

// Parameters stay unnamed because only their number and size matter: four of these 4-byte values
// make the 16 in __pciFetchRegister@16, five the 20 in __pciUpdateRegister@20.
typedef FxU32 A;

// Keep each parameter count as it is: one entry too many or too few changes the bytes popped on
// return and leaves the caller's stack pointer off.
LEGACY_ENTRY(pciOpen, "pciOpen", (void))
LEGACY_ENTRY(pciOpenEx, "pciOpenEx", (A))
LEGACY_ENTRY(pciClose, "pciClose", (void))
LEGACY_ENTRY(pciDeviceExists, "pciDeviceExists", (A))
LEGACY_ENTRY(pciFindCard, "pciFindCard", (A, A, A))
LEGACY_ENTRY(pciFindCardMulti, "pciFindCardMulti", (A, A, A, A))
LEGACY_ENTRY(pciFindCardMultiFunc, "pciFindCardMultiFunc", (A, A, A, A, A))
LEGACY_ENTRY(pciFindFreeMTRR, "pciFindFreeMTRR", (A))
LEGACY_ENTRY(pciFindMTRRMatch, "pciFindMTRRMatch", (A, A, A, A))
LEGACY_ENTRY(pciGetConfigData, "pciGetConfigData", (A, A, A, A, A))
LEGACY_ENTRY(pciGetErrorCode, "pciGetErrorCode", (void))
LEGACY_ENTRY(pciGetErrorString, "pciGetErrorString", (void))
LEGACY_ENTRY(pciLinearRangeSetPermission, "pciLinearRangeSetPermission", (A, A, A))
LEGACY_ENTRY(pciMapCard, "pciMapCard", (A, A, A, A, A))
LEGACY_ENTRY(pciMapCardMulti, "pciMapCardMulti", (A, A, A, A, A, A))
LEGACY_ENTRY(pciMapPhysicalDeviceToLinear, "pciMapPhysicalDeviceToLinear", (A, A, A, A))
LEGACY_ENTRY(pciMapPhysicalToLinear, "pciMapPhysicalToLinear", (A, A, A))
LEGACY_ENTRY(pciOutputDebugString, "pciOutputDebugString", (A))
LEGACY_ENTRY(pciSetConfigData, "pciSetConfigData", (A, A, A, A, A))
LEGACY_ENTRY(pciSetMTRR, "pciSetMTRR", (A, A, A, A))
LEGACY_ENTRY(pciSetMTRRAmdK6, "pciSetMTRRAmdK6", (A, A, A, A))
LEGACY_ENTRY(pciSetPassThroughBase, "pciSetPassThroughBase", (A, A))
LEGACY_ENTRY(pciUnmapPhysical, "pciUnmapPhysical", (A, A))
// Exported as __pciFetchRegister@16 and __pciUpdateRegister@20.
LEGACY_ENTRY(legacyPciFetchRegister, "_pciFetchRegister", (A, A, A, A))
LEGACY_ENTRY(legacyPciUpdateRegister, "_pciUpdateRegister", (A, A, A, A, A))
LEGACY_ENTRY(pioInByte, "pioInByte", (A))
LEGACY_ENTRY(pioInWord, "pioInWord", (A))
LEGACY_ENTRY(pioInLong, "pioInLong", (A))
LEGACY_ENTRY(pioOutByte, "pioOutByte", (A, A))
LEGACY_ENTRY(pioOutWord, "pioOutWord", (A, A))
LEGACY_ENTRY(pioOutLong, "pioOutLong", (A, A))
