// The tank's weapons: a weapon set that hands the form's calls to one charging cannon and two
// machine guns. The cannon fires its real shot at once for two attack kinds and after a charge
// for the others; the machine guns only burst in feign attacks, and their bursts also hit what
// stands in their line.
#pragma once

#include <cstdint>

#include "enemy/weapon/weapon.h"
#include "enemy/weapon/weapon_enemy_light_gun.h"
#include "enemy/weapon/weapon_light_gun_evil_zephyrkin.h"
#include "scene/node/scene_obj.h"

class EnemyForm_TYRANTOR;
class PlixEffect;

inline constexpr float kTyrantorCannonShotCharge = 50.0f;
inline constexpr float kTyrantorCannonChargeRate = 1.4f;
inline constexpr float kTyrantorMachineGunReach = 500.0f;

class Cannon_Tyrantor : public WeaponEnemyLightGunTyrantor {
public:
    Cannon_Tyrantor(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);
    ~Cannon_Tyrantor() override;

    void Main() override;
    // Kinds 3 and 11 fire at once; the others start a new charge.
    void Attack(int32_t kind) override;
    void SetTargetPlayer(int32_t) override {}
    void SetAttackPower(float) override {}
    void SetTargetPoint(float, float) override {}
    void SpareHook(int32_t) override {}

    bool IsCharging() const { return m_Charging; }
    bool HasFired() const { return m_Fired; }
    float GetChargeTime() const { return m_ChargeTime; }
    PlixEffect* GetChargeEffect() const { return m_ChargeEffect; }

private:
    void DropChargeEffect();

    bool m_Charging = false;
    PlixEffect* m_ChargeEffect = nullptr;
    bool m_Fired = false;
    float m_ChargeTime = 0.0f;
};

class MachineGun_Tyrantor : public WeaponEnemyLightGun {
public:
    // The pause between bursts is drawn once: x / 2 plus a random share of x, with x the script's
    // TYRANTOR_MACHINEGUN_ATTACK_INTERVAL.
    MachineGun_Tyrantor(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);

    void Main() override;
    void Attack(int32_t) override {}
    void SetTargetPlayer(int32_t) override {}
    void SetAttackPower(float) override {}
    void SetTargetPoint(float, float) override {}
    void SpareHook(int32_t) override {}
};

class WeaponSet_Tyrantor : public SceneObj, public Weapon {
public:
    // Hangs itself on a new node under the owner's node.
    explicit WeaponSet_Tyrantor(EnemyForm_TYRANTOR* owner);

    // Parts 324 (cannon), 326 and 327 (left and right machine gun); null for any other part.
    Weapon* AddWeapon(int32_t part, const KaMatrix& offset);

    void Release() override;
    void StartFeignAttack() override;
    void StopFeignAttack() override;
    // Reaches the cannon only in phase states 1 and 2.
    void Attack(int32_t kind) override;
    void SetTargetPlayer(int32_t) override {}
    void SetAttackPower(float) override {}
    void SetTargetPoint(float, float) override {}
    void SpareHook(int32_t) override {}

    Cannon_Tyrantor* GetCannon() const { return m_Cannon; }
    MachineGun_Tyrantor* GetLeftGun() const { return m_LeftGun; }
    MachineGun_Tyrantor* GetRightGun() const { return m_RightGun; }

private:
    EnemyForm_TYRANTOR* m_Owner;
    Cannon_Tyrantor* m_Cannon = nullptr;
    MachineGun_Tyrantor* m_LeftGun = nullptr;
    MachineGun_Tyrantor* m_RightGun = nullptr;
};
