#include "scenegfx/env/ka_env_system.h"

#include "scenegfx/env/ka_env.h"

namespace {
bool g_envSystem = false;
}

// The system can only be started once; start and end forget every environment the list held.
int32_t KaEnvSystemInit() {
    if (g_envSystem) return 0;
    g_envSystem = true;
    KaEnvClearList();
    return 1;
}

int32_t KaEnvSystemEnd() {
    g_envSystem = false;
    KaEnvClearList();
    return 1;
}

int32_t KaEnvEndFrame() {
    KaEnvResetAllFrames();
    return 1;
}
