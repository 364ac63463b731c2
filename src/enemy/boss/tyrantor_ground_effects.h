// The final boss tank's ground effects: dust under the tracks while they touch the ground in the
// driving state, and snow plumes where the tracks meet snow while the tank flies low over it.
// Both keep at most one looping emitter and swap it only when their answer changes.
#pragma once

#include <cstdint>
#include <functional>

#include "enemy/vehicle/ground_effect_generator_car.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/effect_data.h"

class EnemyForm;
class PlixEmitter;

inline constexpr int32_t kTyrantorDustEffect = 274;
inline constexpr int32_t kTyrantorSnowEffect = 273;
inline constexpr float kTyrantorDustEmitterValue = 60.0f;
inline constexpr float kTyrantorSnowEmitterValue = 120.0f;
inline constexpr float kTyrantorSnowRayLength = 30.0f;
inline constexpr uint32_t kTyrantorSnowRayMask = 0x800000u;
inline constexpr uint32_t kTyrantorSnowSurface = 0x50u;

class GroundEffectGenerator_TyrantorTank : public SceneObj {
public:
    using EmitTest = std::function<bool(const KaMatrix&)>;
    using TypeQuery = std::function<E_GROUND_EFFECT_TYPE()>;

    explicit GroundEffectGenerator_TyrantorTank(EnemyForm* owner);
    ~GroundEffectGenerator_TyrantorTank() override;

    void Main() override;

    EmitTest m_EmitTest;
    TypeQuery m_TypeQuery;

    PlixEmitter* GetEmitter() const { return m_Emitter; }
    E_GROUND_EFFECT_TYPE GetCurrentType() const { return m_CurrentType; }
    EnemyForm* GetOwner() const { return m_Owner; }

private:
    void DropEmitter();

    const PlixEffectData* m_Effects[GROUND_EFFECT_TYPE_COUNT] = {};
    EnemyForm* m_Owner;
    PlixEmitter* m_Emitter = nullptr;
    E_GROUND_EFFECT_TYPE m_CurrentType = GROUND_EFFECT_NONE;
};

class PlaneRaisingSnowGenerator : public SceneObj {
public:
    using EmitTest = std::function<bool()>;

    explicit PlaneRaisingSnowGenerator(EnemyForm* owner);
    ~PlaneRaisingSnowGenerator() override;

    void Main() override;

    EmitTest m_EmitTest;

    PlixEmitter* GetEmitter() const { return m_Emitter; }
    int32_t GetCurrentState() const { return m_CurrentState; }

private:
    void DropEmitter();

    EnemyForm* m_Owner;
    PlixEmitter* m_Emitter = nullptr;
    int32_t m_CurrentState = 0;
};

class EnemyForm_TYRANTOR;
// The tank's four dust generators and two snow generators on its track nodes.
void CreateTyrantorGroundEffects(EnemyForm_TYRANTOR* tank);
