// WeaponNoneObject: the shared weapon that does nothing. One instance for the whole process, made
// on first need and never freed; Release leaves it intact for its other holders.
#pragma once

#include "enemy/weapon/weapon.h"

class WeaponNoneObject : public Weapon {
public:
    static WeaponNoneObject* GetInstance();

    void Release() override {}
    void StartFeignAttack() override {}
    void StopFeignAttack() override {}
    void Attack(int32_t) override {}
    void SetTargetPlayer(int32_t) override {}
    void SetAttackPower(float) override {}
    void SetTargetPoint(float, float) override {}
    void SpareHook(int32_t) override {}

private:
    WeaponNoneObject() = default;
};
