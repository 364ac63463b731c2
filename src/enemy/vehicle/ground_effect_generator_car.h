// GroundEffectGenerator_Car: raises dust, dirt or snow under a moving vehicle. Every Main it asks
// its two delegates whether to emit now and what ground lies under its node, and keeps at most
// one looping emitter of that ground's effect on a child node, swapped only when the answer
// changes.
#pragma once

#include <cstdint>

#include "app/delegate.h"
#include "scene/node/scene_obj.h"
#include "vfx/effect/effect_data.h"

class EnemyForm;
class PlixEmitter;

enum E_GROUND_EFFECT_TYPE : int32_t {
    GROUND_EFFECT_NONE = 0,
    GROUND_EFFECT_DUST = 1,
    GROUND_EFFECT_DIRT = 2,
    GROUND_EFFECT_SNOW = 3,
    GROUND_EFFECT_DUST_B = 4,
    GROUND_EFFECT_TYPE_COUNT = 5,
};

// Common effects (bank 2) of the ground types 1 to 4.
inline constexpr int32_t kGroundEffectAssets[GROUND_EFFECT_TYPE_COUNT] = {-1, 285, 284, 286, 104};
inline constexpr float kGroundEffectEmitterTime = 300.0f;
inline constexpr int32_t kGroundEffectLayer = 11;
inline constexpr uint32_t kGroundProbeMask = 0x00800000u;

// The ground type of a surface kind (bits 4 to 7 of a hit attribute).
E_GROUND_EFFECT_TYPE GroundEffectTypeOfSurface(uint32_t surfaceKind);

class GroundEffectGenerator_Car : public SceneObj {
public:
    // The owner may be null; its predicate must then be replaced before the first Main.
    explicit GroundEffectGenerator_Car(EnemyForm* owner);
    ~GroundEffectGenerator_Car() override;

    void Main() override;

    // The default delegates: moving (state 2) faster than 1 unit per frame, and a short ray down
    // the node's Y axis.
    bool IsMovingFast();
    E_GROUND_EFFECT_TYPE ProbeGround();
    static bool AlwaysEmit() { return true; }

    PlixEmitter* GetEmitter() const { return m_Emitter; }
    E_GROUND_EFFECT_TYPE GetCurrentType() const { return m_CurrentType; }
    const PlixEffectData* GetEffect(int32_t type) const;

    K::UTILITY::Delegate0<bool> m_ShouldEmit;
    K::UTILITY::Delegate0<E_GROUND_EFFECT_TYPE> m_GetGroundType;

private:
    void DropEmitter();

    const PlixEffectData* m_Effects[GROUND_EFFECT_TYPE_COUNT] = {};
    EnemyForm* m_OwnerForm;
    PlixEmitter* m_Emitter = nullptr;
    E_GROUND_EFFECT_TYPE m_CurrentType = GROUND_EFFECT_NONE;
};
