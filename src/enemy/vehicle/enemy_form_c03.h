// EnemyForm_C03 (type 45): the E03 robot's car. It has no transform motions of its own and no
// weapon: an ordered attack hurts both players directly. Destroyed, it plays the C01's dead
// transform and leaves an E03 behind.
#pragma once

#include <cstdint>

#include "enemy/vehicle/enemy_form_wheeled_car.h"

inline constexpr int32_t BANK_C03 = 30;
inline constexpr int32_t kC03DamageKind = 4;
inline constexpr int32_t kC03BothPlayers = 2;

class EnemyForm_C03 : public EnemyForm_WheeledCar {
public:
    explicit EnemyForm_C03(Enemy* enemy);

    int32_t GetTypeId() const override { return 45; }
    void Attack(int32_t kind) override;
    void TransformIn(int32_t kind) override;
    void TransformOut(int32_t kind) override;
    void OnBrokenIntoFragments() override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void OnDefeated() override;
    void InitAttachments() override;
    void CreateBodyCollision() override;
    void UpdateTransform() override;
};

// The difficulty's "Pow" as whole damage: the fraction dropped, a value that is not finite or lies
// beyond the integer range refused as 0.
int32_t TruncatedDamage(float pow);

EnemyForm* EnemyForm_C03_Create(Enemy* owner);
