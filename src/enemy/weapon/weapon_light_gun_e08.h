// The light guns of the E01 soldiers and of the E08 family.
#pragma once

#include <cstdint>

#include "enemy/weapon/weapon_enemy_light_gun.h"

class PlixEffect;

inline constexpr int32_t kE08LeadGunBodyPart = 0x10003;
inline constexpr int32_t kE08SecondBarrelBodyPart = 0x10008;

// A charge glow at body part 16 during feign attacks; a type-1 form fires only while its
// fire-enable flag is set; the real shot needs a live shooter and ends in a muzzle flash.
class WeaponEnemyLightGunE01 : public WeaponEnemyLightGun {
public:
    WeaponEnemyLightGunE01(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);
    ~WeaponEnemyLightGunE01() override;

    void Main() override;
    void StartFeignAttack() override;
    void StopFeignAttack() override;
    void Attack(int32_t kind) override;

    PlixEffect* GetChargeEffect() const { return m_ChargeEffect; }
    float GetChargeFrames() const { return m_ChargeFrames; }

protected:
    float PauseAfterBurst() override;

private:
    PlixEffect* m_ChargeEffect = nullptr;
    float m_ChargeFrames = 0.0f;
};

// Muzzle axis +Z, the E08 keys, one miss offset shared by all E08 guns (the lead gun draws it, the
// others shift it to the left), a shot volume falling with the distance to the camera.
class WeaponEnemyLightGunE08 : public WeaponEnemyLightGun {
public:
    WeaponEnemyLightGunE08(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);

    void ChooseMissOffset() override;
    void Attack(int32_t kind) override;
    void SetFeignSound(bool on) { m_FeignSound = on; }
    // The engine-sound manager's switch reaches the gun through the E08 compound.
    void SetFeignAttackSeEnabled(bool enabled) override { SetFeignSound(enabled); }

    // The shared offset (process-wide); tests reset it.
    static KaVector& SharedMissOffset();
    // The wider border square in front of the camera, else beside or above it.
    static KaVector DrawLeadMissOffset(float gunZ);
    // Full volume to 20 units, falling to 0.5 at 45 units and beyond.
    static float FeignShotVolume(float distance);

protected:
    void EmitFeignBullet() override;
    int32_t BurstLength() override;
    float ShotCooldown() override;
    float PauseAfterBurst() override;

private:
    bool m_FeignSound;
};

// Two barrels firing together, never a real attack.
class WeaponFriendlyLightGunE08 : public WeaponEnemyLightGun {
public:
    WeaponFriendlyLightGunE08(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);

    void Attack(int32_t) override {}

protected:
    void EmitFeignBullet() override;
    int32_t BurstLength() override;
    float ShotCooldown() override;
    float PauseAfterBurst() override;

private:
    void FireBarrel(int32_t barrel);
};
