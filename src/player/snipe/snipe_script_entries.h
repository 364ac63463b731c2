// The stage script's snipe functions. Each does nothing, or answers false, while no snipe gun (and
// so no snipe gun core) exists. Lengths are real-time frames; arguments that are no finite number
// are reported and the call is refused.
#pragma once

#include <cstdint>

void Weapon_SnipeAddEnemy(int32_t enemyId);
void Weapon_SnipeClearEnemy();
void Weapon_SnipeRotate(float frames, float side, float height);
void Weapon_SnipeZoomIn(float stopDistance, float frames);
void Weapon_SnipeZoomOut(float frames);
void Weapon_SnipeEnableRandomShake(float distance, float startFrames, float cycleFrames, float maxWidth,
                                   float minWidth, float maxHeight, float minHeight);
void Weapon_SnipeDisableRandomShake();
bool Weapon_SnipeIsShoot();
bool Weapon_SnipeIsShoot1P();
bool Weapon_SnipeIsShoot2P();
void Weapon_SnipeResetHitState();
void Weapon_SnipeResetShoot1P();
void Weapon_SnipeResetShoot2P();
