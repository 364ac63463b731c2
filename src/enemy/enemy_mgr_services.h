// The enemy manager's services used by other areas, with their answers without it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3dx_math.h"

class Enemy;

// Appends the positions of the live enemies within PLAYER_RANGE_OF_FIRE; nothing without it. The manager installs its collector (null: none).
using EnemyMgrAimPointCollector = void (*)(std::vector<D3DXVECTOR4>* list);
void EnemyMgr_SetAimPointCollector(EnemyMgrAimPointCollector collector);
void EnemyMgr_CollectAimPoints(std::vector<D3DXVECTOR4>* list);

// The live enemy with a script id, or null; null without the manager. The manager installs its
// finder (null: none).
using EnemyMgrFinder = Enemy* (*)(int32_t id);
void EnemyMgr_SetFinder(EnemyMgrFinder finder);
Enemy* EnemyMgr_FindEnemy(int32_t id);
