#include "scenegfx/render/ka_render_state.h"

namespace {
uint32_t g_valid = 0;
}

void KaFlushRenderState() {
    g_valid |= KA_RS_RENDER_VALID | KA_RS_LIGHT_VALID;
}

void KaResetRenderState() {
    g_valid = 0;
}

void KaInvalidateRenderState() {
    g_valid &= ~(KA_RS_RENDER_VALID | KA_RS_LIGHT_VALID);
}
