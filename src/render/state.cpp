// Storage of the Glide state record and the force flag.
#include "render/state.h"

GlideState gState;
int32_t gForceState;
