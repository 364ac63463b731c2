// WeaponCompound: a weapon made of sub-weapons (the E08 form's weapon set). Its active flag is
// handed to every sub-weapon.
#pragma once

#include <vector>

#include "enemy/enemy_weapon.h"

class WeaponCompound : public EnemyWeapon {
public:
    // The set does not own its sub-weapons.
    void AddWeapon(EnemyWeapon* weapon);
    void SetActive(bool active) override;
    bool IsActive() const { return m_Active; }

private:
    std::vector<EnemyWeapon*> m_Weapons;
    bool m_Active = false;
};
