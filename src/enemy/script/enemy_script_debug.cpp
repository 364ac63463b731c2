/*
 * Gives the motion and path debug entries empty bodies, so calls do nothing.
 */
#include "enemy/enemy_mgr_debug.h"

void EnemyMgr_DebugClearMotion() {}
void EnemyMgr_DebugClearPath() {}
void EnemyMgr_DebugEnemySetMotion(int32_t /*number*/, const char* /*name*/) {}
void EnemyMgr_DebugEnemySetPath(int32_t /*number*/, const char* /*name*/) {}
