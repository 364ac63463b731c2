/*
 * Reads a tuning value from the script globals and replaces NaN or infinity with 0, after a
 * warning.
 */
#include "player/snipe/snipe_tuning.h"

#include <cmath>

#include "framework/base/vo_debug.h"
#include "game/script_globals.h"

float SnipeTuning(const char* name) {
    const float value = GetScriptGlobalNumber(name);
    if (std::isfinite(value)) return value;
    VoPrintWarning("[Snipe] %s is no finite number; 0 is used", name);
    return 0.0f;
}
