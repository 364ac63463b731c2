// The effect objects the game manager places on the stage-select screen: a background effect and a
// second effect, each on a node of its own, and the two effects of each select robot. The effect
// manager registers its target (vfx/effect/); without it no effect is made (creation answers null)
// and the other operations do nothing, so the screen runs without its effects.
#pragma once

#include <cstdint>

class SceneNode;
struct KaVector;

// Opaque to the game manager; the effect manager's own object.
class PlixEffect;

class PlixEffectGameCalls {
public:
    virtual ~PlixEffectGameCalls() = default;
    // A new effect of the bank's effect data, owned by the caller until released; null when
    // it cannot be made.
    virtual PlixEffect* Create(int32_t /*bank*/, int32_t /*data*/) { return nullptr; }
    virtual void Start(PlixEffect* /*effect*/) {}
    virtual void SetPlayerLoop(PlixEffect* /*effect*/, int32_t /*flag*/) {}
    virtual void SetPosition(PlixEffect* /*effect*/, const KaVector& /*position*/) {}
    virtual void SetStrength(PlixEffect* /*effect*/, float /*value*/) {}
    virtual void AttachToNode(PlixEffect* /*effect*/, SceneNode* /*node*/) {}
    // A hidden effect plays on and draws nothing.
    virtual void SetVisible(PlixEffect* /*effect*/, int32_t /*flag*/) {}
    // Takes the effect out of the scene when it is still attached and releases it.
    virtual void Release(PlixEffect* /*effect*/) {}
};

// Null restores the no-manager answers.
void PlixEffect_SetGameCalls(PlixEffectGameCalls* calls);
PlixEffectGameCalls* PlixEffect_GetGameCalls();

PlixEffect* PlixEffect_CreateFromBank(int32_t bank, int32_t data);
// Each of these does nothing for a null effect.
void PlixEffect_Start(PlixEffect* effect);
void PlixEffect_SetPlayerLoop(PlixEffect* effect, int32_t flag);
void PlixEffect_SetPosition(PlixEffect* effect, const KaVector& position);
void PlixEffect_SetStrength(PlixEffect* effect, float value);
void PlixEffect_AttachToNode(PlixEffect* effect, SceneNode* node);
void PlixEffect_SetVisible(PlixEffect* effect, int32_t flag);
void PlixEffect_Release(PlixEffect* effect);
