#include "enemy/vehicle/vehicle_tuning.h"

#include "enemy/enemy_type.h"
#include "game/script_globals.h"

std::string CarTypeTuningKey(int32_t typeId, const char* suffix) {
    const char* name = EnemyTypeName(typeId);
    if (name == nullptr || suffix == nullptr) return std::string();
    return std::string("ENEMY_") + name + suffix;
}

float GetCarTypeTuning(int32_t typeId, const char* suffix) {
    const std::string own = CarTypeTuningKey(typeId, suffix);
    if (!own.empty() && !IsScriptGlobalNil(own.c_str())) return GetScriptGlobalNumber(own.c_str());
    return GetScriptGlobalNumber((std::string("ENEMY_CAR_DEFAULT") + (suffix != nullptr ? suffix : "")).c_str());
}
