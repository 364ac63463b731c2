// The texture layers the UV behaviours write: the node's texture essence named by a layer number
// 0 to 2, or each of texture essences 0, 1 and 2 that exists for -1.
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum_record.h"

class EscTexture;
class QmxQuimbel;

namespace qmx::mom {

struct UvLayers {
    EscTexture* layers[3] = {nullptr, nullptr, nullptr};
    int32_t count = 0;
    // Texture essence 0 (the behaviours fail without it).
    EscTexture* first = nullptr;
};

UvLayers FindUvLayers(QmxQuimbel* node, int32_t layer);

// The UV behaviour's parameter block (with its `layer` field) and its layers; null, and the
// behaviour failed, without the block or without texture essence 0.
template <class Params>
const Params* OpenUvBehaviour(QmxMomentum* behaviour, QmxQuimbel* node, UvLayers* layers) {
    RecordAccess access(behaviour, node);
    const Params* params = access.Block<Params>("parameter block");
    if (params != nullptr) *layers = FindUvLayers(node, params->layer);
    if (params == nullptr || layers->first == nullptr) {
        behaviour->AddFlags(QMX_FLAG_FAILED);
        return nullptr;
    }
    return params;
}

}  // namespace qmx::mom
