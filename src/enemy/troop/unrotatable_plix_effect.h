// UnrotatablePlixEffect: a one-shot effect that follows its node's position and scale but not its
// turn, so a blast on a tumbling wreck stays upright. (UnrotatableEffect is the emitter variant.)
#pragma once

#include "vfx/effect/plix_effect.h"

class UnrotatablePlixEffect : public PlixEffect {
public:
    UnrotatablePlixEffect(int32_t tag, const PlixEffectData* data) : PlixEffect(tag, data) {}

    // World = local x (the node's world matrix with each basis row replaced by its length along
    // its own axis).
    void UpdateWorldMatrix() override;
};
