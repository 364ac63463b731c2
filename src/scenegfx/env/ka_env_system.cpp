#include "scenegfx/env/ka_env_system.h"

namespace {
bool g_envSystem = false;
}

// No environment exists until the render environments are built on these entry points; the
// system itself can only be started once.
int32_t KaEnvSystemInit() {
    if (g_envSystem) return 0;
    g_envSystem = true;
    return 1;
}

int32_t KaEnvSystemEnd() {
    g_envSystem = false;
    return 1;
}

int32_t KaEnvEndFrame() { return 1; }
