/*
 * Chooses between a shot's stored power and the difficulty tables.
 */
#include "enemy/weapon/weapon_power.h"

#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "game/diff_mgr.h"

float GetWeaponAttackPower(float storedPower, const Enemy* enemy, EnemyForm* form) {
    // Written as a negated comparison so that NaN is returned too and does not reach the tables.
    if (!(storedPower < 0.0f)) return storedPower;
    const int32_t special = enemy != nullptr ? enemy->GetSpecialId() : -1;
    const int32_t type = form != nullptr ? form->GetTypeId() : 0;
    return DiffMgr_GetEnemyParam("Pow", special, type);
}
