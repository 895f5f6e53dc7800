// Storage of the shader cache; emptied by grGlideInit, filled by the open and the draw path.
#include "render/shader_cache.h"

ShaderCacheEntry gShaderCache[SHADER_CACHE_SLOTS];
