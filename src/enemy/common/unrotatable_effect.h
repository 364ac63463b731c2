// UnrotatableEffect: an emitter that takes its node's position and scale but not its turn, so a
// puff raised by a turning foot stays upright.
#pragma once

#include "vfx/effect/plix_effect_variants.h"

class UnrotatableEffect : public PlixEmitter {
public:
    UnrotatableEffect(int32_t tag, const PlixEffectData* data, float lingerTime)
        : PlixEmitter(tag, data, lingerTime) {}

    void UpdateWorldMatrix() override;
};
