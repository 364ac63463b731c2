// The mothership boss's routines that the articles call. The boss form names its enemy while it
// lives; without one the routines do nothing.
#pragma once

class Enemy;

// The mothership's enemy, not held: the form sets it as it appears and clears it (null) as it goes.
void MotherShip_SetEnemy(Enemy* enemy);
Enemy* MotherShip_GetEnemy();
// Takes `percent` of the mothership's full HP, never below `floorPercent` of it (Enemy::
// ApplyDamagePercent); nothing without a mothership.
void MotherShip_ApplyDamagePercent(float percent, float floorPercent);
