#include "script/api/script_types.h"

#include <cmath>
#include <limits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <tolua++.h>

namespace {

// Raises the argument error naming the number and what the type holds.
lua_Number Refuse(lua_State* state, int index, lua_Number value, const char* holds) {
    if (std::isnan(value)) {
        lua_pushfstring(state, "nan refused: not %s", holds);
    } else {
        lua_pushfstring(state, "%f refused: not %s", value, holds);
    }
    luaL_argerror(state, index, lua_tostring(state, -1));
    return 0;
}

}  // namespace

std::optional<int32_t> ScriptNumberToInt(double value) {
    // NaN fails the comparisons. Both bounds exclusive: every double strictly between them
    // truncates into range.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<uint32_t> ScriptNumberToUInt(double value) {
    if (!(value > -2147483649.0 && value < 4294967296.0)) return std::nullopt;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

int32_t ScriptNumberTruncateToInt(double value) {
    return ScriptNumberToInt(value).value_or(std::numeric_limits<int32_t>::min());
}

float ScriptNumberToFloat(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    // Halfway between FLT_MAX and 2^128: from here on the nearest single is an infinity (the tie
    // goes to the even neighbour, which is 2^128). Below it but above FLT_MAX rounds to FLT_MAX.
    constexpr double kScriptFloatOverflow = 0x1.ffffffp127;
    constexpr float kScriptFloatMax = std::numeric_limits<float>::max();
    if (value >= kScriptFloatOverflow) return std::numeric_limits<float>::infinity();
    if (value <= -kScriptFloatOverflow) return -std::numeric_limits<float>::infinity();
    if (value > kScriptFloatMax) return kScriptFloatMax;
    if (value < -kScriptFloatMax) return -kScriptFloatMax;
    return static_cast<float>(value);
}

int tolua_isscriptint(lua_State* state, int index, int def, tolua_Error* error) {
    return tolua_isnumber(state, index, def, error);
}

lua_Number tolua_toscriptint(lua_State* state, int index, lua_Number def) {
    const lua_Number value = tolua_tonumber(state, index, def);
    return ScriptNumberToInt(value) ? value : Refuse(state, index, value, "an integer in -2147483648..2147483647");
}

void tolua_pushscriptint(lua_State* state, lua_Number value) {
    tolua_pushnumber(state, value);
}

int tolua_isscriptuint(lua_State* state, int index, int def, tolua_Error* error) {
    return tolua_isscriptint(state, index, def, error);
}

lua_Number tolua_toscriptuint(lua_State* state, int index, lua_Number def) {
    const lua_Number value = tolua_tonumber(state, index, def);
    return ScriptNumberToUInt(value) ? value : Refuse(state, index, value, "an integer in -2147483648..4294967295");
}

void tolua_pushscriptuint(lua_State* state, lua_Number value) {
    tolua_pushscriptint(state, value);
}
