/*
 * Reads car tuning from script globals, with a shared default behind the per-type key, and turns
 * non-finite values into 0.
 */
#include "enemy/vehicle/vehicle_tuning.h"

#include <cmath>

#include "enemy/enemy_type.h"
#include "framework/base/vo_debug.h"
#include "game/script_globals.h"

std::string CarTypeTuningKey(int32_t typeId, const char* suffix) {
    const char* name = EnemyTypeName(typeId);
    if (name == nullptr || suffix == nullptr) return std::string();
    return std::string("ENEMY_") + name + suffix;
}

float GetCarTypeTuning(int32_t typeId, const char* suffix) {
    const std::string own = CarTypeTuningKey(typeId, suffix);
    // A type named C01 reads ENEMY_C01_SHAKE_X_ANGLE first. A key that is set but not finite
    // yields 0, not the default.
    if (!own.empty() && !IsScriptGlobalNil(own.c_str())) return GetCarTuningNumber(own.c_str());
    return GetCarTuningNumber((std::string("ENEMY_CAR_DEFAULT") + (suffix != nullptr ? suffix : "")).c_str());
}

float GetCarTuningNumber(const char* key) {
    const float value = GetScriptGlobalNumber(key);
    if (std::isfinite(value)) return value;
    VoPrintWarning("%s is not a finite number: 0 is used", key);
    return 0.0f;
}
