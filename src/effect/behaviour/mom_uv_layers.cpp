/*
 * Collects the texture essences a UV behaviour writes, packed without gaps, so an index into
 * layers is not a layer number.
 */
#include "effect/behaviour/mom_uv_layers.h"

#include "effect/core/draw/esc_texture.h"
#include "effect/scene/qmx_quimbel.h"

namespace qmx::mom {

UvLayers FindUvLayers(QmxQuimbel* node, int32_t layer) {
    UvLayers found;
    // Looked up whatever the layer asked for, because OpenUvBehaviour fails the behaviour without
    // it.
    found.first = static_cast<EscTexture*>(node->FindEssence(QMX_ESSENCE_TEXTURE, 0));
    if (layer >= 0) {
        auto* named = static_cast<EscTexture*>(node->FindEssence(QMX_ESSENCE_TEXTURE, layer));
        if (named != nullptr) found.layers[found.count++] = named;
        return found;
    }
    for (int32_t n = 0; n < 3; ++n) {
        auto* texture = static_cast<EscTexture*>(node->FindEssence(QMX_ESSENCE_TEXTURE, n));
        if (texture != nullptr) found.layers[found.count++] = texture;
    }
    return found;
}

}  // namespace qmx::mom
