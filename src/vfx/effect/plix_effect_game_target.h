// The effect manager's answers to the game manager's effect calls (stage-select screen).
#pragma once

#include "vfx/plix_effect_game_calls.h"

class PlixEffectGameTarget : public PlixEffectGameCalls {
public:
    // Bank effect data; the caller holds the construction reference. Null without the entry.
    PlixEffect* Create(int32_t bank, int32_t data) override;
    void Start(PlixEffect* effect) override;
    void SetPlayerLoop(PlixEffect* effect, int32_t flag) override;
    // Moves the effect's node; nothing while it has none.
    void SetPosition(PlixEffect* effect, const KaVector& position) override;
    // The effect's time scale.
    void SetStrength(PlixEffect* effect, float value) override;
    void AttachToNode(PlixEffect* effect, SceneNode* node) override;
    void SetVisible(PlixEffect* effect, int32_t flag) override;
    void Release(PlixEffect* effect) override;
};
