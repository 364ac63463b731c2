#include "scenegfx/light/ka_light_system.h"

namespace {
bool g_lightSystem = false;
}

// The light system keeps no lights yet; it can only be started once.
int32_t KaLightSystemInit() {
    if (g_lightSystem) return 0;
    g_lightSystem = true;
    return 1;
}

int32_t KaLightSystemEnd() {
    g_lightSystem = false;
    return 1;
}
