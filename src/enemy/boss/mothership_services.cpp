/*
 * Keeps the one enemy pointer through which article damage reaches the mothership, so that callers
 * need not know its form.
 */
#include "enemy/boss/mothership_services.h"

#include "enemy/enemy.h"

namespace {
Enemy* g_MotherShipEnemy = nullptr;
}  // namespace

void MotherShip_SetEnemy(Enemy* enemy) { g_MotherShipEnemy = enemy; }

Enemy* MotherShip_GetEnemy() { return g_MotherShipEnemy; }

void MotherShip_ApplyDamagePercent(float percent, float floorPercent) {
    if (g_MotherShipEnemy != nullptr) g_MotherShipEnemy->ApplyDamagePercent(percent, floorPercent);
}
