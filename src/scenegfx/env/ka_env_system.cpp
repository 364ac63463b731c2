#include "scenegfx/env/ka_env_system.h"

// No environment exists until the render environments are built on these entry points.
int32_t KaEnvSystemInit() { return 1; }
int32_t KaEnvSystemEnd() { return 1; }
int32_t KaEnvEndFrame() { return 1; }
