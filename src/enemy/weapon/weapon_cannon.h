// WeaponCannon: a weapon without feign fire. Each attack fires one CannonBullet in camera space
// as the light gun's real shot does, silently, with its own pair of side counters. Attack kind 24
// (or a power of 0) fires a harmless shell.
#pragma once

#include <cstdint>

#include "enemy/weapon/weapon.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"

class EnemyForm;

inline constexpr int32_t kHarmlessAttackKind = 24;

class WeaponCannon : public SceneObj, public Weapon {
public:
    WeaponCannon(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);

    void Release() override { RemoveFromScene(); }
    void StartFeignAttack() override {}
    void StopFeignAttack() override {}
    void Attack(int32_t kind) override;
    void SetTargetPlayer(int32_t player) override { m_TargetPlayer = player; }
    void SetAttackPower(float power) override { m_AttackPower = power; }
    void SetTargetPoint(float x, float y) override { m_TargetPoint = KaVector{x, y, 0.0f, 1.0f}; }
    void SpareHook(int32_t) override {}

private:
    EnemyForm* m_Form;
    [[maybe_unused]] int32_t m_BodyPart;
    int32_t m_TargetPlayer = -1;
    float m_AttackPower = -1.0f;
    KaVector m_TargetPoint{-1000.0f, -1000.0f, 0.0f, 1.0f};
};
