// Tuning of the vehicle forms: per-type Lua keys with their car-wide defaults, and the reader of
// the per-object script parameters.
#pragma once

#include <cstdint>
#include <string>

#include "script/constants/script_ex_param.h"

inline constexpr const char* kCarShakeXAngleSuffix = "_SHAKE_X_ANGLE";
inline constexpr const char* kCarShakeYAngleSuffix = "_SHAKE_Y_ANGLE";
inline constexpr const char* kCarShakeZAngleSuffix = "_SHAKE_Z_ANGLE";
inline constexpr const char* kCarSlopeMaxAngleSuffix = "_SLOPE_MAX_ANGLE";
inline constexpr float kCarDegreesToRadians = 0.017453292f;

// "ENEMY_" + the type's name + suffix; empty for a type without a name.
std::string CarTypeTuningKey(int32_t typeId, const char* suffix);
// The per-type key when it is not nil, else "ENEMY_CAR_DEFAULT" + suffix (0 when that is unset).
float GetCarTypeTuning(int32_t typeId, const char* suffix);

// A shared tuning number; one that is not finite reads as 0, with a warning naming the key.
float GetCarTuningNumber(const char* key);

// The Lua global EX_PARAM<n> as an integer, 0 when nil.
inline int32_t GetExParamInt(int32_t n) {
    return GetScriptExParam(n);
}
