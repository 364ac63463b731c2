// The enemy manager's free functions. Without a manager each does nothing and returns its
// default: null, empty vectors, false.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3dx_math.h"

class Enemy;
class KaMotion;

// Creates through the checked form factory (a refused type leaves nothing behind) under the
// camera node when EX_PARAM1 is 1 (with extra parameters), else under the root; then registers.
void EnemyMgr_SpawnEnemy(int32_t id, int32_t type, KaMotion* path, float qx, float qy, float qz, float qw, float x,
                         float y, float z, float w, int32_t specialId);
Enemy* EnemyMgr_FindEnemy(int32_t id);
// The manager's copy of the type-name table; callers pass the type id of an existing enemy.
const char* EnemyMgr_GetTypeName(int32_t type);
void EnemyMgr_RemoveAllEnemies();
// Before stage select: every enemy and link mark removed, the script-set switches back to their
// values at construction. Nothing without a manager.
void EnemyMgr_ResetStage();
void EnemyMgr_ExplosionWaveHit(int32_t player, float x, float y, float z, float radius, int32_t kind, float damage,
                               float energy, int32_t waveId, int32_t* hitBudget);
// A player's special attack at a point with its radius and value; the enemies do not react to it.
void EnemyMgr_NotifySpecialAttack(float x, float y, float z, float radius, float value);
std::vector<Enemy*> EnemyMgr_CollectEnemies();
// Aim points of the live killable enemies within PLAYER_RANGE_OF_FIRE of the camera: the attacking
// soldiers first, then every enemy (the attacking soldiers again among them).
void EnemyMgr_CollectAutoAimPoints(std::vector<D3DXVECTOR4>* points);
std::vector<Enemy*> EnemyMgr_CollectEnemiesOfType(int32_t type);
void EnemyMgr_MarkWaveTargets(float x, float y, float z, float radius, int32_t tag);
bool EnemyMgr_IsFocusFall();
