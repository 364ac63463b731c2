/*
 * Reads the two-player factor from the script globals and falls back to 1 for an unusable value.
 * The mark that silences repeated warnings lives in the Lua registry, so it ends with its script
 * state.
 */
#include "game/two_player_hp_factor.h"

#include <cmath>

extern "C" {
#include <lua.h>
}

#include "framework/base/vo_debug.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"

namespace {

constexpr const char* kFactorKey = "ENEMY_HP_FACTOR_TWO_PLAYER";
constexpr const char* kWarnedKey = "vo.hpFactorWarned";

// True the first time in this script state.
bool FirstWarning() {
    lua_State* state = ScriptMgr_GetLuaState();
    // With no state there is nowhere to keep the mark, so each such call warns.
    if (state == nullptr) return true;
    lua_getfield(state, LUA_REGISTRYINDEX, kWarnedKey);
    const bool warned = lua_toboolean(state, -1) != 0;
    // Balances lua_getfield; lua_setfield below pops its own value.
    lua_pop(state, 1);
    if (warned) return false;
    lua_pushboolean(state, 1);
    lua_setfield(state, LUA_REGISTRYINDEX, kWarnedKey);
    return true;
}

}  // namespace

float TwoPlayerHpFactor() {
    const bool missing = IsScriptGlobalNil(kFactorKey);
    const float factor = missing ? 0.0f : GetScriptGlobalNumber(kFactorKey);
    if (!missing && std::isfinite(factor) && factor > 0.0f) return factor;
    if (FirstWarning()) VoPrintWarning("%s is %s; 1 is used", kFactorKey, missing ? "not set" : "not a positive number");
    return 1.0f;
}
