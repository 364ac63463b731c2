// GroundEffectGenerator_E05: the dust under a moving E05. It sits on a node above the form and
// keeps at most one emitter alive: every Main it asks its predicate whether to emit and its query
// which dust, and replaces the emitter only when the answer changes. Emitters made once the
// colour countdown has run out are tinted.
#pragma once

#include <cstdint>

#include "app/delegate.h"
#include "enemy/vehicle/ground_effect_generator_car.h"
#include "scene/node/scene_obj.h"
#include "vfx/effect/effect_data.h"

class EnemyForm;
class PlixEmitter;

inline constexpr float kE05DustEmitterTime = 60.0f;
inline constexpr uint32_t kE05DustTint = 0x40A96B1Du;
inline constexpr uint32_t kE05DustTintPhase3 = 0x40E6FFFFu;
inline constexpr uint32_t kE05DustProbeGroup = 0x00800000u;

class GroundEffectGenerator_E05 : public SceneObj {
public:
    // The owner is not held.
    explicit GroundEffectGenerator_E05(EnemyForm* owner);
    ~GroundEffectGenerator_E05() override;

    void Main() override;

    // The default delegates: the owner moving (state 2) faster than 1 unit per frame, and a short
    // ray down the node's Y axis reading the surface kind of the ground.
    bool IsOwnerMoving();
    E_GROUND_EFFECT_TYPE ProbeGroundType();
    // Rebinds both delegates (the previous ones are deleted).
    void SetDelegates(const K::UTILITY::Delegate0<bool>& predicate,
                      const K::UTILITY::Delegate0<E_GROUND_EFFECT_TYPE>& query);
    // The owner goes first: the delegates return to the defaults, which then answer no dust.
    void ForgetOwner();

    PlixEmitter* GetEmitter() const { return m_Emitter; }
    int32_t GetCurrentType() const { return m_CurrentType; }
    float GetColourCountdown() const { return m_ColourCountdown; }
    const PlixEffectData* GetEffect(int32_t type) const;

private:
    void DropEmitter();

    const PlixEffectData* m_Effects[GROUND_EFFECT_TYPE_COUNT] = {};
    K::UTILITY::Delegate0<bool> m_ShouldEmit;
    K::UTILITY::Delegate0<E_GROUND_EFFECT_TYPE> m_GetGroundType;
    EnemyForm* m_Owner;
    PlixEmitter* m_Emitter = nullptr;
    int32_t m_CurrentType = GROUND_EFFECT_NONE;
    float m_ColourCountdown = 0.0f;
};

// The ground type of a surface kind (bits 4 to 7 of a hit attribute) for the E05 dust: 3 ordinary
// ground, 5 the alternate ground, anything else none.
E_GROUND_EFFECT_TYPE E05GroundTypeOfSurface(uint32_t surfaceKind);
