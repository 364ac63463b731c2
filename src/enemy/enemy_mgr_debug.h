// The enemy manager's debug motion and path overrides of a development build: this system has
// no debug menu, so each does nothing.
#pragma once

#include <cstdint>

void EnemyMgr_DebugClearMotion();
void EnemyMgr_DebugClearPath();
void EnemyMgr_DebugEnemySetMotion(int32_t number, const char* name);
void EnemyMgr_DebugEnemySetPath(int32_t number, const char* name);
inline void EnemyMgr_DebugSetMotion(int32_t number, const char* name) { EnemyMgr_DebugEnemySetMotion(number, name); }
inline void EnemyMgr_DebugSetPath(int32_t number, const char* name) { EnemyMgr_DebugEnemySetPath(number, name); }
