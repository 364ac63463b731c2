#include "scenegfx/env/ka_layer_draw_state.h"

void KaGetLayerDrawState(KaLayerDrawState* out) {
    if (out == nullptr) return;
    *out = KaLayerDrawState{};
}

void KaSetLayerDrawState(const KaLayerDrawState*) {}
