/*
 * Shared helpers for full-screen overlays: colour alpha, quad vertices and a scope that raises the
 * environment's sort word for as long as it lives.
 */
#include "scene/camera/screen_overlay.h"

#include <cmath>

#include "scenegfx/env/ka_env.h"

uint32_t OverlayAlphaByte(float x) {
    // The setters take any float: out-of-range values would overflow the colour byte.
    const float scaled = std::trunc(x * 255.0f);
    // The negated test also catches NaN, which fails any comparison and must not reach the cast.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

void OverlayBuildQuad(KaPrimVertexPCT out[4], float left, float top, float right, float bottom, uint32_t color) {
    // The order is top left, top right, bottom left, bottom right, as a strip needs.
    for (int32_t i = 0; i < 4; ++i) {
        const bool rightEdge = (i & 1) != 0;
        const bool bottomEdge = (i & 2) != 0;
        out[i] = KaPrimVertexPCT{rightEdge ? right : left, bottomEdge ? bottom : top, -1.0f,
                                 rightEdge ? 1.0f : 0.0f, bottomEdge ? 1.0f : 0.0f, color};
    }
}

OverlaySortWordScope::OverlaySortWordScope(KaEnv* env) : m_Env(env) {
    if (m_Env == nullptr) return;
    m_Saved = m_Env->GetAttr()->layer;
    m_Env->CopyAttrOnWrite()->layer = 0xFFFF;
}

OverlaySortWordScope::~OverlaySortWordScope() {
    if (m_Env != nullptr) m_Env->CopyAttrOnWrite()->layer = m_Saved;
}
