// Enemy type ids 0-56 and their fixed names, the key part of every per-type tuning global.
#pragma once

#include <cstdint>

inline constexpr int32_t ENEMY_FORM_TYPE_COUNT = 57;
inline constexpr int32_t ENEMY_FORM_TYPE_NONE = -1;

// The type's name; "NONE" for an id outside 0-56 (ids may come from scripts).
const char* EnemyTypeName(int32_t type);

// The default hit points: the Lua number "ENEMY_" + name + "_HP" (100 when nil), times
// ENEMY_HP_FACTOR_TWO_PLAYER when both players play; the nil default is not multiplied.
float GetEnemyTypeHp(int32_t type);

// The sound of a form that transforms out (package 11); -1 for types without one. C01, C03 and
// C02 draw their cue at random.
int32_t GetTransformSoundId(int32_t type);
