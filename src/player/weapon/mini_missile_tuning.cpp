/*
 * Reads the missile tuning values from script globals and makes them usable: non-finite numbers
 * become 0 and the volley size is held to 1 to 4.
 */
#include "player/weapon/mini_missile_tuning.h"

#include <cmath>

#include "framework/base/vo_debug.h"
#include "game/script_globals.h"
#include "player/player.h"

namespace {

float Finite(float value, const char* name) {
    if (std::isfinite(value)) return value;
    VoPrintWarning("[MiniMissile] %s is no finite number; 0 is used", name);
    return 0.0f;
}

}  // namespace

float MiniMissileTuning(const char* name) {
    return Finite(GetScriptGlobalNumber(name), name);
}

float MiniMissileStageTuning(const char* table) {
    return Finite(Player_StageTableNumber(table), table);
}

int32_t MiniMissileVolleySize() {
    // Read every frame: a bad value is reported once until it changes.
    static float s_Reported = 1.0f;
    // Read without Finite, so the report can show the raw value and is not repeated every frame.
    // NaN never equals itself, hence the separate test for it.
    const float value = GetTuningNumber("MM_NUM");
    const bool report = !(value == s_Reported) && !(std::isnan(value) && std::isnan(s_Reported));
    // Written negated so that NaN lands here too.
    if (!(value >= 1.0f)) {
        if (report) s_Reported = value;
        if (report) VoPrintWarning("[MiniMissile] MM_NUM %g is below 1; 1 is used", double(value));
        return 1;
    }
    // Fractions are cut off, so 4.9 still counts as 4 without a report, and only 5 or more is too
    // large.
    if (value >= float(kMiniMissileMaxVolley + 1)) {
        if (report) s_Reported = value;
        if (report) VoPrintWarning("[MiniMissile] MM_NUM %g is above %d; %d is used", double(value), kMiniMissileMaxVolley,
                       kMiniMissileMaxVolley);
        return kMiniMissileMaxVolley;
    }
    return static_cast<int32_t>(value);
}
