// The enemy manager's debug motion and path overrides of a development build: this system has
// no debug menu, so each does nothing.
#pragma once

#include <cstdint>

inline void EnemyMgr_DebugClearMotion() {}
inline void EnemyMgr_DebugClearPath() {}
inline void EnemyMgr_DebugSetMotion(int32_t /*number*/, const char* /*name*/) {}
inline void EnemyMgr_DebugSetPath(int32_t /*number*/, const char* /*name*/) {}
