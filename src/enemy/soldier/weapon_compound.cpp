/*
 * Passes its active flag on to each sub-weapon added so far; null additions are dropped.
 */
#include "enemy/soldier/weapon_compound.h"

void WeaponCompound::AddWeapon(EnemyWeapon* weapon) {
    if (weapon != nullptr) m_Weapons.push_back(weapon);
}

void WeaponCompound::SetActive(bool active) {
    m_Active = active;
    for (EnemyWeapon* weapon : m_Weapons) weapon->SetActive(active);
}
