#include "scenegfx/env/ka_layer_draw_state.h"

#include "scenegfx/env/ka_env.h"
#include "scenegfx/render/ka_render_state.h"
#include "xw/device/xw_state_cache.h"
#include "xw/material/xw_material_stages.h"

namespace {
KaLayerDrawState g_layerDrawState{};
constexpr DWORD kLayerColourWritesRGB = 7;
}  // namespace

void KaGetLayerDrawState(KaLayerDrawState* out) {
    if (out == nullptr) return;
    *out = g_layerDrawState;
}

void KaPublishLayerDrawState(const KaLayerDrawState* state) {
    g_layerDrawState = state != nullptr ? *state : KaLayerDrawState{};
}

void KaSetLayerDrawForester(int32_t flag) { g_layerDrawState.forester = flag; }

void KaResetLayerGraphicsState() {
    for (int32_t i = 0; i < XW_KIND_SLOTS; ++i) {
        xwSetStageUVOffsetOverride(i, 0, 0.0f, 0.0f);
        xwSetKindLodBiasOverride(i, 0, 0.0f);
    }
    xwSetDepthTest(1, XW_COMPARE_LEQUAL, 1);
    xwSetRenderState(D3DRS_COLORWRITEENABLE, kLayerColourWritesRGB);
}

// The per-item restore: items that a forester added drew through the effect runtime, which
// leaves the layer's render state behind, so it is flushed and the per-layer state reset before
// the item's own blocks go back in.
void KaSetLayerDrawState(const KaLayerDrawState* state) {
    if (state == nullptr || state->environment == nullptr) return;
    auto* env = static_cast<KaEnv*>(state->environment);
    if (state->forester != 0) {
        KaFlushRenderState();
        env->ClearLastAppliedAttr();
        KaResetLayerGraphicsState();
    }
    env->ApplyAttr(static_cast<const KaAttr*>(state->attributes));
    env->ApplyLightSet(static_cast<const KaEnvLightSet*>(state->lightSet), KA_ENV_LIGHT_MASK_ALL);
    env->ApplyUserParams(static_cast<const float(*)[4]>(state->userParams));
}
