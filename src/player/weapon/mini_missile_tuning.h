// The mini-missile gun's and missiles' tuning values, read from the stage script's globals at
// every use.
#pragma once

#include <cstdint>

inline constexpr int32_t kMiniMissileMaxVolley = 4;

// The global; a value that is no finite number is reported and read as 0.
float MiniMissileTuning(const char* name);
// The table's entry for the current stage (table[stage + 1]); no finite number reads as 0.
float MiniMissileStageTuning(const char* table);
// MM_NUM, the volley size: the launcher's tables have four entries, so it is kept to 1..4 (a
// value outside is reported).
int32_t MiniMissileVolleySize();
