// The guns of the named robots and of the boss cannons' bases: EvilZephyrkin's charged shot at
// both players, its decoy's tracers that always streak past the camera, and the real-shot changes
// of the Tyrantor and SandTyrannus cannons.
#pragma once

#include <cstdint>

#include "enemy/weapon/weapon_enemy_light_gun.h"

class PlixEffect;

inline constexpr int32_t kEvilZephyrkinTypeId = 24;
// The charge timer runs 1.4 times the frame delta; the shot leaves at 16.
inline constexpr float kEvilZephyrkinShotCharge = 16.0f;
inline constexpr float kEvilZephyrkinChargeRate = 1.4f;

class WeaponEnemyLightGunEvilZephyrkin : public WeaponEnemyLightGun {
public:
    WeaponEnemyLightGunEvilZephyrkin(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);
    ~WeaponEnemyLightGunEvilZephyrkin() override;

    void Main() override;
    // Starts the charge; a single script parameter becomes the power of this and later shots.
    void Attack(int32_t kind) override;
    void SetTargetPlayer(int32_t) override {}
    void SetAttackPower(float) override {}
    void SetTargetPoint(float, float) override {}
    void SpareHook(int32_t) override {}

    bool IsCharging() const { return m_Charging; }
    bool HasFired() const { return m_Fired; }
    float GetChargeTimer() const { return m_ChargeTimer; }
    PlixEffect* GetChargeEffect() const { return m_ChargeEffect; }

private:
    void FireChargedShot();

    bool m_Charging = false;
    PlixEffect* m_ChargeEffect = nullptr;
    float m_ChargeTimer = 0.0f;
    bool m_Fired = false;
};

// Its own keys and pause; every tracer streaks past the camera, aiming or not.
class WeaponEnemyLightGunEvilZephyrkinDecoy : public WeaponEnemyLightGun {
public:
    WeaponEnemyLightGunEvilZephyrkinDecoy(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);

protected:
    void EmitFeignBullet() override;
    int32_t BurstLength() override;
    float ShotCooldown() override;
    float PauseAfterBurst() override;
};

// Both players always; the per-stage power without a special id; no sound.
class WeaponEnemyLightGunTyrantor : public WeaponEnemyLightGun {
public:
    using WeaponEnemyLightGun::WeaponEnemyLightGun;
    void Attack(int32_t kind) override;
};

// The base real shot without its sound.
class WeaponEnemyLightGunSandTyrannus : public WeaponEnemyLightGun {
public:
    using WeaponEnemyLightGun::WeaponEnemyLightGun;
    void Attack(int32_t) override { FireRealShot(); }
};
