#include "scenegfx/light/ka_light_system.h"

#include "scenegfx/render/ka_render_state.h"

namespace {
bool g_lightSystem = false;
}

// The layer's light slots start and end empty, so no light of an earlier session is loaded.
int32_t KaLightSystemInit() {
    if (g_lightSystem) return 0;
    KaRenderStateClearLights();
    g_lightSystem = true;
    return 1;
}

int32_t KaLightSystemEnd() {
    KaRenderStateClearLights();
    g_lightSystem = false;
    return 1;
}
