// The multi-tracer light guns: VoidShriek (several tracers per shot, miss offsets on a circle, a
// looping firing sound, a fixed real shot) and the two pattern guns built on it, Thudd (a
// four-barrel pattern or a spray, switchable) and EvilValorin (four barrels on a long muzzle).
#pragma once

#include <cstdint>

#include "enemy/weapon/weapon_enemy_light_gun.h"

class PlixEffect;

inline constexpr int32_t kVoidShriekMuzzleFlashEffect = 421;
inline constexpr int32_t kVoidShriekRealShotDamage = 35;

class WeaponEnemyLightGunVoidShriek : public WeaponEnemyLightGun {
public:
    WeaponEnemyLightGunVoidShriek(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);
    ~WeaponEnemyLightGunVoidShriek() override;

    void Main() override;
    void ChooseMissOffset() override;
    // Damage: the script's first extra parameter, else 35; both players; a random spot near the
    // view's centre. The stored target, player and power are not used.
    void Attack(int32_t kind) override;

    void StopBurstEffects();
    PlixEffect* GetMuzzleFlash() const { return m_MuzzleFlash; }
    int32_t GetCircleIndex() const { return m_CircleIndex; }

protected:
    // Burst state 0: the looping sound stops and the flash goes.
    void StopBurst();
    using WeaponEnemyLightGun::EmitFeignBullet;
    void EmitFeignBullet(int32_t index);
    // The looping sound once per burst.
    void PlayBurstSoundOnce();
    void ReplaceMuzzleFlash(const KaVector& move, int32_t effect);

    PlixEffect* m_MuzzleFlash = nullptr;
    int32_t m_CircleIndex;
};

// The guns that fire one shot pattern per shot with the Thudd keys.
class WeaponLightGunPatterned : public WeaponEnemyLightGunVoidShriek {
public:
    void Main() override;
    int32_t GetBarrelIndex() const { return m_BarrelIndex; }

protected:
    using Pattern = void (WeaponLightGunPatterned::*)();
    WeaponLightGunPatterned(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset, Pattern pattern);

    int32_t m_BarrelIndex = 0;
    Pattern m_Pattern;
};

class WeaponEnemyLightGunThudd : public WeaponLightGunPatterned {
public:
    WeaponEnemyLightGunThudd(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);

    // Thudd pattern <-> spray pattern.
    void TogglePattern();
    bool IsSprayPattern() const { return m_Pattern != static_cast<Pattern>(&WeaponEnemyLightGunThudd::FireThuddPattern); }

private:
    void FireThuddPattern();
    void FireSprayPattern();
};

class WeaponEnemyLightGunEvilValorin : public WeaponLightGunPatterned {
public:
    WeaponEnemyLightGunEvilValorin(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);

    // Firing without a new miss offset.
    void StartFeignAttack() override { m_BurstState = kFiring; }

private:
    void FireEvilValorinPattern();
};
