// Enemy type ids 0-56 and their fixed names, the key part of every per-type tuning global.
#pragma once

#include <cstdint>

inline constexpr int32_t ENEMY_FORM_TYPE_COUNT = 57;
inline constexpr int32_t ENEMY_FORM_TYPE_NONE = -1;

// The type's name; "NONE" for an id outside 0-56 (ids may come from scripts).
const char* EnemyTypeName(int32_t type);

// The largest hit points an enemy takes from data or a script: up to 2^24 a single-precision life
// still loses every whole point of damage.
inline constexpr double kEnemyHpMax = 16777216.0;
// The largest magnitude of any other difficulty parameter (attack power, which forms truncate to
// an int, among them).
inline constexpr double kEnemyParamMax = 16777216.0;

// The default hit points: the Lua number "ENEMY_" + name + "_HP" (100 when nil), times
// ENEMY_HP_FACTOR_TWO_PLAYER when both players play; the nil default is not multiplied. A key
// that holds no number reads 0, as every tuning number does; a number outside 0 to kEnemyHpMax
// (NaN and infinities included) reads 100 after a warning naming the key; a product past
// kEnemyHpMax keeps the unscaled hit points.
float GetEnemyTypeHp(int32_t type);

// The sound of a form that transforms out (package 11); -1 for types without one. C01, C03 and
// C02 draw their cue at random.
int32_t GetTransformSoundId(int32_t type);
